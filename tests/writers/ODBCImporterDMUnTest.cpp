// Real loads through the SQLite3, PostgreSQL Unicode and MariaDB Unicode drivers.

#include "writers/ODBCImporterDMUn.h"

#include "WriterDriver.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "odbc/ODBCUnCatalogue.h"
#include "odbc/ODBCUnStatements.h"
#include "support/QStringPrinter.h"
#include "support/TestBackends.h"
#include "support/TestServers.h"

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

// One target database: the test database of the ODBC tests, with more of its dialect.
struct Database
{
    // Supplies the data source, the logon, the kind of database and the name of its timestamp
    // type.
    test::BackendInfo Odbc;
    // The dialect's name for a double precision column, put into CREATE TABLE.
    QString Double;
    QString FailsWhenRun; // a condition that prepares but fails when the statement runs
};

// Runs SQL and reads results on a connection of its own, independent of the writer under test.
class Session
{
public:
    // A constructor cannot use ASSERT, which returns a value-less return from the function it
    // stands in, so a failed connection is recorded here and Connected lets the caller stop.
    explicit Session(const test::BackendInfo &Db)
    {
        QString error;
        Connected = OdbcConnect(Env, Dbc, Db.Dsn, Db.UserName, Db.Password, error);
        EXPECT_TRUE(Connected) << error.toStdString();
    }
    // Tests open a Session in an inner block for their setup, so that this connection is closed
    // before the writer opens its own.
    ~Session() { OdbcDisconnect(Env, Dbc); }

    // The ASSERT leaves this method only. The calling test is marked as failed but goes on.
    void Exec(const QString &Sql)
    {
        QString error;
        ASSERT_TRUE(OdbcExecSql(Dbc, Sql, error)) << Sql.toStdString() << error.toStdString();
    }
    // Ignores failure, for dropping tables and functions that may not exist.
    void TryExec(const QString &Sql)
    {
        QString error;
        OdbcExecSql(Dbc, Sql, error);
    }

    // Every row as its values joined by "|", NULL as "<null>".
    QStringList Rows(const QString &Sql)
    {
        QStringList result;
        SQLHSTMT stmt = nullptr;
        EXPECT_EQ(Odbc.SQLAllocHandle(SQL_HANDLE_STMT, Dbc, &stmt), SQL_SUCCESS);
        // When the statement fails, the loop below is skipped and an empty list comes back, next
        // to the recorded failure.
        const SQLRETURN executed = Odbc.SQLExecDirectW(stmt, ToSqlW(Sql), SQL_NTS);
        EXPECT_TRUE(SQL_SUCCEEDED(executed))
            << Sql.toStdString() << OdbcErrorText(stmt, SQL_HANDLE_STMT).toStdString();
        // SQL_DESC_COUNT describes the whole result, so the column number 1 in the call has no
        // influence on it. The count arrives through the last, numeric argument.
        SQLLEN columns = 0;
        Odbc.SQLColAttributeW(stmt, 1, SQL_DESC_COUNT, nullptr, 0, nullptr, &columns);
        while (SQL_SUCCEEDED(executed) && SQL_SUCCEEDED(Odbc.SQLFetch(stmt))) {
            QStringList values;
            // Columns are read in ascending order, which many drivers require of SQLGetData.
            for (SQLUSMALLINT c = 1; c <= columns; ++c) {
                // Holds 511 characters and the terminator. SQLGetData takes the size in bytes,
                // hence sizeof and not the element count. A longer value would arrive cut, with
                // SQL_SUCCESS_WITH_INFO, which passes the test below.
                SQLWCHAR buffer[512];
                SQLLEN indicator = 0;
                const SQLRETURN got =
                    Odbc.SQLGetData(stmt, c, SQL_C_WCHAR, buffer, sizeof(buffer), &indicator);
                // Leaves the row short, so it cannot equal an expected row with the full number of
                // columns.
                if (!SQL_SUCCEEDED(got))
                    break;
                // The indicator tells null from an empty text: a row of 2, "" and null becomes
                // "2||<null>".
                values << (indicator == SQL_NULL_DATA ? QStringLiteral("<null>") : FromSqlW(buffer));
            }
            result << values.join(QLatin1Char('|'));
        }
        // The statement has to be released before the connection it belongs to is closed.
        Odbc.SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return result;
    }

    bool Connected = false;

private:
    SQLHENV Env = nullptr;
    SQLHDBC Dbc = nullptr;
};

// What a load through the writer did, counted as the import engine counts it.
struct TOdbcOutcome
{
    int Written = 0;
    // Counts rows refused by a validator as well as rows refused by the database, whereas Errors
    // counts the failed statements. One row of each kind gives Rejected 2 and Errors 1.
    int Rejected = 0;
    bool Finished = false;
    QString FinishError;
    int Errors = 0; // the writer's own count of failed statements
    // The rows each update or delete reported as changed, "-1" where the writer cannot tell.
    QStringList Affected;
    // The statements the writer reports it ran after the last row.
    QStringList SqlAfter;
    std::vector<TLogMessage> Log;

