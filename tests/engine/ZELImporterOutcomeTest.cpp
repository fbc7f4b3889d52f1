// Whole runs into real databases that must refuse to start, stop cleanly or count truthfully: what
// the target holds afterwards, what the counters and the run log say about it.

#include "EngineOdbcFixture.h"

#include "odbc/ODBCUnStatements.h"
#include "support/TestBackends.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

// Compares separate accounts of one engine run: what the table holds when queried again through
// the target's Sql, the fixture's Counters, RolledBack and LastError, and the lines of the run
// log. The tests create the table first, call the inherited Run, and only then read the results,
// which describe the latest run. The two helper methods take the target and table name as
// parameters, so SQLite and PostgreSQL must meet the same expectations. Most other tests use
// SQLite alone, and one calls a PostgreSQL function as the target.
class EngineOutcome : public EngineOdbcTest
{
protected:
    // A run that stops part-way: the rows written before the stop, with and without CommitData.
    void FailedRunsFinishAsAborted(const TTarget &Target, const QString &Table)
    {
        struct TCase
        {
            const char *What;
            const char *Data;
            // May be left empty, as in the second case; the package is then used as Run built it.
            std::function<void(TTestPackage &)> Edit;
            const char *Error;
            // Rows the engine has written when the run stops. With CommitData they are expected in
            // the table, without it in RolledBack.
            qint32 WrittenBefore;
        };
        // The counts follow from the data. The filter accepts 10 and 20 and fails on x, so 2 rows
        // are written. In the second case row 1 is written, then row 2 has a null name, and
        // rejecting it needs the file that cannot be created, so 1. In the third both rows are in
        // before the script after the load fails, so 2.
        const TCase cases[] = {
            {"a filter that cannot be evaluated", "id,name\r\n1,10\r\n2,20\r\n3,x\r\n4,40\r\n",
             [](TTestPackage &P) { P.SourceKeys << "Filter=StrToInt([name]) > 0"; }, "Cannot execute filter",
             2},
            {"a rejected-records file that cannot be written",
             "id,name\r\n1,a\r\n2,\r\n3,c\r\n",
             {},
             "Cannot access(Create) file of rejected records",
             1},
            {"a script after that fails", "id,name\r\n1,a\r\n2,b\r\n",
             [](TTestPackage &P) { P.SqlAfter = {"INSERT INTO no_such_table VALUES (1)"}; }, "no_such_table",
             2},
        };
        for (const TCase &c : cases) {
            // Each failure runs twice, because CommitData decides whether the rows written so far
            // stay or go.
            for (const bool commitData : {false, true}) {
                SCOPED_TRACE(std::string(c.What) + (commitData ? ", CommitData" : ""));
                // The table is rebuilt for every pass: rows kept by a CommitData pass would
                // collide with the same ids in the next one.
                Target.Sql(QStringLiteral("DROP TABLE IF EXISTS %1; CREATE TABLE %1 (id INTEGER PRIMARY KEY, "
                                          "name VARCHAR(20));")
                               .arg(Table));
                // Without this, lines of an earlier pass could satisfy the log checks below.
                QFile::remove(Dir + "/run.log");
                // The case is recognised by the word "rejected" in its description, so rewording
                // that text, or using the word in another case, changes which run gets the
                // unwritable path.
                const bool unwritable = QString(c.What).contains("rejected");
                EXPECT_FALSE(Run(
                    Target, "ADD", {{"id"}, {"name", "Reject"}}, c.Data, false,
                    [&](TTestPackage &P) {
                        P.TargetTable = Table;
                        // Calling an empty std::function throws, hence the test before the call.
                        if (c.Edit)
                            c.Edit(P);
                        if (commitData)
                            P.TargetKeys << "CommitData=True";
                    },
                    [&](tZELImporter &E) {
                        // The test never creates the directory "missing", so the file cannot be
                        // opened for writing.
                        if (unwritable)
                            E.RejectedFile = Dir + "/missing/rejected.tab";
                    }));
                // Only a part is compared, since the error may carry more text around it, such as
                // the driver's message about no_such_table.
                EXPECT_TRUE(LastError.contains(c.Error)) << LastError.toStdString();
                const QStringList log = Log();
                // value(0) yields an empty string when the query returns no line, so a failed
                // query shows up as a mismatch and not as an index out of range.
                const QString rows = Target.Sql("SELECT count(*) FROM " + Table + ";").value(0);
                if (commitData) {
                    EXPECT_EQ(rows, QString::number(c.WrittenBefore));
                    EXPECT_EQ(RolledBack, 0);
                    EXPECT_TRUE(log.contains(
                        QStringLiteral("Kept: %1 Record(s) written before the run stopped stay in the target")
                            .arg(c.WrittenBefore)))
                        << log.join('\n').toStdString();
                } else {
                    EXPECT_EQ(rows, "0");
                    // Nothing of it is in the target, and the counters say so.
                    EXPECT_EQ(RolledBack, c.WrittenBefore);
                    // Only inserted, updated and deleted are fixed at zero; the rejected and error
                    // counts are left open because the cases stop for different reasons.
                    EXPECT_TRUE(Counters.startsWith("0 0 0 ")) << Counters.toStdString();
                    EXPECT_TRUE(log.contains("Inserted: 0 Record(s)")) << log.join('\n').toStdString();
                    EXPECT_TRUE(
                        log.contains(QStringLiteral("Rolled back: %1 written Record(s) are not in the target")
                                         .arg(c.WrittenBefore)));
                }
                // A successful run ends with the same line, so it shows that the log was
                // completed, not that the load worked.
                EXPECT_EQ(log.last(), "Import is finished");
            }
        }
    }

