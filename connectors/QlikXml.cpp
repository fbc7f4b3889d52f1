/*
 * Reads and builds the header texts by plain text search, without an XML parser. Lookups match a
 * tag only in its bare form, so one with attributes or blanks inside is not found. Values are
 * escaped on their way out through QlikXmlLine and unescaped on their way in through QlikElement,
 * while QlikElementRaw leaves markup intact for further lookups. The parsers at the end turn
 * element texts into numbers and Booleans.
 */
#include "connectors/QlikXml.h"

#include <charconv>
#include <iterator>

namespace ferrolin {

namespace {

QString openTag(QStringView Name)
{
    return QLatin1Char('<') + Name.toString() + QLatin1Char('>');
}

QString closeTag(QStringView Name)
{
    return QLatin1String("</") + Name.toString() + QLatin1Char('>');
}

// The character of an entity body (the text between "&" and ";"); false when it names none.
bool entityChar(QStringView Body, QString &Out)
{
    static const struct
    {
        const char *Name;
        char Char;
    } named[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto &entity : named) {
        if (Body == QLatin1String(entity.Name)) {
            Out.append(QLatin1Char(entity.Char));
            return true;
        }
    }
    if (Body.size() < 2 || Body.at(0) != QLatin1Char('#'))
        return false;
    // For "#x41" the digits are "41" read as hexadecimal, which gives "A"; "#65" gives the same in
    // decimal.
    const bool hex = Body.at(1) == QLatin1Char('x') || Body.at(1) == QLatin1Char('X');
    const QStringView digits = Body.mid(hex ? 2 : 1);
    bool ok = false;
    const uint code = digits.toString().toUInt(&ok, hex ? 16 : 10);
    // Zero, the surrogate range and codes above 0x10FFFF name no character of a text. Returning
    // false makes the caller keep the entity as written.
    if (!ok || digits.isEmpty() || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return false;
    const char32_t c = code;
    Out.append(QString::fromUcs4(&c, 1));
    return true;
}

} // namespace

// Nesting is not followed. In "<A><A>x</A></A>" the first closing tag and the first opening tag
// are paired, which gives "<A>x".
QString QlikElementRaw(QStringView Text, QStringView Name)
{
    const qsizetype close = Text.indexOf(closeTag(Name), 0, Qt::CaseInsensitive);
    if (close < 0)
        return QString();
    const QStringView part = Text.left(close);
    const QString open = openTag(Name);
    const qsizetype start = part.indexOf(open, 0, Qt::CaseInsensitive);
    if (start < 0)
        return QString();
    return part.mid(start + open.size()).toString();
}

QString QlikElement(QStringView Text, QStringView Name)
{
    return QlikXmlUnescape(QlikElementRaw(Text, Name));
}

// "<F>a</F><F>b</F>c" gives "a" and "b". Text between two elements, such as a line break, stays at
// the front of the next part.
QStringList QlikSplitElements(QStringView Text, QStringView OpenTag, QStringView CloseTag)
{
    QStringList parts;
    qsizetype from = 0;
    for (;;) {
        const qsizetype close = Text.indexOf(CloseTag, from, Qt::CaseInsensitive);
        if (close < 0)
            break;
        QString part = Text.mid(from, close - from).toString();
        part.remove(OpenTag.toString(), Qt::CaseInsensitive);
        parts << part;
        from = close + CloseTag.size();
    }
    return parts;
}

// Works character by character, so the "&" of an entity just written is not escaped again. Quotes
// stay as they are, since they need no escaping in element text.
QString QlikXmlEscape(QStringView Text)
{
    QString out;
    out.reserve(Text.size());
    for (QChar c : Text) {
        if (c == QLatin1Char('&'))
            out += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            out += QLatin1String("&gt;");
        else
            out += c;
    }
    return out;
}

// One pass without rescanning its own output, so "&amp;lt;" becomes "&lt;" and not "<". An "&"
// that starts no known entity is kept as a plain character.
QString QlikXmlUnescape(QStringView Text)
{
    if (!Text.contains(QLatin1Char('&')))
        return Text.toString();
    QString out;
    out.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        if (Text.at(i) == QLatin1Char('&')) {
            const qsizetype end = Text.indexOf(QLatin1Char(';'), i + 1);
            // The limit allows 11 characters between "&" and ";", so a lone "&" is not paired with
            // a semicolon far behind it.
            if (end > i && end - i <= 12 && entityChar(Text.mid(i + 1, end - i - 1), out)) {
                // Stops on the semicolon; the loop's own step then moves past it.
                i = end;
                continue;
            }
        }
        out += Text.at(i);
    }
    return out;
}

QString QlikXmlLine(QStringView Name, QStringView Value)
{
    return openTag(Name) + QlikXmlEscape(Value) + closeTag(Name) + QLatin1String("\r\n");
}

namespace {

// The position of a word is its number in QlikFormatXml and QlikFormatIndex, and TQVXFile casts
// that number to TqvFieldAttrType, so the order must not change.
const char *const FormatWords[] = {"UNKNOWN", "ASCII", "INTEGER", "REAL",      "FIX",
                                   "MONEY",   "DATE",  "TIME",    "TIMESTAMP", "INTERVAL"};

} // namespace

QString QlikFormatXml(QStringView Element, int Type, qint32 nDec, qint32 UseThou, QStringView Fmt,
                      QStringView Dec, QStringView Thou)
{
    // A number outside the table gives an empty Type element instead of an error.
    const bool known = Type >= 0 && size_t(Type) < std::size(FormatWords);
    QString text = openTag(Element) + QLatin1String("\r\n");
    text += QlikXmlLine(u"Type", known ? QString::fromLatin1(FormatWords[Type]) : QString());
    text += QlikXmlLine(u"nDec", QString::number(nDec));
    text += QlikXmlLine(u"UseThou", QString::number(UseThou));
    text += QlikXmlLine(u"Fmt", Fmt);
    text += QlikXmlLine(u"Dec", Dec);
    text += QlikXmlLine(u"Thou", Thou);
    return text + closeTag(Element) + QLatin1String("\r\n");
}

int QlikFormatIndex(const QString &Word)
{
    for (size_t i = 0; i < std::size(FormatWords); ++i) {
        if (Word == QLatin1String(FormatWords[i]))
            return int(i);
    }
    return -1;
}

qint32 QlikIntegerOr(const QString &Text, qint32 Default)
{
    qint64 value = 0;
    // The range is checked on the 64-bit value before narrowing, so "2147483648" gives Default and
    // does not wrap to a negative number.
    if (!QlikParseInteger(Text, value) || value < INT32_MIN || value > INT32_MAX)
        return Default;
    return qint32(value);
}

bool QlikParseInteger(const QString &Text, qint64 &Value)
{
    const QByteArray digits = Text.trimmed().toLatin1();
    const char *begin = digits.constData();
    const char *end = begin + digits.size();
    // from_chars takes a minus but no plus, so a leading plus is skipped here. In "+-5" it is
    // kept, which makes the parse fail.
    if (begin != end && *begin == '+' && begin + 1 != end && begin[1] != '-')
        ++begin;
    qint64 parsed = 0;
    const auto result = std::from_chars(begin, end, parsed);
    // Requires the whole text to be used, so "12a" fails, as does a number beyond 64 bits. Value
    // is changed only on success.
    if (begin == end || result.ec != std::errc() || result.ptr != end)
        return false;
    Value = parsed;
    return true;
}

// The words are tried before the number; any number but 0 is true, so "2" and "-1" are too. Value
// stays untouched when false is returned.
bool QlikParseBoolean(const QString &Text, bool &Value)
{
    const QString word = Text.trimmed();
    if (word.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        Value = true;
        return true;
    }
    if (word.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        Value = false;
        return true;
    }
    qint64 number = 0;
    if (!QlikParseInteger(word, number))
        return false;
    Value = number != 0;
    return true;
}

} // namespace ferrolin