    QStringList LogTexts(const char *Status) const { return test::LogTextsOf(Log, Status); }
};

using Value = test::TValue;
const Value Null = test::NullValue;

// Gives a test its own table on the driver named by the parameter. SetUp creates the table, Load
// runs a complete load with a new writer, and Rows reads the result back over a separate
// connection.
class OdbcWriter : public testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        SetRegionalSettings(TFormatSettings::fixedEnglish());
        const QString kind = QLatin1String(GetParam());
        FERROLIN_REQUIRE_BACKEND(backend, kind == QLatin1String("sqlite") ? test::TTestBackend::OdbcSQLite
                                          : kind == QLatin1String("pg")   ? test::TTestBackend::OdbcPostgreSQL
                                                                          : test::TTestBackend::OdbcMariaDB);
        Db.Odbc = backend;
        if (kind == QLatin1String("sqlite")) {
            Db.Double = QStringLiteral("DOUBLE");
            // The expression inside abs is the lowest 64-bit integer, -9223372036854775808. Its
            // positive counterpart does not fit in 64 bits, so SQLite raises an overflow when it
            // evaluates the condition, not when it prepares it.
            Db.FailsWhenRun = QStringLiteral("abs(-9223372036854775807 - 1) > 0");
        } else {
            Db.Double = QStringLiteral("DOUBLE PRECISION");
            // On PostgreSQL id - id is 0, so a row that is evaluated causes a division by zero. On
            // MariaDB the subquery fails because it returns more than one row. Both therefore need
            // the rows of Seed, and the user of the condition has to replace wt_items by the real
            // table name.
            Db.FailsWhenRun = kind == QLatin1String("pg") ? QStringLiteral("1 / (id - id) = 1")
                                                          : QStringLiteral("1 = (SELECT id FROM wt_items)");
        }
        // Tests run in parallel against one server: every test has a table of its own.
        Table = QStringLiteral("wt_") +
                QString::fromLatin1(testing::UnitTest::GetInstance()->current_test_info()->name()).toLower();
        // The name of a parameterised test ends in its index, as in "addsrowsofeverycolumntype/0",
        // and a slash cannot stand in an unquoted table name. The lower case above matches the way
        // PostgreSQL stores unquoted names.
        Table = Table.left(Table.indexOf(QLatin1Char('/')));
        Session s(Db.Odbc);
        ASSERT_TRUE(s.Connected);
        // An interrupted run may have left the table behind, and CREATE TABLE would then fail.
        s.TryExec(QStringLiteral("DROP TABLE ") + Table);
        // Item and the literal rows of the tests list their values in this column order. The NOT
        // NULL on note is what several tests break on purpose.
        s.Exec(QStringLiteral("CREATE TABLE ") + Table +
               QStringLiteral(" (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(20), "
                              "amount %1, big BIGINT, small SMALLINT, born %2, note VARCHAR(40) NOT NULL)")
                   .arg(Db.Double, Db.Odbc.TimestampType));
    }

    void TearDown() override
    {
        // Table is still empty if SetUp stopped before naming it. Where the backend has no user
        // name the table stays, and the next SetUp drops it.
        if (!Table.isEmpty() && !Db.Odbc.UserName.isEmpty()) {
            Session s(Db.Odbc);
            s.TryExec(QStringLiteral("DROP TABLE ") + Table);
        }
    }

    TWriterConnection Config(TTransformationType Type) const
    {
        TWriterConnection w = Db.Odbc.writerConnection();
        w.TargetTable = Table;
        w.TransformationType = Type;
        // The line that divides scripts into chunks. The script tests write it in different cases
        // and with blanks around it.
        w.Sql.Separator = QStringLiteral("GO");
        return w;
    }

    // The target's fields as the engine merges them with the mapping: every column mapped, id the key.
    TZELFieldDefs MappedFields(TImporterDM &W) const
    {
        TZELFieldDefs fields = W.GetFieldsForTable(Table);
        for (TZELFieldDef &f : fields) {
            f.MappingType = fmtMappedTo;
            // Compared without regard to case, because drivers may report column names in
            // different cases. The key is what updates, deletes and counts use to find their row.
            f.Key = f.FieldName.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0;
        }
        return fields;
    }

    // Drives the writer through one load as the engine does; stops reading when Abort says so.
    TOdbcOutcome Load(TWriterConnection Config, const std::vector<std::vector<Value>> &Rows,
                      std::function<void(TWriterLoadSettings &, TZELFieldDefs &)> Prepare = {},
                      int AbortAfter = -1)
    {
        // A new writer for each load, so the count read from Errors below belongs to this load
        // alone.
        TODBCImporterDM w;
        w.SetConnection(Config);
        // The scripts name the table "wt_items"; the package's variables put this test's table there.
        w.OnReplaceVariables = [this](const QString &Text) {
            return QString(Text).replace("wt_items", Table);
        };
        // The fields come from the catalogue through the same writer that loads them. Prepare may
        // then change flags or order, and has to do so before DriveLoad receives the list.
        TZELFieldDefs fields = MappedFields(w);
        TWriterLoadSettings settings;
        if (Prepare)
            Prepare(settings, fields);
        const test::TLoadOutcome r =
            test::DriveLoad(w, fields, Config.TargetTable, Rows, AbortAfter, settings);
        TOdbcOutcome result;
        result.Log = r.Log;
        // Adds the reason for a failed start to the log as an error, so a test finds it with
        // LogTexts like the other errors.
        if (!r.Started)
            result.Log.push_back(
                {QStringLiteral("Error"), {}, {}, {}, {}, 0, {}, {}, {}, {}, {}, {}, r.StartError});
        result.Written = r.Written;
        result.Rejected = int(r.Rejected.size());
        result.Finished = r.Finished;
        result.FinishError = r.FinishError;
        result.Affected = r.Affected;
        result.SqlAfter = r.SqlAfter;
        result.Errors = w.Errors();
        return result;
    }

    // Reads over its own connection once the load is over, so it shows what was committed and not
    // what the writer's transaction saw. The ORDER BY is needed because a table has no order of
    // its own.
    QStringList Rows(const QString &Columns = QStringLiteral("id, name, note"))
    {
        Session s(Db.Odbc);
        return s.Rows(QStringLiteral("SELECT ") + Columns + QStringLiteral(" FROM ") + Table +
                      QStringLiteral(" ORDER BY id"));
    }

    // Two rows, with amount, big, small and born left null. Tests that use FailsWhenRun depend on
    // there being more than one row.
    void Seed()
    {
        Session s(Db.Odbc);
        s.Exec(QStringLiteral("INSERT INTO %1 (id, name, note) VALUES (1, 'one', 'n1')").arg(Table));
        s.Exec(QStringLiteral("INSERT INTO %1 (id, name, note) VALUES (2, 'two', 'n2')").arg(Table));
    }

    Database Db;
    QString Table;
};