    // A row the database refuses rolls the whole load back: the counters tell.
    void ARolledBackLoadCountsNothingAsWritten(const TTarget &Target, const QString &Table)
    {
        Target.Sql(QStringLiteral(
                       "DROP TABLE IF EXISTS %1; CREATE TABLE %1 (id INTEGER PRIMARY KEY, name VARCHAR(20));")
                       .arg(Table));
        // Id 2 comes twice and the second breaks the primary key. The run does not stop there, as
        // abort on error is off: ids 1, 2 and 3 are written and later undone, which gives
        // RolledBack 3, while the refused row gives one rejected and one error.
        EXPECT_FALSE(Run(Target, "ADD", {{"id"}, {"name"}}, "id,name\r\n1,a\r\n2,b\r\n2,again\r\n3,c\r\n",
                         false, [&](TTestPackage &P) { P.TargetTable = Table; }));
        EXPECT_EQ(Target.Sql("SELECT count(*) FROM " + Table + ";"), QStringList({"0"}));
        EXPECT_EQ(Counters, "0 0 0 1 1");
        EXPECT_EQ(RolledBack, 3);
        const QStringList log = Log();
        EXPECT_TRUE(log.contains("Inserted: 0 Record(s)")) << log.join('\n').toStdString();
        EXPECT_TRUE(log.contains("Rolled back: 3 written Record(s) are not in the target"));
        // Exactly one such line may exist, so a total from before the rollback must not appear
        // beside the zero.
        EXPECT_EQ(log.filter(QRegularExpression("^Inserted: ")).size(), 1);
    }
};

TEST_F(EngineOutcome, SqliteFailedRunsFinishAsAborted)
{
    FailedRunsFinishAsAborted(TSqliteTarget(Dir), "t");
}

TEST_F(EngineOutcome, PostgresFailedRunsFinishAsAborted)
{
    FERROLIN_REQUIRE_BACKEND(pg, TTestBackend::PostgreSQL);
    // The PostgreSQL tests each use a table name of their own, while the SQLite ones can share t
    // because their database belongs to the test's directory.
    FailedRunsFinishAsAborted(TPostgresTarget(pg.Server), "outcome_failed");
}

TEST_F(EngineOutcome, SqliteARolledBackLoadCountsNothingAsWritten)
{
    ARolledBackLoadCountsNothingAsWritten(TSqliteTarget(Dir), "t");
}

