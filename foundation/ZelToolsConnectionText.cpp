/*
 * Turns a reader configuration into one line of comma-separated values and back. A single table,
 * OpValues, pairs a write and a read function for each value, and both directions walk it by
 * index, so a value's position in the text is its only identity. Writing joins the results of the
 * write functions. Reading splits at the commas, converts each piece into a working copy and hands
 * that copy over once every conversion has succeeded. The escaping functions below keep commas out
 * of the texts, which is what makes the plain split possible.
 */
#include "foundation/ZelToolsConnectionText.h"

#include "foundation/ZelDataProtection.h"
#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsStrings.h"
#include "foundation/ZelTypesConnectionFields.h"

#include <array>
#include <limits>

namespace ferrolin {

namespace {

using R = TReaderConnection;

// The length is given because the literal holds a NUL: without it the array would end after CR and
// LF. Entry i here belongs to entry i of EscapeLetters, so both must change together.
const QByteArray EscapedChars("\r\n\0\a\b\x1b\t\f\v\\,", 11);
const QStringList EscapeLetters = {"n", "l", "0", "a", "b", "e", "t", "f", "v", "\\", "c"};
const QString UnescapeLetters = QStringLiteral("nl0abetfv\\'\"?c");
// Value i belongs to letter i of UnescapeLetters, 14 of each. The NUL is built from a QChar
// because a "\0" literal would give an empty string. CR pairs with "n" and LF with "l", unlike in
// C.
const QStringList UnescapeValues = {
    "\r", "\n", QString(QChar(0)), "\a", "\b", "\x1b", "\t", "\f", "\v", "\\", "'", "\"", "?", ","};

// Both arguments go into one arg call, so a "%2" inside the value is not taken for a placeholder.
EZelError NotValid(const QString &Value, const char *Kind)
{
    return EZelError(QStringLiteral("'%1' is not a valid %2 value").arg(Value, QLatin1String(Kind)));
}

// Throws for an empty text, for anything but a decimal number and for a number outside the 32-bit
// signed range.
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
    // A negative number fails as unsigned and wraps here: "-1" becomes 4294967295. A number above
    // 4294967295 fails both conversions and throws.
    return static_cast<quint32>(ToInt(Value));
}

// Takes "true" and "false" in any case, otherwise any number, where everything but zero is true:
// "-1" and "1" give true, "0" gives false. An empty text is no number and throws.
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
    // The lambdas capture nothing, so they convert to the plain function pointers of TOpValue; the
    // member is fixed by the template argument.
    return {[](const R &C) { return EscapeText(FieldIn<Member>(C)); },
            [](R &C, const QString &Value) { FieldIn<Member>(C) = UnescapeText(Value); }};
}

template<auto Member>
constexpr TOpValue Secret()
{
    // Protection comes before escaping and is undone after unescaping, so the protected form may
    // itself hold commas or backslashes. Only the logon password heeds AskForPassword; the other
    // secrets are written regardless. The empty result still takes its place between the commas,
    // so later values do not shift.
    return {[](const R &C) {
                // Compilers differ on whether a class-type parameter keeps its const in decltype.
                if (std::is_same_v<std::remove_cv_t<decltype(Member)>,
                                   TSubField<&R::Logon, &TConnectionLogon::Password>> &&
                    C.AskForPassword)
                    return QString();
                return EscapeText(ProtectData(FieldIn<Member>(C)));
            },
            [](R &C, const QString &Value) { FieldIn<Member>(C) = UnprotectData(UnescapeText(Value)); }};
}

template<auto Member>
constexpr TOpValue Flag()
{
    return {[](const R &C) { return BoolToOpValue(FieldIn<Member>(C)); },
            [](R &C, const QString &Value) { FieldIn<Member>(C) = ToBool(Value); }};
}

// True only for exactly "-1".
template<auto Member>
constexpr TOpValue StrictFlag()
{
    // Reading never throws, unlike Flag: "1", "true" and an empty value all give false.
    return {[](const R &C) { return BoolToOpValue(FieldIn<Member>(C)); },
            [](R &C, const QString &Value) { FieldIn<Member>(C) = Value == QLatin1String("-1"); }};
}

template<auto Member>
constexpr TOpValue Signed()
{
    return {[](const R &C) { return QString::number(FieldIn<Member>(C)); },
            [](R &C, const QString &Value) { FieldIn<Member>(C) = ToInt(Value); }};
}

template<auto Member>
constexpr TOpValue Unsigned()
{
    return {[](const R &C) { return QString::number(FieldIn<Member>(C)); },
            [](R &C, const QString &Value) { FieldIn<Member>(C) = ToUInt(Value); }};
}

// An enumeration by its ordinal; an ordinal outside the enumeration is kept as it stands.
template<auto Member>
constexpr TOpValue Ordinal()
{
    return {[](const R &C) { return QString::number(int(FieldIn<Member>(C))); },
            [](R &C, const QString &Value) {
                using E = FieldType<Member>;
                // The cast makes no range check, so code that switches over the enumeration has to
                // cope with unknown ordinals. A text that is no integer still throws in ToInt.
                FieldIn<Member>(C) = static_cast<E>(ToInt(Value));
            }};
}

