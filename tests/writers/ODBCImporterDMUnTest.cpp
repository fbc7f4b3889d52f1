// Real loads through the SQLite3, PostgreSQL Unicode and MariaDB Unicode drivers.

#include "writers/ODBCImporterDMUn.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "odbc/ODBCUnCatalogue.h"
#include "odbc/ODBCUnStatements.h"
#include "support/TestServers.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace ferrolin;

void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace {

// One target database: how the writer reaches it and the column types of its dialect.
struct Database
{
    QString Name;
    QString ServerName;
    QString UserName;
    QString Password;
    QString Timestamp; // a timestamp type with milliseconds
    QString Double;
    QString FailsWhenRun; // a condition that prepares but fails when the statement runs
};

// Runs SQL and reads results on a connection of its own, independent of the writer under test.
class Session
{
public:
    explicit Session(const Database &Db)
    {
        QString Error;
        Connected = OdbcConnect(Env, Dbc, Db.ServerName, Db.UserName, Db.Password, Error);
        EXPECT_TRUE(Connected) << Error.toStdString();
    }
    ~Session() { OdbcDisconnect(Env, Dbc); }

    void Exec(const QString &Sql)
    {
        QString Error;
        ASSERT_TRUE(OdbcExecSql(Dbc, Sql, Error)) << Sql.toStdString() << Error.toStdString();
    }
    void TryExec(const QString &Sql)
    {
        QString Error;
        OdbcExecSql(Dbc, Sql, Error);
    }

    // Every row as its values joined by "|", NULL as "<null>".
    QStringList Rows(const QString &Sql)
    {
        QStringList Result;
        SQLHSTMT Stmt = nullptr;
        EXPECT_EQ(Odbc.SQLAllocHandle(SQL_HANDLE_STMT, Dbc, &Stmt), SQL_SUCCESS);
        const SQLRETURN Executed = Odbc.SQLExecDirectW(Stmt, ToSqlW(Sql), SQL_NTS);
        EXPECT_TRUE(SQL_SUCCEEDED(Executed))
            << Sql.toStdString() << OdbcErrorText(Stmt, SQL_HANDLE_STMT).toStdString();
        SQLLEN Columns = 0;
        Odbc.SQLColAttributeW(Stmt, 1, SQL_DESC_COUNT, nullptr, 0, nullptr, &Columns);
        while (SQL_SUCCEEDED(Executed) && SQL_SUCCEEDED(Odbc.SQLFetch(Stmt))) {
            QStringList Values;
            for (SQLUSMALLINT C = 1; C <= Columns; ++C) {
                SQLWCHAR Buffer[512];
                SQLLEN Indicator = 0;
                const SQLRETURN Got =
                    Odbc.SQLGetData(Stmt, C, SQL_C_WCHAR, Buffer, sizeof(Buffer), &Indicator);
                if (!SQL_SUCCEEDED(Got))
                    break;
                Values << (Indicator == SQL_NULL_DATA ? QStringLiteral("<null>") : FromSqlW(Buffer));
            }
            Result << Values.join(QLatin1Char('|'));
        }
        Odbc.SQLFreeHandle(SQL_HANDLE_STMT, Stmt);
        return Result;
    }

    bool Connected = false;

private:
    SQLHENV Env = nullptr;
    SQLHDBC Dbc = nullptr;
};

// What a load through the writer did, counted as the import engine counts it.
struct Outcome
{
    int Written = 0;
    int Rejected = 0;
    bool Finished = false;
    QString FinishError;
    int Errors = 0; // the writer's own count of failed statements
    std::vector<TLogMessage> Log;

    QStringList LogTexts(const char *Status) const
    {
        QStringList Texts;
        for (const TLogMessage &M : Log) {
            if (M.Status == QLatin1String(Status))
                Texts << M.MessageText;
        }
        return Texts;
    }
};

// One source value: text, or null when Null is set.
struct Value
{
    QString Text;
    bool Null = false;
};

const Value Null{QString(), true};

// A timestamp "YYYY-MM-DD HH:NN:SS.ZZZ" as the engine's date parser leaves it in TimeStampValue.
TSQLTimeStamp Stamp(const QString &Text)
{
    TSQLTimeStamp T;
    if (Text.size() < 19)
        return T;
    T.Year = quint16(Text.mid(0, 4).toUInt());
    T.Month = quint16(Text.mid(5, 2).toUInt());
    T.Day = quint16(Text.mid(8, 2).toUInt());
    T.Hour = quint16(Text.mid(11, 2).toUInt());
    T.Minute = quint16(Text.mid(14, 2).toUInt());
    T.Second = quint16(Text.mid(17, 2).toUInt());
    T.Fraction = Text.size() > 20 ? Text.mid(20).toUInt() : 0;
    return T;
}

class OdbcWriter : public testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        SetRegionalSettings(TFormatSettings::fixedEnglish());
        const QString Kind = QLatin1String(GetParam());
        Db.Name = Kind;
        if (Kind == QLatin1String("sqlite")) {
            Dir = test::makeTempDir();
            Db.ServerName = QStringLiteral("DRIVER=SQLite3;Database=") + Dir + QStringLiteral("/target.db");
            Db.Timestamp = QStringLiteral("TIMESTAMP");
            Db.Double = QStringLiteral("DOUBLE");
            Db.FailsWhenRun = QStringLiteral("abs(-9223372036854775807 - 1) > 0");
        } else {
            FERROLIN_REQUIRE_SERVER(Server, Kind == QLatin1String("pg") ? test::postgresServer()
                                                                        : test::mariadbServer());
            Db.ServerName = Server->dsn;
            Db.UserName = Server->user;
            Db.Password = Server->password;
            Db.Timestamp =
                Kind == QLatin1String("pg") ? QStringLiteral("TIMESTAMP(3)") : QStringLiteral("DATETIME(3)");
            Db.Double = QStringLiteral("DOUBLE PRECISION");
            Db.FailsWhenRun = Kind == QLatin1String("pg") ? QStringLiteral("1 / (id - id) = 1")
                                                          : QStringLiteral("1 = (SELECT id FROM wt_items)");
        }
        // Tests run in parallel against one server: every test has a table of its own.
        Table = QStringLiteral("wt_") +
                QString::fromLatin1(testing::UnitTest::GetInstance()->current_test_info()->name()).toLower();
        Table = Table.left(Table.indexOf(QLatin1Char('/')));
        Session S(Db);
        ASSERT_TRUE(S.Connected);
        S.TryExec(QStringLiteral("DROP TABLE ") + Table);
        S.Exec(QStringLiteral("CREATE TABLE ") + Table +
               QStringLiteral(" (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(20), "
                              "amount %1, big BIGINT, small SMALLINT, born %2, note VARCHAR(40) NOT NULL)")
                   .arg(Db.Double, Db.Timestamp));
    }

    void TearDown() override
    {
        if (!Table.isEmpty() && !Db.UserName.isEmpty()) {
            Session S(Db);
            S.TryExec(QStringLiteral("DROP TABLE ") + Table);
        }
    }

    TWriterConnection Config(TTransformationType Type) const
    {
        TWriterConnection W;
        W.ConnectionType = dtODBC;
        W.ServerName = Db.ServerName;
        W.UserName = Db.UserName;
        W.Password = Db.Password;
        W.TargetTable = Table;
        W.TransformationType = Type;
        W.SQL_SEPARATOR = QStringLiteral("GO");
        return W;
    }

    // The target's fields as the engine merges them with the mapping: every column mapped, id the key.
    TZELFieldDefs MappedFields(TImporterDM &W) const
    {
        TZELFieldDefs Fields = W.GetFieldsForTable(Table);
        for (TZELFieldDef &F : Fields) {
            F.MappingType = fmtMappedTo;
            F.Key = F.FieldName.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0;
        }
        return Fields;
    }

    // Drives the writer through one load as the engine does; stops reading when Abort says so.
    Outcome Load(TWriterConnection Config, const std::vector<std::vector<Value>> &Rows,
                 std::function<void(TImporterDM &, TZELFieldDefs &)> Prepare = {}, int AbortAfter = -1)
    {
        Outcome Result;
        TODBCImporterDM W;
        W.SetConnection(Config);
        W.onWriteToLog = [&](const TLogMessage &M) { Result.Log.push_back(M); };
        // The scripts name the table "wt_items"; the package's variables put this test's table there.
        W.OnReplaceVariables = [this](const QString &Text) {
            return QString(Text).replace("wt_items", Table);
        };
        TZELFieldDefs Fields = MappedFields(W);
        if (Prepare)
            Prepare(W, Fields);
        W.SetFieldsList(Fields, Config.TargetTable);
        QString Error;
        bool Started = false;
        try {
            Started = W.StartLoad(Error);
        } catch (const EZelError &E) {
            Error = E.message();
        }
        if (!Started)
            Result.Log.push_back({QStringLiteral("Error"), {}, {}, {}, {}, 0, {}, {}, {}, {}, {}, {}, Error});
        for (size_t R = 0; Started && R < Rows.size(); ++R) {
            if (int(R) == AbortAfter) {
                W.ExecutionAborted = true;
                break;
            }
            W.SourceRecordNo = int(R + 1);
            bool Accepted = true;
            for (size_t I = 0; I < Fields.size() && Accepted; ++I) {
                TZELFieldDef &F = Fields[I];
                const Value &V = I < Rows[R].size() ? Rows[R][I] : Null;
                F.StrValue = V.Text;
                F.ValueIsNull = V.Null;
                F.AnsiStrValue = StringToAnsi(V.Text);
                F.TimeStampValue = Stamp(V.Text);
                F.ErrorMessage.clear();
                try {
                    Accepted = W.AssignFieldValue(F);
                } catch (const EZelError &E) {
                    Accepted = false;
                    F.ErrorMessage = E.message();
                }
                if (!Accepted && !F.ErrorMessage.isEmpty())
                    Result.Log.push_back(
                        {QStringLiteral("Error"), {}, {}, {}, {}, 0, {}, {}, {}, {}, {}, {}, F.ErrorMessage});
            }
            bool Done = false;
            if (Accepted) {
                switch (W.Connection().TransformationType) {
                case ttADD:
                    Done = W.LoadData();
                    break;
                case ttADDONLY:
                    Done = W.CheckUpdateKey() || W.LoadData();
                    break;
                case ttADDUPDATE:
                    Done = W.CheckUpdateKey() ? W.UpdateData() : W.LoadData();
                    break;
                case ttUPDATE:
                    Done = W.UpdateData();
                    break;
                case ttDELETE:
                    Done = W.DeleteData();
                    break;
                }
            }
            Done ? ++Result.Written : ++Result.Rejected;
        }
        Result.Finished = W.FinishLoad(Result.FinishError);
        Result.Errors = W.Errors;
        return Result;
    }

    QStringList Rows(const QString &Columns = QStringLiteral("id, name, note"))
    {
        Session S(Db);
        return S.Rows(QStringLiteral("SELECT ") + Columns + QStringLiteral(" FROM ") + Table +
                      QStringLiteral(" ORDER BY id"));
    }

    void Seed()
    {
        Session S(Db);
        S.Exec(QStringLiteral("INSERT INTO %1 (id, name, note) VALUES (1, 'one', 'n1')").arg(Table));
        S.Exec(QStringLiteral("INSERT INTO %1 (id, name, note) VALUES (2, 'two', 'n2')").arg(Table));
    }

    Database Db;
    QString Dir;
    QString Table;
};