TEST_F(EngineOutcome, PostgresARolledBackLoadCountsNothingAsWritten)
{
    FERROLIN_REQUIRE_BACKEND(pg, TTestBackend::PostgreSQL);
    ARolledBackLoadCountsNothingAsWritten(TPostgresTarget(pg.Server), "outcome_rolled_back");
}

// Mappings that cannot work refuse the load before a row is read, naming what is wrong.
TEST_F(EngineOutcome, SqliteMappingsThatCannotWorkRefuseTheLoad)
{
    TSqliteTarget target(Dir);
    struct TCase
    {
        const char *What;
        const char *Transformation;
        // Unlike in the failed-run cases this is handed straight to Run, so every case has to
        // supply one.
        std::function<void(TTestPackage &)> Edit;
        const char *Error;
    };
    // Blocks follow the order of the field list given to Run: 0 is id, the key, and 1 is name.
    const auto unmapKey = [](TTestPackage &P) { P.Blocks[0].Block.Mapping = "Not Mapped"; };
    const TCase cases[] = {
        {"an unmapped key, delete", "DELETE", unmapKey, "Key field id is not mapped"},
        {"an unmapped key, update", "UPDATE", unmapKey, "Key field id is not mapped"},
        {"an unmapped key, add or update", "ADDUPDATE", unmapKey, "Key field id is not mapped"},
        {"an unmapped key, add new only", "ADDONLY", unmapKey, "Key field id is not mapped"},
        {"a missing source field", "ADD", [](TTestPackage &P) { P.Blocks[1].Block.MappedTo = "nosuch"; },
         "The target field name is mapped to the source field nosuch, which the package does not have"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        // Source row 1,a matches the seeded id 1, so a load that went ahead would be visible:
        // UPDATE would leave 1|a and DELETE would remove the row.
        target.Sql("DROP TABLE IF EXISTS t; CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20));"
                   "INSERT INTO t VALUES (1, 'one'); INSERT INTO t VALUES (2, 'two');");
        QFile::remove(Dir + "/run.log");
        // After the name come the null policy, default value, format and error policy; the final
        // true marks the key field.
        EXPECT_FALSE(Run(target, c.Transformation, {{"id", "Ignore", "", "", "Reject", true}, {"name"}},
                         "id,name\r\n1,a\r\n", false, c.Edit));
        EXPECT_TRUE(LastError.startsWith(c.Error)) << LastError.toStdString();
        EXPECT_EQ(target.Sql("SELECT id, name FROM t ORDER BY id;"), QStringList({"1|one", "2|two"}));
        // The log must hold the complete error text as a line of its own.
        EXPECT_TRUE(Log().contains(LastError));
        // Rejected and errors are zero too: refusing the whole load is not counted as a failed
        // row.
        EXPECT_EQ(Counters, "0 0 0 0 0");
    }
}

// A date column without a format reads ISO dates and the usual masks; any other text is refused.
TEST_F(EngineOutcome, SqliteDatesWithoutAFormat)
{
    TSqliteTarget target(Dir);
    target.Sql("CREATE TABLE t (id INTEGER PRIMARY KEY, d DATE, ts TIMESTAMP);");
    // Rows 1 to 3 write the same day in ISO, month-first and month-name form. Row 4 fails on d
    // although its ts is readable. Row 5 has the ISO shape but names a day that does not exist.
    // Row 6 has no dates at all and still loads, with nulls.
    ASSERT_TRUE(Run(target, "ADD", {{"id"}, {"d"}, {"ts"}},
                    "id,d,ts\r\n"
                    "1,2020-12-31,2020-12-31 10:20:30\r\n"
                    "2,12/31/2020,2020-12-31T10:20:30.5\r\n"
                    "3,31-DEC-2020,\r\n"
                    "4,not a date,2020-12-31\r\n"
                    "5,2020-02-30,\r\n"
                    "6,,\r\n"))
        << LastError.toStdString();
    // Timestamps come back with three decimals, so .5 reads .500, and a null prints as nothing
    // between the bars.
    EXPECT_EQ(target.Sql("SELECT id, d, ts FROM t ORDER BY id;"),
              QStringList({"1|2020-12-31|2020-12-31 10:20:30.000", "2|2020-12-31|2020-12-31 10:20:30.500",
                           "3|2020-12-31|", "6||"}));
    const QStringList rows = RowMessages();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], "Record/Line:4 Record rejected : Can't read a date in value not a date for  field "
                       "d(DATE): the field has no format, and the value is in none of the forms read "
                       "without one (such as YYYY-MM-DD HH:NN:SS)");
    EXPECT_TRUE(rows[1].startsWith("Record/Line:5 ")) << rows[1].toStdString();
}

