#include "foundation/ZelToolsConnectionText.h"

#include "foundation/ZelDataProtection.h"
#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsStrings.h"

#include <array>
#include <limits>

namespace ferrolin {

namespace {

using R = TReaderConnection;

const QByteArray EscapedChars("\r\n\0\a\b\x1b\t\f\v\\,", 11);
const QStringList EscapeLetters = {"n", "l", "0", "a", "b", "e", "t", "f", "v", "\\", "c"};
const QString UnescapeLetters = QStringLiteral("nl0abetfv\\'\"?c");
const QStringList UnescapeValues = {
    "\r", "\n", QString(QChar(0)), "\a", "\b", "\x1b", "\t", "\f", "\v", "\\", "'", "\"", "?", ","};

EZelError NotValid(const QString &Value, const char *Kind)
{
    return EZelError(QStringLiteral("'%1' is not a valid %2 value").arg(Value, QLatin1String(Kind)));
}

qint32 ToInt(const QString &Value)
{
    bool Ok = false;
    const int Result = Value.toInt(&Ok, 10);
    if (!Ok)
        throw NotValid(Value, "integer");
    return Result;
}

// Unsigned fields are written as 32-bit unsigned numbers; older texts may hold negative ones.
quint32 ToUInt(const QString &Value)
{
    bool Ok = false;
    const uint Result = Value.toUInt(&Ok, 10);
    if (Ok)
        return Result;
    return static_cast<quint32>(ToInt(Value));
}

bool ToBool(const QString &Value)
{
    if (Value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (Value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool Ok = false;
    const double Number = Value.toDouble(&Ok);
    if (!Ok)
        throw NotValid(Value, "boolean");
    return Number != 0;
}

// One value of the text: how it is written from and read into the record.
struct TOpValue
{
    QString (*Write)(const R &C);
    void (*Read)(R &C, const QString &Value);
};

template<auto Member>
constexpr TOpValue Text()
{
    return {[](const R &C) { return EscapeText(C.*Member); },
            [](R &C, const QString &Value) { C.*Member = UnescapeText(Value); }};
}

template<auto Member>
constexpr TOpValue Secret()
{
    return {[](const R &C) {
                if (Member == &R::Password && C.AskForPassword)
                    return QString();
                return EscapeText(ProtectData(C.*Member));
            },
            [](R &C, const QString &Value) { C.*Member = UnprotectData(UnescapeText(Value)); }};
}

template<auto Member>
constexpr TOpValue Flag()
{
    return {[](const R &C) { return BoolToOpValue(C.*Member); },
            [](R &C, const QString &Value) { C.*Member = ToBool(Value); }};
}

// True only for exactly "-1".
template<auto Member>
constexpr TOpValue StrictFlag()
{
    return {[](const R &C) { return BoolToOpValue(C.*Member); },
            [](R &C, const QString &Value) { C.*Member = Value == QLatin1String("-1"); }};
}

template<auto Member>
constexpr TOpValue Signed()
{
    return {[](const R &C) { return QString::number(C.*Member); },
            [](R &C, const QString &Value) { C.*Member = ToInt(Value); }};
}

template<auto Member>
constexpr TOpValue Unsigned()
{
    return {[](const R &C) { return QString::number(C.*Member); },
            [](R &C, const QString &Value) { C.*Member = ToUInt(Value); }};
}

// An enumeration by its ordinal; an ordinal outside the enumeration is kept as it stands.
template<auto Member>
constexpr TOpValue Ordinal()
{
    return {[](const R &C) { return QString::number(int(C.*Member)); },
            [](R &C, const QString &Value) {
                using E = std::remove_reference_t<decltype(C.*Member)>;
                C.*Member = static_cast<E>(ToInt(Value));
            }};
}

// Read right after value 31 (LineTerminator): an empty terminator means CR LF.
void DefaultLineTerminator(R &C, const QString &Value)
{
    C.LineTerminator = UnescapeText(Value);
    if (C.LineTerminator.isEmpty())
        C.LineTerminator = QStringLiteral("{CR}+{LF}");
}

const std::array<TOpValue, 97> OpValues = {
    Ordinal<&R::ConnectionType>(),
    Flag<&R::UseTablesMask>(),
    Text<&R::TablesMask>(),
    Text<&R::SourceFile>(),
    Text<&R::Directory>(),
    Flag<&R::Delimited>(),
    Text<&R::Delimiter>(),
    Text<&R::Quote>(),
    Unsigned<&R::HeaderLines>(),
    Unsigned<&R::FooterLines>(),
    Text<&R::OdbcDsnName>(),
    Text<&R::Server>(),
    Text<&R::DataBase>(),
    Text<&R::UserName>(),
    Secret<&R::Password>(),
    Flag<&R::IsTable>(),
    Text<&R::Table>(),
    Text<&R::Tables>(),
    Text<&R::SelectStatement>(),
    Flag<&R::ShowSystemTables>(),
    Text<&R::Description>(),
    Signed<&R::ConnectionID>(),
    Flag<&R::UseFilesMask>(),
    Text<&R::FilesMask>(),
    Flag<&R::CrossTable>(),
    Unsigned<&R::FirstField>(),
    Unsigned<&R::Blocks>(),
    Unsigned<&R::BlockLength>(),
    Text<&R::RDelimiter>(),
    Text<&R::RQuote>(),
    {Text<&R::LineTerminator>().Write, DefaultLineTerminator},
    Ordinal<&R::ExcelVersion>(),
    Ordinal<&R::AccessVersion>(),
    Text<&R::SQL_SEPARATOR>(),
    Text<&R::SqlBefore>(),
    Text<&R::SqlAfter>(),
    Flag<&R::DisableBulkFetch>(),
    Ordinal<&R::FileEncoding>(),
    Signed<&R::Port>(),
    Flag<&R::ReadAllTables>(),
    Flag<&R::ReadAllData>(),
    Unsigned<&R::NoOfTablesToRead>(),
    Unsigned<&R::NoOfRecordsToRead>(),
    Text<&R::RejectedFile>(),
    Signed<&R::TLS>(),
    Text<&R::XMLTableTag>(),
    Text<&R::XMLRecordTag>(),
    Flag<&R::SearchInSubdirectories>(),
    Ordinal<&R::XMLTransformationType>(),
    Text<&R::XMLTransformation>(),
    Flag<&R::LoginRequired>(),
    Flag<&R::Passive>(),
    Flag<&R::UseHostCommand>(),
    Flag<&R::AutoLogin>(),
    StrictFlag<&R::UseUnicode>(),
    StrictFlag<&R::Compress>(),
    Text<&R::SSLCACert>(),
    Text<&R::SSLCert>(),
    Text<&R::SSLKey>(),
    Signed<&R::TimeOut>(),
    Ordinal<&R::OraConnectAs>(),
    Signed<&R::GoogleSpreadSheetNo>(),
    Text<&R::Client_id>(),
    Secret<&R::Client_Secret>(),
    Secret<&R::Security_Token>(),
    Text<&R::Email>(),
    Text<&R::SearchString>(),
    Text<&R::ResponseFile>(),
    Flag<&R::XMLIgnoreTags>(),
    Text<&R::BDEDriver>(),
    Text<&R::BDEParameters>(),
    Flag<&R::TextMode>(),
    Text<&R::Environment>(),
    Signed<&R::DataPort>(),
    Signed<&R::DataPortFrom>(),
    Signed<&R::DataPortTo>(),
    Flag<&R::AskForPassword>(),
    Flag<&R::BasicAuthentication>(),
    Signed<&R::ProxyPort>(),
    Text<&R::ProxyServer>(),
    Text<&R::ProxyUserName>(),
    Secret<&R::ProxyPassword>(),
    Flag<&R::UseQueryAll>(),
    Text<&R::QueueName>(),
    Flag<&R::RIncludeReaderName>(),
    Flag<&R::ReadFileContent>(),
    Signed<&R::ADSource>(),
    Flag<&R::ADUseMask>(),
    Text<&R::ADMask>(),
    Flag<&R::ReduceMemory>(),
    Text<&R::SOAPInterface>(),
    Text<&R::SOAPUrl>(),
    Flag<&R::KeepAlive>(),
    Flag<&R::AnsiDriver>(),
    Flag<&R::HasRootNode>(),
    Text<&R::RootNode>(),
    Flag<&R::CountRecords>(),
};

} // namespace

QString BoolToOpValue(bool Value)
{
    return Value ? QStringLiteral("-1") : QStringLiteral("0");
}

QString ReaderConnectionToStr(const TReaderConnection &C)
{
    QString Result = QStringLiteral("OP=");
    for (size_t K = 0; K < OpValues.size(); ++K) {
        if (K > 0)
            Result += QLatin1Char(',');
        Result += OpValues[K].Write(C);
    }
    return Result;
}

void StrToReaderConnection(TReaderConnection &C, const QString &Text)
{
    if (Text.isEmpty())
        return;
    const QString Rest = Text.startsWith(QLatin1String("OP=")) ? Text.mid(3) : Text;
    const StringArray Values = SplitString(Rest, QStringLiteral(","));
    TReaderConnection Filled = C;
    Filled.ReadAllTables = true;
    Filled.ReadAllData = true;
    Filled.UseQueryAll = false;
    Filled.AnsiDriver = false;
    Filled.CountRecords = true;
    Filled.ReadFileContent = true;
    Filled.RejectedFile = QLatin1Char('"') + CommonDocumentsDir() +
                          QStringLiteral("/Qorv/Strallow/Logs/Rejected.tab") + QLatin1Char('"');
    const qsizetype Count = std::min<qsizetype>(Values.size(), qsizetype(OpValues.size()));
    for (qsizetype K = 0; K < Count; ++K)
        OpValues[size_t(K)].Read(Filled, Values[K]);
    C = Filled;
}

QString EscapeChars(const QString &S, const QByteArray &Chars, const QString &Prefix,
                    const QStringList &Replacements)
{
    if (Chars.isEmpty())
        return S;
    if (Chars.size() != Replacements.size())
        throw EZelError(QStringLiteral("Invalid arguments"));
    std::array<int, 256> Position;
    Position.fill(-1);
    for (qsizetype I = 0; I < Chars.size(); ++I)
        Position[static_cast<uint8_t>(Chars[I])] = int(I);
    qsizetype First = 0;
    while (First < S.size() && (S[First].unicode() > 255 || Position[S[First].unicode()] < 0))
        ++First;
    if (First == S.size())
        return S;
    QString Result = S.left(First);
    Result.reserve(S.size() + 16);
    for (qsizetype I = First; I < S.size(); ++I) {
        const char16_t Code = S[I].unicode();
        if (Code <= 255 && Position[Code] >= 0)
            Result += Prefix + Replacements[Position[Code]];
        else
            Result += S[I];
    }
    return Result;
}

QString UnescapeChars(const QString &S, const QString &Prefix, const QString &Letters,
                      const QStringList &Values, bool Keep)
{
    if (Letters.size() != Values.size())
        throw EZelError(QStringLiteral("Invalid arguments"));
    if (Prefix.isEmpty() || S.size() <= Prefix.size())
        return S;
    QString Result;
    Result.reserve(S.size());
    qsizetype From = 0;
    for (;;) {
        const qsizetype At = S.indexOf(Prefix, From);
        if (At < 0)
            break;
        Result += QStringView(S).mid(From, At - From);
        const qsizetype Letter = At + Prefix.size();
        if (Letter >= S.size()) {
            if (Keep)
                Result += Prefix;
            From = S.size();
            break;
        }
        const qsizetype Index = Letters.indexOf(S[Letter]);
        if (Index >= 0)
            Result += Values[Index];
        else if (Keep)
            Result += QStringView(S).mid(At, Prefix.size() + 1);
        From = Letter + 1;
    }
    Result += QStringView(S).mid(From);
    return Result;
}

QString EscapeText(const QString &S)
{
    if (S.isEmpty())
        return S;
    return EscapeChars(S, EscapedChars, QStringLiteral("\\"), EscapeLetters);
}

QString UnescapeText(const QString &S)
{
    return UnescapeChars(S, QStringLiteral("\\"), UnescapeLetters, UnescapeValues, false);
}

} // namespace ferrolin
