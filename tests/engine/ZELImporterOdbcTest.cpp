// Whole runs of the import engine: a delimited text file with a header line into a real database
// through ODBC (SQLite through the "SQLite3" driver, PostgreSQL through "PostgreSQL Unicode"), for
// every transformation type and the null and error policies, with the target rows, the run log and
// the rejected-records file checked line by line.

#include "EngineOdbcFixture.h"

#include "odbc/ODBCUnBinding.h"
#include "support/TestBackends.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>

#include <dlfcn.h>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

class EngineOdbcRuns : public EngineOdbcTest
{
protected:
    void TransformationTypes(const TTarget &Target)
    {
        struct TCase
        {
            const char *Keyword;
            const char *Data;
            QStringList Rows;
            const char *Counters; // inserted updated deleted rejected errors
        };
        const TCase cases[] = {
            {"ADD", "2,b\r\n3,c", {"1|old", "2|b", "3|c"}, "2 0 0 0 0"},
            {"ADDONLY", "1,a\r\n2,b", {"1|old", "2|b"}, "1 0 0 0 0"},
            {"ADDUPDATE", "1,a\r\n2,b", {"1|a", "2|b"}, "1 1 0 0 0"},
            {"UPDATE", "1,a", {"1|a"}, "0 1 0 0 0"},
            {"DELETE", "1,a", {}, "0 0 1 0 0"},
        };
        for (const TCase &c : cases) {
            SCOPED_TRACE(c.Keyword);
            Target.Sql("DROP TABLE IF EXISTS t; CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20));"
                       "INSERT INTO t VALUES (1, 'old');");
            ASSERT_TRUE(Run(Target, c.Keyword, {{"id", "Ignore", "", "", "Reject", true}, {"name"}},
                            QString("id,name\r\n") + c.Data + "\r\n"))
                << LastError.toStdString();
            EXPECT_EQ(Target.Sql("SELECT id, name FROM t ORDER BY id;"), c.Rows);
            EXPECT_EQ(Counters, c.Counters);
        }
    }

    void Policies(const TTarget &Target)
    {
        Target.Sql(
            "DROP TABLE IF EXISTS t; CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL,"
            " city VARCHAR(20), joined DATE, qty INTEGER);");
        const std::vector<TField> fields = {{"id", "Ignore", "", "", "Reject", true},
                                            {"name", "Reject"},
                                            {"city", "Set To Default", "Unknown"},
                                            {"joined", "Ignore", "", "DD/MM/YYYY", "Set To Null"},
                                            {"qty"}};
        ASSERT_TRUE(Run(Target, "ADD", fields,
                        "id,name,city,joined,qty\r\n"
                        "1,Ada,London,10/12/2015,5\r\n"
                        "2,Alan,,not a date,\r\n"
                        "3,,Paris,01/01/2020,1\r\n"
                        "4,Grace,Rome,02/02/2020,many\r\n"
                        "5,\"Smith, J\",Oslo,03/03/2021,7\r\n"));
        EXPECT_EQ(
            Target.Sql("SELECT id, name, city, joined, qty FROM t ORDER BY id;"),
            QStringList({"1|Ada|London|2015-12-10|5", "2|Alan|Unknown||", "5|Smith, J|Oslo|2021-03-03|7"}));
        EXPECT_EQ(Counters, "3 0 0 2 0");
        const QStringList rows = RowMessages();
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows[0], "Record/Line:3 Record Rejected: Field: name can't contain null");
        EXPECT_TRUE(rows[1].startsWith("Record/Line:4 Record Rejected: Field: qty")) << rows[1].toStdString();
        EXPECT_EQ(ReadText(Dir + "/rejected.tab"),
                  "3\t\tParis\t01/01/2020\t1\r\n4\tGrace\tRome\t02/02/2020\tmany\r\n");
        const QStringList log = Log();
        EXPECT_EQ(log.first(), "Starting...");
        EXPECT_EQ(log.last(), "Import is finished");
    }
};

TEST_F(EngineOdbcRuns, SqliteTransformationTypes)
{
    TransformationTypes(TSqliteTarget(Dir));
}

