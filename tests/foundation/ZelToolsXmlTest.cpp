/*
 * Exercises two ways of getting text out of XML: XmlElement, which works on a string and need not
 * be given a well-formed document, and GetNodeText, which works on a node of a parsed libxml2
 * tree. The parsing tests call InitZelXml first and pass ZelXmlParserOptions, whose handling of
 * entities the last test pins down.
 */
#include "foundation/ZelToolsXml.h"

#include "support/TestEnv.h"

#include <QFile>

#include <libxml/parser.h>

#include <gtest/gtest.h>

using namespace ferrolin;

TEST(ZelToolsXml, XmlElementTakesTheFirstElementsText)
{
    const QString xml = QStringLiteral("<r><id>1</id><id>2</id><n>a &amp; b</n></r>");
    EXPECT_EQ(XmlElement(xml, QStringLiteral("id")), QStringLiteral("1"));
    // The text comes back as written, with its entity not decoded.
    EXPECT_EQ(XmlElement(xml, QStringLiteral("n")), QStringLiteral("a &amp; b"));
    EXPECT_EQ(XmlElement(xml, QStringLiteral("missing")), QString());
    EXPECT_EQ(XmlElement(xml, QStringLiteral("ID")), QString());
    // Without an end tag the text runs to the end of the string, but an end tag standing before
    // the start tag gives nothing.
    EXPECT_EQ(XmlElement(QStringLiteral("<a>open"), QStringLiteral("a")), QStringLiteral("open"));
    EXPECT_EQ(XmlElement(QStringLiteral("</a><a>x"), QStringLiteral("a")), QString());
}

TEST(ZelToolsXml, GetNodeTextJoinsTextAndCdataChildren)
{
    InitZelXml();
    // Only the root's own text and CDATA count: "one", " <two> " and "three" are joined, while the
    // text inside the skip element is left out.
    const QByteArray xml("<r>one<![CDATA[ <two> ]]><skip>no</skip>three</r>");
    xmlDocPtr doc = xmlReadMemory(xml.constData(), int(xml.size()), nullptr, "UTF-8", ZelXmlParserOptions());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(GetNodeText(xmlDocGetRootElement(doc)), QStringLiteral("one <two> three"));
    EXPECT_EQ(GetNodeText(nullptr), QString());
    xmlFreeDoc(doc);
}

TEST(ZelToolsXml, DocumentsWithDoctypeLoadButNothingOutsideIsRead)
{
    InitZelXml();
    const QString dir = test::makeTempDir();
    QFile secret(dir + QStringLiteral("/secret.txt"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("TOPSECRET");
    secret.close();
    // Entity x points to the file just written and y holds its text in the DOCTYPE itself.
    const QByteArray xml = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file://" +
                           secret.fileName().toUtf8() + "\"><!ENTITY y \"inner\">]><r>&y;|&x;</r>";
    xmlDocPtr doc = xmlReadMemory(xml.constData(), int(xml.size()), nullptr, "UTF-8", ZelXmlParserOptions());
    ASSERT_NE(doc, nullptr);
    // xmlNodeGetContent hands over a buffer that the caller must release with xmlFree;
    // QString::fromUtf8 copies it before the temporary owner goes away.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(
        std::unique_ptr<xmlChar, void (*)(void *)>(xmlNodeGetContent(xmlDocGetRootElement(doc)), xmlFree)
            .get()));
    // The inner entity must still be expanded. Only the start is compared, as what stands in place
    // of &x; is left open.
    EXPECT_TRUE(text.startsWith(QStringLiteral("inner|"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("TOPSECRET"))) << text.toStdString();
    xmlFreeDoc(doc);
}