std::vector<Value> Item(const QString &Id, const QString &Name, const QString &Note)
{
    return {{Id}, {Name}, Null, Null, Null, Null, {Note}};
}

TEST_P(OdbcWriter, AddsRowsOfEveryColumnType)
{
    const Outcome R = Load(
        Config(ttADD),
        {{{"1"},
          {QString::fromUtf8("Ωmega é")},
          {" 1.5 "},
          {"9007199254740993"},
          {"-32768"},
          {"2024-02-29 13:45:07.005"},
          {""}},
         {{"2"}, {""}, Null, Null, Null, Null, {"plain"}},
         {{"3"}, Null, {"-2.25e3"}, {"-9223372036854775808"}, {"32767"}, {"1999-12-31 23:59:59"}, {"x"}}});
    EXPECT_EQ(R.Written, 3) << R.LogTexts("Error").join('\n').toStdString();
    EXPECT_TRUE(R.Finished) << R.FinishError.toStdString();
    const QStringList Got = Rows(QStringLiteral("id, name, big, small, note"));
    ASSERT_EQ(Got.size(), 3);
    EXPECT_EQ(Got[0], QString::fromUtf8("1|Ωmega é|9007199254740993|-32768|"));
    EXPECT_EQ(Got[1], QStringLiteral("2||<null>|<null>|plain"));
    EXPECT_EQ(Got[2], QStringLiteral("3|<null>|-9223372036854775808|32767|x"));
    Session S(Db);
    EXPECT_EQ(
        S.Rows(
            QStringLiteral("SELECT id FROM %1 WHERE amount = -2250 OR amount = 1.5 ORDER BY id").arg(Table)),
        QStringList({"1", "3"}));
    const QStringList Born = S.Rows(QStringLiteral("SELECT born FROM %1 ORDER BY id").arg(Table));
    ASSERT_EQ(Born.size(), 3);
    EXPECT_TRUE(Born[0].startsWith(QLatin1String("2024-02-29 13:45:07.005"))) << Born[0].toStdString();
    EXPECT_EQ(Born[1], QStringLiteral("<null>"));
    EXPECT_TRUE(Born[2].startsWith(QLatin1String("1999-12-31 23:59:59"))) << Born[2].toStdString();
}

