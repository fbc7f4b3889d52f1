// Whole runs of the import engine: a delimited text file with a header line into a real database
// through ODBC (SQLite through the "SQLite3" driver, PostgreSQL through "PostgreSQL Unicode"), for
// every transformation type and the null and error policies, with the target rows, the run log and
// the rejected-records file checked line by line.

#include "TestPackage.h"
#include "support/TestEnv.h"
#include "support/TestServers.h"

#include "engine/ZELImporter.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsDates.h"
#include "odbc/ODBCUnBinding.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace ferrolin;

namespace {

QString ReadText(const QString &FileName)
{
    QFile file(FileName);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void WriteText(const QString &FileName, const QString &Text)
{
    QFile file(FileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(Text.toUtf8());
}

// The message column of each run-log line.
QStringList LogMessages(const QString &FileName)
{
    QStringList messages;
    for (const QString &line : ReadText(FileName).split("\r\n", Qt::SkipEmptyParts)) {
        const QStringList columns = line.split('\t');
        EXPECT_EQ(columns.size(), 3) << line.toStdString();
        messages << columns.last();
    }
    return messages;
}

// A database reached both through ODBC (for the engine) and its own client (to set up and look).
class TTarget
{
public:
    virtual ~TTarget() = default;
    virtual QString Server() const = 0;
    virtual QString User() const { return QString(); }
    virtual QString Password() const { return QString(); }
    // Runs SQL with the database's client; the rows of a query, "|" between the columns.
    virtual QStringList Sql(const QString &Text) const = 0;
};

QStringList RunClient(const QString &Program, const QStringList &Args, const QString &Input,
                      const QStringList &Env = {})
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const QString &v : Env)
        e.insert(v.section('=', 0, 0), v.section('=', 1));
    p.setProcessEnvironment(e);
    p.start(Program, Args);
    p.write(Input.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

class TSqliteTarget : public TTarget
{
public:
    explicit TSqliteTarget(const QString &Dir)
        : FFile(Dir + "/target.db")
    {}
    QString Server() const override { return "DRIVER=SQLite3;Database=" + FFile; }
    QStringList Sql(const QString &Text) const override { return RunClient("sqlite3", {FFile}, Text); }

private:
    QString FFile;
};

class TPostgresTarget : public TTarget
{
public:
    explicit TPostgresTarget(const test::ServerInfo &S)
        : FS(S)
    {}
    QString Server() const override { return FS.dsn; }
    QString User() const override { return FS.user; }
    QString Password() const override { return FS.password; }
    QStringList Sql(const QString &Text) const override
    {
        return RunClient("psql",
                         {"-X", "-q", "-At", "-v", "ON_ERROR_STOP=1", "-h", FS.host, "-p",
                          QString::number(FS.port), "-U", FS.user, "-d", FS.database},
                         Text, {"PGPASSWORD=" + FS.password});
    }

private:
    test::ServerInfo FS;
};

struct TField
{
    TField(QString Name, QString IfNull = "Ignore", QString Default = "", QString Format = "",
           QString IfError = "Reject", bool Key = false)
        : Name(Name)
        , IfNull(IfNull)
        , Default(Default)
        , Format(Format)
        , IfError(IfError)
        , Key(Key)
    {}
    QString Name;
    QString IfNull;
    QString Default;
    QString Format;
    QString IfError;
    bool Key;
};

class EngineOdbcTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetRegionalSettings(TFormatSettings::fixedEnglish());
        InitDateSettings(TFormatSettings::fixedEnglish(), 2026);
        Dir = test::makeTempDir();
    }

    // Writes the package and its data and runs it as the unattended runner does.
    bool Run(const TTarget &Target, const QString &Transformation, const std::vector<TField> &Fields,
             const QString &Data, bool AbortOnError = false)
    {
        WriteText(Dir + "/data.csv", Data);
        test::TTestPackage package;
        package.SourceKeys = test::TTestPackage::DelimitedFileKeys(Dir + "/data.csv");
        package.SourceKeys << "WriteRejected=True"
                           << QStringLiteral("AbortOnError=%1").arg(AbortOnError ? "True" : "False");
        package.TargetType = "ODBC";
        package.TargetTable = "t";
        package.Transformation = Transformation;
        package.TargetKeys = {"Server=" + Target.Server(), "UserName=" + Target.User(),
                              "Password=" + Target.Password(), "RejectedDelimiter=TAB"};
        for (const TField &f : Fields) {
            package.SourceFields << f.Name;
            test::TTestBlock b(f.Name, "Mapped To", f.Name, f.Format, f.Default, f.IfNull, f.IfError);
            b.Block.Key = f.Key;
            package.Blocks.push_back(b);
        }
        tZELImporter e;
        QString error;
        const bool ok = test::RunPackage(e, package.Lines(), Dir, error);
        LastError = error;
        Counters = QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(e.Inserted())
                       .arg(e.Updated())
                       .arg(e.Deleted())
                       .arg(e.Rejected())
                       .arg(e.ErrorCount());
        return ok;
    }

    // The run log's messages between the transformation line and the reader's closing lines.
    QStringList RowMessages() const
    {
        return LogMessages(Dir + "/run.log").filter(QRegularExpression("^Record/Line:"));
    }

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
        const QStringList log = LogMessages(Dir + "/run.log");
        EXPECT_EQ(log.first(), "Starting...");
        EXPECT_EQ(log.last(), "Import is finished");
    }

    QString Dir;
    QString Counters;
    QString LastError;
};

TEST_F(EngineOdbcTest, SqliteTransformationTypes)
{
    TransformationTypes(TSqliteTarget(Dir));
}

TEST_F(EngineOdbcTest, SqlitePoliciesRunLogAndRejectedRecords)
{
    Policies(TSqliteTarget(Dir));
}

// The desktop program runs many packages in one process: the driver manager is loaded once and kept.
TEST_F(EngineOdbcTest, TheDriverManagerStaysLoadedAfterARun)
{
    TSqliteTarget target(Dir);
    target.Sql("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20));");
    ASSERT_TRUE(Run(target, "ADD", {{"id"}, {"name"}}, "id,name\r\n1,a\r\n")) << LastError.toStdString();
    void *loaded = dlopen(OdbcLibraryName.toLocal8Bit().constData(), RTLD_LAZY | RTLD_NOLOAD);
    EXPECT_NE(loaded, nullptr);
    if (loaded)
        dlclose(loaded);
}

TEST_F(EngineOdbcTest, SqliteAbortOnErrorRollsBack)
{
    TSqliteTarget target(Dir);
    target.Sql("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL);");
    EXPECT_FALSE(Run(target, "ADD", {{"id"}, {"name", "Reject"}}, "id,name\r\n1,a\r\n2,\r\n3,c\r\n", true));
    EXPECT_EQ(target.Sql("SELECT count(*) FROM t;"), QStringList({"0"}));
    const QStringList log = LogMessages(Dir + "/run.log");
    EXPECT_EQ(log.filter("Execution Aborted").size(), 1);
    EXPECT_EQ(log.last(), "Import is finished");
}

TEST_F(EngineOdbcTest, SqliteQuoteNotClosedBeforeTheEndRejectsItsRow)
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

TEST_F(EngineOdbcTest, PostgresTransformationTypesAndPolicies)
{
    FERROLIN_REQUIRE_SERVER(Server, test::postgresServer());
    TPostgresTarget target(*Server);
    TransformationTypes(target);
    QFile::remove(Dir + "/rejected.tab");
    QFile::remove(Dir + "/run.log");
    Policies(target);
}

} // namespace