// A row in the column order of the table, with null for amount, big, small and born.
std::vector<Value> Item(const QString &Id, const QString &Name, const QString &Note)
{
    return {{Id}, {Name}, Null, Null, Null, Null, {Note}};
}

TEST_P(OdbcWriter, AddsRowsOfEveryColumnType)
{
    // The first and third rows carry the limits of BIGINT and SMALLINT, and 9007199254740993,
    // which would change if it were bound as a double. The second row sends an empty name and the
    // third a null one, which must stay distinguishable.
    const TOdbcOutcome r = Load(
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
    EXPECT_EQ(r.Written, 3) << r.LogTexts("Error").join('\n').toStdString();
    EXPECT_TRUE(r.Finished) << r.FinishError.toStdString();
    // amount and born are left out, since their text form varies between drivers. They are checked
    // separately below.
    const QStringList got = Rows(QStringLiteral("id, name, big, small, note"));
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[0], QString::fromUtf8("1|Ωmega é|9007199254740993|-32768|"));
    EXPECT_EQ(got[1], QStringLiteral("2||<null>|<null>|plain"));
    EXPECT_EQ(got[2], QStringLiteral("3|<null>|-9223372036854775808|32767|x"));
    Session s(Db.Odbc);
    // The database compares the numbers itself: "-2.25e3" must have arrived as -2250 and " 1.5 "
    // as 1.5. The null amount of row 2 matches neither.
    EXPECT_EQ(
        s.Rows(
            QStringLiteral("SELECT id FROM %1 WHERE amount = -2250 OR amount = 1.5 ORDER BY id").arg(Table)),
        QStringList({"1", "3"}));
    const QStringList born = s.Rows(QStringLiteral("SELECT born FROM %1 ORDER BY id").arg(Table));
    ASSERT_EQ(born.size(), 3);
    // Compared by prefix, because a driver may add further fractional digits.
    EXPECT_TRUE(born[0].startsWith(QLatin1String("2024-02-29 13:45:07.005"))) << born[0].toStdString();
    EXPECT_EQ(born[1], QStringLiteral("<null>"));
    EXPECT_TRUE(born[2].startsWith(QLatin1String("1999-12-31 23:59:59"))) << born[2].toStdString();
}

// A rejected value is not written; a row the database refuses marks the load, which rolls back.
TEST_P(OdbcWriter, RejectedRowAndNotNullFailureRollBackTheLoad)
{
    const TOdbcOutcome r = Load(Config(ttADD),
                                {Item("1", "ok", "n"),
                                 Item("2", "much too long for twenty", "n"),
                                 {{"3"}, {"no note"}, Null, Null, Null, Null, Null},
                                 Item("4", "ok", "n")},
                                [](TWriterLoadSettings &, TZELFieldDefs &Fields) {
                                    for (TZELFieldDef &f : Fields)
                                        f.Mandatory =
                                            false; // let the database itself refuse the missing note
                                });
    // Rows 1 and 4 were written. Row 2, with 24 characters for a column of 20, stopped at the
    // validator, and row 3 at the database. Of these only row 3 counts in Errors, and that one
    // failed statement is enough to undo rows 1 and 4.
    EXPECT_EQ(r.Written, 2);
    EXPECT_EQ(r.Rejected, 2);
    const QStringList errors = r.LogTexts("Error");
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0],
              QStringLiteral("Record/Line:2 Record Rejected: Field: Value 'much too long for twenty' is "
                             "too long for field name"));
    EXPECT_TRUE(errors[1].startsWith(QLatin1String("Insert failed:  "))) << errors[1].toStdString();
    EXPECT_EQ(r.Errors, 1);
    EXPECT_FALSE(r.Finished);
    EXPECT_EQ(r.FinishError, QStringLiteral("Transformation was rolled back"));
    EXPECT_TRUE(Rows().isEmpty());
}

