#include "script/ZelFuncEscaping.h"

#include "foundation/ZelToolsConnectionText.h"
#include "script/ZelFunctionSupport.h"

#include <iterator>
#include <utility>

namespace ferrolin {

namespace {

// Carriage return pairs with "n" and line feed with "l", as in the program's connection texts.
QString escaped(const QString &S)
{
    static const QByteArray characters("\r\n\0\a\b\x1b\t\f\v\\", 10);
    static const QStringList letters = {QStringLiteral("n"), QStringLiteral("l"), QStringLiteral("0"),
                                        QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("e"),
                                        QStringLiteral("t"), QStringLiteral("f"), QStringLiteral("v"),
                                        QStringLiteral("\\")};
    return EscapeChars(S, characters, QStringLiteral("\\"), letters);
}

// The pairs EscapeString writes, and an escaped apostrophe, double quote and question mark. A pair
// of any other letter is kept as it stands, so no character of the text is lost.
QString unescaped(const QString &S)
{
    static const QStringList values = {QStringLiteral("\r"), QStringLiteral("\n"), QString(QChar(u'\0')),
                                       QStringLiteral("\a"), QStringLiteral("\b"), QStringLiteral("\x1b"),
                                       QStringLiteral("\t"), QStringLiteral("\f"), QStringLiteral("\v"),
                                       QStringLiteral("\\"), QStringLiteral("'"),  QStringLiteral("\""),
                                       QStringLiteral("?")};
    return UnescapeChars(S, QStringLiteral("\\"), QStringLiteral("nl0abetfv\\'\"?"), values, true);
}

QString encodeElement(const QString &S, const QString &Name)
{
    if (S.isEmpty())
        return QLatin1Char('<') + Name + QLatin1String("/>");
    return QLatin1Char('<') + Name + QLatin1Char('>') + S + QLatin1String("</") + Name + QLatin1Char('>');
}

// The content after the opening tag; the opening tag's name is not compared.
QString decodeElement(const QString &S, const QString &Name)
{
    if (S.isEmpty() || S == QLatin1Char('<') + Name + QLatin1String("/>"))
        return QString();
    QStringView content(S);
    const QString closing = QLatin1String("</") + Name + QLatin1Char('>');
    if (content.endsWith(closing))
        content.chop(closing.size());
    const qsizetype tagEnd = content.indexOf(QLatin1Char('>'));
    return (tagEnd < 0 ? content : content.mid(tagEnd + 1)).toString();
}

QString encodeAttribute(const QString &S, const QString &Name)
{
    return S.isEmpty() ? QString() : Name + QLatin1String("=\"") + S + QLatin1Char('"');
}

QString decodeAttribute(const QString &S, const QString &Name)
{
    QStringView value(S);
    if (value.endsWith(QLatin1Char('"')))
        value.chop(1);
    const QString opening = Name + QLatin1String("=\"");
    if (value.startsWith(opening))
        value = value.mid(opening.size());
    return value.toString();
}

// The five predefined entities; "&" first, so that it is escaped before the others bring theirs.
const std::pair<QLatin1String, QLatin1String> xmlEntities[] = {
    {QLatin1String("&"), QLatin1String("&amp;")},
    {QLatin1String("<"), QLatin1String("&lt;")},
    {QLatin1String(">"), QLatin1String("&gt;")},
    {QLatin1String("'"), QLatin1String("&apos;")},
    {QLatin1String("\""), QLatin1String("&quot;")}};

QString encodeXmlString(QString S)
{
    for (const auto &[character, entity] : xmlEntities)
        S.replace(character, entity);
    return S;
}

// "&amp;" last, so "&amp;lt;" reads as "&lt;"; numeric references stay as they are.
QString decodeXmlString(QString S)
{
    for (size_t i = 1; i <= std::size(xmlEntities); ++i) {
        const auto &[character, entity] = xmlEntities[i % std::size(xmlEntities)];
        S.replace(entity, character);
    }
    return S;
}

} // namespace

void RegisterZelEscapingFunctions(TScriptAdapter &Adapter)
{
    AddZelFunction(Adapter, "EscapeString", 1,
                   [](TScriptValue &Result, const TScriptArgs &Args) { Result = escaped(Args[0].toText()); });
    AddZelFunction(Adapter, "UnEscapeString", 1, [](TScriptValue &Result, const TScriptArgs &Args) {
        Result = unescaped(Args[0].toText());
    });
    // The value is written as it stands: EncodeXMLString escapes it.
    AddZelFunction(Adapter, "EncodeXMLElement", 2, [](TScriptValue &Result, const TScriptArgs &Args) {
        Result = encodeElement(Args[0].toText(), Args[1].toText());
    });
    AddZelFunction(Adapter, "DecodeXMLElement", 2, [](TScriptValue &Result, const TScriptArgs &Args) {
        Result = decodeElement(Args[0].toText(), Args[1].toText());
    });
    AddZelFunction(Adapter, "EncodeXMLAttribute", 2, [](TScriptValue &Result, const TScriptArgs &Args) {
        Result = encodeAttribute(Args[0].toText(), Args[1].toText());
    });
    AddZelFunction(Adapter, "DecodeXMLAttribute", 2, [](TScriptValue &Result, const TScriptArgs &Args) {
        Result = decodeAttribute(Args[0].toText(), Args[1].toText());
    });
    AddZelFunction(Adapter, "EncodeXMLString", 1, [](TScriptValue &Result, const TScriptArgs &Args) {
        Result = encodeXmlString(Args[0].toText());
    });
    AddZelFunction(Adapter, "DecodeXMLString", 1, [](TScriptValue &Result, const TScriptArgs &Args) {
        Result = decodeXmlString(Args[0].toText());
    });
}

} // namespace ferrolin