// A rejected value is not written; a row the database refuses marks the load, which rolls back.
TEST_P(OdbcWriter, RejectedRowAndNotNullFailureRollBackTheLoad)
{
    const Outcome R = Load(Config(ttADD),
                           {Item("1", "ok", "n"),
                            Item("2", "much too long for twenty", "n"),
                            {{"3"}, {"no note"}, Null, Null, Null, Null, Null},
                            Item("4", "ok", "n")},
                           [](TImporterDM &, TZELFieldDefs &Fields) {
                               for (TZELFieldDef &F : Fields)
                                   F.Mandatory = false; // let the database itself refuse the missing note
                           });
    EXPECT_EQ(R.Written, 2);
    EXPECT_EQ(R.Rejected, 2);
    const QStringList Errors = R.LogTexts("Error");
    ASSERT_EQ(Errors.size(), 2);
    EXPECT_EQ(Errors[0],
              QStringLiteral("Record/Line:2 Record Rejected: Field: Value 'much too long for twenty' is "
                             "too long for field name"));
    EXPECT_TRUE(Errors[1].startsWith(QLatin1String("Insert failed:  "))) << Errors[1].toStdString();
    EXPECT_EQ(R.Errors, 1);
    EXPECT_FALSE(R.Finished);
    EXPECT_EQ(R.FinishError, QStringLiteral("Transformation was rolled back"));
    EXPECT_TRUE(Rows().isEmpty());
}