// A procedure is called once per row whatever transformation the package names.
TEST_F(EngineOutcome, PostgresProcedureTargetWithAnotherTransformation)
{
    FERROLIN_REQUIRE_BACKEND(pg, TTestBackend::PostgreSQL);
    TPostgresTarget target(pg.Server);
    // The function stores the name in upper case, so ANN in the table proves that the row went
    // through the call and not through a plain insert.
    target.Sql(
        "DROP TABLE IF EXISTS outcome_calls; CREATE TABLE outcome_calls (id INTEGER, name VARCHAR(20));"
        "CREATE OR REPLACE FUNCTION outcome_add_call(p_id integer, p_name varchar) RETURNS void AS $$ "
        "BEGIN INSERT INTO outcome_calls VALUES (p_id, upper(p_name)); END $$ LANGUAGE plpgsql;");
    // The fields carry the names of the function's parameters. No key is marked, although the
    // package asks for UPDATE.
    ASSERT_TRUE(Run(target, "UPDATE", {{"p_id"}, {"p_name"}}, "p_id,p_name\r\n1,ann\r\n2,bob\r\n", false,
                    [](TTestPackage &P) {
                        P.TargetTable = "outcome_add_call";
                        P.TargetKeys << "TargetObjectType=Procedure";
                    }))
        << LastError.toStdString();
    EXPECT_EQ(target.Sql("SELECT id, name FROM outcome_calls ORDER BY id;"), QStringList({"1|ANN", "2|BOB"}));
    // Each call counts as an insert, whatever the function does inside.
    EXPECT_EQ(Counters, "2 0 0 0 0");
    // The line is matched character for character, so this text and the engine's message have to
    // change together.
    EXPECT_TRUE(Log().contains("Trasnformation Type:  ADD Records"));
}

