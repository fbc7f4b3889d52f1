// The SQL before and after a load as every database writer runs it: one script split into chunks at
// the connection's separator lines, or at blank lines when it has no separator, each chunk sent on
// its own. Each case creates two tables in two chunks; both exist afterwards only when the split was
// right (a chunk of two statements, or one statement cut in two, fails on every server).

#include "writers/WriterBase.h"
#include "writers/WriterKind.h"

#include "foundation/ZelException.h"
#include "support/TestBackends.h"

#include <gtest/gtest.h>

namespace ferrolin::test {
namespace {

struct ScriptCase
{
    const char *Name;
    const char *Separator;
    // "A" and "B" stand for the two tables' names.
    QStringList Lines;
};

const std::vector<ScriptCase> &ScriptCases()
{
    static const std::vector<ScriptCase> cases{
        {"a blank line ends a chunk without a separator",
         "",
         {"create table A (x int)", "", "create table B (x int)"}},
        {"blank lines in a row send no empty chunk",
         "",
         {"create table A (", "  x int)", "", "  ", "", "create table B (x int)"}},
        {"a separator line in another case and with blanks around it",
         "GO",
         {"create table A (x int)", "  go  ", "create table B (x int)"}},
        {"with a separator, blank lines stay inside a chunk and a blank chunk is not sent",
         "GO",
         {"", "  ", "GO", "create table A (", "", "  x int)", "GO", "create table B (x int)", "GO"}},
    };
    return cases;
}

QStringList ScriptLines(const ScriptCase &Case, const QString &A, const QString &B)
{
    QStringList lines;
    for (QString line : Case.Lines)
        lines << line.replace(QLatin1String("table A"), QLatin1String("table ") + A)
                     .replace(QLatin1String("table B"), QLatin1String("table ") + B);
    return lines;
}

// Runs the script as the writer runs its SQL before: connected as for a script outside a load.
void RunScript(TWriterConnection Connection, const ScriptCase &Case, QStringList Lines)
{
    Connection.Sql.Separator = QString::fromLatin1(Case.Separator);
    std::unique_ptr<TImporterDM> writer = CreateTargetWriter(Connection.ConnectionType);
    ASSERT_TRUE(writer);
    writer->SetConnection(Connection);
    QString error;
    ASSERT_TRUE(writer->StartSqlScript(error)) << error.toStdString();
    auto &base = dynamic_cast<TWriterBase &>(*writer);
    EXPECT_NO_THROW(base.ExecuteScript(Lines));
    writer->EndSqlScript(error);
}

class NativeWriterScriptTest : public DbBackendTest
{};

TEST_P(NativeWriterScriptTest, EveryChunkRunsOnItsOwn)
{
    const QString a = TestTable("scra");
    const QString b = TestTable("scrb");
    for (const ScriptCase &c : ScriptCases()) {
        SCOPED_TRACE(c.Name);
        TryExec(QStringLiteral("drop table ") + a);
        TryExec(QStringLiteral("drop table ") + b);
        TWriterConnection w;
        w.ConnectionType = DbTargetKind(Kind());
        w.Logon = ConnectionLogonOf(Kind(), Server);
        RunScript(w, c, ScriptLines(c, a, b));
        // Dropping a table that is missing fails.
        EXPECT_NO_THROW(Db->ExecDirect(QStringLiteral("drop table ") + a));
        EXPECT_NO_THROW(Db->ExecDirect(QStringLiteral("drop table ") + b));
    }
}

FERROLIN_NATIVE_BACKENDS(NativeWriterScriptTest);

class OdbcWriterScriptTest : public testing::TestWithParam<TTestBackend>
{};

TEST_P(OdbcWriterScriptTest, EveryChunkRunsOnItsOwn)
{
    FERROLIN_REQUIRE_BACKEND(backend, GetParam());
    const QString a = TestTable("scra");
    const QString b = TestTable("scrb");
    for (const ScriptCase &c : ScriptCases()) {
        SCOPED_TRACE(c.Name);
        RunScript(backend.writerConnection(), c, ScriptLines(c, a, b));
        // Fails the test when a table is missing.
        backend.exec({QStringLiteral("drop table ") + a, QStringLiteral("drop table ") + b});
    }
}

FERROLIN_ODBC_BACKENDS(OdbcWriterScriptTest);

} // namespace
} // namespace ferrolin::test