TEST_P(OdbcWriter, MandatoryColumnIsCheckedBeforeTheDatabase)
{
    // The fields keep the Mandatory flag from the catalogue here, so the missing note is caught
    // before a statement runs and there is no failure to roll back for.
    const TOdbcOutcome r =
        Load(Config(ttADD), {Item("1", "a", "n"), {{"2"}, {"b"}, Null, Null, Null, Null, Null}});
    EXPECT_EQ(r.Rejected, 1);
    ASSERT_EQ(r.LogTexts("Error").size(), 1);
    EXPECT_EQ(r.LogTexts("Error")[0],
              QStringLiteral("Record/Line:2 Record Rejected: Field: Mandatory field note is missing"));
    // A rejected value does not fail the load: the rest is committed.
    EXPECT_TRUE(r.Finished) << r.FinishError.toStdString();
    EXPECT_EQ(Rows(), QStringList({"1|a|n"}));
}

TEST_P(OdbcWriter, CommitDataKeepsTheRowsWrittenBeforeAFailure)
{
    TWriterConnection c = Config(ttADD);
    // With this set, the duplicate key costs its own row only: row 1 stays, the row after the
    // failure is still written, and the load finishes successfully.
    c.CommitData = true;
    const TOdbcOutcome r = Load(c, {Item("1", "a", "n"), Item("1", "duplicate", "n"), Item("2", "b", "n")});
    EXPECT_EQ(r.Written, 2);
    EXPECT_EQ(r.Rejected, 1);
    EXPECT_TRUE(r.Finished) << r.FinishError.toStdString();
    EXPECT_EQ(Rows(), QStringList({"1|a|n", "2|b|n"}));
}

TEST_P(OdbcWriter, AbortRollsBackAndSkipsTheScriptAfter)
{
    // The last argument stops reading after two rows. Both had been written, yet neither they nor
    // the row of the script after may be in the table.
    const TOdbcOutcome r = Load(
        Config(ttADD), {Item("1", "a", "n"), Item("2", "b", "n"), Item("3", "c", "n")},
        [](TWriterLoadSettings &W, TZELFieldDefs &) {
            W.SqlAfter = QStringList({"INSERT INTO wt_items (id, name, note) VALUES (9, 'after', 'n')"});
        },
        2);
    EXPECT_EQ(r.Written, 2);
    EXPECT_FALSE(r.Finished);
    EXPECT_EQ(r.FinishError, QStringLiteral("Transformation was rolled back"));
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_TRUE(r.SqlAfter.isEmpty()) << r.SqlAfter.join('\n').toStdString();
}

TEST_P(OdbcWriter, ScriptsRunInChunksBetweenSeparatorLines)
{
    const TOdbcOutcome r =
        Load(Config(ttADD), {Item("5", "row", "n")}, [](TWriterLoadSettings &W, TZELFieldDefs &) {
            // Separators match regardless of case and outer blanks. The first "go" ends a chunk of
            // one line, the next chunk is a single INSERT spread over two lines after a blank one,
            // and the doubled "GO" at the end encloses an empty chunk that must not cause an
            // error.
            W.SqlBefore = QStringList({"INSERT INTO wt_items (id, name, note) VALUES (1, 'before 1', 'n')",
                                       "  go ", "", "INSERT INTO wt_items (id, name, note)",
                                       "VALUES (2, 'before 2', 'n')", "GO", "GO"});
            // The UPDATE finds its row only if this script runs after the rows are written, so
            // "5|row|after" proves the order.
            W.SqlAfter = QStringList({"UPDATE wt_items SET note = 'after' WHERE id = 5", "Go",
                                      "INSERT INTO wt_items (id, name, note) VALUES (6, 'after', 'n')"});
        });
    EXPECT_TRUE(r.Finished) << r.FinishError.toStdString();
    EXPECT_EQ(Rows(), QStringList({"1|before 1|n", "2|before 2|n", "5|row|after", "6|after|n"}));
    // The script as it ran, its variables replaced.
    EXPECT_EQ(r.SqlAfter,
              QStringList({"UPDATE " + Table + " SET note = 'after' WHERE id = 5", "Go",
                           "INSERT INTO " + Table + " (id, name, note) VALUES (6, 'after', 'n')"}));
}

