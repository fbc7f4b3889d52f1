/*
 * Keeps an ini file as a list of blocks, each holding the raw lines of one section, header line
 * first, while the block at index 0 holds the lines before the first header. Load must run before
 * the edits if the file's content is to survive, since Save writes out the blocks in memory and
 * nothing else. SetSection, RenameSection and RemoveSection change only those blocks, and find
 * them through IndexOf without regard to case. Names are checked by IsValidDataSourceName before
 * they enter a block.
 */
#include "odbc/ODBCUnDataSourceFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace ferrolin {

namespace {

bool isDriverManagerSection(const QString &Name)
{
    return Name.compare(QLatin1String("ODBC"), Qt::CaseInsensitive) == 0 ||
           Name.compare(QLatin1String("ODBC Data Sources"), Qt::CaseInsensitive) == 0;
}

// The section name of a "[name]" line, or a null text for any other line.
QString headerName(const QString &Line)
{
    // Blanks around the line and inside the brackets are dropped, so "  [ Sales ]" gives "Sales".
    // The caller tells a header from other lines by isNull, not by isEmpty.
    const QString t = Line.trimmed();
    if (t.size() < 2 || t.front() != u'[' || !t.endsWith(u']'))
        return QString();
    return t.mid(1, t.size() - 2).trimmed();
}

// Blank lines count as comments too, which lets SetSection keep them together with the real
// comments at a section's end.
bool isComment(const QString &Line)
{
    const QString t = Line.trimmed();
    return t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#');
}

bool hasLineBreak(const QString &Text)
{
    return Text.contains(u'\n') || Text.contains(u'\r');
}

} // namespace

TOdbcIniPaths OdbcIniPaths()
{
    TOdbcIniPaths paths;
    // A variable that is set but empty counts as unset.
    const QString userIni = qEnvironmentVariable("ODBCINI");
    paths.UserDataSources = userIni.isEmpty() ? QDir::home().filePath(QStringLiteral(".odbc.ini")) : userIni;
    QString systemDir = qEnvironmentVariable("ODBCSYSINI");
    if (systemDir.isEmpty())
        systemDir = QStringLiteral("/etc");
    paths.SystemDataSources = QDir(systemDir).filePath(QStringLiteral("odbc.ini"));
    QString driversName = qEnvironmentVariable("ODBCINSTINI");
    if (driversName.isEmpty())
        driversName = QStringLiteral("odbcinst.ini");
    // QDir::filePath returns an absolute name unchanged, so ODBCINSTINI may be a bare file name or
    // a full path.
    paths.Drivers = QDir(systemDir).filePath(driversName);
    return paths;
}

QString TOdbcIniSection::Value(const QString &Key) const
{
    // With duplicate keys the first one wins.
    for (const auto &[key, value] : Values)
        if (key.compare(Key, Qt::CaseInsensitive) == 0)
            return value;
    return QString();
}

bool TOdbcIniFile::Load(QString &Error)
{
    FBlocks.clear();
    // Block 0 has to exist before the first line is read, because lines are appended to the last
    // block. It stays even when the file is missing, so FBlocks.back() is valid in SetSection.
    FBlocks.push_back(TBlock());
    QFile file(FFileName);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        Error = QStringLiteral("The file ") + FFileName + QStringLiteral(" cannot be read: ") +
                file.errorString();
        return false;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(file.readAll());
    // A carriage return is cut from each line, so a file with CR LF endings is saved with plain
    // line feeds.
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString name = headerName(line);
        if (!name.isNull()) {
            FBlocks.push_back(TBlock{name, {line}});
            continue;
        }
        FBlocks.back().Lines.append(line);
    }
    // The split leaves one empty line after a final line break.
    if (!FBlocks.back().Lines.isEmpty() && FBlocks.back().Lines.back().isEmpty())
        FBlocks.back().Lines.removeLast();
    return true;
}

bool TOdbcIniFile::Save(QString &Error)
{
    // Must be asked before the commit, which creates the file.
    const bool isNew = !QFileInfo::exists(FFileName);
    if (!QFileInfo(FFileName).absoluteDir().exists() && !QDir().mkpath(QFileInfo(FFileName).absolutePath())) {
        Error = QStringLiteral("The folder of ") + FFileName + QStringLiteral(" cannot be made");
        return false;
    }
    QSaveFile file(FFileName);
    if (!file.open(QIODevice::WriteOnly)) {
        Error = QStringLiteral("The file ") + FFileName + QStringLiteral(" cannot be written: ") +
                file.errorString();
        return false;
    }
    // Set before any content is written, so the text is never in a file with wider permissions.
    if (isNew)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QString text;
    for (const TBlock &block : FBlocks)
        for (const QString &line : block.Lines)
            text += line + u'\n';
    // The result of write is not needed here: QSaveFile remembers a write error and commit then
    // fails, leaving the old file in place.
    file.write(text.toUtf8());
    if (!file.commit()) {
        Error = QStringLiteral("The file ") + FFileName + QStringLiteral(" cannot be written: ") +
                file.errorString();
        return false;
    }
    return true;
}

