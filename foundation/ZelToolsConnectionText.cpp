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
    bool ok = false;
    const int result = Value.toInt(&ok, 10);
    if (!ok)
        throw NotValid(Value, "integer");
    return result;
}

// Unsigned fields are written as 32-bit unsigned numbers; older texts may hold negative ones.
quint32 ToUInt(const QString &Value)
{
    bool ok = false;
    const uint result = Value.toUInt(&ok, 10);
    if (ok)
        return result;
    return static_cast<quint32>(ToInt(Value));
}

bool ToBool(const QString &Value)
{
    if (Value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (Value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double number = Value.toDouble(&ok);
    if (!ok)
        throw NotValid(Value, "boolean");
    return number != 0;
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
    QString result = QStringLiteral("OP=");
    for (size_t k = 0; k < OpValues.size(); ++k) {
        if (k > 0)
            result += QLatin1Char(',');
        result += OpValues[k].Write(C);
    }
    return result;
}

void StrToReaderConnection(TReaderConnection &C, const QString &Text)
{
    if (Text.isEmpty())
        return;
    const QString rest = Text.startsWith(QLatin1String("OP=")) ? Text.mid(3) : Text;
    const StringArray values = SplitString(rest, QStringLiteral(","));
    TReaderConnection filled = C;
    filled.ReadAllTables = true;
    filled.ReadAllData = true;
    filled.UseQueryAll = false;
    filled.AnsiDriver = false;
    filled.CountRecords = true;
    filled.ReadFileContent = true;
    filled.RejectedFile = QLatin1Char('"') + CommonDocumentsDir() +
                          QStringLiteral("/Qorv/Strallow/Logs/Rejected.tab") + QLatin1Char('"');
    const qsizetype count = std::min<qsizetype>(values.size(), qsizetype(OpValues.size()));
    for (qsizetype k = 0; k < count; ++k)
        OpValues[size_t(k)].Read(filled, values[k]);
    C = filled;
}

QString EscapeChars(const QString &S, const QByteArray &Chars, const QString &Prefix,
                    const QStringList &Replacements)
{
    if (Chars.isEmpty())
        return S;
    if (Chars.size() != Replacements.size())
        throw EZelError(QStringLiteral("Invalid arguments"));
    std::array<int, 256> position;
    position.fill(-1);
    for (qsizetype i = 0; i < Chars.size(); ++i)
        position[static_cast<uint8_t>(Chars[i])] = int(i);
    qsizetype first = 0;
    while (first < S.size() && (S[first].unicode() > 255 || position[S[first].unicode()] < 0))
        ++first;
    if (first == S.size())
        return S;
    QString result = S.left(first);
    result.reserve(S.size() + 16);
    for (qsizetype i = first; i < S.size(); ++i) {
        const char16_t code = S[i].unicode();
        if (code <= 255 && position[code] >= 0)
            result += Prefix + Replacements[position[code]];
        else
            result += S[i];
    }
    return result;
}

QString UnescapeChars(const QString &S, const QString &Prefix, const QString &Letters,
                      const QStringList &Values, bool Keep)
{
    if (Letters.size() != Values.size())
        throw EZelError(QStringLiteral("Invalid arguments"));
    if (Prefix.isEmpty() || S.size() <= Prefix.size())
        return S;
    QString result;
    result.reserve(S.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = S.indexOf(Prefix, from);
        if (at < 0)
            break;
        result += QStringView(S).mid(from, at - from);
        const qsizetype letter = at + Prefix.size();
        if (letter >= S.size()) {
            if (Keep)
                result += Prefix;
            from = S.size();
            break;
        }
        const qsizetype index = Letters.indexOf(S[letter]);
        if (index >= 0)
            result += Values[index];
        else if (Keep)
            result += QStringView(S).mid(at, Prefix.size() + 1);
        from = letter + 1;
    }
    result += QStringView(S).mid(from);
    return result;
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
