#pragma once

// The configuration files of the unixODBC driver manager: the user's data sources ($ODBCINI, else
// ~/.odbc.ini), the data sources of every user and the installed drivers (odbc.ini and odbcinst.ini
// in $ODBCSYSINI, else /etc). The ODBC data-source dialog lists and edits them here; the driver
// manager reads them again at every connection.
//
// A file is kept as its lines: editing one section leaves every other line (comments, sections of
// tools we do not know) as it was, and saving replaces the file only once the new one is whole.

#include "foundation/ZelToolsConnectionStrings.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace ferrolin {

struct TOdbcIniPaths
{
    QString UserDataSources;
    QString SystemDataSources;
    QString Drivers;
};

// The files the driver manager reads, from the environment as it finds them.
TOdbcIniPaths OdbcIniPaths();

// One section: its name and its "Key=Value" lines in order.
struct TOdbcIniSection
{
    QString Name;
    TConnectionAttributes Values;

    // The value of Key (case ignored, as the driver manager reads keys); empty when missing.
    QString Value(const QString &Key) const;
};

class TOdbcIniFile
{
public:
    explicit TOdbcIniFile(const QString &FileName = QString())
        : FFileName(FileName)
    {}

    const QString &FileName() const { return FFileName; }
    // Reads the file; a missing file reads as an empty one. False with Error when it cannot be read.
    bool Load(QString &Error);
    // Writes the file through a temporary file that replaces it when whole; a new file is made
    // readable by its owner alone (data sources may hold passwords).
    bool Save(QString &Error);

    // The names of the data source or driver sections, in file order; the driver manager's own
    // sections ("ODBC", "ODBC Data Sources") are not among them.
    QStringList SectionNames() const;
    bool HasSection(const QString &Name) const;
    TOdbcIniSection Section(const QString &Name) const;
    // Replaces the section of that name (case ignored) or appends it. False with Error when a
    // name, key or value could not be read back as written (brackets, "=", line breaks).
    bool SetSection(const TOdbcIniSection &Section, QString &Error);
    // Renames a section in place; false when From is missing or To is taken by another section.
    bool RenameSection(const QString &From, const QString &To, QString &Error);
    bool RemoveSection(const QString &Name);

private:
    struct TBlock
    {
        // Empty for the lines before the first section.
        QString Name;
        QStringList Lines;
    };
    qsizetype IndexOf(const QString &Name) const;

    QString FFileName;
    std::vector<TBlock> FBlocks{TBlock()};
};

// Whether Name can be a data source name: not empty, no surrounding blanks, none of "[]=;{}" and no
// line break (the driver manager could not find such a section again). Error says what is wrong.
bool IsValidDataSourceName(const QString &Name, QString &Error);

} // namespace ferrolin
