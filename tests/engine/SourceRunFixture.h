#pragma once

// Whole package runs from one source into the table t (id, name) of a SQLite database through the
// "SQLite3" ODBC driver, as the unattended runner runs a package.

#include "support/TestEnv.h"
#include "support/TestPackage.h"

#include "engine/ZELImporter.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsDates.h"
#include "reader/DataReader.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <optional>

namespace ferrolin::test {

struct TSourceCase
{
    const char *Kind;
    QStringList Keys;
    // Source field of the target columns id and name.
    QString IdField;
    QString NameField;
    QStringList Rows;
    // A source of the test's own for the engine's reader.
    std::optional<TSourceKind> Source = std::nullopt;
    // The run is refused with an error that holds this text, and writes nothing.
    QString Refused = QString();
};

class TSourceRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetRegionalSettings(TFormatSettings::fixedEnglish());
        InitDateSettings(TFormatSettings::fixedEnglish(), 2026);
        Dir = makeTempDir();
    }

    QString Write(const QString &Name, const QByteArray &Bytes) const
    {
        const QString path = Dir + "/" + Name;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
        return path;
    }

    QStringList Sql(const QString &Text) const
    {
        QProcess p;
        p.start("sqlite3", {Dir + "/target.db"});
        p.write(Text.toUtf8());
        p.closeWriteChannel();
        p.waitForFinished(60000);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

    // SourceFields: the source's columns, as the editor lists them in the package.
    void Run(const TSourceCase &Case, const QStringList &SourceFields)
    {
        SCOPED_TRACE(Case.Kind);
        Sql("DROP TABLE IF EXISTS t; CREATE TABLE t (id VARCHAR(80), name VARCHAR(80));");
        QString error;
        const bool ok = RunPackage(Case, SourceFields, Dir + "/target.db", error);
        QFile log(Dir + "/run.log");
        log.open(QIODevice::ReadOnly);
        if (Case.Refused.isEmpty()) {
            EXPECT_TRUE(ok) << error.toStdString() << log.readAll().toStdString();
        } else {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(error.contains(Case.Refused)) << error.toStdString();
        }
        EXPECT_EQ(Sql("SELECT id, name FROM t ORDER BY id;"), Case.Rows);
    }

    // The run of Case's package into the table t of the SQLite database Database; Error is the run's.
    bool RunPackage(const TSourceCase &Case, const QStringList &SourceFields, const QString &Database,
                    QString &Error)
    {
        TTestPackage package;
        package.SourceType = Case.Kind;
        package.SourceKeys = Case.Keys;
        package.SourceKeys << "ReadAllData=True"
                           << "ReadAllTables=True";
        package.SourceFields = SourceFields;
        package.TargetType = "ODBC";
        package.TargetTable = "t";
        package.TargetKeys = {"Server=DRIVER=SQLite3;Database=" + Database};
        package.Blocks = {TTestBlock("id", "Mapped To", Case.IdField),
                          TTestBlock("name", "Mapped To", Case.NameField)};
        tZELImporter e;
        e.ParseConnection = true;
        e.DecodeScript(package.Lines());
        e.WriteLog = true;
        e.SetLogFile(Dir + "/run.log");
        e.SetRConnection(e.RConnection());
        e.CreateWriter();
        if (Case.Source)
            e.Reader().UseSourceKind(*Case.Source);
        return e.ImportData(Error);
    }

    QString Dir;
};

} // namespace ferrolin::test
