// The OLE DB writer through the ODBC provider, on SQLite and PostgreSQL: loads by transformation
// type, the values of every class, failure reports, scripts and aborted loads.

#include "writers/OleDBImporterDmUn.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "odbc/ODBCUnStatements.h"
#include "platform/ado/AdoDataSet.h"
#include "support/TestBackends.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

// The result of one Load call. Written counts the rows whose insert, update or delete call
// returned true, so a refused or failed row lowers it without ending the load.
struct TOleDbOutcome
{
    QStringList Log; // "Status: message"
    bool Started = false;
    bool Finished = false;
    QString Error;
    int Written = 0;
};

// The parameter picks the database. Load, Exec and Rows each open connections of their own from
// ConnectionString, so Rows sees only what a load left in the database after its writer was gone.
class OleDbWriter : public testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        // The rows hold numbers as text such as "1.5", so the separators are fixed here and do not
        // depend on the machine's locale.
        SetRegionalSettings(TFormatSettings::fixedEnglish());
        if (QLatin1String(GetParam()) == QLatin1String("sqlite")) {
            ConnectionString =
                QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;Database=") +
                test::makeTempDir() + QStringLiteral("/w.db\"");
            // The binary column type has a different name in each database; it fills the %1 of the
            // CREATE TABLE below.
            Blob = QStringLiteral("BLOB");
        } else {
            FERROLIN_REQUIRE_BACKEND(pg, test::TTestBackend::PostgreSQL);
            ConnectionString = QStringLiteral("Provider=MSDASQL.1;Password=%1;User ID=%2;Data Source=%3")
                                   .arg(pg.Server.password, pg.Server.user, pg.Server.dsn);
            Blob = QStringLiteral("BYTEA");
        }
        // Tests run in parallel against one server: every test has a table of its own.
        Table = QStringLiteral("ow_") +
                QString::fromLatin1(testing::UnitTest::GetInstance()->current_test_info()->name()).toLower();
        // A parameterised test's name ends in "/0" or "/1". The slash cannot stand in an unquoted
        // table name, so the text from it on is cut off. The lower case matches the form to which
        // PostgreSQL folds unquoted names.
        Table = Table.left(Table.indexOf(QLatin1Char('/')));
        // The PostgreSQL table outlives the test, so one left by an earlier run has to go before
        // the CREATE below can succeed.
        Exec(QStringLiteral("DROP TABLE IF EXISTS ow_items"));
        Exec(QStringLiteral("CREATE TABLE ow_items (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(20), "
                            "amount DOUBLE PRECISION, born TIMESTAMP, data %1)")
                 .arg(Blob));
    }

    // Runs one statement on a short connection of its own, with ow_items replaced by this test's
    // table wherever it occurs. The ASSERT macros need a void function and leave only Exec when
    // they fail; the caller carries on.
    void Exec(QString Sql)
    {
        Sql.replace(QLatin1String("ow_items"), Table);
        TAdoConnection adc;
        adc.ConnectionString = ConnectionString;
        QString error;
        ASSERT_TRUE(adc.Open(error)) << error.toStdString();
        ASSERT_TRUE(adc.Execute(Sql, 0, error)) << Sql.toStdString() << error.toStdString();
    }

    // Gives each row as its five columns joined by '|', ordered by id so that tests can index the
    // list. It returns a value, so it can use only EXPECT; when the open fails, the Active test in
    // the loop makes the result an empty list.
    QStringList Rows()
    {
        TAdoConnection adc;
        adc.ConnectionString = ConnectionString;
        QString error;
        EXPECT_TRUE(adc.Open(error)) << error.toStdString();
        TAdoDataSet ads(adc);
        ads.CommandText =
            QStringLiteral("SELECT id, name, amount, born, data FROM %1 ORDER BY id").arg(Table);
        EXPECT_TRUE(ads.Open(error)) << error.toStdString();
        QStringList rows;
        for (; ads.Active() && !ads.Eof(); ads.Next()) {
            QStringList values;
            // Values are cut to 19 characters, the length of "2024-01-02 03:04:05", so a driver
            // that appends fractions of a second gives the same text as one that does not. Longer
            // names and blobs are cut as well.
            for (qsizetype i = 0; i < 5; ++i)
                values << (ads.IsNull(i) ? QStringLiteral("<null>") : ads.AsString(i).left(19));
            rows << values.join(QLatin1Char('|'));
        }
        return rows;
    }

    // One load as the engine drives it: every column mapped, id the key; values by column order.
    TOleDbOutcome Load(TTransformationType Type, const std::vector<QStringList> &Data, int AbortAfter = -1,
                       const QStringList &Before = {}, const QStringList &After = {})
    {
        TOleDbOutcome result;
        TOleDBImporterDM w;
        TWriterConnection config;
        config.ConnectionType = dtOleDb;
        config.Logon.Server = ConnectionString;
        config.TargetTable = Table;
        config.TransformationType = Type;
        // The scripts are split at a line holding this word. The script test writes it as " GO ",
        // so case and surrounding blanks must not matter.
        config.Sql.Separator = QStringLiteral("go");
        w.SetConnection(config);
        // Connected before StartLoad, so that messages of the start and of the scripts before the
        // rows are caught too.
        w.onWriteToLog = [&](const TLogMessage &M) {
            result.Log << M.Status + QStringLiteral(": ") + M.MessageText;
        };
        // The scripts name the table "ow_items"; the package's variables put this test's table there.
        w.OnReplaceVariables = [this](const QString &Text) {
            return QString(Text).replace("ow_items", Table);
        };
        TZELFieldDefs fields = w.GetFieldsForTable(Table);
        for (TZELFieldDef &f : fields) {
            f.MappingType = fmtMappedTo;
            // The name is compared without regard to case because databases differ in how they
            // report unquoted column names.
            f.Key = f.FieldName.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0;
        }
        w.SetFieldsList(fields, config.TargetTable);
        TWriterLoadSettings settings;
        settings.SqlBefore = Before;
        settings.SqlAfter = After;
        result.Started = w.StartLoad(settings, result.Error);
        bool aborted = false;
        for (size_t r = 0; result.Started && r < Data.size(); ++r) {
            // The test comes before the row is sent: with AbortAfter 1, row 0 is loaded and row 1
            // is not. The default of -1 equals no row index, so such a load runs to its end.
            if (int(r) == AbortAfter) {
                aborted = true;
                break;
            }
            bool accepted = true;
            for (size_t i = 0; i < fields.size(); ++i) {
                TZELFieldDef &f = fields[i];
                // A row may list fewer values than there are columns: value() gives an empty
                // string past the end, which the next line turns into NULL. {"2"} therefore means
                // id 2 and four NULLs.
                f.StrValue = Data[r].value(qsizetype(i));
                f.ValueIsNull = f.StrValue.isEmpty();
                f.AnsiStrValue = StringToAnsi(f.StrValue);
                // The field records are reused for every row, so without this reset a row with no
                // date would carry the date of the row before it.
                f.TimeStampValue = TSQLTimeStamp();
                const bool dated = f.ValFieldType == zftDate || f.ValFieldType == zftSmallDateTime ||
                                   f.ValFieldType == zftTimeStamp;
                // Only a full "yyyy-mm-dd hh:nn:ss" text is taken apart, at the fixed offsets 0,
                // 5, 8, 11, 14 and 17. "2024-01-02 03:04:05" gives 2024, 1, 2, 3, 4, 5 and a zero
                // fraction; a shorter text leaves the timestamp at its default.
                if (f.StrValue.size() >= 19 && dated) {
                    const QString &t = f.StrValue;
                    f.TimeStampValue = {quint16(t.mid(0, 4).toUInt()),
                                        quint16(t.mid(5, 2).toUInt()),
                                        quint16(t.mid(8, 2).toUInt()),
                                        quint16(t.mid(11, 2).toUInt()),
                                        quint16(t.mid(14, 2).toUInt()),
                                        quint16(t.mid(17, 2).toUInt()),
                                        0};
                }
                // The call stands left of the && so that it runs for every field, even after one
                // was refused; the other way round, the later fields would keep the values of the
                // previous row.
                accepted = w.AssignFieldValue(f) && accepted;
            }
            bool done = false;
            if (accepted) {
                // Add-or-update asks for the key first: a key that is found is updated, one that
                // is not is inserted. A type not listed here leaves done false, and the row is not
                // counted.
                if (Type == ttADD)
                    done = w.LoadData();
                else if (Type == ttADDUPDATE)
                    done = w.CheckUpdateKey() ? w.UpdateData() : w.LoadData();
                else if (Type == ttDELETE)
                    done = w.DeleteData();
            }
            result.Written += done ? 1 : 0;
        }
        // Called after a failed start too, so each load is closed before the writer is destroyed.
        const TWriterLoadOutcome outcome = w.FinishLoad(aborted);
        result.Finished = outcome.Finished;
        // The start's error stays unless the finish has one of its own.
        if (!outcome.Error.isEmpty())
            result.Error = outcome.Error;
        return result;
    }

    QString ConnectionString;
    QString Blob;
    QString Table;
};