TEST_F(EngineOdbcRuns, SqlitePoliciesRunLogAndRejectedRecords)
{
    Policies(TSqliteTarget(Dir));
}

// The desktop program runs many packages in one process: the driver manager is loaded once and kept.
TEST_F(EngineOdbcRuns, TheDriverManagerStaysLoadedAfterARun)
{
    TSqliteTarget target(Dir);
    target.Sql("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20));");
    ASSERT_TRUE(Run(target, "ADD", {{"id"}, {"name"}}, "id,name\r\n1,a\r\n")) << LastError.toStdString();
    void *loaded = dlopen(OdbcLibraryName.toLocal8Bit().constData(), RTLD_LAZY | RTLD_NOLOAD);
    EXPECT_NE(loaded, nullptr);
    if (loaded)
        dlclose(loaded);
}

TEST_F(EngineOdbcRuns, SqliteAbortOnErrorRollsBack)
{
    TSqliteTarget target(Dir);
    target.Sql("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL);");
    EXPECT_FALSE(Run(target, "ADD", {{"id"}, {"name", "Reject"}}, "id,name\r\n1,a\r\n2,\r\n3,c\r\n", true));
    EXPECT_EQ(target.Sql("SELECT count(*) FROM t;"), QStringList({"0"}));
    const QStringList log = LogMessages(Dir + "/run.log");
    EXPECT_EQ(log.filter("Execution Aborted").size(), 1);
    EXPECT_EQ(log.last(), "Import is finished");
}

// A stop requested before the SQL before runs (the runner's signal while the run still connects):
// nothing of the script runs and the abort is logged once.
TEST_F(EngineOdbcRuns, SqliteStopBeforeTheSqlBeforeRunsNothingAndIsLoggedOnce)
{
    TSqliteTarget target(Dir);
    target.Sql(
        "CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20)); INSERT INTO t VALUES (1, 'kept');");
    const std::atomic<bool> stop{true};
    EXPECT_FALSE(Run(
        target, "ADD", {{"id"}, {"name"}}, "id,name\r\n2,b\r\n", false,
        [](TTestPackage &P) { P.SqlBefore = {"DELETE FROM t"}; },
        [&](tZELImporter &E) { E.StopRequest = &stop; }));
    EXPECT_EQ(LastError, "Execution Aborted");
    EXPECT_EQ(target.Sql("SELECT id, name FROM t;"), QStringList({"1|kept"}));
    const QStringList log = Log();
    EXPECT_EQ(log.filter("Execution Aborted").size(), 1) << log.join('\n').toStdString();
    EXPECT_TRUE(log.filter("DELETE FROM t").isEmpty()) << log.join('\n').toStdString();
}

TEST_F(EngineOdbcRuns, SqliteQuoteNotClosedBeforeTheEndRejectsItsRow)
{
    // The open quote swallows the last line: that row reaches neither the target nor the counters
    // of written rows, and its text is in the rejected-records file.
    TSqliteTarget target(Dir);
    target.Sql("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20));");
    ASSERT_TRUE(Run(target, "ADD", {{"id"}, {"name"}}, "id,name\r\n1,a\r\n2,\"open\r\n3,c\r\n"))
        << LastError.toStdString();
    EXPECT_EQ(target.Sql("SELECT id, name FROM t ORDER BY id;"), QStringList({"1|a"}));
    EXPECT_EQ(Counters, "1 0 0 1 0");
    EXPECT_EQ(RowMessages(),
              QStringList({"Record/Line:2 Record Rejected: the quoted value that starts in line 3 "
                           "is not closed before the end of the data: " +
                           Dir + "/data.csv"}));
    // No quote is configured for the file: the text follows the CSV rule.
    EXPECT_EQ(ReadText(Dir + "/rejected.tab"), "\"2,\"\"open\r\n3,c\"\r\n");
}

TEST_F(EngineOdbcRuns, PostgresTransformationTypesAndPolicies)
{
    FERROLIN_REQUIRE_BACKEND(pg, TTestBackend::PostgreSQL);
    TPostgresTarget target(pg.Server);
    TransformationTypes(target);
    QFile::remove(Dir + "/rejected.tab");
    QFile::remove(Dir + "/run.log");
    Policies(target);
}

} // namespace
