// The driver manager's files as the data-source dialog edits them: one section changes, every other
// line stays, a new file is private, and nothing is written that the driver manager would read
// differently.
#include "odbc/ODBCUnDataSourceFiles.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace ferrolin {
namespace {

// The file is opened without text mode, so the line ends are written exactly as given. It is
// closed when the helper returns, before a test loads it.
void writeAll(const QString &FileName, const QString &Text)
{
    QFile file(FileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Text.toUtf8());
}

TEST(OdbcDataSourceFiles, OneSectionChangesAndEveryOtherLineStays)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("odbc.ini"));
    // Mixes what a hand-edited file may hold: a comment before the first section, the driver
    // manager's own [ODBC] section, both kinds of line end and a comment inside a section.
    writeAll(name, QStringLiteral("; made by hand\n"
                                  "[ODBC]\nTrace = No\n\n"
                                  "[Sales]\r\nDriver = SQLite3\r\nDatabase = /srv/sales.db\r\n; keep me\r\n\n"
                                  "[Other]\nDriver=PostgreSQL Unicode\n"));
    TOdbcIniFile file(name);
    QString error;
    ASSERT_TRUE(file.Load(error)) << error.toStdString();
    // [ODBC] is not a data source, so it is left out of the names, yet it must still be there
    // after saving.
    EXPECT_EQ(file.SectionNames(), QStringList({"Sales", "Other"}));
    EXPECT_EQ(file.Section(QStringLiteral("sales")).Value(QStringLiteral("DATABASE")), "/srv/sales.db");

    // Sales gets a new database and keeps its comment, Added goes to the end of the file, and
    // Other disappears with its lines.
    ASSERT_TRUE(file.SetSection({"Sales", {{"Driver", "SQLite3"}, {"Database", "/srv/new.db"}}}, error));
    ASSERT_TRUE(file.SetSection({"Added", {{"Driver", "SQLite3"}, {"Database", "/srv/a b.db"}}}, error));
    EXPECT_TRUE(file.RemoveSection(QStringLiteral("OTHER")));
    EXPECT_FALSE(file.RemoveSection(QStringLiteral("Missing")));
    ASSERT_TRUE(file.Save(error)) << error.toStdString();
    // The changed section comes out with plain line feeds in place of its CR LF pairs. The value
    // with a blank, /srv/a b.db, is written without quotes.
    EXPECT_EQ(test::ReadText(name),
              QStringLiteral("; made by hand\n"
                             "[ODBC]\nTrace = No\n\n"
                             "[Sales]\nDriver = SQLite3\nDatabase = /srv/new.db\n; keep me\n\n"
                             "[Added]\nDriver = SQLite3\nDatabase = /srv/a b.db\n"));

    TOdbcIniFile again(name);
    ASSERT_TRUE(again.Load(error));
    EXPECT_EQ(again.SectionNames(), QStringList({"Sales", "Added"}));
    ASSERT_TRUE(again.RenameSection(QStringLiteral("Added"), QStringLiteral("Renamed"), error));
    // Names are compared ignoring case, so "sales" collides with the existing "Sales".
    EXPECT_FALSE(again.RenameSection(QStringLiteral("Renamed"), QStringLiteral("sales"), error));
    EXPECT_EQ(error, "A data source named sales exists already");
}

TEST(OdbcDataSourceFiles, ANewFileIsReadableByItsOwnerAlone)
{
    QTemporaryDir dir;
    // The folder "sub" does not exist yet, so Save has to create it as well.
    const QString name = dir.filePath(QStringLiteral("sub/odbc.ini"));
    TOdbcIniFile file(name);
    QString error;
    ASSERT_TRUE(file.Load(error)) << "a missing file reads as empty";
    EXPECT_TRUE(file.SectionNames().isEmpty());
    ASSERT_TRUE(file.SetSection({"Mine", {{"Driver", "SQLite3"}, {"PWD", "secret"}}}, error));
    ASSERT_TRUE(file.Save(error)) << error.toStdString();
    struct stat info = {};
    ASSERT_EQ(stat(QFile::encodeName(name).constData(), &info), 0);
    // The mask leaves the permission bits: 0600 lets the owner read and write and gives nobody
    // else access, as the file may hold a password.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(OdbcDataSourceFiles, WhatTheDriverManagerWouldReadDifferentlyIsRefused)
{
    struct Case
    {
        TOdbcIniSection Section;
        const char *Error;
    };
    // A bracket or an equals sign in a name, or a line break in a value, would change how the file
    // is read back: "x\n[Injected]" would open a new section.
    const Case cases[] = {
        {{"", {}}, "Please provide the data source name"},
        {{"a]b", {}},
         "The data source name \"a]b\" may not hold [ ] = ; { }, a line break or surrounding blanks"},
        {{"x=y", {}},
         "The data source name \"x=y\" may not hold [ ] = ; { }, a line break or surrounding blanks"},
        {{" pad", {}},
         "The data source name \" pad\" may not hold [ ] = ; { }, a line break or surrounding blanks"},
        {{"ODBC", {}}, "The name ODBC belongs to the driver manager"},
        {{"ok", {{"Da=tabase", "x"}}}, "The keyword \"Da=tabase\" cannot be stored in "},
        {{"ok", {{"Database", "x\n[Injected]"}}}, "The value of Database holds a line break"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Section.Name.toStdString());
        // This file has no name, which is why the expected keyword message ends right after
        // "stored in ".
        TOdbcIniFile file;
        QString error;
        EXPECT_FALSE(file.SetSection(c.Section, error));
        EXPECT_EQ(error, QString::fromUtf8(c.Error));
        // A refused section must leave no trace, not even an empty heading.
        EXPECT_TRUE(file.SectionNames().isEmpty());
    }
}

} // namespace
} // namespace ferrolin