// Three loads on one table: both keys are new in the first and are inserted, key 1 is found in the
// second and updated, and key 2 is deleted in the third. Every load uses a new writer, so each
// relies on what the one before it stored.
TEST_P(OleDbWriter, AddsUpdatesAndDeletesWithEveryValueClass)
{
    const TOleDbOutcome added =
        Load(ttADDUPDATE, {{"1", "Ann", "1.5", "2024-01-02 03:04:05", "xy"}, {"2", "", "", "", ""}});
    EXPECT_TRUE(added.Finished) << added.Error.toStdString() << added.Log.join('\n').toStdString();
    EXPECT_EQ(added.Written, 2);
    const TOleDbOutcome updated = Load(ttADDUPDATE, {{"1", "Bob", "2", "2024-01-03 00:00:00", ""}});
    EXPECT_EQ(updated.Written, 1);
    const QStringList rows = Rows();
    ASSERT_EQ(rows.size(), 2);
    // The expected text ends at the separator before the data column, so the blob's text form,
    // which may differ between drivers, plays no part.
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("1|Bob|2|2024-01-03 00:00:00|"))) << rows[0].toStdString();
    // Empty texts, numbers and dates bind NULL.
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("2|<null>|<null>|<null>|"))) << rows[1].toStdString();

    // The row gives only the key; the other columns arrive as NULL and must not stop the delete
    // from matching.
    EXPECT_EQ(Load(ttDELETE, {{"2"}}).Written, 1);
    EXPECT_EQ(Rows().size(), 1);
}

