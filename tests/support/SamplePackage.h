#pragma once

// The sample package of examples/ in a fresh folder: the package, its delimited file and the SQLite
// database with its empty target table, as scripts/sample.sh sets them up.

#include "TestEnv.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace ferrolin::test {

inline QString CopySamplePackage()
{
    const QString dir = makeTempDir();
    for (const char *name : {"customers.qpk", "customers.csv"})
        EXPECT_TRUE(QFile::copy(sourceDir() + "/examples/" + name, dir + "/" + name));
    QProcess sqlite;
    sqlite.setStandardInputFile(sourceDir() + "/examples/customers.sql");
    sqlite.start("sqlite3", {dir + "/sample.db"});
    EXPECT_TRUE(sqlite.waitForFinished(30000));
    EXPECT_EQ(sqlite.exitCode(), 0);
    return dir;
}

// Runs one statement on a SQLite database with the sqlite3 program; its output lines.
inline QStringList Sqlite(const QString &Database, const QString &Sql)
{
    QProcess p;
    p.start("sqlite3", {Database, Sql});
    EXPECT_TRUE(p.waitForFinished(30000));
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

} // namespace ferrolin::test