// Read right after value 31 (LineTerminator): an empty terminator means CR LF.
void DefaultLineTerminator(R &C, const QString &Value)
{
    // Runs only when the text reaches this value; a text of 30 values or fewer keeps the
    // terminator C already had. An empty terminator is written as an empty value and so comes back
    // as "{CR}+{LF}".
    C.LineTerminator = UnescapeText(Value);
    if (C.LineTerminator.isEmpty())
        C.LineTerminator = QStringLiteral("{CR}+{LF}");
}

// The order is the stored format. Inserting, removing or moving an entry would make existing texts
// load into the wrong fields, so a new value belongs at the end, with the array size raised to
// match. A size larger than the list would leave null function pointers that both loops would
// call.
const std::array<TOpValue, 97> OpValues = {
    Ordinal<&R::ConnectionType>(),
    Flag<&R::UseTablesMask>(),
    Text<&R::TablesMask>(),
    Text<&R::SourceFile>(),
    Text<&R::Directory>(),
    Flag<In<&R::TextLayout, &TTextLayout::Delimited>>(),
    Text<In<&R::TextLayout, &TTextLayout::Delimiter>>(),
    Text<In<&R::TextLayout, &TTextLayout::Quote>>(),
    Unsigned<&R::HeaderLines>(),
    Unsigned<&R::FooterLines>(),
    Text<&R::OdbcDsnName>(),
    Text<In<&R::Logon, &TConnectionLogon::Server>>(),
    Text<In<&R::Logon, &TConnectionLogon::Database>>(),
    Text<In<&R::Logon, &TConnectionLogon::UserName>>(),
    Secret<In<&R::Logon, &TConnectionLogon::Password>>(),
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
    Text<In<&R::Sql, &TSqlScripts::Separator>>(),
    Text<In<&R::Sql, &TSqlScripts::Before>>(),
    Text<In<&R::Sql, &TSqlScripts::After>>(),
    Flag<&R::DisableBulkFetch>(),
    Ordinal<In<&R::TextLayout, &TTextLayout::FileEncoding>>(),
    Signed<In<&R::Logon, &TConnectionLogon::Port>>(),
    Flag<&R::ReadAllTables>(),
    Flag<&R::ReadAllData>(),
    Unsigned<&R::NoOfTablesToRead>(),
    Unsigned<&R::NoOfRecordsToRead>(),
    Text<&R::RejectedFile>(),
    Signed<In<&R::Tls, &TConnectionTls::Mode>>(),
    Text<In<&R::Xml, &TXmlLayout::TableTag>>(),
    Text<In<&R::Xml, &TXmlLayout::RecordTag>>(),
    Flag<&R::SearchInSubdirectories>(),
    Ordinal<&R::XMLTransformationType>(),
    Text<&R::XMLTransformation>(),
    Flag<In<&R::Logon, &TConnectionLogon::LoginRequired>>(),
    Flag<&R::Passive>(),
    Flag<&R::UseHostCommand>(),
    Flag<&R::AutoLogin>(),
    StrictFlag<In<&R::Driver, &TDriverOptions::UseUnicode>>(),
    StrictFlag<In<&R::Driver, &TDriverOptions::Compress>>(),
    Text<In<&R::Tls, &TConnectionTls::CACert>>(),
    Text<In<&R::Tls, &TConnectionTls::Cert>>(),
    Text<In<&R::Tls, &TConnectionTls::Key>>(),
    Signed<In<&R::Logon, &TConnectionLogon::TimeOut>>(),
    Ordinal<In<&R::Driver, &TDriverOptions::OraConnectAs>>(),
    Signed<&R::GoogleSpreadSheetNo>(),
    Text<In<&R::Service, &TServiceCredentials::Client_id>>(),
    Secret<In<&R::Service, &TServiceCredentials::Client_Secret>>(),
    Secret<In<&R::Service, &TServiceCredentials::Security_Token>>(),
    Text<&R::Email>(),
    Text<&R::SearchString>(),
    Text<&R::ResponseFile>(),
    Flag<In<&R::Xml, &TXmlLayout::IgnoreTags>>(),
    Text<In<&R::Driver, &TDriverOptions::BDEDriver>>(),
    Text<In<&R::Driver, &TDriverOptions::BDEParameters>>(),
    Flag<In<&R::Driver, &TDriverOptions::TextMode>>(),
    Text<In<&R::Service, &TServiceCredentials::Environment>>(),
    Signed<&R::DataPort>(),
    Signed<&R::DataPortFrom>(),
    Signed<&R::DataPortTo>(),
    Flag<&R::AskForPassword>(),
    Flag<In<&R::Service, &TServiceCredentials::BasicAuthentication>>(),
    Signed<In<&R::Proxy, &TConnectionProxy::Port>>(),
    Text<In<&R::Proxy, &TConnectionProxy::Server>>(),
    Text<In<&R::Proxy, &TConnectionProxy::UserName>>(),
    Secret<In<&R::Proxy, &TConnectionProxy::Password>>(),
    Flag<&R::UseQueryAll>(),
    Text<&R::QueueName>(),
    Flag<&R::RIncludeReaderName>(),
    Flag<&R::ReadFileContent>(),
    Signed<&R::ADSource>(),
    Flag<&R::ADUseMask>(),
    Text<&R::ADMask>(),
    Flag<&R::ReduceMemory>(),
    Text<In<&R::Service, &TServiceCredentials::SOAPInterface>>(),
    Text<In<&R::Service, &TServiceCredentials::SOAPUrl>>(),
    Flag<&R::KeepAlive>(),
    Flag<In<&R::Driver, &TDriverOptions::AnsiDriver>>(),
    Flag<In<&R::Xml, &TXmlLayout::HasRootNode>>(),
    Text<In<&R::Xml, &TXmlLayout::RootNode>>(),
    Flag<&R::CountRecords>(),
};

} // namespace