// The second row repeats primary key 1, so the database refuses its insert. The log must then hold
// the error, the statement and one line per parameter, in that order.
TEST_P(OleDbWriter, AFailedInsertReportsItsStatementAndParameters)
{
    const TOleDbOutcome r = Load(ttADD, {{"1", "Ann"}, {"1", "Again", "2.5"}});
    EXPECT_EQ(r.Written, 1);
    const auto found = std::find_if(r.Log.begin(), r.Log.end(), [](const QString &Line) {
        return Line.startsWith(QLatin1String("Error: "));
    });
    // The position is used as an index below, so the test has to stop here if no error line was
    // logged.
    ASSERT_NE(found, r.Log.end()) << r.Log.join('\n').toStdString();
    const qsizetype error = found - r.Log.begin();
    // One error line, one statement line and the five parameters F1 to F5 make seven.
    ASSERT_GE(r.Log.size(), error + 7);
    EXPECT_TRUE(r.Log[error + 1].startsWith(QStringLiteral("Information: insert into ") + Table +
                                            QStringLiteral(" (")))
        << r.Log[error + 1].toStdString();
    EXPECT_TRUE(r.Log[error + 1].endsWith(QStringLiteral("values (:F1,:F2,:F3,:F4,:F5  )")));
    // The failed row listed three values, so F4, the date column, is logged as Null.
    EXPECT_EQ(r.Log.mid(error + 2, 4), (QStringList{"Information: F1=1", "Information: F2=Again",
                                                    "Information: F3=2.5", "Information: F4=Null"}));
}

