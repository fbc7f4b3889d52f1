/*
 * Parses a document and a stylesheet, applies one to the other with libxslt and returns the output
 * as text. Library objects are held by smart pointers, so that a throw at a later step frees those
 * made before it.
 */
#include "connectors/XsltTransform.h"

#include "foundation/ZelException.h"
#include "foundation/ZelToolsXml.h"

#include <libxml/parser.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/variables.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <memory>
#include <vector>

namespace ferrolin {

namespace {

struct TDocFree
{
    void operator()(xmlDoc *Doc) const { xmlFreeDoc(Doc); }
};
struct TStyleFree
{
    void operator()(xsltStylesheet *Style) const { xsltFreeStylesheet(Style); }
};
struct TContextFree
{
    void operator()(xsltTransformContext *Context) const { xsltFreeTransformContext(Context); }
};
struct TPrefsFree
{
    void operator()(xsltSecurityPrefs *Prefs) const { xsltFreeSecurityPrefs(Prefs); }
};

xmlDoc *ReadDocument(const QByteArray &Text, const char *What)
{
    InitZelXml();
    xmlDoc *doc = xmlReadMemory(Text.constData(), int(Text.size()), nullptr, nullptr, ZelXmlParserOptions());
    if (!doc)
        throw EZelError(QStringLiteral("The %1 is not well-formed XML").arg(QLatin1String(What)));
    return doc;
}

} // namespace

QString TransformXml(const QByteArray &Xml, const QByteArray &Stylesheet,
                     const QList<QPair<QByteArray, QString>> &Parameters)
{
    std::unique_ptr<xmlDoc, TDocFree> doc(ReadDocument(Xml, "document"));
    // A plain pointer, as its owner changes: once parsed, the stylesheet owns the tree and frees
    // it with itself; when parsing fails, the tree is still the caller's to free.
    xmlDoc *styleDoc = ReadDocument(Stylesheet, "stylesheet");
    std::unique_ptr<xsltStylesheet, TStyleFree> style(xsltParseStylesheetDoc(styleDoc));
    if (!style) {
        xmlFreeDoc(styleDoc);
        throw EZelError(QStringLiteral("The stylesheet is not valid XSLT"));
    }
    // Declared before the context, and so destroyed after it, as the context keeps a pointer to
    // these settings.
    std::unique_ptr<xsltSecurityPrefs, TPrefsFree> prefs(xsltNewSecurityPrefs());
    for (xsltSecurityOption option :
         {XSLT_SECPREF_READ_FILE, XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
          XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK})
        xsltSetSecurityPrefs(prefs.get(), option, xsltSecurityForbid);
    std::unique_ptr<xsltTransformContext, TContextFree> context(
        xsltNewTransformContext(style.get(), doc.get()));
    xsltSetCtxtSecurityPrefs(prefs.get(), context.get());

    std::vector<QByteArray> texts;
    std::vector<const char *> params;
    for (const auto &parameter : Parameters) {
        texts.push_back(parameter.first);
        texts.push_back(parameter.second.toUtf8());
    }
    // Pointers are taken only when texts is complete and no longer moves its elements. A parameter
    // a with value b gives the entries a, b and the closing null by which the library finds the
    // end.
    for (const QByteArray &text : texts)
        params.push_back(text.constData());
    params.push_back(nullptr);
    if (xsltQuoteUserParams(context.get(), params.data()) != 0)
        throw EZelError(QStringLiteral("The stylesheet parameters could not be set"));

    std::unique_ptr<xmlDoc, TDocFree> result(
        xsltApplyStylesheetUser(style.get(), doc.get(), nullptr, nullptr, nullptr, context.get()));
    // A result alone is not enough: a stylesheet stopped by xsl:message with terminate can leave a
    // tree, but the state is then not OK.
    if (!result || context->state != XSLT_STATE_OK)
        throw EZelError(QStringLiteral("The stylesheet could not be applied"));
    xmlChar *output = nullptr;
    int length = 0;
    if (xsltSaveResultToString(&output, &length, result.get(), style.get()) != 0)
        throw EZelError(QStringLiteral("The stylesheet's output could not be written"));
    // An empty result leaves output null and length 0, which gives an empty string.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(output), length);
    xmlFree(output);
    return text;
}

} // namespace ferrolin
