#include "platform/xml/XmlDocument.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsXml.h"
#include "platform/xml/XmlTagScanner.h"

#include <QFile>
#include <QRegularExpression>

#include <libxml/parser.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <algorithm>
#include <cstdarg>
#include <memory>

namespace ferrolin {

namespace {

bool isUtf8(const QByteArray &Bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(Bytes.constData());
    const auto *end = p + Bytes.size();
    while (p < end) {
        const unsigned char c = *p++;
        int follow = 0;
        if (c < 0x80)
            continue;
        if (c >= 0xC2 && c <= 0xDF)
            follow = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            follow = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            follow = 3;
        else
            return false;
        for (; follow > 0; --follow) {
            if (p == end || (*p++ & 0xC0) != 0x80)
                return false;
        }
    }
    return true;
}

bool declaresEncoding(const QByteArray &Bytes)
{
    static const QRegularExpression declaration(QStringLiteral("^\\s*<\\?xml[^>]*\\bencoding\\s*="));
    return declaration.match(QString::fromLatin1(Bytes.left(256))).hasMatch();
}

QString lastError(xmlParserCtxtPtr Context)
{
    const xmlError *error = Context ? xmlCtxtGetLastError(Context) : xmlGetLastError();
    if (!error || !error->message)
        return QStringLiteral("it is no well-formed XML");
    return QString::fromUtf8(error->message).trimmed() + QStringLiteral(" (line %1)").arg(error->line);
}

// The text that the entities of a document may add in all; more is refused as an entity bomb.
constexpr qint64 MaxEntityText = 16 * 1024 * 1024;

qint64 textSize(const xmlNode *Nodes)
{
    qint64 size = 0;
    for (const xmlNode *node = Nodes; node; node = node->next) {
        if ((node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) && node->content)
            size += qint64(xmlStrlen(node->content));
        else if (node->type == XML_ELEMENT_NODE)
            size += textSize(node->children);
    }
    return size;
}

// Replaces every entity reference below Parent: one to a general entity of the document's own
// subset by a copy of the entity's content (its own references replaced in turn), any other one (an
// external entity, which is never read) by nothing. Neighbouring texts become one text, so the
// element reads as it would with the entities written out.
void substituteEntities(xmlDocPtr Document, xmlNodePtr Parent, qint64 &Added, const QString &Name)
{
    bool replaced = false;
    for (xmlNodePtr node = Parent->children; node;) {
        xmlNodePtr next = node->next;
        if (node->type == XML_ELEMENT_NODE) {
            substituteEntities(Document, node, Added, Name);
        } else if (node->type == XML_ENTITY_REF_NODE) {
            const xmlEntity *entity = xmlGetDocEntity(Document, node->name);
            if (entity && entity->etype == XML_INTERNAL_GENERAL_ENTITY && Document->intSubset &&
                entity->parent == Document->intSubset && entity->children) {
                // The copy grows in a holder of its own, so that its references are replaced before
                // it takes the reference's place.
                xmlNodePtr holder = xmlNewDocNode(Document, nullptr, BAD_CAST "entity", nullptr);
                xmlAddChildList(holder, xmlDocCopyNodeList(Document, entity->children));
                Added += textSize(holder->children);
                if (Added <= MaxEntityText)
                    substituteEntities(Document, holder, Added, Name);
                if (Added > MaxEntityText) {
                    xmlFreeNode(holder);
                    throw EZelError(
                        QStringLiteral("The XML document \"%1\" cannot be read: its entities expand to "
                                       "more than %2 MiB of text")
                            .arg(Name)
                            .arg(MaxEntityText / (1024 * 1024)));
                }
                while (xmlNodePtr child = holder->children) {
                    xmlUnlinkNode(child);
                    xmlAddPrevSibling(node, child);
                }
                xmlFreeNode(holder);
            }
            xmlUnlinkNode(node);
            xmlFreeNode(node);
            replaced = true;
        }
        node = next;
    }
    if (!replaced)
        return;
    for (xmlNodePtr node = Parent->children; node && node->next;) {
        if (node->type == XML_TEXT_NODE && node->next->type == XML_TEXT_NODE)
            xmlTextMerge(node, node->next);
        else
            node = node->next;
    }
}

[[noreturn]] void raiseTooLarge(const QString &Name)
{
    throw EZelError(QStringLiteral("The XML document \"%1\" cannot be read: it is larger than %2 MiB")
                        .arg(Name)
                        .arg(TXmlDocument::MaxBytes / (1024 * 1024)));
}

// Collects the messages libxslt reports while a stylesheet is parsed or applied.
void collectXsltMessage(void *Context, const char *Format, ...)
{
    char buffer[1024];
    va_list arguments;
    va_start(arguments, Format);
    std::vsnprintf(buffer, sizeof buffer, Format, arguments);
    va_end(arguments);
    static_cast<QString *>(Context)->append(QString::fromUtf8(buffer));
}

} // namespace

TXmlDocument::~TXmlDocument()
{
    if (FDocument)
        xmlFreeDoc(FDocument);
}

xmlNodePtr TXmlDocument::Root() const
{
    return FDocument ? xmlDocGetRootElement(FDocument) : nullptr;
}

void TXmlDocument::LoadFile(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EZelError(
            QStringLiteral("Cannot open the XML file \"%1\": %2").arg(FileName, file.errorString()));
    // Read up to one byte past the cap, so that a file that grows or has no size is refused too. A
    // read reserves all it may get: the file's own size is asked for first, the rest only once the
    // file turns out to hold more.
    const qint64 size = file.size();
    if (size > MaxBytes)
        raiseTooLarge(FileName);
    QByteArray bytes = file.read(size + 1);
    if (bytes.size() > size)
        bytes += file.read(MaxBytes + 1 - bytes.size());
    if (bytes.size() > MaxBytes)
        raiseTooLarge(FileName);
    if (bytes.isEmpty())
        throw EZelError(QStringLiteral("The XML file \"%1\" is empty").arg(FileName));
    if (isUtf8(bytes)) {
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        Parse(bytes, "UTF-8", FileName);
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || declaresEncoding(bytes)) {
        Parse(bytes, nullptr, FileName);
    } else {
        Parse(AnsiToString(bytes).toUtf8(), "UTF-8", FileName);
    }
}

void TXmlDocument::LoadBytes(const QByteArray &Bytes, const QString &Name)
{
    if (Bytes.size() > MaxBytes)
        raiseTooLarge(Name);
    Parse(Bytes, nullptr, Name);
}

void TXmlDocument::Parse(const QByteArray &Bytes, const char *Encoding, const QString &Name)
{
    InitZelXml();
    FStopped = false;
    // The text goes to the parser in blocks: between two of them a stop is honoured, and the tag
    // scanner has seen each block before the parser does. The first four bytes tell the parser the
    // encoding when none is given.
    constexpr qsizetype block = 1024 * 1024;
    TXmlTagScanner scanner;
    auto admit = [&](qsizetype Start, qsizetype Size) {
        if (!scanner.Admit(Bytes.constData() + Start, Size))
            throw EZelError(QStringLiteral("The XML document \"%1\" cannot be read: an element has more than "
                                           "%2 attributes (line %3)")
                                .arg(Name)
                                .arg(TXmlTagScanner::MaxAttributes)
                                .arg(scanner.Line()));
    };
    const qsizetype first = std::min<qsizetype>(4, Bytes.size());
    admit(0, first);
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> context(
        xmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, nullptr), xmlFreeParserCtxt);
    if (!context || xmlCtxtResetPush(context.get(), Bytes.constData(), int(first), nullptr, Encoding) != 0)
        throw EZelError(QStringLiteral("Not enough memory to read \"%1\"").arg(Name));
    xmlCtxtUseOptions(context.get(), ZelXmlParserOptions());
    auto dropDocument = [&context] {
        if (context->myDoc) {
            xmlFreeDoc(context->myDoc);
            context->myDoc = nullptr;
        }
    };
    try {
        for (qsizetype done = first; done < Bytes.size(); done += block) {
            if (FStopCheck && FStopCheck()) {
                dropDocument();
                if (FDocument)
                    xmlFreeDoc(FDocument);
                FDocument = nullptr;
                FStopped = true;
                return;
            }
            const qsizetype size = std::min(block, Bytes.size() - done);
            admit(done, size);
            if (xmlParseChunk(context.get(), Bytes.constData() + done, int(size), 0) != 0)
                break;
        }
    } catch (...) {
        dropDocument();
        throw;
    }
    xmlParseChunk(context.get(), nullptr, 0, 1);
    xmlDocPtr document = context->myDoc;
    context->myDoc = nullptr;
    if (document && !context->wellFormed) {
        xmlFreeDoc(document);
        document = nullptr;
    }
    if (!document)
        throw EZelError(
            QStringLiteral("The XML document \"%1\" cannot be read: %2").arg(Name, lastError(context.get())));
    try {
        qint64 added = 0;
        substituteEntities(document, reinterpret_cast<xmlNodePtr>(document), added, Name);
    } catch (...) {
        xmlFreeDoc(document);
        throw;
    }
    if (FDocument)
        xmlFreeDoc(FDocument);
    FDocument = document;
}

