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
    throw EZelError(QStringLiteral("Package line \"%1\": '%2' is not a valid integer value")
                        .arg(KeyCopy, PackageLineValue(KeyCopy).trimmed()));
}

struct TSourceKeyword
{
    const char *Keyword;
    TDataSourceType Kind;
    bool EditorOnly;
};

// In reading order: "SQLSERVERCE" must come before "SQLSERVER".
constexpr TSourceKeyword SourceKeywords[] = {
    {"ODBC", dsODBC, false},
    {"EXCEL", dsExcel, false},
    {"ACCESS", dsAccess, false},
    {"DBF", dsDbf, false},
    {"SQLSERVERCE", dsSqlServerCE, false},
    {"SQLSERVER", dsSqlServer, false},
    {"ORACLE", dsOracle, false},
    {"MYSQL", dsMySql, false},
    {"INTERBASE", dsInterbase, false},
    {"POSTGRESQL", dsPostgreSQL, false},
    {"OLEDB", dsOleDb, false},
    {"SQLITE", dsSqLite, false},
    {"RSS", dsRSS, false},
    {"GOOGLESPREADSHEET", dsGoogleSpreadsheet, false},
    {"EVENTLOG", dsEventLog, false},
    {"QVX", dsQVX, false},
    {"QVD", dsQVD, false},
    {"XML", dsXML, false},
    {"JDBC", dsJDBC, false},
    {"SALESFORCE", dsSalesForce, false},
    {"cBRIGHTPEARL", dsBrightPearl, false},
    {"BDE", dsBDE, false},
    {"FILESYSTEM", dsFileSystem, false},
    {"APPLICATION", dsApplication, false},
    {"POP3", dsEmail, true},
    {"IMAP4", dsImap, true},
    {"MSMQ", dsMQ, true},
    {"SLEMMA", dsSlemma, false},
    {"CLARION", dsClarion, false},
    {"ACTIVEDIRECTORY", dsActiveDirectory, true},
    {"JSON", dsJson, false},
    {"TEXT", dsText, false},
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

// Field block keys by offset from the "Field=" line.
enum TFieldBlockOffset
{
    fboMapping = 1,
    fboMappedTo,
    fboCalculated,
    fboFormat,
    fboDefault,
    fboIfNull,
    fboIfError,
    fboKey,
    fboNotes
};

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
    throw EZelError(QStringLiteral("Package line \"%1\": %2 is not a valid value")
                        .arg(KeyCopy, PackageLineValue(KeyCopy).trimmed()));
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

bool ReadSourceTypeKeyword(const QString &KeyCopy, bool EditorKinds, TDataSourceType &Value)
{
    const QString Text = PackageLineValue(KeyCopy);
    for (const TSourceKeyword &Entry : SourceKeywords) {
        if (Entry.EditorOnly && !EditorKinds)
            continue;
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
        throw EZelError(QStringLiteral("Package line \"%1\" is not a valid source field line").arg(Text));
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
    static const char *const Keys[] = {"",        "MAPPING", "MAPPEDTO", "CALCULATED", "FORMAT",
                                       "DEFAULT", "IFNULL",  "IFERROR",  "KEY",        "NOTES"};
    for (int Offset = fboMapping; Offset <= fboNotes; ++Offset) {
        const qsizetype Index = FieldLine + Offset;
        if (Index >= Lines.size())
            break;
        const QString &Line = Lines.at(Index);
        const QString KeyCopy = PackageKeyCopy(Line);
        if (PackageLineKey(KeyCopy) != QLatin1String(Keys[Offset]))
            continue;
        const QString Value = PackageLineValue(Line);
        switch (Offset) {
        case fboMapping:
            Block.Mapping = Value;
            break;
        case fboMappedTo:
            Block.MappedTo = Value;
            break;
        case fboCalculated:
            Block.Expression = UnescapeText(Value);
            break;
        case fboFormat:
            Block.Format = Value;
            break;
        case fboDefault:
            Block.Default = Value;
            break;
        case fboIfNull:
            Block.IfNull = Value;
            break;
        case fboIfError:
            Block.IfError = Value;
            break;
        case fboKey:
            ReadPackageFlag(KeyCopy, false, Block.Key);
            break;
        case fboNotes:
            Block.Notes = UnescapeText(Value);
            break;
        }
    }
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
            if (OnKeyLine)
                OnKeyLine(Section, KeyCopy, Lines.at(I));
            ++I;
            continue;
        }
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
    AddKey("Mapping=", Block.Mapping);
    AddKey("MappedTo=", Block.MappedTo);
    AddEscaped("Calculated=", Block.Expression);
    AddKey("Format=", Block.Format);
    AddKey("Default=", Block.Default);
    AddKey("IfNull=", Block.IfNull);
    AddKey("IfError=", Block.IfError);
    AddFlag("Key=", Block.Key);
    AddEscaped("Notes=", Block.Notes);
    AddLine(QString());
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

void SavePackageFile(const QString &FileName, const QStringList &Lines, const QString &LineBreak)
{
    QSaveFile File(FileName);
    if (!File.open(QIODevice::WriteOnly) || File.write(EncodePackageLines(Lines, LineBreak)) < 0 ||
        !File.commit())
        throw EZelError(QStringLiteral("Cannot write package file %1: %2").arg(FileName, File.errorString()));
}

} // namespace ferrolin
