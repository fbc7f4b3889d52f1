#include "platform/xml/XmlDocument.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsXml.h"
#include "platform/xml/XmlTagScanner.h"

#include <QFileInfo>

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <algorithm>
#include <cstdarg>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace ferrolin {

namespace {

QString lastError(xmlParserCtxtPtr Context)
{
    const xmlError *error = Context ? xmlCtxtGetLastError(Context) : nullptr;
    // A text that cannot be converted from its encoding is reported apart from the parser.
    if (!error || !error->message)
        error = xmlGetLastError();
    if (!error || !error->message)
        return QStringLiteral("it is no well-formed XML");
    const QString message = QString::fromUtf8(error->message).trimmed();
    return error->line > 0 ? message + QStringLiteral(" (line %1)").arg(error->line) : message;
}

// The messages the library writes to the error output while a document is parsed go nowhere: the
// failure is raised with its message instead.
void ignoreMessage(void *, const char *, ...) {}

class TQuietXml
{
public:
    TQuietXml()
        : FFunction(xmlGenericError)
        , FContext(xmlGenericErrorContext)
    {
        xmlResetLastError();
        xmlSetGenericErrorFunc(nullptr, &ignoreMessage);
    }
    ~TQuietXml() { xmlSetGenericErrorFunc(FContext, FFunction); }
    TQuietXml(const TQuietXml &) = delete;
    TQuietXml &operator=(const TQuietXml &) = delete;

private:
    xmlGenericErrorFunc FFunction;
    void *FContext;
};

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

void substituteEntities(xmlDocPtr Document, xmlNodePtr Parent, qint64 &Added, const QString &Name,
                        bool Deep = true);

// The content of the entity Entity refers to, its own references replaced in turn, as the children
// of a holder element the caller frees; null for an entity that is not a general entity of the
// document's own subset (an external one, which is never read). Added counts the text the
// expansions of the document add; past MaxEntityText it raises EZelError.
xmlNodePtr expandEntity(xmlDocPtr Document, const xmlChar *Entity, qint64 &Added, const QString &Name)
{
    const xmlEntity *entity = xmlGetDocEntity(Document, Entity);
    if (!entity || entity->etype != XML_INTERNAL_GENERAL_ENTITY || !Document->intSubset ||
        entity->parent != Document->intSubset || !entity->children)
        return nullptr;
    // The copy grows in a holder of its own, so that its references are replaced before it takes
    // the reference's place.
    xmlNodePtr holder = xmlNewDocNode(Document, nullptr, BAD_CAST "entity", nullptr);
    xmlAddChildList(holder, xmlDocCopyNodeList(Document, entity->children));
    Added += textSize(holder->children);
    if (Added <= MaxEntityText) {
        try {
            substituteEntities(Document, holder, Added, Name);
        } catch (...) {
            xmlFreeNode(holder);
            throw;
        }
    }
    if (Added > MaxEntityText) {
        xmlFreeNode(holder);
        throw EZelError(QStringLiteral("The XML document \"%1\" cannot be read: its entities expand to "
                                       "more than %2 MiB of text")
                            .arg(Name)
                            .arg(MaxEntityText / (1024 * 1024)));
    }
    return holder;
}

// Replaces every entity reference below Parent (Deep) or among its children by the entity's
// expansion, or by nothing where there is none. Neighbouring texts become one text, so the element
// reads as it would with the entities written out.
void substituteEntities(xmlDocPtr Document, xmlNodePtr Parent, qint64 &Added, const QString &Name, bool Deep)
{
    bool replaced = false;
    for (xmlNodePtr node = Parent->children; node;) {
        xmlNodePtr next = node->next;
        if (node->type == XML_ELEMENT_NODE) {
            if (Deep)
                substituteEntities(Document, node, Added, Name);
        } else if (node->type == XML_ENTITY_REF_NODE) {
            if (xmlNodePtr holder = expandEntity(Document, node->name, Added, Name)) {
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

// A streamed parse, reached from the parser's callbacks. They act for the document's own parser
// only: an entity's content is parsed apart, with the same callbacks, when it is first referenced.
struct TStreamState
{
    TStreamState(TXmlElementHandler &Handler, const QString &Name, xmlParserCtxtPtr Main)
        : Handler(Handler)
        , Name(Name)
        , Main(Main)
    {}

    // What an open element outside the records keeps until it ends: itself, its namespaces, its
    // texts and the comments, instructions, entity references and marks among them (nodes and
    // characters).
    struct TKept
    {
        const xmlNode *Element;
        qint64 Nodes = 0;
        qint64 Text = 0;
    };

    TXmlElementHandler &Handler;
    const QString &Name;
    xmlParserCtxtPtr Main;
    // Entity text added so far, as a load counts it over the whole document; and added to the
    // copies that hand out the elements of entities (counted apart, as they are made twice).
    qint64 Added = 0;
    qint64 Replayed = 0;
    // The record being read, what it holds so far, and where it starts.
    xmlNodePtr Record = nullptr;
    qint64 RecordNodes = 0;
    qint64 RecordText = 0;
    // The open elements outside the records, the document itself first, and what they keep in all.
    std::vector<TKept> Open{TKept{nullptr}};
    TKept Kept{nullptr};
    // The handler asked to stop, or failed (the failure is raised once the parser has returned).
    bool Ended = false;
    std::exception_ptr Failure;

    bool Stopped() const { return Ended || Failure; }

    template<typename F>
    void Guard(F Step)
    {
        try {
            Step();
        } catch (...) {
            Failure = std::current_exception();
            xmlStopParser(Main);
        }
    }

    // Counts what the parse adds where it stands: to the record being read, or to what the open
    // elements outside the records keep. Past a bound the stream fails, naming the element.
    void Add(qint64 Nodes, qint64 Text)
    {
        constexpr qint64 maxNodes = TXmlDocument::MaxRecordNodes;
        constexpr qint64 maxText = TXmlDocument::MaxRecordText;
        const auto mib = [] {
            return QStringLiteral("more than %1 MiB of text").arg(maxText / (1024 * 1024));
        };
        if (Record) {
            RecordNodes += Nodes;
            RecordText += Text;
            if (RecordNodes <= maxNodes && RecordText <= maxText)
                return;
            Refuse(QStringLiteral("the record <%1> at line %2 holds %3")
                       .arg(TXmlDocument::QualifiedName(Record))
                       .arg(xmlGetLineNo(Record))
                       .arg(RecordNodes > maxNodes
                                ? QStringLiteral("more than %1 elements and attributes").arg(maxNodes)
                                : mib()));
        }
        Open.back().Nodes += Nodes;
        Open.back().Text += Text;
        Kept.Nodes += Nodes;
        Kept.Text += Text;
        if (Kept.Nodes <= maxNodes && Kept.Text <= maxText)
            return;
        const xmlNode *element = Open.back().Element;
        const QString where = element ? QStringLiteral("the element <%1> at line %2")
                                            .arg(TXmlDocument::QualifiedName(element))
                                            .arg(xmlGetLineNo(element))
                                      : QStringLiteral("the document");
        Refuse(QStringLiteral("%1 keeps %2 outside its records")
                   .arg(where, Kept.Nodes > maxNodes
                                   ? QStringLiteral(
                                         "more than %1 comments, instructions, references and other nodes")
                                         .arg(maxNodes)
                                   : mib()));
    }
    // What the innermost open element outside the records no longer keeps.
    void Drop(qint64 Nodes, qint64 Text)
    {
        TKept &open = Open.back();
        Nodes = std::min(Nodes, open.Nodes);
        Text = std::min(Text, open.Text);
        open.Nodes -= Nodes;
        open.Text -= Text;
        Kept.Nodes -= Nodes;
        Kept.Text -= Text;
    }
    // An element outside the records begins, or ends and takes what it keeps with it.
    void Begin(const xmlNode *Element) { Open.push_back(TKept{Element}); }
    void Finish()
    {
        Drop(Open.back().Nodes, Open.back().Text);
        Open.pop_back();
    }

    [[noreturn]] void Refuse(const QString &What) const
    {
        throw EZelError(QStringLiteral("The XML document \"%1\" cannot be read: %2").arg(Name, What));
    }
};

TStreamState *streamOf(void *Context)
{
    auto *context = static_cast<xmlParserCtxtPtr>(Context);
    auto *state = static_cast<TStreamState *>(context->_private);
    return state && state->Main == context && !state->Stopped() ? state : nullptr;
}

// Frees what stands before a new element outside the records and no element's text reads:
// comments, instructions, the marks left where elements were freed, and white space (unless an
// entity or text before it joins it into text). Tells State what no longer is kept.
void dropIdleSiblings(xmlNodePtr Element, TStreamState &State)
{
    for (xmlNodePtr node = Element->prev; node;) {
        xmlNodePtr before = node->prev;
        const bool markup = node->type == XML_COMMENT_NODE || node->type == XML_PI_NODE;
        const bool blank =
            node->type == XML_TEXT_NODE && xmlIsBlankNode(node) &&
            !(before && (before->type == XML_TEXT_NODE || before->type == XML_ENTITY_REF_NODE));
        if (!markup && !blank)
            return;
        State.Drop(markup ? 1 : 0, node->content ? xmlStrlen(node->content) : 0);
        xmlUnlinkNode(node);
        xmlFreeNode(node);
        node = before;
    }
}

// Frees an element that has been handed out. A text, CDATA section or entity reference before it
// gets a mark in its place, so that the text after it stays a node of its own, as in the
// document's tree: not joined to the entity's text when the entity is written out, nor appended to
// by the parser. Without the mark the parser would append the next text to a text or CDATA node,
// sized by the lengths it keeps of the last text it made (inside the freed element): a write past
// the node's memory. True when a mark was left.
bool releaseElement(xmlDocPtr Document, xmlNodePtr Element)
{
    xmlNodePtr before = Element->prev;
    xmlUnlinkNode(Element);
    xmlFreeNode(Element);
    if (!before || (before->type != XML_TEXT_NODE && before->type != XML_CDATA_SECTION_NODE &&
                    before->type != XML_ENTITY_REF_NODE))
        return false;
    xmlAddNextSibling(before, xmlNewDocComment(Document, BAD_CAST ""));
    return true;
}

void streamStartElement(void *Context, const xmlChar *Local, const xmlChar *Prefix, const xmlChar *Uri,
                        int Namespaces, const xmlChar **NamespaceList, int Attributes, int Defaulted,
                        const xmlChar **AttributeList)
{
    // No attribute is kept: nothing reads them, and the library adds each at the end of the
    // element's list, which takes time in the square of their number.
    (void)Defaulted;
    (void)AttributeList;
    xmlSAX2StartElementNs(Context, Local, Prefix, Uri, Namespaces, NamespaceList, 0, 0, nullptr);
    TStreamState *state = streamOf(Context);
    xmlNodePtr element = static_cast<xmlParserCtxtPtr>(Context)->node;
    if (!state || !element)
        return;
    state->Guard([&] {
        if (state->Record) {
            state->Handler.Start(element);
        } else {
            dropIdleSiblings(element, *state);
            if (state->Handler.Start(element)) {
                state->Record = element;
                state->RecordNodes = 0;
                state->RecordText = 0;
            } else {
                state->Begin(element);
            }
        }
        // A record counts its attributes too, though they are not kept.
        state->Add(1 + Namespaces + (state->Record ? Attributes : 0), 0);
    });
}

void streamEndElement(void *Context, const xmlChar *Local, const xmlChar *Prefix, const xmlChar *Uri)
{
    auto *context = static_cast<xmlParserCtxtPtr>(Context);
    xmlNodePtr element = context->node;
    xmlSAX2EndElementNs(Context, Local, Prefix, Uri);
    TStreamState *state = streamOf(Context);
    if (!state || !element || (state->Record && element != state->Record))
        return;
    const bool record = element == state->Record;
    state->Guard([&] {
        // Outside a record the element's elements are gone: its own text is all that is left.
        substituteEntities(context->myDoc, element, state->Added, state->Name, record);
        if (!state->Handler.End(element)) {
            state->Ended = true;
            xmlStopParser(context);
        }
    });
    if (record)
        state->Record = nullptr;
    else
        state->Finish();
    if (releaseElement(context->myDoc, element) && !state->Stopped())
        state->Guard([&] { state->Add(1, 0); });
}

void streamCharacters(void *Context, const xmlChar *Text, int Length)
{
    xmlSAX2Characters(Context, Text, Length);
    if (TStreamState *state = streamOf(Context))
        state->Guard([&] { state->Add(0, Length); });
}

void streamCData(void *Context, const xmlChar *Text, int Length)
{
    xmlSAX2CDataBlock(Context, Text, Length);
    if (TStreamState *state = streamOf(Context))
        state->Guard([&] { state->Add(1, Length); });
}

// Hands out an element of an entity's expansion and the elements in it, as the parse hands out
// those of the document: inside a record, each begins; outside, a record is read whole (the
// expansion holds it all), another element begins and ends around its own. False once the handler
// stopped the stream.
bool replayElement(TStreamState &State, xmlNodePtr Element, bool InRecord)
{
    const bool record = State.Handler.Start(Element) && !InRecord;
    for (xmlNodePtr child = Element->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && !replayElement(State, child, InRecord || record))
            return false;
    }
    if (InRecord || State.Handler.End(Element))
        return true;
    State.Ended = true;
    xmlStopParser(State.Main);
    return false;
}

// The reference stays in the tree until its element ends, which writes the entity out for the
// element's text; but the elements of the entity are handed out where the reference stands, from
// a copy of the expansion freed after, as they would be with the entity written out.
void replayEntity(TStreamState &State, xmlDocPtr Document, const xmlChar *Entity)
{
    // Text without markup or references (a character, say) has no element to hand out.
    const xmlEntity *entity = xmlGetDocEntity(Document, Entity);
    if (!entity || !entity->content || (!xmlStrchr(entity->content, '<') && !xmlStrchr(entity->content, '&')))
        return;
    xmlNodePtr holder = expandEntity(Document, Entity, State.Replayed, State.Name);
    if (!holder)
        return;
    try {
        for (xmlNodePtr child = holder->children; child; child = child->next) {
            if (child->type == XML_ELEMENT_NODE && !replayElement(State, child, State.Record != nullptr))
                break;
        }
    } catch (...) {
        xmlFreeNode(holder);
        throw;
    }
    xmlFreeNode(holder);
}

void streamReference(void *Context, const xmlChar *Name)
{
    xmlSAX2Reference(Context, Name);
    if (TStreamState *state = streamOf(Context))
        state->Guard([&] {
            state->Add(1, 0);
            replayEntity(*state, static_cast<xmlParserCtxtPtr>(Context)->myDoc, Name);
        });
}

// Comments and instructions of the document type's subset belong to it, which is kept whole.
void streamComment(void *Context, const xmlChar *Text)
{
    xmlSAX2Comment(Context, Text);
    TStreamState *state = streamOf(Context);
    if (state && !static_cast<xmlParserCtxtPtr>(Context)->inSubset)
        state->Guard([&] { state->Add(1, xmlStrlen(Text)); });
}

void streamInstruction(void *Context, const xmlChar *Target, const xmlChar *Data)
{
    xmlSAX2ProcessingInstruction(Context, Target, Data);
    TStreamState *state = streamOf(Context);
    if (state && !static_cast<xmlParserCtxtPtr>(Context)->inSubset)
        state->Guard([&] { state->Add(1, xmlStrlen(Data)); });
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
    // A file past the cap is refused before its encoding is looked for.
    if (QFileInfo(FileName).size() > MaxBytes)
        TXmlText::RaiseTooLarge(FileName, MaxBytes);
    TXmlText text(FileName, MaxBytes);
    Parse(text, nullptr, MaxBytes);
}

void TXmlDocument::LoadBytes(const QByteArray &Bytes, const QString &Name)
{
    if (Bytes.size() > MaxBytes)
        TXmlText::RaiseTooLarge(Name, MaxBytes);
    TXmlText text(Bytes, Name);
    Parse(text, nullptr, MaxBytes);
}

void TXmlDocument::Stream(TXmlText &Text, TXmlElementHandler &Handler)
{
    Parse(Text, &Handler, 0);
}

void TXmlDocument::Parse(TXmlText &Text, TXmlElementHandler *Handler, qint64 Cap)
{
    InitZelXml();
    const TQuietXml quiet;
    FStopped = false;
    // The text goes to the parser in blocks: between two of them a stop is honoured, and the tag
    // scanner has seen each block before the parser does. The first four bytes tell the parser the
    // encoding when none is given.
    const QString &Name = Text.Name();
    TXmlTagScanner scanner;
    auto admit = [&](QByteArrayView Bytes) {
        if (!scanner.Admit(Bytes.data(), Bytes.size()))
            throw EZelError(QStringLiteral("The XML document \"%1\" cannot be read: an element has more than "
                                           "%2 attributes (line %3)")
                                .arg(Name)
                                .arg(TXmlTagScanner::MaxAttributes)
                                .arg(scanner.Line()));
    };
    auto next = [&] {
        const QByteArrayView bytes = Text.Next();
        if (Cap > 0 && Text.Consumed() > Cap)
            TXmlText::RaiseTooLarge(Name, Cap);
        return bytes;
    };
    Text.Rewind();
    QByteArray first;
    QByteArrayView bytes;
    while (first.size() < 4 && !(bytes = next()).isEmpty()) {
        const qsizetype taken = std::min<qsizetype>(4 - first.size(), bytes.size());
        first += bytes.first(taken);
        bytes = bytes.sliced(taken);
    }
    admit(first);
    // A stream builds the tree as a load does, and its callbacks hand out and free what is complete.
    xmlSAXHandler sax{};
    xmlSAXVersion(&sax, 2);
    if (Handler) {
        sax.startElementNs = &streamStartElement;
        sax.endElementNs = &streamEndElement;
        sax.characters = &streamCharacters;
        sax.ignorableWhitespace = &streamCharacters;
        sax.cdataBlock = &streamCData;
        sax.reference = &streamReference;
        sax.comment = &streamComment;
        sax.processingInstruction = &streamInstruction;
    }
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> context(
        xmlCreatePushParserCtxt(Handler ? &sax : nullptr, nullptr, nullptr, 0, nullptr), xmlFreeParserCtxt);
    if (!context ||
        xmlCtxtResetPush(context.get(), first.constData(), int(first.size()), nullptr, Text.Encoding()) != 0)
        throw EZelError(QStringLiteral("Not enough memory to read \"%1\"").arg(Name));
    xmlCtxtUseOptions(context.get(), ZelXmlParserOptions());
    // Nothing is validated: what the parser notes of the document type on the way (an ID given
    // twice) is no error of the read, and goes to no error output.
    context->vctxt.error = nullptr;
    context->vctxt.warning = nullptr;
    std::optional<TStreamState> stream;
    if (Handler) {
        stream.emplace(*Handler, Name, context.get());
        context->_private = &*stream;
    }
    auto dropDocument = [&context] {
        if (context->myDoc) {
            xmlFreeDoc(context->myDoc);
            context->myDoc = nullptr;
        }
    };
    // A stream that ended or failed in a callback: what the parser holds is dropped, a failure raised.
    auto streamStopped = [&] {
        if (!stream || !stream->Stopped())
            return false;
        dropDocument();
        if (stream->Failure)
            std::rethrow_exception(stream->Failure);
        return true;
    };
    // The bytes the parser holds (the first ones too, which it parses with the next), and those
    // the scanner has passed that wait for the end of a comment the parser must see whole.
    qint64 handed = first.size();
    QByteArray held;
    bool failed = false;
    // While the parser reads the document's start (up to the end of an XML declaration) with an
    // encoding set, it parses the first 45 bytes of a chunk (90 or 180 for wider encodings) before
    // the rest, a cut of its own that may fall inside such a comment: those bytes go one at a time.
    constexpr qint64 startBytes = 4096;
    auto parse = [&](QByteArrayView Bytes) {
        while (!failed && !Bytes.isEmpty()) {
            const qsizetype size =
                context->instate == XML_PARSER_START && handed < startBytes ? 1 : Bytes.size();
            handed += size;
            failed = xmlParseChunk(context.get(), Bytes.data(), int(size), 0) != 0;
            Bytes = Bytes.sliced(size);
        }
    };
    try {
        for (; !failed && (!bytes.isEmpty() || !(bytes = next()).isEmpty()); bytes = {}) {
            if (FStopCheck && FStopCheck()) {
                dropDocument();
                if (!Handler) {
                    if (FDocument)
                        xmlFreeDoc(FDocument);
                    FDocument = nullptr;
                }
                FStopped = true;
                return;
            }
            admit(bytes);
            if (held.isEmpty() && scanner.HoldFrom() < 0) {
                parse(bytes);
            } else {
                held += bytes;
                const qint64 upTo = scanner.HoldFrom() < 0 ? handed + held.size() : scanner.HoldFrom();
                const qsizetype ready = qsizetype(std::max<qint64>(0, upTo - handed));
                if (held.size() - ready > TXmlDocument::MaxRecordText)
                    throw EZelError(
                        QStringLiteral("The XML document \"%1\" cannot be read: a comment outside "
                                       "the root element is longer than %2 MiB (line %3)")
                            .arg(Name)
                            .arg(TXmlDocument::MaxRecordText / (1024 * 1024))
                            .arg(scanner.Line()));
                if (ready > 0) {
                    parse(QByteArrayView(held).first(ready));
                    held.remove(0, ready);
                }
            }
            if (streamStopped())
                return;
        }
        // A comment left open at the end.
        if (!failed && !held.isEmpty()) {
            parse(held);
            if (streamStopped())
                return;
        }
    } catch (...) {
        dropDocument();
        throw;
    }
    xmlParseChunk(context.get(), nullptr, 0, 1);
    if (streamStopped())
        return;
    xmlDocPtr document = context->myDoc;
    context->myDoc = nullptr;
    // A parser halted on the way (by text that is not in its encoding) may still call the part
    // before well-formed.
    if (document && (!context->wellFormed || context->disableSAX)) {
        xmlFreeDoc(document);
        document = nullptr;
    }
    if (!document)
        throw EZelError(
            QStringLiteral("The XML document \"%1\" cannot be read: %2").arg(Name, lastError(context.get())));
    if (Handler) {
        // Every element has been handed out; the rest (the prolog) is not kept.
        xmlFreeDoc(document);
        return;
    }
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
    // The output is read again as a document of its own, as the source would be.
    LoadBytes(TransformedText(Stylesheet), QStringLiteral("XSLT output"));
}

QByteArray TXmlDocument::TransformedText(const QString &Stylesheet)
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
    if (bytes.size() > MaxBytes)
        TXmlText::RaiseTooLarge(QStringLiteral("XSLT output"), MaxBytes);
    return bytes;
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