TEST_P(OdbcWriter, MandatoryColumnIsCheckedBeforeTheDatabase)
{
    const Outcome R =
        Load(Config(ttADD), {Item("1", "a", "n"), {{"2"}, {"b"}, Null, Null, Null, Null, Null}});
    EXPECT_EQ(R.Rejected, 1);
    ASSERT_EQ(R.LogTexts("Error").size(), 1);
    EXPECT_EQ(R.LogTexts("Error")[0],
              QStringLiteral("Record/Line:2 Record Rejected: Field: Mandatory field note is missing"));
    // A rejected value does not fail the load: the rest is committed.
    EXPECT_TRUE(R.Finished) << R.FinishError.toStdString();
    EXPECT_EQ(Rows(), QStringList({"1|a|n"}));
}

TEST_P(OdbcWriter, CommitDataKeepsTheRowsWrittenBeforeAFailure)
{
    TWriterConnection C = Config(ttADD);
    C.CommitData = true;
    const Outcome R = Load(C, {Item("1", "a", "n"), Item("1", "duplicate", "n"), Item("2", "b", "n")});
    EXPECT_EQ(R.Written, 2);
    EXPECT_EQ(R.Rejected, 1);
    EXPECT_TRUE(R.Finished) << R.FinishError.toStdString();
    EXPECT_EQ(Rows(), QStringList({"1|a|n", "2|b|n"}));
}

TEST_P(OdbcWriter, AbortRollsBackAndSkipsTheScriptAfter)
{
    const Outcome R = Load(
        Config(ttADD), {Item("1", "a", "n"), Item("2", "b", "n"), Item("3", "c", "n")},
        [](TImporterDM &W, TZELFieldDefs &) {
            W.SqlAfter = QStringList({"INSERT INTO wt_items (id, name, note) VALUES (9, 'after', 'n')"});
        },
        2);
    EXPECT_EQ(R.Written, 2);
    EXPECT_FALSE(R.Finished);
    EXPECT_EQ(R.FinishError, QStringLiteral("Transformation was rolled back"));
    EXPECT_TRUE(Rows().isEmpty());
}