QString BoolToOpValue(bool Value)
{
    // Both readers accept this form: Flag sees a number other than zero, StrictFlag the exact
    // text.
    return Value ? QStringLiteral("-1") : QStringLiteral("0");
}

QString ReaderConnectionToStr(const TReaderConnection &C)
{
    QString result = QStringLiteral("OP=");
    for (size_t k = 0; k < OpValues.size(); ++k) {
        // The comma goes before each value but the first, so none trails and an empty value shows
        // as two commas in a row.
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
    // Conversions work on a copy because any of them may throw; C is assigned only after the last
    // one.
    TReaderConnection filled = C;
    // These seven fields do not keep C's values when the text is too short to hold them; they take
    // the defaults set here. With 40 values, for example, ReadAllTables comes from the text as
    // value 40, while ReadAllData, value 41, stays true.
    filled.ReadAllTables = true;
    filled.ReadAllData = true;
    filled.UseQueryAll = false;
    filled.Driver.AnsiDriver = false;
    filled.CountRecords = true;
    filled.ReadFileContent = true;
    filled.RejectedFile = QLatin1Char('"') + CommonDocumentsDir() +
                          QStringLiteral("/Qorv/Strallow/Logs/Rejected.tab") + QLatin1Char('"');
    // The smaller count covers both cases: a short text leaves the later fields alone, and values
    // past the end of the table are ignored.
    const qsizetype count = std::min<qsizetype>(values.size(), qsizetype(OpValues.size()));
    for (qsizetype k = 0; k < count; ++k)
        OpValues[size_t(k)].Read(filled, values[k]);
    C = filled;
}

QString EscapeChars(const QString &S, const QByteArray &Chars, const QString &Prefix,
                    const QStringList &Replacements)
{
    // Comes before the length check, so an empty Chars returns S even when Replacements is not
    // empty.
    if (Chars.isEmpty())
        return S;
    if (Chars.size() != Replacements.size())
        throw EZelError(QStringLiteral("Invalid arguments"));
    // Maps each character code to its index in Chars, or -1, so the loops need one lookup per
    // character. If Chars holds a code twice, the later entry wins.
    std::array<int, 256> position;
    position.fill(-1);
    for (qsizetype i = 0; i < Chars.size(); ++i)
        position[static_cast<uint8_t>(Chars[i])] = int(i);
    qsizetype first = 0;
    // The test against 255 has to come first, as it keeps the table index in range. A text with
    // nothing to escape is returned below without building a new one.
    while (first < S.size() && (S[first].unicode() > 255 || position[S[first].unicode()] < 0))
        ++first;
    if (first == S.size())
        return S;
    QString result = S.left(first);
    result.reserve(S.size() + 16);
    // Each character of S is looked at once and the inserted prefixes are never scanned again, so
    // a backslash is doubled just once.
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
    // A text no longer than the prefix cannot hold a whole escape and is returned as it is. A lone
    // "\" therefore survives even without Keep, whereas the trailing one of "ab\" is dropped
    // below.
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
            // Moves past the end so that the final append after the loop adds nothing.
            from = S.size();
            break;
        }
        const qsizetype index = Letters.indexOf(S[letter]);
        if (index >= 0)
            result += Values[index];
        else if (Keep)
            result += QStringView(S).mid(at, Prefix.size() + 1);
        // Continuing after the letter keeps an escaped backslash from starting another escape:
        // "\\n" gives a backslash and the letter n, not a CR.
        from = letter + 1;
    }
    result += QStringView(S).mid(from);
    return result;
}

QString EscapeText(const QString &S)
{
    if (S.isEmpty())
        return S;
    // For example, "C:\a,b" becomes "C:\\a\cb", which has no comma left to split at.
    return EscapeChars(S, EscapedChars, QStringLiteral("\\"), EscapeLetters);
}

QString UnescapeText(const QString &S)
{
    // With Keep off, an unknown escape loses its letter as well as the backslash: "a\xb" gives
    // "ab".
    return UnescapeChars(S, QStringLiteral("\\"), UnescapeLetters, UnescapeValues, false);
}

} // namespace ferrolin
