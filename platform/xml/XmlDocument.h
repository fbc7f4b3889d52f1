#pragma once

// An XML document for the document sources: parsed from a file or from downloaded bytes, optionally
// replaced by the result of an XSLT stylesheet, or streamed: handed out element by element without
// keeping its tree. Nothing outside the document is ever read: no network, no external entity, no
// DTD; a stylesheet may neither write files nor reach the network.

#include "platform/xml/XmlText.h"

#include <QByteArray>
#include <QString>

#include <libxml/tree.h>

#include <functional>

namespace ferrolin {

// What a streamed document (TXmlDocument::Stream) tells of its elements, in document order. A
// handler that raises stops the stream, and the failure leaves it.
class TXmlElementHandler
{
public:
    virtual ~TXmlElementHandler() = default;
    // An element begins: its name is there (its attributes are not kept), its children not yet. True, for an
    // element outside the records, makes it a record: it is read whole, within the record bounds.
    virtual bool Start(const xmlNode *Element) = 0;
    // An element outside the records, or a record, is complete, the entities of its text
    // substituted: a record with all it holds, another element with its text and CDATA children
    // only (its elements are gone). False stops the stream. The element is freed after it.
    virtual bool End(xmlNode *Element) = 0;
};

class TXmlDocument
{
public:
    TXmlDocument() = default;
    ~TXmlDocument();
    TXmlDocument(const TXmlDocument &) = delete;
    TXmlDocument &operator=(const TXmlDocument &) = delete;

    // The largest document read whole (as a tree, for a stylesheet or a lookup): the tree takes
    // about twenty times the text in memory, so a larger one is refused, naming the cap, rather
    // than exhaust it. A streamed document has no such cap.
    static constexpr qint64 MaxBytes = 64 * 1024 * 1024;
    // The most a record of a streamed document may hold while it is read whole: elements and
    // attributes (an element takes some hundred bytes as a tree; attributes are counted, though
    // not kept), and characters of text. What the open elements outside the records keep (their
    // texts, and the comments, instructions and entity references among them) is bounded the same.
    static constexpr qint64 MaxRecordNodes = 100000;
    static constexpr qint64 MaxRecordText = 16 * 1024 * 1024;

    // Asked between blocks of the text while it is parsed: true stops the parse, and the load then
    // leaves no document (Stopped() says so) instead of raising an error.
    void SetStopCheck(std::function<bool()> Check) { FStopCheck = std::move(Check); }
    bool Stopped() const { return FStopped; }

    // The file, its encoding as TXmlText(FileName) decides it. EZelError naming the file for a file
    // that cannot be read, is larger than MaxBytes, has an element with more attributes than
    // TXmlTagScanner::MaxAttributes or does not parse.
    void LoadFile(const QString &FileName);
    // Bytes in the encoding the document declares (UTF-8 without a declaration). Name names the
    // document in errors.
    void LoadBytes(const QByteArray &Bytes, const QString &Name);
    // Replaces the document by the output of the stylesheet Stylesheet (its text). EZelError when the
    // stylesheet does not parse or the transformation fails.
    void Transform(const QString &Stylesheet);
    // The text of the stylesheet's output, as Transform would read it; refused past MaxBytes.
    QByteArray TransformedText(const QString &Stylesheet);

    // Parses Text (a file of any size, or a stylesheet's output) as a load does, with the same
    // checks and stop, but keeps no tree: Handler is told of each element, and what lies outside
    // the records is freed as the parse goes, so a document of any number of records takes the
    // memory of one. EZelError as for a load, and for a record past MaxRecordNodes or
    // MaxRecordText (or elements outside the records keeping more), naming it and its line; the
    // records before it have been handed out.
    void Stream(TXmlText &Text, TXmlElementHandler &Handler);

    xmlDocPtr Document() const { return FDocument; }
    // The root element; null for no document.
    xmlNodePtr Root() const;

    // An element's name as written, with its namespace prefix ("dc:title").
    static QString QualifiedName(const xmlNode *Node);
    // The element's text and CDATA children joined in order; text children that are only white
    // space (the indentation between elements) are left out. Empty when none.
    static QString ElementText(const xmlNode *Node);

private:
    // Parses Text into the document, or, with a handler, streams it to the handler; a text past
    // Cap bytes (unless 0) is refused.
    void Parse(TXmlText &Text, TXmlElementHandler *Handler, qint64 Cap);

    xmlDocPtr FDocument = nullptr;
    std::function<bool()> FStopCheck;
    bool FStopped = false;
};

} // namespace ferrolin