TEST_P(OdbcWriter, ScriptsRunInChunksBetweenSeparatorLines)
{
    const Outcome R = Load(Config(ttADD), {Item("5", "row", "n")}, [](TImporterDM &W, TZELFieldDefs &) {
        W.SqlBefore =
            QStringList({"INSERT INTO wt_items (id, name, note) VALUES (1, 'before 1', 'n')", "  go ", "",
                         "INSERT INTO wt_items (id, name, note)", "VALUES (2, 'before 2', 'n')", "GO", "GO"});
        W.SqlAfter = QStringList({"UPDATE wt_items SET note = 'after' WHERE id = 5", "Go",
                                  "INSERT INTO wt_items (id, name, note) VALUES (6, 'after', 'n')"});
    });
    EXPECT_TRUE(R.Finished) << R.FinishError.toStdString();
    EXPECT_EQ(Rows(), QStringList({"1|before 1|n", "2|before 2|n", "5|row|after", "6|after|n"}));
}

TEST_P(OdbcWriter, FailedScriptBeforeNeitherRunsTheScriptAfterNorCommits)
{
    const Outcome R = Load(Config(ttADD), {Item("5", "row", "n")}, [](TImporterDM &W, TZELFieldDefs &) {
        W.SqlBefore = QStringList({"INSERT INTO wt_items (id, name, note) VALUES (1, 'before', 'n')", "GO",
                                   "INSERT INTO no_such_table VALUES (1)"});
        W.SqlAfter = QStringList({"INSERT INTO wt_items (id, name, note) VALUES (6, 'after', 'n')"});
    });
    EXPECT_EQ(R.Written, 0);
    EXPECT_FALSE(R.LogTexts("Error").isEmpty());
    EXPECT_FALSE(R.Finished);
    EXPECT_EQ(R.FinishError, QStringLiteral("Transformation was rolled back"));
    EXPECT_TRUE(Rows().isEmpty());
}

TEST_P(OdbcWriter, EveryTransformationType)
{
    Seed();
    // Add new only: the existing key 2 is skipped silently.
    Outcome R = Load(Config(ttADDONLY), {Item("2", "two again", "n"), Item("3", "three", "n")});
    EXPECT_TRUE(R.Finished) << R.FinishError.toStdString();
    EXPECT_EQ(Rows(), QStringList({"1|one|n1", "2|two|n2", "3|three|n"}));
    // Add or update.
    R = Load(Config(ttADDUPDATE), {Item("3", "THREE", "u"), Item("4", "four", "n")});
    EXPECT_EQ(R.Written, 2);
    EXPECT_TRUE(R.Finished) << R.FinishError.toStdString();
    EXPECT_EQ(Rows(), QStringList({"1|one|n1", "2|two|n2", "3|THREE|u", "4|four|n"}));
    // Update, also of a key that matches no row.
    R = Load(Config(ttUPDATE), {Item("1", "ONE", "u"), Item("99", "none", "n")});
    EXPECT_EQ(R.Written, 2);
    EXPECT_TRUE(R.Finished) << R.FinishError.toStdString();
    // Delete.
    R = Load(Config(ttDELETE), {Item("2", "", ""), Item("4", "", "")});
    EXPECT_EQ(R.Written, 2);
    EXPECT_TRUE(R.Finished) << R.FinishError.toStdString();
    EXPECT_EQ(Rows(), QStringList({"1|ONE|u", "3|THREE|u"}));
}

TEST_P(OdbcWriter, FailedUpdatesAndDeletesCountAsErrors)
{
    Seed();
    const Outcome U =
        Load(Config(ttUPDATE), {{{"1"}, {"x"}, Null, Null, Null, Null, Null}, Item("2", "TWO", "u")},
             [](TImporterDM &, TZELFieldDefs &Fields) {
                 for (TZELFieldDef &F : Fields)
                     F.Mandatory = false;
             });
    EXPECT_EQ(U.Written, 1);
    EXPECT_EQ(U.Errors, 1);
    ASSERT_EQ(U.LogTexts("Error").size(), 1);
    EXPECT_TRUE(U.LogTexts("Error")[0].startsWith(QLatin1String("Update failed:  ")));
    EXPECT_EQ(U.FinishError, QStringLiteral("Transformation was rolled back"));

    TWriterConnection C = Config(ttDELETE);
    C.UseUserDefinedSQL = true;
    C.SqlDelete = QStringLiteral("DELETE FROM %1 WHERE id = ? AND %2")
                      .arg(Table, QString(Db.FailsWhenRun).replace("wt_items", Table));
    const Outcome D = Load(C, {Item("1", "", "")});
    EXPECT_EQ(D.Errors, 1);
    ASSERT_EQ(D.LogTexts("Error").size(), 1);
    EXPECT_TRUE(D.LogTexts("Error")[0].startsWith(QLatin1String("Delete failed:  ")));
    EXPECT_EQ(Rows(), QStringList({"1|one|n1", "2|two|n2"}));
}