TEST_P(OdbcWriter, FailedScriptBeforeNeitherRunsTheScriptAfterNorCommits)
{
    const TOdbcOutcome r =
        Load(Config(ttADD), {Item("5", "row", "n")}, [](TWriterLoadSettings &W, TZELFieldDefs &) {
            // The first chunk succeeds and the second fails. Row 1 must disappear again, which
            // shows that the script before runs in the same transaction as the load.
            W.SqlBefore = QStringList({"INSERT INTO wt_items (id, name, note) VALUES (1, 'before', 'n')",
                                       "GO", "INSERT INTO no_such_table VALUES (1)"});
            W.SqlAfter = QStringList({"INSERT INTO wt_items (id, name, note) VALUES (6, 'after', 'n')"});
        });
    EXPECT_EQ(r.Written, 0);
    EXPECT_FALSE(r.LogTexts("Error").isEmpty());
    EXPECT_FALSE(r.Finished);
    EXPECT_EQ(r.FinishError, QStringLiteral("Transformation was rolled back"));
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_TRUE(r.SqlAfter.isEmpty()) << r.SqlAfter.join('\n').toStdString();
}

TEST_P(OdbcWriter, EveryTransformationType)
{
    // The loads below build on each other: each expects the table as the one before left it.
    Seed();
    // Add new only: the existing key 2 is skipped silently.
    TOdbcOutcome r = Load(Config(ttADDONLY), {Item("2", "two again", "n"), Item("3", "three", "n")});
    EXPECT_TRUE(r.Finished) << r.FinishError.toStdString();
    EXPECT_EQ(Rows(), QStringList({"1|one|n1", "2|two|n2", "3|three|n"}));
    // Add or update.
    r = Load(Config(ttADDUPDATE), {Item("3", "THREE", "u"), Item("4", "four", "n")});
    EXPECT_EQ(r.Written, 2);
    EXPECT_TRUE(r.Finished) << r.FinishError.toStdString();
    EXPECT_EQ(Rows(), QStringList({"1|one|n1", "2|two|n2", "3|THREE|u", "4|four|n"}));
    // Update, also of a key that matches no row and of a row that keeps its values: the row count
    // tells the first, and is not trusted where the driver counts changed rows only.
    r = Load(Config(ttUPDATE), {Item("1", "ONE", "u"), Item("99", "none", "n"), Item("2", "two", "n2")});
    // Key 99 counts as written too: the statement ran without error, even though it changed no
    // row.
    EXPECT_EQ(r.Written, 3);
    EXPECT_TRUE(r.Finished) << r.FinishError.toStdString();
    EXPECT_EQ(r.Affected, GetParam() == std::string("mariadb") ? QStringList({"-1", "-1", "-1"})
                                                               : QStringList({"1", "0", "1"}));
    // Delete, also of a key that matches no row.
    r = Load(Config(ttDELETE), {Item("2", "", ""), Item("4", "", ""), Item("99", "", "")});
    EXPECT_EQ(r.Written, 3);
    EXPECT_TRUE(r.Finished) << r.FinishError.toStdString();
    // The row counts hold for all three drivers here, unlike those of the update. Row 4 exists
    // because the add or update load inserted it.
    EXPECT_EQ(r.Affected, QStringList({"1", "1", "0"}));
    EXPECT_EQ(Rows(), QStringList({"1|ONE|u", "3|THREE|u"}));
}

TEST_P(OdbcWriter, FailedUpdatesAndDeletesCountAsErrors)
{
    Seed();
    // The null note breaks NOT NULL in the first update, while the second one succeeds. The check
    // of the rows at the end of the test covers this load too: row 2 must be back to "two".
    const TOdbcOutcome u =
        Load(Config(ttUPDATE), {{{"1"}, {"x"}, Null, Null, Null, Null, Null}, Item("2", "TWO", "u")},
             [](TWriterLoadSettings &, TZELFieldDefs &Fields) {
                 for (TZELFieldDef &f : Fields)
                     f.Mandatory = false;
             });
    EXPECT_EQ(u.Written, 1);
    EXPECT_EQ(u.Errors, 1);
    ASSERT_EQ(u.LogTexts("Error").size(), 1);
    EXPECT_TRUE(u.LogTexts("Error")[0].startsWith(QLatin1String("Update failed:  ")));
    EXPECT_EQ(u.FinishError, QStringLiteral("Transformation was rolled back"));

    TWriterConnection c = Config(ttDELETE);
    c.UseUserDefinedSQL = true;
    // The only parameter is the key. The added condition makes the statement fail for an existing
    // row, after it was prepared without complaint.
    c.SqlDelete = QStringLiteral("DELETE FROM %1 WHERE id = ? AND %2")
                      .arg(Table, QString(Db.FailsWhenRun).replace("wt_items", Table));
    const TOdbcOutcome d = Load(c, {Item("1", "", "")});
    EXPECT_EQ(d.Errors, 1);
    ASSERT_EQ(d.LogTexts("Error").size(), 1);
    EXPECT_TRUE(d.LogTexts("Error")[0].startsWith(QLatin1String("Delete failed:  ")));
    EXPECT_EQ(Rows(), QStringList({"1|one|n1", "2|two|n2"}));
}

