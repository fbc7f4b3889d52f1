#pragma once

// Whole runs of the import engine into a real database through ODBC (SQLite through the "SQLite3"
// driver, PostgreSQL through "PostgreSQL Unicode"): a delimited text file with a header line, one
// mapping line per field, run as the unattended runner runs a package; the target rows, the run log
// and the rejected-records file are there to be checked.

#include "support/TestEnv.h"
#include "support/TestPackage.h"
#include "support/TestServers.h"

#include "engine/ZELImporter.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsDates.h"
#include "support/CheckedFiles.h"
#include "support/QStringPrinter.h"
#include "support/TestFiles.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace ferrolin::test {

// The message column of each run-log line.
inline QStringList LogMessages(const QString &FileName)
{
    QStringList messages;
    for (const QString &line : ReadText(FileName).split("\r\n", Qt::SkipEmptyParts)) {
        const QStringList columns = line.split('\t');
        EXPECT_EQ(columns.size(), 3) << line.toStdString();
        messages << columns.last();
    }
    return messages;
}

inline QStringList RunClient(const QString &Program, const QStringList &Args, const QString &Input,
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

class TSqliteTarget : public TTarget
{
public:
    explicit TSqliteTarget(const QString &Dir)
        : FFile(Dir + "/target.db")
    {}
    QString Server() const override { return "DRIVER=SQLite3;Database=" + FFile; }
    QStringList Sql(const QString &Text) const override { return RunClient("sqlite3", {FFile}, Text); }
    const QString &File() const { return FFile; }

private:
    QString FFile;
};

class TPostgresTarget : public TTarget
{
public:
    explicit TPostgresTarget(const ServerInfo &S)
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
    ServerInfo FS;
};

// One source field and the mapping line of the target field of the same name.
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
        Dir = makeTempDir();
    }

    // Writes the package and its data and runs it as the unattended runner does. Edit changes the
    // package before it is decoded; Configure the engine once its writer exists.
    bool Run(const TTarget &Target, const QString &Transformation, const std::vector<TField> &Fields,
             const QString &Data, bool AbortOnError = false, std::function<void(TTestPackage &)> Edit = {},
             std::function<void(tZELImporter &)> Configure = {})
    {
        CheckedWriteBytes(Dir + "/data.csv", Data.toUtf8());
        TTestPackage package;
        package.SourceKeys = TTestPackage::DelimitedFileKeys(Dir + "/data.csv");
        package.SourceKeys << "WriteRejected=True"
                           << QStringLiteral("AbortOnError=%1").arg(AbortOnError ? "True" : "False");
        package.TargetType = "ODBC";
        package.TargetTable = "t";
        package.Transformation = Transformation;
        package.TargetKeys = {"Server=" + Target.Server(), "UserName=" + Target.User(),
                              "Password=" + Target.Password(), "RejectedDelimiter=TAB"};
        for (const TField &f : Fields) {
            package.SourceFields << f.Name;
            TTestBlock b(f.Name, "Mapped To", f.Name, f.Format, f.Default, f.IfNull, f.IfError);
            b.Block.Key = f.Key;
            package.Blocks.push_back(b);
        }
        if (Edit)
            Edit(package);
        tZELImporter e;
        QString error;
        const bool ok = RunPackage(e, package.Lines(), Dir, error, [&](tZELImporter &Engine) {
            Engine.onProgress = [this](TStatusInfo &Value, bool &) { ProgressErrors = Value.Errors; };
            if (Configure)
                Configure(Engine);
        });
        LastError = error;
        Counters = QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(e.Inserted())
                       .arg(e.Updated())
                       .arg(e.Deleted())
                       .arg(e.Rejected())
                       .arg(e.ErrorCount());
        RolledBack = e.RolledBack();
        return ok;
    }

    QStringList Log() const { return LogMessages(Dir + "/run.log"); }

    // The run log's messages about single rows.
    QStringList RowMessages() const { return Log().filter(QRegularExpression("^Record/Line:")); }

    QString Dir;
    // Inserted, updated, deleted, rejected and failed writes, as the engine counted them.
    QString Counters;
    qint32 RolledBack = 0;
    // The error count of the last progress report.
    QString ProgressErrors;
    QString LastError;
};

} // namespace ferrolin::test