// The engine's field list need not be in the table's column order.
TEST_P(OdbcWriter, FieldsInAnotherOrderBindWithTheirOwnTypes)
{
    std::vector<Value> Row = {{"7"}, {"seven"}, {"0.5"}, {"123456789012"}, {"12"}, {"2020-01-02 03:04:05"},
                              {"n"}};
    std::reverse(Row.begin(), Row.end());
    const Outcome R = Load(Config(ttADD), {Row}, [](TImporterDM &, TZELFieldDefs &Fields) {
        std::reverse(Fields.begin(), Fields.end());
    });
    EXPECT_EQ(R.Written, 1) << R.LogTexts("Error").join('\n').toStdString();
    EXPECT_TRUE(R.Finished) << R.FinishError.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("id, name, big, small, note")), QStringList({"7|seven|123456789012|12|n"}));
}

// A time has no value area of its own: it reaches the driver as its text.
TEST_P(OdbcWriter, TimesGoOutAsText)
{
    const QString Times = Table + QStringLiteral("_t");
    {
        Session S(Db);
        S.TryExec(QStringLiteral("DROP TABLE ") + Times);
        S.Exec(QStringLiteral("CREATE TABLE %1 (id INTEGER, t TIME)").arg(Times));
    }
    TWriterConnection C = Config(ttADD);
    C.TargetTable = Times;
    TODBCImporterDM W;
    W.SetConnection(C);
    TZELFieldDefs Fields = W.GetFieldsForTable(Times);
    ASSERT_EQ(Fields.size(), 2u);
    for (TZELFieldDef &F : Fields)
        F.MappingType = fmtMappedTo;
    W.SetFieldsList(Fields, Times);
    QString Error;
    ASSERT_TRUE(W.StartLoad(Error)) << Error.toStdString();
    Fields[0].StrValue = QStringLiteral("1");
    Fields[1].StrValue = QStringLiteral("13:45:07");
    Fields[1].AnsiStrValue = "13:45:07";
    Fields[1].TimeStampValue = Stamp(QStringLiteral("1899-12-30 13:45:07"));
    ASSERT_TRUE(W.AssignFieldValue(Fields[0]) && W.AssignFieldValue(Fields[1]))
        << Fields[1].ErrorMessage.toStdString();
    EXPECT_TRUE(W.LoadData());
    EXPECT_TRUE(W.FinishLoad(Error)) << Error.toStdString();
    Session S(Db);
    const QStringList Got = S.Rows(QStringLiteral("SELECT t FROM %1").arg(Times));
    ASSERT_EQ(Got.size(), 1);
    EXPECT_TRUE(Got[0].startsWith(QLatin1String("13:45:07"))) << Got[0].toStdString();
    S.TryExec(QStringLiteral("DROP TABLE ") + Times);
}

// The databases that have a tiny integer type (PostgreSQL has none).
class OdbcWriterTiny : public OdbcWriter
{};

// Tiny integers are 0 to 255 for the validator, and the binding carries all of them.
TEST_P(OdbcWriterTiny, TinyIntegersUpTo255)
{
    const QString Tiny = Table + QStringLiteral("_t");
    {
        Session S(Db);
        S.TryExec(QStringLiteral("DROP TABLE ") + Tiny);
        S.Exec(QStringLiteral("CREATE TABLE %1 (id INTEGER, tiny %2)")
                   .arg(Tiny, Db.Name == QLatin1String("mariadb") ? QStringLiteral("TINYINT UNSIGNED")
                                                                  : QStringLiteral("TINYINT")));
    }
    TWriterConnection C = Config(ttADD);
    C.TargetTable = Tiny;
    TODBCImporterDM W;
    W.SetConnection(C);
    TZELFieldDefs Fields = W.GetFieldsForTable(Tiny);
    ASSERT_EQ(Fields.size(), 2u);
    EXPECT_EQ(Fields[1].ValFieldType, zftTinyInt);
    for (TZELFieldDef &F : Fields)
        F.MappingType = fmtMappedTo;
    W.SetFieldsList(Fields, Tiny);
    QString Error;
    ASSERT_TRUE(W.StartLoad(Error)) << Error.toStdString();
    int Id = 0;
    for (const char *Value : {"0", "128", "255"}) {
        Fields[0].StrValue = QString::number(++Id);
        Fields[1].StrValue = QLatin1String(Value);
        ASSERT_TRUE(W.AssignFieldValue(Fields[0]) && W.AssignFieldValue(Fields[1]))
            << Fields[1].ErrorMessage.toStdString();
        EXPECT_TRUE(W.LoadData()) << Value;
    }
    EXPECT_TRUE(W.FinishLoad(Error)) << Error.toStdString();
    Session S(Db);
    EXPECT_EQ(S.Rows(QStringLiteral("SELECT id, tiny FROM %1 ORDER BY id").arg(Tiny)),
              QStringList({"1|0", "2|128", "3|255"}));
    S.TryExec(QStringLiteral("DROP TABLE ") + Tiny);
}