// The engine's field list need not be in the table's column order.
TEST_P(OdbcWriter, FieldsInAnotherOrderBindWithTheirOwnTypes)
{
    std::vector<Value> row = {{"7"}, {"seven"}, {"0.5"}, {"123456789012"}, {"12"}, {"2020-01-02 03:04:05"},
                              {"n"}};
    // The row is reversed together with the field list, so each value still meets its own field. A
    // writer that bound by table position would send "n" as the id.
    std::reverse(row.begin(), row.end());
    const TOdbcOutcome r = Load(Config(ttADD), {row}, [](TWriterLoadSettings &, TZELFieldDefs &Fields) {
        std::reverse(Fields.begin(), Fields.end());
    });
    EXPECT_EQ(r.Written, 1) << r.LogTexts("Error").join('\n').toStdString();
    EXPECT_TRUE(r.Finished) << r.FinishError.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("id, name, big, small, note")), QStringList({"7|seven|123456789012|12|n"}));
}

// A time has no value area of its own: it reaches the driver as its text.
TEST_P(OdbcWriter, TimesGoOutAsText)
{
    // A table besides the one of the fixture. TearDown does not know it, so the test drops it
    // itself at the end.
    const QString times = Table + QStringLiteral("_t");
    {
        Session s(Db.Odbc);
        s.TryExec(QStringLiteral("DROP TABLE ") + times);
        s.Exec(QStringLiteral("CREATE TABLE %1 (id INTEGER, t TIME)").arg(times));
    }
    TWriterConnection c = Config(ttADD);
    c.TargetTable = times;
    TODBCImporterDM w;
    w.SetConnection(c);
    TZELFieldDefs fields = w.GetFieldsForTable(times);
    ASSERT_EQ(fields.size(), 2u);
    for (TZELFieldDef &f : fields)
        f.MappingType = fmtMappedTo;
    w.SetFieldsList(fields, times);
    QString error;
    // The order of calls matters: connection, field list and StartLoad first, then for a row
    // AssignFieldValue on its fields and LoadData, and FinishLoad last.
    ASSERT_TRUE(w.StartLoad({}, error)) << error.toStdString();
    fields[0].StrValue = QStringLiteral("1");
    fields[1].StrValue = QStringLiteral("13:45:07");
    fields[1].AnsiStrValue = "13:45:07";
    // The value is supplied in its text forms and as a timestamp, so the check at the end shows
    // that the time of day arrives whichever of them the field carries along.
    fields[1].TimeStampValue = test::StampOf(QStringLiteral("1899-12-30 13:45:07"));
    ASSERT_TRUE(w.AssignFieldValue(fields[0]) && w.AssignFieldValue(fields[1]))
        << fields[1].ErrorMessage.toStdString();
    EXPECT_TRUE(w.LoadData());
    EXPECT_TRUE(test::FinishLoad(w, error)) << error.toStdString();
    Session s(Db.Odbc);
    const QStringList got = s.Rows(QStringLiteral("SELECT t FROM %1").arg(times));
    ASSERT_EQ(got.size(), 1);
    // A driver may append fractional seconds, so only the beginning is compared.
    EXPECT_TRUE(got[0].startsWith(QLatin1String("13:45:07"))) << got[0].toStdString();
    s.TryExec(QStringLiteral("DROP TABLE ") + times);
}

// The databases that have a tiny integer type (PostgreSQL has none).
class OdbcWriterTiny : public OdbcWriter
{};

// Tiny integers are 0 to 255 for the validator, and the binding carries all of them.
TEST_P(OdbcWriterTiny, TinyIntegersUpTo255)
{
    const QString tiny = Table + QStringLiteral("_t");
    {
        Session s(Db.Odbc);
        s.TryExec(QStringLiteral("DROP TABLE ") + tiny);
        // TINYINT is signed in MariaDB and ends at 127, so the upper half of the range needs
        // UNSIGNED there.
        s.Exec(QStringLiteral("CREATE TABLE %1 (id INTEGER, tiny %2)")
                   .arg(tiny, Db.Odbc.Kind == TDbKind::MySql ? QStringLiteral("TINYINT UNSIGNED")
                                                             : QStringLiteral("TINYINT")));
    }
    TWriterConnection c = Config(ttADD);
    c.TargetTable = tiny;
    TODBCImporterDM w;
    w.SetConnection(c);
    TZELFieldDefs fields = w.GetFieldsForTable(tiny);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[1].ValFieldType, zftTinyInt);
    for (TZELFieldDef &f : fields)
        f.MappingType = fmtMappedTo;
    w.SetFieldsList(fields, tiny);
    QString error;
    ASSERT_TRUE(w.StartLoad({}, error)) << error.toStdString();
    int id = 0;
    // 128 is the first value that does not fit a signed byte. Bound as one, it would turn into
    // -128, and 255 into -1.
    for (const char *value : {"0", "128", "255"}) {
        fields[0].StrValue = QString::number(++id);
        fields[1].StrValue = QLatin1String(value);
        ASSERT_TRUE(w.AssignFieldValue(fields[0]) && w.AssignFieldValue(fields[1]))
            << fields[1].ErrorMessage.toStdString();
        EXPECT_TRUE(w.LoadData()) << value;
    }
    EXPECT_TRUE(test::FinishLoad(w, error)) << error.toStdString();
    Session s(Db.Odbc);
    EXPECT_EQ(s.Rows(QStringLiteral("SELECT id, tiny FROM %1 ORDER BY id").arg(tiny)),
              QStringList({"1|0", "2|128", "3|255"}));
    s.TryExec(QStringLiteral("DROP TABLE ") + tiny);
}

