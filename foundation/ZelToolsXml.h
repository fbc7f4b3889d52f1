#pragma once

// XML helpers. Every document the program parses goes through ZelXmlParserOptions(): documents with
// a document type declaration load, but nothing is fetched from the network, no external entity or
// DTD is loaded and no entity is substituted from outside the document.

#include <QString>

#include <libxml/tree.h>

namespace ferrolin {

// Sets up the XML library once: the safe options and an entity loader that refuses every outside
// resource. Called by the tool start-up; safe to call again.
void InitZelXml();

// The libxml2 parser options to use for every document (xmlReadMemory, xmlCtxtReadFile ...).
int ZelXmlParserOptions();

// The part of Xml after the first "<Tag>" and before the first "</Tag>" (exact, with case, without
// attributes); empty when the opening tag does not occur before the closing one. Entities are not
// decoded.
QString XmlElement(const QString &Xml, const QString &Tag);

// The text and CDATA children of Node joined in order; empty for no node.
QString GetNodeText(const xmlNode *Node);

} // namespace ferrolin
