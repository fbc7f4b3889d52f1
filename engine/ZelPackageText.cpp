#include "engine/ZelPackageText.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsConnectionText.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace ferrolin {

namespace {

const QString CRLF = QStringLiteral("\r\n");

[[noreturn]] void RaiseNumberError(const QString &KeyCopy)
{
    throw EZelError(QStringLiteral("\"%1\": '%2' is not a valid integer value")
                        .arg(KeyCopy, PackageLineValue(KeyCopy).trimmed()));
}

struct TSourceKeyword
{
    const char *Keyword;
    TDataSourceType Kind;
};

// In reading order: "SQLSERVERCE" must come before "SQLSERVER". Every kind that the source dialog can
// choose has a keyword, so that saving and reopening a package keeps its source; the others are
// written as "TEXT".
constexpr TSourceKeyword SourceKeywords[] = {
    {"ODBC", dsODBC},
    {"EXCEL", dsExcel},
    {"ACCESS", dsAccess},
    {"DBF", dsDbf},
    {"SQLSERVERCE", dsSqlServerCE},
    {"SQLSERVER", dsSqlServer},
    {"ORACLE", dsOracle},
    {"MYSQL", dsMySql},
    {"INTERBASE", dsInterbase},
    {"POSTGRESQL", dsPostgreSQL},
    {"OLEDB", dsOleDb},
    {"SQLITE", dsSqLite},
    {"RSS", dsRSS},
    {"GOOGLESPREADSHEET", dsGoogleSpreadsheet},
    {"EVENTLOG", dsEventLog},
    {"QVX", dsQVX},
    {"QVD", dsQVD},
    {"XML", dsXML},
    {"JDBC", dsJDBC},
    {"SALESFORCE", dsSalesForce},
    {"cBRIGHTPEARL", dsBrightPearl},
    {"BDE", dsBDE},
    {"FILESYSTEM", dsFileSystem},
    {"APPLICATION", dsApplication},
    {"POP3", dsEmail},
    {"IMAP4", dsImap},
    {"MSMQ", dsMQ},
    {"SLEMMA", dsSlemma},
    {"CLARION", dsClarion},
    {"ACTIVEDIRECTORY", dsActiveDirectory},
    {"JSON", dsJson},
    {"HL7", dsHL7},
    {"FTP", dsFTP},
    {"HTTP", dsHTTP},
    {"ODATA", dsODATA},
    {"TWITTER", dsTwitter},
    {"TEXT", dsText},
};

struct TTargetKeyword
{
    const char *Keyword;
    TDataTargetType Kind;
};

constexpr TTargetKeyword TargetKeywords[] = {
    {"ODBC", dtODBC},
    {"ORACLE", dtOracle},
    {"SQLSERVERCE", dtSqlServerCE},
    {"SQLSERVER", dtSqlServer},
    {"MYSQL", dtMySql},
    {"INTERBASE", dtInterbase},
    {"POSTGRESQL", dtPostgreSQL},
    {"OLEDB", dtOleDb},
    {"SQLITE", dtSqLite},
    {"BDE", dtBDE},
    {"APPLICATION", dtApplication},
    {"SALESFORCE", dtSalesForce},
    {"SLEMMA", dtSlemma},
};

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

bool StartsWithKeyword(const QString &Value, const char *Keyword)
{
    return Value.startsWith(QLatin1String(Keyword).toString().toUpper());
}

bool IsSqlSectionLine(const QString &Line)
{
    const QStringView Text = QStringView(Line).trimmed();
    return Text.compare(QLatin1String(PackageSqlBefore), Qt::CaseInsensitive) == 0 ||
           Text.compare(QLatin1String(PackageSqlAfter), Qt::CaseInsensitive) == 0;
}

// Whether the key of a key copy (upper case, without "=") is Key (as written, "=" included).
bool IsKey(const QString &LineKey, const char *Key)
{
    const QLatin1String Name(Key, qsizetype(qstrlen(Key)) - 1);
    return LineKey.compare(Name, Qt::CaseInsensitive) == 0;
}

// The lines of a field block after its "Field=" line, at offsets 1 to 9.
struct TFieldBlockLine
{
    const char *Key;
    QString TPackageFieldBlock::*Text; // null for the key flag
    bool Escaped;
};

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

[[noreturn]] void RaiseLineError(qsizetype Index, const QString &Message)
{
    throw EZelError(QStringLiteral("Package line %1: %2").arg(Index + 1).arg(Message));
}

bool IsKnownSection(const QString &KeyCopy)
{
    for (const char *Section :
         {PackageDatasource, PackageSourceFields, PackageDataTarget, PackageSqlBefore, PackageSqlAfter})
        if (KeyCopy.compare(QLatin1String(Section), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QString PackageKeyCopy(const QString &Line)
{
    return Line.trimmed().toUpper();
}

bool IsPackageSectionLine(const QString &KeyCopy)
{
    return !KeyCopy.isEmpty() && !KeyCopy.contains(QLatin1Char('='));
}

QString PackageLineKey(const QString &KeyCopy)
{
    const qsizetype Pos = KeyCopy.indexOf(QLatin1Char('='));
    return Pos < 0 ? QString() : KeyCopy.left(Pos);
}

QString PackageLineValue(const QString &Line)
{
    const qsizetype Pos = Line.indexOf(QLatin1Char('='));
    return Pos < 0 ? QString() : Line.mid(Pos + 1);
}

qint32 PackageIntValue(const QString &KeyCopy)
{
    bool Ok = false;
    const qint32 Value = PackageLineValue(KeyCopy).trimmed().toInt(&Ok, 10);
    if (!Ok)
        RaiseNumberError(KeyCopy);
    return Value;
}

quint32 PackageUIntValue(const QString &KeyCopy)
{
    bool Ok = false;
    const QString Text = PackageLineValue(KeyCopy).trimmed();
    const quint32 Value = Text.toUInt(&Ok, 10);
    if (!Ok || Text.startsWith(QLatin1Char('-')))
        RaiseNumberError(KeyCopy);
    return Value;
}

void RaisePackageOrdinalError(const QString &KeyCopy)
{
    throw EZelError(
        QStringLiteral("\"%1\": %2 is not a valid value").arg(KeyCopy, PackageLineValue(KeyCopy).trimmed()));
}

bool ReadPackageFlag(const QString &KeyCopy, bool Exact, bool &Value)
{
    const QString Text = PackageLineValue(KeyCopy);
    for (const bool Word : {true, false}) {
        const QString Expected = Word ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        if (Exact ? Text == Expected : Text.startsWith(Expected)) {
            Value = Word;
            return true;
        }
    }
    return false;
}

QStringList SplitPackageLines(const QString &Text)
{
    QStringList Lines;
    qsizetype Start = 0;
    const qsizetype Size = Text.size();
    for (qsizetype I = 0; I < Size; ++I) {
        const QChar C = Text.at(I);
        if (C != QLatin1Char('\r') && C != QLatin1Char('\n'))
            continue;
        Lines.append(Text.mid(Start, I - Start));
        if (C == QLatin1Char('\r') && I + 1 < Size && Text.at(I + 1) == QLatin1Char('\n'))
            ++I;
        Start = I + 1;
    }
    if (Start < Size)
        Lines.append(Text.mid(Start));
    return Lines;
}

QString PackageLineBreakOf(const QString &Text)
{
    for (qsizetype I = 0; I < Text.size(); ++I) {
        if (Text.at(I) == QLatin1Char('\n'))
            return QStringLiteral("\n");
        if (Text.at(I) == QLatin1Char('\r'))
            return I + 1 < Text.size() && Text.at(I + 1) == QLatin1Char('\n') ? CRLF : QStringLiteral("\r");
    }
    return CRLF;
}

QString JoinPackageSelectStatement(const QStringList &Lines)
{
    QString Statement;
    for (const QString &Line : Lines)
        Statement += Line + CRLF;
    return Statement;
}

QString JoinPackageFilter(const QStringList &Lines)
{
    return Lines.join(CRLF);
}

QString SourceTypeKeyword(TDataSourceType Value)
{
    for (const TSourceKeyword &Entry : SourceKeywords)
        if (Entry.Kind == Value)
            return QString::fromLatin1(Entry.Keyword);
    return QStringLiteral("TEXT");
}

bool ReadSourceTypeKeyword(const QString &KeyCopy, TDataSourceType &Value)
{
    const QString Text = PackageLineValue(KeyCopy);
    for (const TSourceKeyword &Entry : SourceKeywords) {
        if (StartsWithKeyword(Text, Entry.Keyword)) {
            Value = Entry.Kind;
            return true;
        }
    }
    return false;
}

QString TargetTypeKeyword(TDataTargetType Value)
{
    for (const TTargetKeyword &Entry : TargetKeywords)
        if (Entry.Kind == Value)
            return QString::fromLatin1(Entry.Keyword);
    return QStringLiteral("UNKNOWN");
}

bool ReadTargetTypeKeyword(const QString &KeyCopy, bool UnknownIsNone, TDataTargetType &Value)
{
    const QString Text = PackageLineValue(KeyCopy);
    for (const TTargetKeyword &Entry : TargetKeywords) {
        if (StartsWithKeyword(Text, Entry.Keyword)) {
            Value = Entry.Kind;
            return true;
        }
    }
    if (UnknownIsNone && Text.startsWith(QStringLiteral("UNKNOWN"))) {
        Value = dtNone;
        return true;
    }
    return false;
}

QString TransformationKeyword(TTransformationType Value)
{
    for (const TTransformationKeyword &Entry : TransformationKeywords)
        if (Entry.Kind == Value)
            return QString::fromLatin1(Entry.Keyword);
    return QStringLiteral("ADD");
}

bool ReadTransformationKeyword(const QString &KeyCopy, TTransformationType &Value)
{
    const QString Text = PackageLineValue(KeyCopy);
    bool Found = false;
    for (const TTransformationKeyword &Entry : TransformationKeywords) {
        if (StartsWithKeyword(Text, Entry.Keyword)) {
            Value = Entry.Kind;
            Found = true;
        }
    }
    return Found;
}

QString PackageSourceFieldLine(const QString &Name, qint32 StartPos, qint32 EndPos)
{
    return QStringLiteral(":%1=[%2,%3]").arg(Name).arg(StartPos).arg(EndPos);
}

void ReadPackageSourceFieldLine(const QString &Line, QString &Name, qint32 &StartPos, qint32 &EndPos)
{
    const QString Text = Line.trimmed();
    const qsizetype Comma = Text.lastIndexOf(QLatin1Char(','));
    const qsizetype Open = Comma < 0 ? -1 : Text.lastIndexOf(QStringLiteral("=["), Comma);
    bool StartOk = false;
    bool EndOk = false;
    if (Open > 0 && Text.startsWith(QLatin1Char(':')) && Text.endsWith(QLatin1Char(']'))) {
        StartPos = Text.mid(Open + 2, Comma - Open - 2).trimmed().toInt(&StartOk, 10);
        EndPos = Text.mid(Comma + 1, Text.size() - Comma - 2).trimmed().toInt(&EndOk, 10);
    }
    if (!StartOk || !EndOk)
        throw EZelError(QStringLiteral("\"%1\" is not a valid source field line").arg(Text));
    Name = Text.mid(1, Open - 1);
}

qsizetype FindPackageFieldBlock(const QStringList &Lines, const QString &FieldName, QString &Warning)
{
    Warning.clear();
    const QString Wanted = FieldName.trimmed().toUpper();
    const QString Exact = FieldName.trimmed();
    qsizetype First = -1;
    qsizetype FirstExact = -1;
    int Matches = 0;
    int ExactMatches = 0;
    for (qsizetype I = 0; I < Lines.size(); ++I) {
        // The SQL blocks end the package's keys: a statement line such as "Field=1" is SQL, not a block.
        if (IsSqlSectionLine(Lines.at(I)))
            break;
        // Most lines are no "Field=" lines: skip them without building their key copy.
        if (!QStringView(Lines.at(I)).trimmed().startsWith(u"FIELD=", Qt::CaseInsensitive))
            continue;
        const QString KeyCopy = PackageKeyCopy(Lines.at(I));
        if (PackageLineKey(KeyCopy) != QLatin1String("FIELD") ||
            PackageLineValue(KeyCopy).trimmed() != Wanted)
            continue;
        ++Matches;
        if (First < 0)
            First = I;
        if (PackageLineValue(Lines.at(I)).trimmed() == Exact) {
            ++ExactMatches;
            if (FirstExact < 0)
                FirstExact = I;
        }
    }
    // Blocks of names that differ only in case belong to different columns: the exact one counts.
    const qsizetype Chosen = FirstExact >= 0 ? FirstExact : First;
    if (ExactMatches > 1 || (ExactMatches == 0 && Matches > 1))
        Warning = QStringLiteral("The package holds %1 field blocks for the target field %2; the block at "
                                 "line %3 is used")
                      .arg(ExactMatches > 1 ? ExactMatches : Matches)
                      .arg(FieldName)
                      .arg(Chosen + 1);
    return Chosen;
}

void ReadPackageFieldBlock(const QStringList &Lines, qsizetype FieldLine, TPackageFieldBlock &Block)
{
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
        const QString value = PackageLineValue(Lines.at(index));
        Block.*entry.Text = entry.Escaped ? UnescapeText(value) : value;
    }
}

void CheckPackageText(const QStringList &Lines)
{
    bool hasText = false;
    bool hasSource = false;
    bool hasTarget = false;
    bool inSql = false;
    for (qsizetype i = 0; i < Lines.size(); ++i) {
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
        inSql = IsSqlSectionLine(keyCopy);
    }
    if (!hasText)
        throw EZelError(QStringLiteral("The package text is empty"));
    for (const auto &[Found, Section] :
         {std::pair{hasSource, PackageDatasource}, {hasTarget, PackageDataTarget}})
        if (!Found)
            throw EZelError(QStringLiteral("The text is not a package: it has no \"%1\" section")
                                .arg(QLatin1String(Section)));
}

void RunPackageLinePass(const QStringList &Lines, const TPackageKeyLineEvent &OnKeyLine,
                        QStringList &SqlBefore, QStringList &SqlAfter)
{
    const QString SqlBeforeKey = QString::fromLatin1(PackageSqlBefore).toUpper();
    const QString SqlAfterKey = QString::fromLatin1(PackageSqlAfter).toUpper();
    QString Section;
    qsizetype I = 0;
    while (I < Lines.size()) {
        const QString KeyCopy = PackageKeyCopy(Lines.at(I));
        if (KeyCopy.isEmpty()) {
            ++I;
            continue;
        }
        if (!IsPackageSectionLine(KeyCopy)) {
            if (PackageLineKey(KeyCopy) == QLatin1String("FIELD") && I + FieldBlockRunLines >= Lines.size())
                RaiseLineError(I,
                               QStringLiteral("\"%1\": the package ends inside this field block (%2 of its "
                                              "%3 lines follow it)")
                                   .arg(Lines.at(I).trimmed())
                                   .arg(Lines.size() - 1 - I)
                                   .arg(FieldBlockRunLines));
            try {
                if (OnKeyLine)
                    OnKeyLine(Section, KeyCopy, Lines.at(I));
            } catch (const EZelError &Error) {
                RaiseLineError(I, Error.message());
            }
            ++I;
            continue;
        }
        // Every line of the source fields holds "=": one without it is a damaged field, not a section
        // whose word would swallow the fields after it.
        if (Section == QString::fromLatin1(PackageSourceFields).toUpper() && !IsKnownSection(KeyCopy))
            RaiseLineError(
                I, QStringLiteral("\"%1\" is not a valid source field line").arg(Lines.at(I).trimmed()));
        Section = KeyCopy;
        ++I;
        if (Section != SqlBeforeKey && Section != SqlAfterKey)
            continue;
        QStringList &Sql = Section == SqlBeforeKey ? SqlBefore : SqlAfter;
        for (; I < Lines.size(); ++I) {
            if (Section == SqlBeforeKey && PackageKeyCopy(Lines.at(I)) == SqlAfterKey)
                break;
            if (!Lines.at(I).isEmpty())
                Sql.append(Lines.at(I));
        }
        Section.clear();
    }
}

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

void TPackageTextWriter::AddFlag(const char *Key, bool Value)
{
    FLines.append(QString::fromLatin1(Key) + (Value ? QStringLiteral("True") : QStringLiteral("False")));
}

void TPackageTextWriter::AddNumber(const char *Key, qint64 Value)
{
    FLines.append(QString::fromLatin1(Key) + QString::number(Value));
}

void TPackageTextWriter::AddMultiLine(const char *Key, const QString &Text, bool AtLeastOne)
{
    const QStringList Parts = SplitPackageLines(Text);
    if (Parts.isEmpty() && AtLeastOne)
        FLines.append(QString::fromLatin1(Key));
    for (const QString &Part : Parts)
        FLines.append(QString::fromLatin1(Key) + Part);
}

void TPackageTextWriter::AddSourceField(const QString &Name, qint32 StartPos, qint32 EndPos)
{
    if (Name.contains(QLatin1Char('\r')) || Name.contains(QLatin1Char('\n')))
        throw EZelError(
            QStringLiteral("The package cannot be written: the source field name %1 holds a line break")
                .arg(Name));
    FLines.append(PackageSourceFieldLine(Name, StartPos, EndPos));
}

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
        const bool LittleEndian = Bytes.startsWith("\xFF\xFE");
        QStringDecoder Decoder(LittleEndian ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return Decoder.decode(Bytes.mid(2));
    }
    return AnsiToString(Bytes);
}

QByteArray EncodePackageLines(const QStringList &Lines, const QString &LineBreak)
{
    return QByteArray("\xEF\xBB\xBF") + Lines.join(LineBreak).toUtf8();
}

QStringList LoadPackageFile(const QString &FileName, QString *LineBreak)
{
    QFile File(FileName);
    if (!File.open(QIODevice::ReadOnly))
        throw EZelError(QStringLiteral("Cannot open package file %1: %2").arg(FileName, File.errorString()));
    const QString Text = DecodePackageBytes(File.readAll());
    if (File.error() != QFileDevice::NoError)
        throw EZelError(QStringLiteral("Cannot read package file %1: %2").arg(FileName, File.errorString()));
    if (LineBreak)
        *LineBreak = PackageLineBreakOf(Text);
    return SplitPackageLines(Text);
}

void SavePackageFile(const QString &FileName, const QStringList &Lines, const QString &LineBreak, bool OwnerOnly)
{
    QSaveFile File(FileName);
    // The permissions go on the new file before it takes the old one's place.
    if (!File.open(QIODevice::WriteOnly) ||
        (OwnerOnly && !File.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) ||
        File.write(EncodePackageLines(Lines, LineBreak)) < 0 || !File.commit())
        throw EZelError(QStringLiteral("Cannot write package file %1: %2").arg(FileName, File.errorString()));
}

} // namespace ferrolin