// A count that fails must reject the row, not insert it a second time.
TEST_P(OdbcWriter, FailedCountRejectsTheRow)
{
    Seed();
    TWriterConnection c = Config(ttADDONLY);
    // With rows committed as they are written, an unchanged table at the end cannot be explained
    // by a rollback.
    c.CommitData = true;
    c.UseUserDefinedSQL = true;
    // Seven placeholders, in the order of the field list that MappedFields returns.
    c.SqlInsert =
        QStringLiteral(
            "INSERT INTO %1 (id, name, amount, big, small, born, note) VALUES (?, ?, ?, ?, ?, ?, ?)")
            .arg(Table);
    // The count takes the key as its single parameter and fails when it runs. The expected "Count
    // failed" message shows that the row was refused at this step and not later by the primary
    // key.
    c.SqlCount = QStringLiteral("SELECT count(*) FROM %1 WHERE id = ? AND %2")
                     .arg(Table, QString(Db.FailsWhenRun).replace("wt_items", Table));
    const TOdbcOutcome r = Load(c, {Item("1", "one again", "n")});
    EXPECT_EQ(r.Written, 0);
    EXPECT_EQ(r.Rejected, 1);
    ASSERT_EQ(r.LogTexts("Error").size(), 1);
    EXPECT_TRUE(r.LogTexts("Error")[0].startsWith(QLatin1String("Count failed:  ")))
        << r.LogTexts("Error")[0].toStdString();
    EXPECT_EQ(Rows(), QStringList({"1|one|n1", "2|two|n2"}));
}

TEST_P(OdbcWriter, TargetFieldsFromTheCatalogue)
{
    TODBCImporterDM w;
    w.SetConnection(Config(ttADD));
    const TZELFieldDefs fields = w.GetFieldsForTable(Table);
    ASSERT_EQ(fields.size(), 7u);
    // Lower-cased before comparing, since the case of catalogue names depends on the driver.
    EXPECT_EQ(fields[0].FieldName.toLower(), QStringLiteral("id"));
    EXPECT_TRUE(fields[0].PK);
    EXPECT_TRUE(fields[0].Mandatory);
    EXPECT_FALSE(fields[1].PK);
    EXPECT_FALSE(fields[1].Mandatory);
    EXPECT_EQ(fields[1].Length, 20);
    EXPECT_EQ(fields[1].ValFieldType, zftString);
    // Number columns are checked as numbers, whatever the dialect calls their types.
    EXPECT_EQ(fields[0].ValFieldType, zftInteger);
    EXPECT_EQ(fields[2].ValFieldType, zftFloat);
    EXPECT_EQ(fields[3].ValFieldType, zftInteger);
    EXPECT_EQ(fields[4].ValFieldType, zftSmallInt);
    EXPECT_TRUE(fields[6].Mandatory);
    EXPECT_EQ(fields[6].FieldNo, 7);
    // An unknown table is an exception and not an empty field list, so a caller cannot mistake it
    // for a table without columns.
    EXPECT_THROW(w.GetFieldsForTable(QStringLiteral("no_such_table")), EZelError);
}

TEST_P(OdbcWriter, LoadFailsClearlyWithoutTheTargetOrTheDataSource)
{
    TWriterConnection c = Config(ttADD);
    c.TargetTable = QStringLiteral("no_such_table");
    TODBCImporterDM w;
    w.SetConnection(c);
    // Reads a valid field list from the existing table, because asking for the fields of the
    // missing one would throw before StartLoad is reached.
    TODBCImporterDM probe;
    probe.SetConnection(Config(ttADD));
    TZELFieldDefs fields = MappedFields(probe);
    w.SetFieldsList(fields, c.TargetTable);
    QString error;
    EXPECT_FALSE(w.StartLoad({}, error));
    EXPECT_TRUE(error.startsWith(QLatin1String("Cannot get list of fields for table no_such_table Error: ")))
        << error.toStdString();
    // Finishing after a failed start reports success, so a caller may finish without first
    // checking whether the start worked.
    EXPECT_TRUE(test::FinishLoad(w, error));

    c = Config(ttADD);
    c.Logon.Server = QStringLiteral("FerrolinNoSuchSource");
    TODBCImporterDM unreachable;
    unreachable.SetConnection(c);
    // An empty list is enough, as the connection fails before columns matter. IM002 in the message
    // is the ODBC state for a data source name that was not found.
    TZELFieldDefs none;
    unreachable.SetFieldsList(none, c.TargetTable);
    error.clear();
    EXPECT_FALSE(unreachable.StartLoad({}, error));
    EXPECT_TRUE(error.startsWith(QLatin1String("Failed to Connect : The driver refused the connection: IM002 ")))
        << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Drivers, OdbcWriter, testing::Values("sqlite", "pg", "mariadb"));
