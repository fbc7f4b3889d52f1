#pragma once

// What the tests of the directory and system sources share: journal files made from journal
// export text, the test directory server as the configured directory, and the JDBC drivers of the
// tests.

#include "TestEnv.h"
#include "TestServers.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace ferrolin::test {

// One journal entry of export text: its fields (without the time stamps) and its time.
struct TJournalEntry
{
    qint64 UnixSeconds;
    QStringList Fields;
};

// Appends the entries to the journal file Path (made when missing) with systemd-journal-remote,
// as a machine's journal would hold them.
inline void WriteJournal(const QString &Path, const std::vector<TJournalEntry> &Entries)
{
    static qint64 monotonic = 1;
    QByteArray text;
    for (const TJournalEntry &entry : Entries) {
        text += "__REALTIME_TIMESTAMP=" + QByteArray::number(entry.UnixSeconds * 1000000) + "\n";
        text += "__MONOTONIC_TIMESTAMP=" + QByteArray::number(monotonic++) + "\n";
        text += "_BOOT_ID=0123456789abcdef0123456789abcdef\n";
        for (const QString &field : entry.Fields)
            text += field.toUtf8() + "\n";
        text += "\n";
    }
    QProcess process;
    process.start(
        QStringLiteral("/lib/systemd/systemd-journal-remote"),
        {QStringLiteral("--output=") + Path, QStringLiteral("--split-mode=none"), QStringLiteral("-")});
    ASSERT_TRUE(process.waitForStarted())
        << "systemd-journal-remote (package systemd-journal-remote) is missing";
    process.write(text);
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

// Points the directory component at the test slapd (StartTLS port) and its certificate
// authority. Must run before the process's first directory use: libldap reads its settings once.
// False when the server does not run.
inline bool UseTestDirectory()
{
    const std::optional<ServerInfo> slapd = serverFacts(QStringLiteral("slapd"));
    if (!slapd)
        return false;
    qputenv("LDAPURI", QStringLiteral("ldap://127.0.0.1:%1").arg(slapd->port).toUtf8());
    qputenv("LDAPBASE", slapd->database.toUtf8());
    qputenv("FERROLIN_CA_FILE", testCaFile().toUtf8());
    return true;
}

// The JDBC drivers of the tests (Debian's SQLite and H2 drivers) for the JVM that starts next.
inline void UseTestJdbcDrivers()
{
    qputenv("FERROLIN_JDBC_DRIVERS", "/usr/share/java/sqlite-jdbc.jar:/usr/share/java/h2.jar");
}

// A SQLite database made with the sqlite3 shell from the statements.
inline void MakeSqliteDatabase(const QString &Path, const QString &Statements)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {Path});
    ASSERT_TRUE(process.waitForStarted());
    process.write(Statements.toUtf8());
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

} // namespace ferrolin::test