// A count that fails must reject the row, not insert it a second time.
TEST_P(OdbcWriter, FailedCountRejectsTheRow)
{
    Seed();
    TWriterConnection C = Config(ttADDONLY);
    C.CommitData = true;
    C.UseUserDefinedSQL = true;
    C.SqlInsert =
        QStringLiteral(
            "INSERT INTO %1 (id, name, amount, big, small, born, note) VALUES (?, ?, ?, ?, ?, ?, ?)")
            .arg(Table);
    C.SqlCount = QStringLiteral("SELECT count(*) FROM %1 WHERE id = ? AND %2")
                     .arg(Table, QString(Db.FailsWhenRun).replace("wt_items", Table));
    const Outcome R = Load(C, {Item("1", "one again", "n")});
    EXPECT_EQ(R.Written, 0);
    EXPECT_EQ(R.Rejected, 1);
    ASSERT_EQ(R.LogTexts("Error").size(), 1);
    EXPECT_TRUE(R.LogTexts("Error")[0].startsWith(QLatin1String("Count failed:  ")))
        << R.LogTexts("Error")[0].toStdString();
    EXPECT_EQ(Rows(), QStringList({"1|one|n1", "2|two|n2"}));
}

TEST_P(OdbcWriter, TargetFieldsFromTheCatalogue)
{
    TODBCImporterDM W;
    W.SetConnection(Config(ttADD));
    const TZELFieldDefs Fields = W.GetFieldsForTable(Table);
    ASSERT_EQ(Fields.size(), 7u);
    EXPECT_EQ(Fields[0].FieldName.toLower(), QStringLiteral("id"));
    EXPECT_TRUE(Fields[0].PK);
    EXPECT_TRUE(Fields[0].Mandatory);
    EXPECT_FALSE(Fields[1].PK);
    EXPECT_FALSE(Fields[1].Mandatory);
    EXPECT_EQ(Fields[1].Length, 20);
    EXPECT_EQ(Fields[1].ValFieldType, zftString);
    // Number columns are checked as numbers, whatever the dialect calls their types.
    EXPECT_EQ(Fields[0].ValFieldType, zftInteger);
    EXPECT_EQ(Fields[2].ValFieldType, zftFloat);
    EXPECT_EQ(Fields[3].ValFieldType, zftInteger);
    EXPECT_EQ(Fields[4].ValFieldType, zftSmallInt);
    EXPECT_TRUE(Fields[6].Mandatory);
    EXPECT_EQ(Fields[6].FieldNo, 7);
    EXPECT_THROW(W.GetFieldsForTable(QStringLiteral("no_such_table")), EZelError);
}

TEST_P(OdbcWriter, LoadFailsClearlyWithoutTheTargetOrTheDataSource)
{
    TWriterConnection C = Config(ttADD);
    C.TargetTable = QStringLiteral("no_such_table");
    TODBCImporterDM W;
    W.SetConnection(C);
    TODBCImporterDM Probe;
    Probe.SetConnection(Config(ttADD));
    TZELFieldDefs Fields = MappedFields(Probe);
    W.SetFieldsList(Fields, C.TargetTable);
    QString Error;
    EXPECT_FALSE(W.StartLoad(Error));
    EXPECT_TRUE(Error.startsWith(QLatin1String("Cannot get list of fields for table no_such_table Error: ")))
        << Error.toStdString();
    EXPECT_TRUE(W.FinishLoad(Error));

    C = Config(ttADD);
    C.ServerName = QStringLiteral("FerrolinNoSuchSource");
    TODBCImporterDM Unreachable;
    Unreachable.SetConnection(C);
    TZELFieldDefs None;
    Unreachable.SetFieldsList(None, C.TargetTable);
    Error.clear();
    EXPECT_FALSE(Unreachable.StartLoad(Error));
    EXPECT_TRUE(Error.startsWith(QLatin1String("Failed to Connect : SQLConnect Failed: IM002 ")))
        << Error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Drivers, OdbcWriter, testing::Values("sqlite", "pg", "mariadb"));