TEST_P(OleDbWriter, ScriptsRunAroundTheRowsAndAnAbortedLoadFails)
{
    // The separator line makes two statements of the script before the rows. The quoted ':F1'
    // looks like a parameter but has to reach the table as plain text.
    const TOleDbOutcome done =
        Load(ttADD, {{"5", "x"}}, -1,
             {QStringLiteral("INSERT INTO ow_items (id, name) VALUES (10, 'before')"), QStringLiteral(" GO "),
              QStringLiteral("INSERT INTO ow_items (id, name) VALUES (11, ':F1')")},
             {QStringLiteral("UPDATE ow_items SET name = 'after' WHERE id = 5")});
    EXPECT_TRUE(done.Finished) << done.Error.toStdString();
    const QStringList rows = Rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("5|after|"))) << rows.join('\n').toStdString();
    // Ordered by id the rows are 5, 10 and 11, so index 2 is the one with the quoted ':F1'.
    EXPECT_TRUE(rows[2].startsWith(QStringLiteral("11|:F1|")));

    // Row 6 is written, then the load is aborted before row 7. The row stays in the table, but the
    // script after the rows must not run, so its name is still "y".
    const TOleDbOutcome aborted = Load(ttADD, {{"6", "y"}, {"7", "z"}}, 1, {},
                                       {QStringLiteral("UPDATE ow_items SET name = 'after' WHERE id = 6")});
    EXPECT_FALSE(aborted.Finished);
    EXPECT_EQ(aborted.Error, QStringLiteral("Execution has failed"));
    EXPECT_TRUE(aborted.Log.contains(QStringLiteral("Error: Execution has failed")));
    // The table now holds ids 5, 6, 10 and 11, which puts row 6 at index 1.
    EXPECT_TRUE(Rows()[1].startsWith(QStringLiteral("6|y|")));

    // The script before the rows names a table that does not exist, so the start itself fails; no
    // rows are needed to see it.
    const TOleDbOutcome failing = Load(ttADD, {}, -1, {QStringLiteral("INSERT INTO ow_missing VALUES (1)")});
    EXPECT_FALSE(failing.Started);
    EXPECT_FALSE(failing.Error.isEmpty());
}

// SetUp compares only with "sqlite"; the other value takes the PostgreSQL branch.
INSTANTIATE_TEST_SUITE_P(Databases, OleDbWriter, testing::Values("sqlite", "pg"));

// Access files are only read here: a load or a script of Jet's or ACE's provider is refused before
// it connects; a provider nothing here serves is refused by name.
TEST(OleDbWriterProviders, ReadOnlyAndUnservedProvidersAreRefused)
{
    const QString dir = test::makeTempDir();
    // Error is the text StartLoad gives. StartSqlScript gives the same one without the "Failed to
    // Connect : " prefix, where there is one.
    struct Case
    {
        QString ConnectionString;
        QString Error;
    };
    const Case cases[] = {
        {QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + dir + QStringLiteral("/a.mdb"),
         QStringLiteral("The OLE DB provider Microsoft.Jet.OLEDB.4.0 reads Access files here through the "
                        "MDBTools ODBC driver, which cannot write to them")},
        {QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=") + dir + QStringLiteral("/b.accdb"),
         QStringLiteral("The OLE DB provider Microsoft.ACE.OLEDB.12.0 reads Access files here through the "
                        "MDBTools ODBC driver, which cannot write to them")},
        {QStringLiteral("Provider=MSOLAP.4;Data Source=srv"),
         QStringLiteral(
             "Failed to Connect : The OLE DB provider MSOLAP.4 is not available on this platform")},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.ConnectionString.toStdString());
        TOleDBImporterDM w;
        TWriterConnection config;
        config.ConnectionType = dtOleDb;
        config.Logon.Server = k.ConnectionString;
        config.TargetTable = QStringLiteral("t");
        w.SetConnection(config);
        // The field list is built by hand because reading it from the target would need the
        // connection that is refused here.
        TZELFieldDefs fields(1);
        fields[0].FieldName = QStringLiteral("id");
        fields[0].FieldNo = 1;
        fields[0].MappingType = fmtMappedTo;
        w.SetFieldsList(fields, config.TargetTable);
        QString error;
        EXPECT_FALSE(w.StartLoad(TWriterLoadSettings(), error));
        EXPECT_EQ(error, k.Error);
        // Cleared so that the text compared next can only come from StartSqlScript.
        error.clear();
        EXPECT_FALSE(w.StartSqlScript(error));
        EXPECT_EQ(error, QString(k.Error).remove(QStringLiteral("Failed to Connect : ")));
    }
}

} // namespace
