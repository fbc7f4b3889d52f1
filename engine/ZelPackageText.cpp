/*
 * Turns package files into lists of lines and back, and picks keys and values out of those lines.
 * On reading, LoadPackageFile decodes the bytes and splits the text, CheckPackageText refuses a
 * text that cannot be a package, and RunPackageLinePass hands the key lines to a callback, which
 * can use the value helpers here. Matching works on an upper-cased key copy, while values whose
 * letter case matters are taken from the stored line. On writing, TPackageTextWriter gathers lines
 * and SavePackageFile joins and stores them. One table of field block lines serves both
 * directions, so its order is the file layout.
 */
#include "engine/ZelPackageText.h"

#include "foundation/ZelAssert.h"
#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsConnectionText.h"
#include "foundation/ZelToolsStrings.h"
#include "reader/SourceKind.h"
#include "writers/WriterKind.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <vector>

namespace ferrolin {

namespace {

// The filter and the select statement are rejoined with this break whatever break the file uses,
// so a value read from a file with LF breaks comes back with CR LF.
const QString CRLF = QStringLiteral("\r\n");

// Being noreturn, it lets the number readers fall through to their return statement only with a
// converted value.
[[noreturn]] void RaiseNumberError(const QString &KeyCopy)
{
    throw EZelError(QStringLiteral("\"%1\": '%2' is not a valid integer value")
                        .arg(ValueForLog(KeyCopy), ValueForLog(PackageLineValue(KeyCopy).trimmed())));
}

// Pairs a transformation kind with the word it is written as. TransformationKeyword and
// ReadTransformationKeyword share the table, so a new kind needs a single entry.
struct TTransformationKeyword
{
    const char *Keyword;
    TTransformationType Kind;
};

// In reading order; every match counts, so "ADDUPDATE" and "ADDONLY" overrule "ADD".
constexpr TTransformationKeyword TransformationKeywords[] = {
    {"ADD", ttADD},       {"ADDONLY", ttADDONLY},     {"UPDATE", ttUPDATE},
    {"DELETE", ttDELETE}, {"ADDUPDATE", ttADDUPDATE},
};

// Only the keyword is upper-cased here, so Value has to come from a key copy. It is a prefix test:
// whatever follows the keyword is ignored, and "ADDED" counts as "ADD".
bool StartsWithKeyword(const QString &Value, const char *Keyword)
{
    return Value.startsWith(QLatin1String(Keyword).toString().toUpper());
}

// The kind is held as a plain int so that source and target kinds can share MatchingKeyword; each
// caller casts the result back to its own enumeration.
struct TKindKeyword
{
    QString Keyword;
    int Kind;
};

// The kind whose keyword the value starts with, the longest keyword winning ("SQLSERVERCE" over
// "SQLSERVER"); -1 for none. Keywords are compared in upper case ("cBRIGHTPEARL").
int MatchingKeyword(const QString &Value, const std::vector<TKindKeyword> &Keywords)
{
    int kind = -1;
    qsizetype length = 0;
    for (const TKindKeyword &entry : Keywords) {
        // Starting from length 0, the strict comparison skips kinds with an empty keyword, which
        // would otherwise match any value. It also makes the result independent of the table
        // order: for "SQLSERVERCE", the 9 letters of "SQLSERVER" give way to 11, and when the
        // longer one comes first, 9 > 11 fails. Of two equal keywords the first one stays.
        if (entry.Keyword.size() > length && Value.startsWith(entry.Keyword.toUpper())) {
            kind = entry.Kind;
            length = entry.Keyword.size();
        }
    }
    return kind;
}

// Accepts a stored line as well as a key copy, since it trims and ignores case itself without
// building a new string.
bool IsSqlSectionLine(const QString &Line)
{
    const QStringView text = QStringView(Line).trimmed();
    return text.compare(QLatin1String(PackageSqlBefore), Qt::CaseInsensitive) == 0 ||
           text.compare(QLatin1String(PackageSqlAfter), Qt::CaseInsensitive) == 0;
}

// Whether the key of a key copy (upper case, without "=") is Key (as written, "=" included).
bool IsKey(const QString &LineKey, const char *Key)
{
    // Leaves off the final "=", because PackageLineKey returns keys without it: "Mapping=" has 8
    // characters, and the first 7 are compared.
    const QLatin1String name(Key, qsizetype(qstrlen(Key)) - 1);
    return LineKey.compare(name, Qt::CaseInsensitive) == 0;
}

// The lines of a field block after its "Field=" line, at offsets 1 to 9.
struct TFieldBlockLine
{
    const char *Key;
    // A pointer to member, so that reading and writing a block are both a loop over the table
    // instead of one branch per field.
    QString TPackageFieldBlock::*Text; // null for the key flag
    // Marks a value that passes through EscapeText when written and UnescapeText when read. The
    // other texts are stored as they are, and AddKey refuses them when they hold a line break.
    bool Escaped;
};

// The position in this table is the position in the file: the entry at index n stands n + 1 lines
// after "Field=", so "Key=" at index 7 is at offset 8. Moving or inserting an entry changes the
// format, and blocks in existing packages would no longer be read correctly.
constexpr TFieldBlockLine FieldBlockLines[] = {
    {"Mapping=", &TPackageFieldBlock::Mapping, false},
    {"MappedTo=", &TPackageFieldBlock::MappedTo, false},
    {"Calculated=", &TPackageFieldBlock::Expression, true},
    {"Format=", &TPackageFieldBlock::Format, false},
    {"Default=", &TPackageFieldBlock::Default, false},
    {"IfNull=", &TPackageFieldBlock::IfNull, false},
    {"IfError=", &TPackageFieldBlock::IfError, false},
    {"Key=", nullptr, false},
    {"Notes=", &TPackageFieldBlock::Notes, true},
};

// The lines after "Field=" that a run needs: everything through "Key=". A block with fewer before the
// end of the text was cut off.
constexpr qsizetype FieldBlockRunLines = 8;
// Ties the count of 8 to the table: the entry at index 7 has to be the key flag, the one entry
// with a null Text. A change to the table that moves it stops the build here.
static_assert(std::size(FieldBlockLines) == 9 && FieldBlockLines[FieldBlockRunLines - 1].Text == nullptr);

[[noreturn]] void RaiseLineError(qsizetype Index, const QString &Message)
{
    throw EZelError(QStringLiteral("Package line %1: %2").arg(Index + 1).arg(Message));
}

bool IsKnownSection(const QString &KeyCopy)
{
    for (const char *section :
         {PackageDatasource, PackageSourceFields, PackageDataTarget, PackageSqlBefore, PackageSqlAfter})
        if (KeyCopy.compare(QLatin1String(section), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

// The value is upper-cased along with the key. That suits numbers, flags and keywords, but a name,
// path or password has to be read from the stored line instead.
QString PackageKeyCopy(const QString &Line)
{
    return Line.trimmed().toUpper();
}

// Any word without "=" counts, known or not; RunPackageLinePass is stricter only inside the source
// fields. A blank line is no section.
bool IsPackageSectionLine(const QString &KeyCopy)
{
    return !KeyCopy.isEmpty() && !KeyCopy.contains(QLatin1Char('='));
}

QString PackageLineKey(const QString &KeyCopy)
{
    const qsizetype pos = KeyCopy.indexOf(QLatin1Char('='));
    return pos < 0 ? QString() : KeyCopy.left(pos);
}

// Works on a stored line and on a key copy alike. Only the first "=" splits, so "Filter=PORT=1"
// gives "PORT=1".
QString PackageLineValue(const QString &Line)
{
    const qsizetype pos = Line.indexOf(QLatin1Char('='));
    return pos < 0 ? QString() : Line.mid(pos + 1);
}

// Blanks around the number are allowed. An empty value, trailing text and an overflow such as
// 2147483648 all fail the conversion and raise.
qint32 PackageIntValue(const QString &KeyCopy)
{
    bool ok = false;
    const qint32 value = PackageLineValue(KeyCopy).trimmed().toInt(&ok, 10);
    if (!ok)
        RaiseNumberError(KeyCopy);
    return value;
}

quint32 PackageUIntValue(const QString &KeyCopy)
{
    bool ok = false;
    const QString text = PackageLineValue(KeyCopy).trimmed();
    const quint32 value = text.toUInt(&ok, 10);
    // The sign is tested separately, so a value with a leading minus is refused whatever the
    // conversion makes of it, "-0" included.
    if (!ok || text.startsWith(QLatin1Char('-')))
        RaiseNumberError(KeyCopy);
    return value;
}

// Reports a value that is a valid integer but no member of the enumeration. It stands outside the
// unnamed namespace because the PackageOrdinalValue template in the header calls it.
void RaisePackageOrdinalError(const QString &KeyCopy)
{
    throw EZelError(QStringLiteral("\"%1\": %2 is not a valid value")
                        .arg(ValueForLog(KeyCopy), ValueForLog(PackageLineValue(KeyCopy).trimmed())));
}

// The comparison is against upper-case words, so it needs a key copy. Blanks right after the "="
// are not skipped: "KEY= TRUE" matches neither word and leaves Value alone. Without Exact,
// "KEY=TRUEX" still sets true.
bool ReadPackageFlag(const QString &KeyCopy, bool Exact, bool &Value)
{
    const QString text = PackageLineValue(KeyCopy);
    for (const bool word : {true, false}) {
        const QString expected = word ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        if (Exact ? text == expected : text.startsWith(expected)) {
            Value = word;
            return true;
        }
    }
    return false;
}

// Empty lines in the middle are kept, since field blocks are read by line offset: "a\n\nb" gives
// "a", "" and "b". An empty text gives an empty list.
QStringList SplitPackageLines(const QString &Text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = Text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = Text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(Text.mid(start, i - start));
        // Steps over the LF of a CR LF pair; without this each such pair would count as two breaks
        // and add an empty line.
        if (c == QLatin1Char('\r') && i + 1 < size && Text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // After a final break start equals the size, so nothing is added: "a\r\nb\r\n" gives two
    // lines, not three.
    if (start < size)
        lines.append(Text.mid(start));
    return lines;
}

// The first break decides for the whole text, so a file with mixed breaks gets a single kind when
// it is saved with this result.
QString PackageLineBreakOf(const QString &Text)
{
    for (qsizetype i = 0; i < Text.size(); ++i) {
        if (Text.at(i) == QLatin1Char('\n'))
            return QStringLiteral("\n");
        if (Text.at(i) == QLatin1Char('\r'))
            return i + 1 < Text.size() && Text.at(i + 1) == QLatin1Char('\n') ? CRLF : QStringLiteral("\r");
    }
    return CRLF;
}

// The last line gets a break too, so a statement of one line, "SELECT 1", comes back as "SELECT
// 1\r\n". Writing that again through AddMultiLine still gives one line, so repeated saves add
// nothing.
QString JoinPackageSelectStatement(const QStringList &Lines)
{
    QString statement;
    for (const QString &line : Lines)
        statement += line + CRLF;
    return statement;
}

QString JoinPackageFilter(const QStringList &Lines)
{
    return Lines.join(CRLF);
}

QString SourceTypeKeyword(TDataSourceType Value)
{
    const TSourceKind *entry = FindSourceKind(Value);
    return entry && !entry->Keyword.isEmpty() ? entry->Keyword : QStringLiteral("TEXT");
}

// Needs a key copy, because the keywords are compared in upper case. Text after the keyword is
// ignored, and Value is assigned only on a match.
bool ReadSourceTypeKeyword(const QString &KeyCopy, TDataSourceType &Value)
{
    const QString text = PackageLineValue(KeyCopy);
    std::vector<TKindKeyword> keywords;
    for (const TSourceKind *entry : SourceKindEntries())
        keywords.push_back({entry->Keyword, int(entry->Kind)});
    const int kind = MatchingKeyword(text, keywords);
    if (kind < 0)
        return false;
    Value = TDataSourceType(kind);
    return true;
}

QString TargetTypeKeyword(TDataTargetType Value)
{
    const TWriterKind *entry = FindWriterKind(Value);
    return entry && !entry->Keyword.isEmpty() ? entry->Keyword : QStringLiteral("UNKNOWN");
}

bool ReadTargetTypeKeyword(const QString &KeyCopy, bool UnknownIsNone, TDataTargetType &Value)
{
    const QString text = PackageLineValue(KeyCopy);
    std::vector<TKindKeyword> keywords;
    for (const TWriterKind *entry : WriterKindEntries())
        keywords.push_back({entry->Keyword, int(entry->Kind)});
    // The writer keywords are tried first, so the "UNKNOWN" case below is reached only when none
    // of them fits.
    if (const int kind = MatchingKeyword(text, keywords); kind >= 0) {
        Value = TDataTargetType(kind);
        return true;
    }
    if (UnknownIsNone && text.startsWith(QStringLiteral("UNKNOWN"))) {
        Value = dtNone;
        return true;
    }
    return false;
}

QString TransformationKeyword(TTransformationType Value)
{
    for (const TTransformationKeyword &entry : TransformationKeywords)
        if (entry.Kind == Value)
            return QString::fromLatin1(entry.Keyword);
    return QStringLiteral("ADD");
}

bool ReadTransformationKeyword(const QString &KeyCopy, TTransformationType &Value)
{
    const QString text = PackageLineValue(KeyCopy);
    bool found = false;
    // The loop must not stop at the first match. For "ADDUPDATE" the entry "ADD" matches first,
    // "ADDONLY" and "UPDATE" do not, and "ADDUPDATE" then replaces the result. A keyword that
    // begins with another one therefore has to come after it in the table.
    for (const TTransformationKeyword &entry : TransformationKeywords) {
        if (StartsWithKeyword(text, entry.Keyword)) {
            Value = entry.Kind;
            found = true;
        }
    }
    return found;
}

QString PackageSourceFieldLine(const QString &Name, qint32 StartPos, qint32 EndPos)
{
    return QStringLiteral(":%1=[%2,%3]").arg(Name).arg(StartPos).arg(EndPos);
}

// Works backwards from the last comma. In ":A,B=[1,10]" the comma is at 8 and "=[" at 4, which
// gives the start "1", the end "10" and the name "A,B". Name is set only on success, but StartPos
// and EndPos may already have changed when the error is raised.
void ReadPackageSourceFieldLine(const QString &Line, QString &Name, qint32 &StartPos, qint32 &EndPos)
{
    const QString text = Line.trimmed();
    const qsizetype comma = text.lastIndexOf(QLatin1Char(','));
    const qsizetype open = comma < 0 ? -1 : text.lastIndexOf(QStringLiteral("=["), comma);
    bool startOk = false;
    bool endOk = false;
    // When the comma or the "=[" is missing, open is -1 and both flags stay false, so a malformed
    // line and a position that is no number end in the same error.
    if (open > 0 && text.startsWith(QLatin1Char(':')) && text.endsWith(QLatin1Char(']'))) {
        StartPos = text.mid(open + 2, comma - open - 2).trimmed().toInt(&startOk, 10);
        EndPos = text.mid(comma + 1, text.size() - comma - 2).trimmed().toInt(&endOk, 10);
    }
    if (!startOk || !endOk)
        throw EZelError(QStringLiteral("\"%1\" is not a valid source field line").arg(text));
    Name = text.mid(1, open - 1);
}

// Returns list indexes counted from 0, ready to be passed to ReadPackageFieldBlock as FieldLine.
QList<qsizetype> PackageFieldBlockLines(const QStringList &Lines)
{
    QList<qsizetype> found;
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        if (IsSqlSectionLine(Lines.at(i)))
            break;
        if (QStringView(Lines.at(i)).trimmed().startsWith(u"FIELD=", Qt::CaseInsensitive) &&
            PackageLineKey(PackageKeyCopy(Lines.at(i))) == QLatin1String("FIELD"))
            found.append(i);
    }
    return found;
}

// Keeps two tallies in one pass: matches that ignore case, and matches in the exact spelling. With
// blocks "Name" and "NAME" and a FieldName of "NAME", there are 2 matches but 1 exact one, so the
// second block is chosen without a warning.
qsizetype FindPackageFieldBlock(const QStringList &Lines, const QString &FieldName, QString &Warning)
{
    Warning.clear();
    const QString wanted = FieldName.trimmed().toUpper();
    const QString exact = FieldName.trimmed();
    qsizetype first = -1;
    qsizetype firstExact = -1;
    int matches = 0;
    int exactMatches = 0;
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        // The SQL blocks end the package's keys: a statement line such as "Field=1" is SQL, not a block.
        if (IsSqlSectionLine(Lines.at(i)))
            break;
        // Most lines are no "Field=" lines: skip them without building their key copy.
        if (!QStringView(Lines.at(i)).trimmed().startsWith(u"FIELD=", Qt::CaseInsensitive))
            continue;
        const QString keyCopy = PackageKeyCopy(Lines.at(i));
        if (PackageLineKey(keyCopy) != QLatin1String("FIELD") ||
            PackageLineValue(keyCopy).trimmed() != wanted)
            continue;
        ++matches;
        if (first < 0)
            first = i;
        if (PackageLineValue(Lines.at(i)).trimmed() == exact) {
            ++exactMatches;
            if (firstExact < 0)
                firstExact = i;
        }
    }
    // Blocks of names that differ only in case belong to different columns: the exact one counts.
    const qsizetype chosen = firstExact >= 0 ? firstExact : first;
    // Warns only when the choice was arbitrary: several exact matches, or several matches and none
    // exact. Either case implies at least one match, so chosen is a real line here.
    if (exactMatches > 1 || (exactMatches == 0 && matches > 1))
        Warning = QStringLiteral("The package holds %1 field blocks for the target field %2; the block at "
                                 "line %3 is used")
                      .arg(exactMatches > 1 ? exactMatches : matches)
                      .arg(FieldName)
                      .arg(chosen + 1);
    return chosen;
}

// Lines are expected at their fixed offsets and never searched for. If an extra line shifts the
// block, the keys no longer fit their offsets and those fields keep what Block held, so Block
// should carry the wanted defaults on entry.
void ReadPackageFieldBlock(const QStringList &Lines, qsizetype FieldLine, TPackageFieldBlock &Block)
{
    FERROLIN_ASSERT(FieldLine >= 0 && FieldLine < Lines.size(), "the field's line is one of the lines");
    for (qsizetype offset = 1; offset <= qsizetype(std::size(FieldBlockLines)); ++offset) {
        const qsizetype index = FieldLine + offset;
        if (index >= Lines.size())
            break;
        const TFieldBlockLine &entry = FieldBlockLines[offset - 1];
        const QString keyCopy = PackageKeyCopy(Lines.at(index));
        if (!IsKey(PackageLineKey(keyCopy), entry.Key))
            continue;
        if (!entry.Text) {
            ReadPackageFlag(keyCopy, false, Block.Key);
            continue;
        }
        // Taken from the stored line, not the key copy, which would lose the letter case and the
        // trailing blanks of the value.
        const QString value = PackageLineValue(Lines.at(index));
        Block.*entry.Text = entry.Escaped ? UnescapeText(value) : value;
    }
}

// Only inspects the lines and keeps no result, so a reader can call it before it touches its own
// settings.
void CheckPackageText(const QStringList &Lines)
{
    bool hasText = false;
    bool hasSource = false;
    bool hasTarget = false;
    bool inSql = false;
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        // This test covers the SQL lines as well, which is why the loop runs to the end instead of
        // stopping at the first SQL section.
        if (Lines.at(i).contains(QChar(0)))
            throw EZelError(QStringLiteral("Package line %1 holds a NUL character: the text is not a package "
                                           "(a UTF-16 or UTF-32 package file needs its byte-order mark)")
                                .arg(i + 1));
        const QString keyCopy = PackageKeyCopy(Lines.at(i));
        hasText = hasText || !keyCopy.isEmpty();
        // Statements may read like section words; the sections of a package all come before them.
        if (inSql || !IsPackageSectionLine(keyCopy))
            continue;
        hasSource = hasSource || keyCopy == QString::fromLatin1(PackageDatasource).toUpper();
        hasTarget = hasTarget || keyCopy == QString::fromLatin1(PackageDataTarget).toUpper();
        // Once true it stays true, because the test above then skips the remaining lines. A
        // statement line reading "DataTarget" thus cannot stand in for the missing section.
        inSql = IsSqlSectionLine(keyCopy);
    }
    if (!hasText)
        throw EZelError(QStringLiteral("The package text is empty"));
    for (const auto &[found, section] :
         {std::pair{hasSource, PackageDatasource}, {hasTarget, PackageDataTarget}})
        if (!found)
            throw EZelError(QStringLiteral("The text is not a package: it has no \"%1\" section")
                                .arg(QLatin1String(section)));
}

// SqlBefore and SqlAfter are appended to, not cleared, so lines they already hold stay in front.
// Lines inside a field block are ordinary key lines here and go to OnKeyLine one by one, after
// their "Field=" line.
void RunPackageLinePass(const QStringList &Lines, const TPackageKeyLineEvent &OnKeyLine,
                        QStringList &SqlBefore, QStringList &SqlAfter)
{
    const QString sqlBeforeKey = QString::fromLatin1(PackageSqlBefore).toUpper();
    const QString sqlAfterKey = QString::fromLatin1(PackageSqlAfter).toUpper();
    QString section;
    qsizetype i = 0;
    while (i < Lines.size()) {
        const QString keyCopy = PackageKeyCopy(Lines.at(i));
        if (keyCopy.isEmpty()) {
            ++i;
            continue;
        }
        if (!IsPackageSectionLine(keyCopy)) {
            // The last line needed is i + 8, so it has to be inside the list. With "Field=" at
            // index 10, a list of 18 lines leaves 7 after it and is refused, while 19 lines pass.
            // "Notes=", the ninth line, may be absent.
            if (PackageLineKey(keyCopy) == QLatin1String("FIELD") && i + FieldBlockRunLines >= Lines.size())
                RaiseLineError(i,
                               QStringLiteral("\"%1\": the package ends inside this field block (%2 of its "
                                              "%3 lines follow it)")
                                   .arg(ValueForLog(Lines.at(i).trimmed()))
                                   .arg(Lines.size() - 1 - i)
                                   .arg(FieldBlockRunLines));
            try {
                if (OnKeyLine)
                    OnKeyLine(section, keyCopy, Lines.at(i));
            } catch (const EZelError &error) {
                // Adds the line number that the value readers cannot know. Exceptions of other
                // types pass through unchanged.
                RaiseLineError(i, error.message());
            }
            ++i;
            continue;
        }
        // Every line of the source fields holds "=": one without it is a damaged field, not a section
        // whose word would swallow the fields after it.
        if (section == QString::fromLatin1(PackageSourceFields).toUpper() && !IsKnownSection(keyCopy))
            RaiseLineError(i, QStringLiteral("\"%1\" is not a valid source field line")
                                  .arg(ValueForLog(Lines.at(i).trimmed())));
        section = keyCopy;
        ++i;
        if (section != sqlBeforeKey && section != sqlAfterKey)
            continue;
        QStringList &sql = section == sqlBeforeKey ? SqlBefore : SqlAfter;
        for (; i < Lines.size(); ++i) {
            // Leaves the "SqlAfter" line unconsumed, so the outer loop meets it as a section line
            // and starts the second block. Within "SqlAfter" no word ends the block, not even
            // "SqlBefore".
            if (section == sqlBeforeKey && PackageKeyCopy(Lines.at(i)) == sqlAfterKey)
                break;
            // Only truly empty lines are dropped; a line of blanks is kept, as are the indents of
            // the statements.
            if (!Lines.at(i).isEmpty())
                sql.append(Lines.at(i));
        }
        section.clear();
    }
}

// Stores the line as it is, so Line has to be a single line already.
void TPackageTextWriter::AddLine(const QString &Line)
{
    FLines.append(Line);
}

void TPackageTextWriter::AddKey(const char *Key, const QString &Value)
{
    if (Value.contains(QLatin1Char('\r')) || Value.contains(QLatin1Char('\n')))
        throw EZelError(QStringLiteral("The package cannot be written: the value of %1 holds a line break")
                            .arg(QString::fromLatin1(Key)));
    FLines.append(QString::fromLatin1(Key) + Value);
}

void TPackageTextWriter::AddEscaped(const char *Key, const QString &Value)
{
    FLines.append(QString::fromLatin1(Key) + EscapeText(Value));
}

// The mixed case reads back because ReadPackageFlag compares the upper-cased key copy.
void TPackageTextWriter::AddFlag(const char *Key, bool Value)
{
    FLines.append(QString::fromLatin1(Key) + (Value ? QStringLiteral("True") : QStringLiteral("False")));
}

// The 64-bit parameter holds the full range of both the signed and the unsigned 32-bit numbers
// that the readers accept.
void TPackageTextWriter::AddNumber(const char *Key, qint64 Value)
{
    FLines.append(QString::fromLatin1(Key) + QString::number(Value));
}

// Each part repeats the key: "a\nb" gives two lines with the same key. A break at the end of Text
// adds no line, while a Text that is a single break gives one line with an empty value, even
// without AtLeastOne.
void TPackageTextWriter::AddMultiLine(const char *Key, const QString &Text, bool AtLeastOne)
{
    const QStringList parts = SplitPackageLines(Text);
    if (parts.isEmpty() && AtLeastOne)
        FLines.append(QString::fromLatin1(Key));
    for (const QString &part : parts)
        FLines.append(QString::fromLatin1(Key) + part);
}

void TPackageTextWriter::AddSourceField(const QString &Name, qint32 StartPos, qint32 EndPos)
{
    if (Name.contains(QLatin1Char('\r')) || Name.contains(QLatin1Char('\n')))
        throw EZelError(
            QStringLiteral("The package cannot be written: the source field name %1 holds a line break")
                .arg(Name));
    FLines.append(PackageSourceFieldLine(Name, StartPos, EndPos));
}

// Writes "Field=" and the nine table lines without leaving out empty values, because
// ReadPackageFieldBlock finds each line by its offset. The blank line at the end lies outside
// those offsets, and RunPackageLinePass skips it.
void TPackageTextWriter::AddFieldBlock(const QString &FieldName, const TPackageFieldBlock &Block)
{
    AddKey("Field=", FieldName);
    for (const TFieldBlockLine &entry : FieldBlockLines) {
        if (!entry.Text)
            AddFlag(entry.Key, Block.Key);
        else if (entry.Escaped)
            AddEscaped(entry.Key, Block.*entry.Text);
        else
            AddKey(entry.Key, Block.*entry.Text);
    }
    AddLine(QString());
}

// Write receives the key text from the table entry, and how many lines it adds is its own
// decision.
void TPackageTextWriter::AddKeys(TPackageSection Section, const TPackageRecords &Records)
{
    for (const TPackageKey &key : PackageKeys())
        if (key.Section == Section)
            key.Write(*this, key.Key, Records);
}

QString DecodePackageBytes(const QByteArray &Bytes)
{
    if (Bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(Bytes.mid(3));
    if (Bytes.startsWith("\xFF\xFE") || Bytes.startsWith("\xFE\xFF")) {
        const bool littleEndian = Bytes.startsWith("\xFF\xFE");
        // The byte order is named explicitly because the mark that tells it is cut off before
        // decoding.
        QStringDecoder decoder(littleEndian ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return decoder.decode(Bytes.mid(2));
    }
    return AnsiToString(Bytes);
}

// With no break after the last line, a final empty line becomes just the closing break: "a" and ""
// are stored as "a" plus one break, and SplitPackageLines reads that back as "a" alone.
QByteArray EncodePackageLines(const QStringList &Lines, const QString &LineBreak)
{
    return QByteArray("\xEF\xBB\xBF") + Lines.join(LineBreak).toUtf8();
}

QStringList LoadPackageFile(const QString &FileName, QString *LineBreak)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EZelError(QStringLiteral("Cannot open package file %1: %2").arg(FileName, file.errorString()));
    const QString text = DecodePackageBytes(file.readAll());
    // Checked after readAll, which returns the bytes it got even when reading fails part way;
    // without this a truncated package could be taken for a whole one.
    if (file.error() != QFileDevice::NoError)
        throw EZelError(QStringLiteral("Cannot read package file %1: %2").arg(FileName, file.errorString()));
    // A caller that saves the package later can pass this to SavePackageFile and keep the line
    // breaks of the file.
    if (LineBreak)
        *LineBreak = PackageLineBreakOf(text);
    return SplitPackageLines(text);
}

void SavePackageFile(const QString &FileName, const QStringList &Lines, const QString &LineBreak,
                     bool OwnerOnly)
{
    // QSaveFile writes to a temporary file and puts it in place on commit. A failure in any step
    // below throws before that, and an existing package keeps its old content.
    QSaveFile file(FileName);
    // The permissions go on the new file before it takes the old one's place.
    if (!file.open(QIODevice::WriteOnly) ||
        (OwnerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) ||
        file.write(EncodePackageLines(Lines, LineBreak)) < 0 || !file.commit())
        throw EZelError(QStringLiteral("Cannot write package file %1: %2").arg(FileName, file.errorString()));
}

} // namespace ferrolin