QStringList TOdbcIniFile::SectionNames() const
{
    QStringList names;
    for (const TBlock &block : FBlocks)
        if (!block.Name.isEmpty() && !isDriverManagerSection(block.Name))
            names.append(block.Name);
    return names;
}

qsizetype TOdbcIniFile::IndexOf(const QString &Name) const
{
    // Starts at 1 to pass over the block without a header. Of two sections with the same name the
    // first is found.
    for (size_t i = 1; i < FBlocks.size(); ++i)
        if (FBlocks[i].Name.compare(Name, Qt::CaseInsensitive) == 0)
            return qsizetype(i);
    return -1;
}

bool TOdbcIniFile::HasSection(const QString &Name) const
{
    return IndexOf(Name) >= 0;
}

TOdbcIniSection TOdbcIniFile::Section(const QString &Name) const
{
    TOdbcIniSection section;
    const qsizetype i = IndexOf(Name);
    if (i < 0)
        return section;
    section.Name = FBlocks[size_t(i)].Name;
    for (const QString &line : FBlocks[size_t(i)].Lines.mid(1)) {
        if (isComment(line))
            continue;
        // Splits at the first "=", so a value may hold more of them: "Options = a=b" gives the key
        // "Options" and the value "a=b". A line without "=" or with nothing before it is skipped.
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        section.Values.emplace_back(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return section;
}

// The new block is built and checked completely before FBlocks is touched, so a refused key or
// value leaves the section as it was.
bool TOdbcIniFile::SetSection(const TOdbcIniSection &Section, QString &Error)
{
    if (!IsValidDataSourceName(Section.Name, Error))
        return false;
    TBlock block{Section.Name, {u'[' + Section.Name + u']'}};
    for (const auto &[key, value] : Section.Values) {
        const QString k = key.trimmed();
        // Such a key would be read back as something else: "#" or ";" makes the line a comment,
        // and an "=" would end the key too early.
        if (k.isEmpty() || k.contains(u'=') || k.startsWith(u'[') || k.startsWith(u';') ||
            k.startsWith(u'#') || hasLineBreak(k)) {
            Error = QStringLiteral("The keyword \"") + key + QStringLiteral("\" cannot be stored in ") +
                    FFileName;
            return false;
        }
        if (hasLineBreak(value)) {
            Error = QStringLiteral("The value of ") + k + QStringLiteral(" holds a line break");
            return false;
        }
        block.Lines.append(k + QStringLiteral(" = ") + value.trimmed());
    }
    const qsizetype i = IndexOf(Section.Name);
    if (i < 0) {
        // A blank line between sections, as the files usually have them.
        QStringList &last = FBlocks.back().Lines;
        if (!last.isEmpty() && !last.back().trimmed().isEmpty())
            last.append(QString());
        FBlocks.push_back(block);
        return true;
    }
    // Comments and blank lines at the end of the old section stay where they were.
    QStringList trailing;
    QStringList &old = FBlocks[size_t(i)].Lines;
    for (qsizetype j = old.size() - 1; j > 0 && isComment(old[j]); --j)
        trailing.prepend(old[j]);
    block.Lines += trailing;
    FBlocks[size_t(i)] = block;
    return true;
}

bool TOdbcIniFile::RenameSection(const QString &From, const QString &To, QString &Error)
{
    const qsizetype i = IndexOf(From);
    if (i < 0) {
        Error = QStringLiteral("There is no data source ") + From;
        return false;
    }
    if (!IsValidDataSourceName(To, Error))
        return false;
    const qsizetype other = IndexOf(To);
    // Finding the same block again is allowed, so a rename may change only the case, as from
    // "sales" to "Sales".
    if (other >= 0 && other != i) {
        Error = QStringLiteral("A data source named ") + To + QStringLiteral(" exists already");
        return false;
    }
    FBlocks[size_t(i)].Name = To;
    FBlocks[size_t(i)].Lines[0] = u'[' + To + u']';
    return true;
}

bool TOdbcIniFile::RemoveSection(const QString &Name)
{
    const qsizetype i = IndexOf(Name);
    if (i < 0)
        return false;
    // The comments and blank lines after the section's header go with it, as they belong to the
    // same block.
    FBlocks.erase(FBlocks.begin() + i);
    return true;
}

bool IsValidDataSourceName(const QString &Name, QString &Error)
{
    if (Name.trimmed().isEmpty()) {
        Error = QStringLiteral("Please provide the data source name");
        return false;
    }
    // Brackets would break the header line, while "=", ";" and braces have a meaning in connection
    // strings such as "DSN=Sales;".
    if (Name != Name.trimmed() || hasLineBreak(Name) || Name.contains(u'[') || Name.contains(u']') ||
        Name.contains(u'=') || Name.contains(u';') || Name.contains(u'{') || Name.contains(u'}')) {
        Error = QStringLiteral("The data source name \"") + Name +
                QStringLiteral("\" may not hold [ ] = ; { }, a line break or surrounding blanks");
        return false;
    }
    if (isDriverManagerSection(Name)) {
        Error = QStringLiteral("The name ") + Name + QStringLiteral(" belongs to the driver manager");
        return false;
    }
    return true;
}

} // namespace ferrolin