// GoogleTest ties a TEST_P to the fixture it names, so the tests of OdbcWriter are not repeated
// for the derived class.
INSTANTIATE_TEST_SUITE_P(Drivers, OdbcWriterTiny, testing::Values("sqlite", "mariadb"));

// A stored-procedure target is called once per row with the parameters in their catalogue order.
TEST(OdbcWriterPostgres, StoredProcedureTarget)
{
    FERROLIN_REQUIRE_BACKEND(db, test::TTestBackend::OdbcPostgreSQL);
    {
        Session s(db);
        s.TryExec(QStringLiteral("DROP TABLE wt_calls"));
        s.Exec(QStringLiteral("CREATE TABLE wt_calls (id INTEGER, name VARCHAR(20))"));
        // PostgreSQL allows several functions of one name, so the drop gives the argument types.
        // Without it the CREATE FUNCTION below would fail on a second run.
        s.TryExec(QStringLiteral("DROP FUNCTION wt_add_call(integer, varchar)"));
        // The notice makes the driver answer with SQL_SUCCESS_WITH_INFO: a written row all the same.
        s.Exec(QStringLiteral(
            "CREATE FUNCTION wt_add_call(p_id integer, p_name varchar) RETURNS void AS $$ BEGIN "
            "INSERT INTO wt_calls VALUES (p_id, upper(p_name)); RAISE NOTICE 'added %', p_id; "
            "END $$ LANGUAGE plpgsql"));
    }
    TWriterConnection c = db.writerConnection();
    c.TargetTable = QStringLiteral("wt_add_call");
    c.TableType = ttStoredProcedure;
    // The type has no influence on the statement for a procedure: the call is expected in
    // InsertSQL, and the log speaks of an insert.
    c.TransformationType = ttUPDATE;
    TODBCImporterDM w;
    w.SetConnection(c);
    std::vector<TLogMessage> log;
    w.onWriteToLog = [&](const TLogMessage &M) { log.push_back(M); };
    TZELFieldDefs fields = w.GetFieldsForTable(c.TargetTable);
    QStringList names;
    for (TZELFieldDef &f : fields) {
        names << f.FieldName;
        // Entries without the "p_" prefix stay unmapped and get no placeholder, which is why the
        // call below has two question marks.
        f.MappingType = f.FieldName.startsWith(QLatin1String("p_")) ? fmtMappedTo : fmtNotMapped;
    }
    ASSERT_TRUE(names.contains("p_id") && names.contains("p_name")) << names.join(',').toStdString();
    w.SetFieldsList(fields, c.TargetTable);
    EXPECT_EQ(w.Statements().InsertSQL, QStringLiteral("{CALL wt_add_call(?,?  )}"));
    QString error;
    ASSERT_TRUE(w.StartLoad({}, error)) << error.toStdString();
    for (const char *row : {"1|ann", "2|bob"}) {
        const QStringList values = QString::fromLatin1(row).split('|');
        // Counts mapped fields only, so unmapped entries in the list do not shift the values:
        // "1|ann" gives 1 to p_id and "ann" to p_name.
        int v = 0;
        for (TZELFieldDef &f : fields) {
            if (f.MappingType == fmtNotMapped)
                continue;
            f.StrValue = values[v++];
            f.AnsiStrValue = f.StrValue.toLatin1();
            ASSERT_TRUE(w.AssignFieldValue(f)) << f.ErrorMessage.toStdString();
        }
        EXPECT_TRUE(w.LoadData()) << (log.empty() ? "" : log.back().MessageText.toStdString());
    }
    EXPECT_TRUE(test::FinishLoad(w, error)) << error.toStdString();
    // One warning for each of the two calls, caused by the notice. LoadData must have returned
    // true for them regardless.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].Status, QStringLiteral("Warning"));
    EXPECT_TRUE(log[0].MessageText.startsWith(QLatin1String("Insert succeeded with information:")));
    EXPECT_TRUE(log[0].MessageText.contains(QLatin1String("added 1"))) << log[0].MessageText.toStdString();
    Session s(db);
    // The names come back in upper case, which shows that the function ran and the values were not
    // inserted directly.
    EXPECT_EQ(s.Rows(QStringLiteral("SELECT id, name FROM wt_calls ORDER BY id")),
              QStringList({"1|ANN", "2|BOB"}));
}

} // namespace
