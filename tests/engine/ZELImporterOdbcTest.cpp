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

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

QString ReadText(const QString &FileName)
{
    QFile File(FileName);
    return File.open(QIODevice::ReadOnly) ? QString::fromUtf8(File.readAll()) : QString();
}

void WriteText(const QString &FileName, const QString &Text)
{
    QFile File(FileName);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
    File.write(Text.toUtf8());
}

// The message column of each run-log line.
QStringList LogMessages(const QString &FileName)
{
    QStringList Messages;
    for (const QString &Line : ReadText(FileName).split("\r\n", Qt::SkipEmptyParts)) {
        const QStringList Columns = Line.split('\t');
        EXPECT_EQ(Columns.size(), 3) << Line.toStdString();
        Messages << Columns.last();
    }
    return Messages;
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
    QProcess P;
    QProcessEnvironment E = QProcessEnvironment::systemEnvironment();
    for (const QString &V : Env)
        E.insert(V.section('=', 0, 0), V.section('=', 1));
    P.setProcessEnvironment(E);
    P.start(Program, Args);
    P.write(Input.toUtf8());
    P.closeWriteChannel();
    P.waitForFinished(60000);
    EXPECT_EQ(P.exitCode(), 0) << P.readAllStandardError().toStdString();
    return QString::fromUtf8(P.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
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
        test::TTestPackage Package;
        Package.SourceKeys = test::TTestPackage::DelimitedFileKeys(Dir + "/data.csv");
        Package.SourceKeys << "WriteRejected=True"
                           << QStringLiteral("AbortOnError=%1").arg(AbortOnError ? "True" : "False");
        Package.TargetType = "ODBC";
        Package.TargetTable = "t";
        Package.Transformation = Transformation;
        Package.TargetKeys = {"Server=" + Target.Server(), "UserName=" + Target.User(),
                              "Password=" + Target.Password(), "RejectedDelimiter=TAB"};
        for (const TField &F : Fields) {
            Package.SourceFields << F.Name;
            test::TTestBlock B(F.Name, "Mapped To", F.Name, F.Format, F.Default, F.IfNull, F.IfError);
            B.Block.Key = F.Key;
            Package.Blocks.push_back(B);
        }
        tZELImporter E;
        E.ParseConnection = true;
        E.DecodeScript(Package.Lines());
        E.WriteLog = true;
        E.SetLogFile(Dir + "/run.log");
        E.RejectedFile = Dir + "/rejected.tab";
        E.SetRConnection(E.RConnection());
        E.SetWConnection(E.WConnection());
        QString Error;
        const bool Ok = E.ImportData(Error);
        LastError = Error;
        Counters = QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(E.Inserted())
                       .arg(E.Updated())
                       .arg(E.Deleted())
                       .arg(E.Rejected())
                       .arg(E.ErrorCount());
        return Ok;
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
        const TCase Cases[] = {
            {"ADD", "2,b\r\n3,c", {"1|old", "2|b", "3|c"}, "2 0 0 0 0"},
            {"ADDONLY", "1,a\r\n2,b", {"1|old", "2|b"}, "1 0 0 0 0"},
            {"ADDUPDATE", "1,a\r\n2,b", {"1|a", "2|b"}, "1 1 0 0 0"},
            {"UPDATE", "1,a", {"1|a"}, "0 1 0 0 0"},
            {"DELETE", "1,a", {}, "0 0 1 0 0"},
        };
        for (const TCase &C : Cases) {
            SCOPED_TRACE(C.Keyword);
            Target.Sql("DROP TABLE IF EXISTS t; CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20));"
                       "INSERT INTO t VALUES (1, 'old');");
            ASSERT_TRUE(Run(Target, C.Keyword, {{"id", "Ignore", "", "", "Reject", true}, {"name"}},
                            QString("id,name\r\n") + C.Data + "\r\n"))
                << LastError.toStdString();
            EXPECT_EQ(Target.Sql("SELECT id, name FROM t ORDER BY id;"), C.Rows);
            EXPECT_EQ(Counters, C.Counters);
        }
    }

    void Policies(const TTarget &Target)
    {
        Target.Sql(
            "DROP TABLE IF EXISTS t; CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL,"
            " city VARCHAR(20), joined DATE, qty INTEGER);");
        const std::vector<TField> Fields = {{"id", "Ignore", "", "", "Reject", true},
                                            {"name", "Reject"},
                                            {"city", "Set To Default", "Unknown"},
                                            {"joined", "Ignore", "", "DD/MM/YYYY", "Set To Null"},
                                            {"qty"}};
        ASSERT_TRUE(Run(Target, "ADD", Fields,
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
        const QStringList Rows = RowMessages();
        ASSERT_EQ(Rows.size(), 2);
        EXPECT_EQ(Rows[0], "Record/Line:3 Record Rejected: Field: name can't contain null");
        EXPECT_TRUE(Rows[1].startsWith("Record/Line:4 Record Rejected: Field: qty")) << Rows[1].toStdString();
        EXPECT_EQ(ReadText(Dir + "/rejected.tab"),
                  "3\t\tParis\t01/01/2020\t1\r\n4\tGrace\tRome\t02/02/2020\tmany\r\n");
        const QStringList Log = LogMessages(Dir + "/run.log");
        EXPECT_EQ(Log.first(), "Starting...");
        EXPECT_EQ(Log.last(), "Import is finished");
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

TEST_F(EngineOdbcTest, SqliteAbortOnErrorRollsBack)
{
    TSqliteTarget Target(Dir);
    Target.Sql("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL);");
    EXPECT_FALSE(Run(Target, "ADD", {{"id"}, {"name", "Reject"}}, "id,name\r\n1,a\r\n2,\r\n3,c\r\n", true));
    EXPECT_EQ(Target.Sql("SELECT count(*) FROM t;"), QStringList({"0"}));
    const QStringList Log = LogMessages(Dir + "/run.log");
    EXPECT_EQ(Log.filter("Execution Aborted").size(), 1);
    EXPECT_EQ(Log.last(), "Import is finished");
}

TEST_F(EngineOdbcTest, SqliteQuoteNotClosedBeforeTheEndRejectsItsRow)
{
    // The open quote swallows the last line: that row reaches neither the target nor the counters
    // of written rows, and its text is in the rejected-records file.
    TSqliteTarget Target(Dir);
    Target.Sql("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20));");
    ASSERT_TRUE(Run(Target, "ADD", {{"id"}, {"name"}}, "id,name\r\n1,a\r\n2,\"open\r\n3,c\r\n"))
        << LastError.toStdString();
    EXPECT_EQ(Target.Sql("SELECT id, name FROM t ORDER BY id;"), QStringList({"1|a"}));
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
    TPostgresTarget Target(*Server);
    TransformationTypes(Target);
    QFile::remove(Dir + "/rejected.tab");
    QFile::remove(Dir + "/run.log");
    Policies(Target);
}

} // namespace
