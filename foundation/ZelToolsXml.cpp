/*
 * Fixes how libxml2 is set up and which options documents are parsed with, and offers two small
 * readers: XmlElement searches raw text without parsing, GetNodeText works on a parsed node.
 */
#include "foundation/ZelToolsXml.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <mutex>

namespace ferrolin {

namespace {

xmlParserInputPtr refuseExternalEntity(const char *, const char *, xmlParserCtxtPtr)
{
    return nullptr;
}

} // namespace

void InitZelXml()
{
    static std::once_flag once;
    // Threads that arrive during the first call wait until it has finished, so none returns before
    // the loader is in place. The loader applies to the whole process.
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternalEntity);
    });
}

int ZelXmlParserOptions()
{
    return XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
}

QString XmlElement(const QString &Xml, const QString &Tag)
{
    const QString open = QLatin1Char('<') + Tag + QLatin1Char('>');
    const QString close = QStringLiteral("</") + Tag + QLatin1Char('>');
    const qsizetype end = Xml.indexOf(close);
    // Without a closing tag the search covers the whole text, and everything after the opening tag
    // is returned.
    const QStringView before = end < 0 ? QStringView(Xml) : QStringView(Xml).left(end);
    const qsizetype start = before.indexOf(open);
    if (start < 0)
        return QString();
    return before.mid(start + open.size()).toString();
}

QString GetNodeText(const xmlNode *Node)
{
    if (!Node)
        return QString();
    QByteArray text;
    // Only direct children count; text inside nested elements is left out.
    for (const xmlNode *child = Node->children; child; child = child->next) {
        if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content)
            text.append(reinterpret_cast<const char *>(child->content));
    }
    return QString::fromUtf8(text);
}

} // namespace ferrolin