INSTANTIATE_TEST_SUITE_P(Drivers, OdbcWriterTiny, testing::Values("sqlite", "mariadb"));

// A stored-procedure target is called once per row with the parameters in their catalogue order.
TEST(OdbcWriterPostgres, StoredProcedureTarget)
{
    FERROLIN_REQUIRE_SERVER(Server, test::postgresServer());
    Database Db{"pg", Server->dsn, Server->user, Server->password, "TIMESTAMP(3)", "DOUBLE PRECISION", {}};
    {
        Session S(Db);
        S.TryExec(QStringLiteral("DROP TABLE wt_calls"));
        S.Exec(QStringLiteral("CREATE TABLE wt_calls (id INTEGER, name VARCHAR(20))"));
        S.TryExec(QStringLiteral("DROP FUNCTION wt_add_call(integer, varchar)"));
        // The notice makes the driver answer with SQL_SUCCESS_WITH_INFO: a written row all the same.
        S.Exec(QStringLiteral(
            "CREATE FUNCTION wt_add_call(p_id integer, p_name varchar) RETURNS void AS $$ BEGIN "
            "INSERT INTO wt_calls VALUES (p_id, upper(p_name)); RAISE NOTICE 'added %', p_id; "
            "END $$ LANGUAGE plpgsql"));
    }
    TWriterConnection C;
    C.ConnectionType = dtODBC;
    C.ServerName = Db.ServerName;
    C.UserName = Db.UserName;
    C.Password = Db.Password;
    C.TargetTable = QStringLiteral("wt_add_call");
    C.TableType = ttStoredProcedure;
    C.TransformationType = ttUPDATE;
    TODBCImporterDM W;
    W.SetConnection(C);
    std::vector<TLogMessage> Log;
    W.onWriteToLog = [&](const TLogMessage &M) { Log.push_back(M); };
    TZELFieldDefs Fields = W.GetFieldsForTable(C.TargetTable);
    QStringList Names;
    for (TZELFieldDef &F : Fields) {
        Names << F.FieldName;
        F.MappingType = F.FieldName.startsWith(QLatin1String("p_")) ? fmtMappedTo : fmtNotMapped;
    }
    ASSERT_TRUE(Names.contains("p_id") && Names.contains("p_name")) << Names.join(',').toStdString();
    W.SetFieldsList(Fields, C.TargetTable);
    EXPECT_EQ(W.InsertSQL, QStringLiteral("{CALL wt_add_call(?,?  )}"));
    QString Error;
    ASSERT_TRUE(W.StartLoad(Error)) << Error.toStdString();
    for (const char *Row : {"1|ann", "2|bob"}) {
        const QStringList Values = QString::fromLatin1(Row).split('|');
        int V = 0;
        for (TZELFieldDef &F : Fields) {
            if (F.MappingType == fmtNotMapped)
                continue;
            F.StrValue = Values[V++];
            F.AnsiStrValue = F.StrValue.toLatin1();
            ASSERT_TRUE(W.AssignFieldValue(F)) << F.ErrorMessage.toStdString();
        }
        EXPECT_TRUE(W.LoadData()) << (Log.empty() ? "" : Log.back().MessageText.toStdString());
    }
    EXPECT_TRUE(W.FinishLoad(Error)) << Error.toStdString();
    ASSERT_EQ(Log.size(), 2u);
    EXPECT_EQ(Log[0].Status, QStringLiteral("Warning"));
    EXPECT_TRUE(Log[0].MessageText.startsWith(QLatin1String("Insert succeeded with information:")));
    EXPECT_TRUE(Log[0].MessageText.contains(QLatin1String("added 1"))) << Log[0].MessageText.toStdString();
    Session S(Db);
    EXPECT_EQ(S.Rows(QStringLiteral("SELECT id, name FROM wt_calls ORDER BY id")),
              QStringList({"1|ANN", "2|BOB"}));
}

} // namespace