// Updates and deletes count the rows they changed; source rows that matched none are logged once.
TEST_F(EngineOutcome, SqliteUpdatesAndDeletesCountTheRowsTheyChanged)
{
    TSqliteTarget target(Dir);
    const struct
    {
        const char *Transformation;
        QStringList Rows;
        const char *Counters;
    } cases[] = {
        {"UPDATE", {"1|a", "2|two"}, "0 1 0 0 0"},
        {"DELETE", {"2|two"}, "0 0 1 0 0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Transformation);
        target.Sql("DROP TABLE IF EXISTS t; CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20));"
                   "INSERT INTO t VALUES (1, 'one'); INSERT INTO t VALUES (2, 'two');");
        QFile::remove(Dir + "/run.log");
        // Ids 98 and 99 are not in the table. That is neither an error nor a rejection: the run
        // succeeds, and only id 1 counts as updated or deleted.
        ASSERT_TRUE(Run(target, c.Transformation, {{"id", "Ignore", "", "", "Reject", true}, {"name"}},
                        "id,name\r\n1,a\r\n98,x\r\n99,y\r\n"))
            << LastError.toStdString();
        EXPECT_EQ(target.Sql("SELECT id, name FROM t ORDER BY id;"), c.Rows);
        EXPECT_EQ(Counters, c.Counters);
        // Joining the matches also checks their number: a second "Not found" line would add a line
        // break and fail the comparison.
        EXPECT_EQ(Log().filter("Not found: ").join('\n'),
                  "Not found: 2 source Record(s) matched no target row");
    }
}

// A target that another connection holds locked ends the run with the driver's error, after the log
// has said what the run was waiting for.
TEST_F(EngineOutcome, SqliteALockedTargetEndsInAClearError)
{
    TSqliteTarget target(Dir);
    target.Sql("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20));");
    // Another connection holds the database locked for the whole run.
    SQLHENV env = SQL_NULL_HENV;
    // These handles belong to the test, which has to release them itself with OdbcDisconnect.
    SQLHDBC dbc = SQL_NULL_HDBC;
    QString error;
    ASSERT_TRUE(OdbcConnect(env, dbc, target.Server(), QString(), QString(), error)) << error.toStdString();
    // In SQLite's default journal mode an exclusive transaction shuts out readers as well as
    // writers, so the run meets the lock as early as reading the fields of t.
    ASSERT_TRUE(OdbcExecSql(dbc, "BEGIN EXCLUSIVE", error)) << error.toStdString();
    ASSERT_TRUE(OdbcExecSql(dbc, "INSERT INTO t VALUES (7, 'held')", error)) << error.toStdString();
    const bool ok =
        Run(target, "ADD", {{"id"}, {"name"}}, "id,name\r\n1,a\r\n", false, {}, [](tZELImporter &E) {
            // w is a local copy, so the shorter time-out reaches the engine only through
            // SetWConnection. A small value keeps the wait for the lock, and so the test, short.
            TWriterConnection w = E.WConnection();
            w.Logon.TimeOut = 1;
            E.SetWConnection(w);
        });
    // The lock is given up before the outcome is checked, and the held row 7 goes with it.
    EXPECT_TRUE(OdbcExecSql(dbc, "ROLLBACK", error)) << error.toStdString();
    OdbcDisconnect(env, dbc);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(LastError.contains("database is locked")) << LastError.toStdString();
    const QStringList log = Log();
    // Three lines at least, so that the two indexed entries exist and the last one is a line after
    // them.
    ASSERT_GE(log.size(), 3);
    EXPECT_EQ(log[0], "Starting...");
    EXPECT_EQ(log[1], "Connecting to the target to read the fields of t");
    EXPECT_EQ(log.last(), "Import is finished");
}

// A row the database refuses counts as one error, in the counters and in the progress record.
TEST_F(EngineOutcome, SqliteAFailedUpdateIsOneError)
{
    TSqliteTarget target(Dir);
    target.Sql("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20) CHECK (name <> 'bad'));"
               "INSERT INTO t VALUES (1, 'one'); INSERT INTO t VALUES (2, 'two');");
    // The CHECK refuses row 1. Row 2 is valid, yet its change must not stay either: the table
    // still reads 2|two and the updated count is 0.
    EXPECT_FALSE(Run(target, "UPDATE", {{"id", "Ignore", "", "", "Reject", true}, {"name"}},
                     "id,name\r\n1,bad\r\n2,fine\r\n"));
    EXPECT_EQ(Counters, "0 0 0 1 1");
    EXPECT_EQ(ProgressErrors, "1");
    EXPECT_EQ(target.Sql("SELECT id, name FROM t ORDER BY id;"), QStringList({"1|one", "2|two"}));
}

// A huge value in a rejected row is quoted in the log only in part.
TEST_F(EngineOutcome, SqliteLongValuesAreCutInTheLog)
{
    TSqliteTarget target(Dir);
    target.Sql("CREATE TABLE t (id INTEGER PRIMARY KEY, qty INTEGER, name VARCHAR(5));");
    const QString huge(100000, QLatin1Char('9'));
    const QString words = QString(20000, QLatin1Char('w'));
    // Row 1 fails because of the x in front of the digits, row 2 because 20000 characters do not
    // fit VARCHAR(5), a length SQLite itself does not enforce. Only row 3 loads.
    ASSERT_TRUE(Run(target, "ADD", {{"id"}, {"qty"}, {"name"}},
                    "id,qty,name\r\n1,x" + huge + ",a\r\n2,1," + words + "\r\n3,2,c\r\n"))
        << LastError.toStdString();
    EXPECT_EQ(target.Sql("SELECT id FROM t;"), QStringList({"3"}));
    const QStringList rows = RowMessages();
    ASSERT_EQ(rows.size(), 2);
    for (const QString &row : rows) {
        // The limit is far below both values, so quoting either in full would fail; the failure
        // output is cut to 200 characters for the same reason.
        EXPECT_LT(row.size(), 1000) << row.left(200).toStdString();
        EXPECT_TRUE(row.contains("...")) << row.left(200).toStdString();
    }
    // The rejected-records file keeps the values whole.
    EXPECT_TRUE(ReadText(Dir + "/rejected.tab").contains(huge));
}

// SQLite INTEGER columns hold 64-bit values.
TEST_F(EngineOutcome, SqliteIntegersHoldSixtyFourBits)
{
    TSqliteTarget target(Dir);
    target.Sql("CREATE TABLE t (id INTEGER PRIMARY KEY, qty INTEGER);");
    // The first value needs more than 32 bits, and the next two are the lowest and highest signed
    // 64-bit integers. The last is one above the highest: it must be rejected, not wrapped round
    // or rounded.
    ASSERT_TRUE(Run(target, "ADD", {{"id"}, {"qty"}},
                    "id,qty\r\n1,99999999999\r\n2,-9223372036854775808\r\n3,9223372036854775807\r\n"
                    "4,9223372036854775808\r\n"))
        << LastError.toStdString();
    EXPECT_EQ(target.Sql("SELECT id, qty FROM t ORDER BY id;"),
              QStringList({"1|99999999999", "2|-9223372036854775808", "3|9223372036854775807"}));
    EXPECT_EQ(Counters, "3 0 0 1 0") << RowMessages().join("\n").toStdString();
}

// A double quote in a target name is part of the name.
TEST_F(EngineOutcome, SqliteATargetNameWithADoubleQuote)
{
    TSqliteTarget target(Dir);
    // In SQL a doubled quote inside a quoted name stands for one quote, so the table is called
    // my"t. The package below gets that plain name, and the quoting is left to the engine.
    target.Sql("CREATE TABLE \"my\"\"t\" (id INTEGER PRIMARY KEY, name VARCHAR(20));");
    // The third row repeats id 1 and turns into an update, so the name is used for adding as well
    // as for updating: 1|a becomes 1|c.
    ASSERT_TRUE(Run(target, "ADDUPDATE", {{"id", "Ignore", "", "", "Reject", true}, {"name"}},
                    "id,name\r\n1,a\r\n2,b\r\n1,c\r\n", false,
                    [](TTestPackage &P) { P.TargetTable = "my\"t"; }))
        << LastError.toStdString();
    EXPECT_EQ(target.Sql("SELECT id, name FROM \"my\"\"t\" ORDER BY id;"), QStringList({"1|c", "2|b"}));
}

// "Abort" for a null value stops the run: the user asked that such a row never be loaded.
TEST_F(EngineOutcome, SqliteANullWhereTheFieldAbortsStopsTheRun)
{
    TSqliteTarget target(Dir);
    target.Sql("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20));");
    // With "Reject" row 2 would be set aside and row 3 loaded; "Abort" ends the run at row 2, and
    // row 1, already written, is rolled back.
    EXPECT_FALSE(Run(target, "ADD", {{"id"}, {"name", "Abort"}}, "id,name\r\n1,a\r\n2,\r\n3,c\r\n"));
    EXPECT_EQ(LastError, "Execution Aborted");
    EXPECT_EQ(target.Sql("SELECT count(*) FROM t;"), QStringList({"0"}));
    const QStringList log = Log();
    EXPECT_TRUE(log.contains("Record/Line:2 Record Rejected: Field: name can't contain null"));
    EXPECT_EQ(log.filter("Execution Aborted").size(), 1);
    EXPECT_EQ(RolledBack, 1);
}

} // namespace
