#pragma once

// An XML document for the document sources: parsed from a file or from downloaded bytes, optionally
// replaced by the result of an XSLT stylesheet. Nothing outside the document is ever read: no
// network, no external entity, no DTD; a stylesheet may neither write files nor reach the network.

#include <QByteArray>
#include <QString>

#include <libxml/tree.h>

#include <functional>

namespace ferrolin {

class TXmlDocument
{
public:
    TXmlDocument() = default;
    ~TXmlDocument();
    TXmlDocument(const TXmlDocument &) = delete;
    TXmlDocument &operator=(const TXmlDocument &) = delete;

    // The largest document read: the tree takes about twenty times the text in memory, so a larger
    // one is refused, naming the cap, rather than exhaust it.
    static constexpr qint64 MaxBytes = 64 * 1024 * 1024;

    // Asked between blocks of the text while it is parsed: true stops the parse, and the load then
    // leaves no document (Stopped() says so) instead of raising an error.
    void SetStopCheck(std::function<bool()> Check) { FStopCheck = std::move(Check); }
    bool Stopped() const { return FStopped; }

    // The file as UTF-8 text when its bytes are UTF-8; otherwise by its byte-order mark, its declared
    // encoding, or else the configured 8-bit code page. EZelError naming the file for a file that
    // cannot be read, is larger than MaxBytes, has an element with more attributes than
    // TXmlTagScanner::MaxAttributes or does not parse.
    void LoadFile(const QString &FileName);
    // Bytes in the encoding the document declares (UTF-8 without a declaration). Name names the
    // document in errors.
    void LoadBytes(const QByteArray &Bytes, const QString &Name);
    // Replaces the document by the output of the stylesheet Stylesheet (its text). EZelError when the
    // stylesheet does not parse or the transformation fails.
    void Transform(const QString &Stylesheet);

    xmlDocPtr Document() const { return FDocument; }
    // The root element; null for no document.
    xmlNodePtr Root() const;

    // An element's name as written, with its namespace prefix ("dc:title").
    static QString QualifiedName(const xmlNode *Node);
    // The element's text and CDATA children joined in order; text children that are only white
    // space (the indentation between elements) are left out. Empty when none.
    static QString ElementText(const xmlNode *Node);

private:
    void Parse(const QByteArray &Bytes, const char *Encoding, const QString &Name);

    xmlDocPtr FDocument = nullptr;
    std::function<bool()> FStopCheck;
    bool FStopped = false;
};

} // namespace ferrolin