void TXmlDocument::Transform(const QString &Stylesheet)
{
    InitZelXml();
    QString messages;
    xsltSetGenericErrorFunc(&messages, &collectXsltMessage);
    struct TRestore
    {
        ~TRestore() { xsltSetGenericErrorFunc(nullptr, nullptr); }
    } restore;
    auto fail = [&messages](const QString &What) {
        throw EZelError(What + (messages.isEmpty() ? QString() : QStringLiteral(": ") + messages.trimmed()));
    };

    const QByteArray text = Stylesheet.toUtf8();
    xmlDocPtr styleDocument =
        xmlReadMemory(text.constData(), int(text.size()), nullptr, "UTF-8", ZelXmlParserOptions());
    if (!styleDocument)
        fail(QStringLiteral("The XSLT stylesheet cannot be read: ") + lastError(nullptr));
    // The stylesheet owns its document from here on.
    std::unique_ptr<xsltStylesheet, void (*)(xsltStylesheetPtr)> style(xsltParseStylesheetDoc(styleDocument),
                                                                       xsltFreeStylesheet);
    if (!style) {
        xmlFreeDoc(styleDocument);
        fail(QStringLiteral("The XSLT stylesheet is not valid"));
    }
    std::unique_ptr<xsltSecurityPrefs, void (*)(xsltSecurityPrefsPtr)> security(xsltNewSecurityPrefs(),
                                                                                xsltFreeSecurityPrefs);
    for (const xsltSecurityOption option : {XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
                                            XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK})
        xsltSetSecurityPrefs(security.get(), option, xsltSecurityForbid);
    std::unique_ptr<xsltTransformContext, void (*)(xsltTransformContextPtr)> context(
        xsltNewTransformContext(style.get(), FDocument), xsltFreeTransformContext);
    if (!context || xsltSetCtxtSecurityPrefs(security.get(), context.get()) != 0)
        fail(QStringLiteral("The XSLT transformation cannot start"));
    xsltSetCtxtParseOptions(context.get(), ZelXmlParserOptions());
    xmlDocPtr result =
        xsltApplyStylesheetUser(style.get(), FDocument, nullptr, nullptr, nullptr, context.get());
    if (!result || context->state != XSLT_STATE_OK) {
        if (result)
            xmlFreeDoc(result);
        fail(QStringLiteral("The XSLT transformation failed"));
    }
    xmlChar *output = nullptr;
    int length = 0;
    const int saved = xsltSaveResultToString(&output, &length, result, style.get());
    xmlFreeDoc(result);
    const QByteArray bytes(reinterpret_cast<const char *>(output), output ? length : 0);
    xmlFree(output);
    if (saved != 0)
        fail(QStringLiteral("The XSLT transformation gave no document"));
    // The output is read again as a document of its own, as the source would be.
    LoadBytes(bytes, QStringLiteral("XSLT output"));
}

QString TXmlDocument::QualifiedName(const xmlNode *Node)
{
    const QString local = QString::fromUtf8(reinterpret_cast<const char *>(Node->name));
    if (Node->type == XML_ELEMENT_NODE && Node->ns && Node->ns->prefix)
        return QString::fromUtf8(reinterpret_cast<const char *>(Node->ns->prefix)) + QLatin1Char(':') + local;
    return local;
}

QString TXmlDocument::ElementText(const xmlNode *Node)
{
    QByteArray text;
    for (const xmlNode *child = Node->children; child; child = child->next) {
        if (!child->content)
            continue;
        if (child->type == XML_CDATA_SECTION_NODE || (child->type == XML_TEXT_NODE && !xmlIsBlankNode(child)))
            text.append(reinterpret_cast<const char *>(child->content));
    }
    return QString::fromUtf8(text);
}

} // namespace ferrolin
