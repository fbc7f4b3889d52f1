// The XML and JSON sources on small files written for each test.

#include "ReaderFixture.h"

#include "foundation/ZelSettings.h"

#include <QStringEncoder>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

class DocumentSource : public ReaderTest
{
protected:
    DocumentSource() { SetRegionalSettings(TFormatSettings::fixedEnglish()); }

    TReaderConnection Xml(const QString &File, bool IgnoreTags)
    {
        TReaderConnection c;
        c.ConnectionType = dsXML;
        c.SourceFile = File;
        c.Xml.TableTag = QStringLiteral("Orders");
        c.Xml.RecordTag = QStringLiteral("Order");
        c.Xml.IgnoreTags = IgnoreTags;
        c.ReadAllData = true;
        c.ReadAllTables = true;
        return c;
    }

    TReaderConnection Json(const QString &File)
    {
        TReaderConnection c;
        c.ConnectionType = dsJson;
        c.SourceFile = File;
        c.ReadAllData = true;
        c.ReadAllTables = true;
        return c;
    }

    QStringList Names() const
    {
        QStringList names;
        for (const TTrValue &v : Reader.FReadData)
            names << v.FieldName;
        return names;
    }

    bool Read(const TReaderConnection &C)
    {
        Reader.SetConnection(C);
        return Reader.ReadData();
    }
};

const QByteArray Orders = "<?xml version=\"1.0\"?>\n<Orders>note<Info>i</Info>\n"
                          "  <Order><Id>1</Id><Qty>5</Qty></Order>\n"
                          "  <Order><Id>2</Id><Extra a=\"x\"><Qty>9</Qty></Extra>"
                          "<Note><![CDATA[hidden]]></Note><qty>7</qty></Order>\n"
                          "  <order><Id>3</Id></order>\n"
                          "</Orders>\n";

TEST_F(DocumentSource, XmlRecordsAndColumns)
{
    const QString file = WriteFile(QStringLiteral("o.xml"), Orders);
    ASSERT_TRUE(Read(Xml(file, true)));
    EXPECT_EQ(Names(), (QStringList{"[Id]", "[Qty]", "[Extra]", "[Note]"}));
    // qty fills [Qty]; a CDATA section is text; an attribute and a grandchild are not delivered.
    EXPECT_EQ(Values(), (QStringList{"1|5|~|~", "2|7|~|hidden"}));
    EXPECT_EQ(Rows[0].LastFile, 0);
    EXPECT_EQ(Rows[1].LastFile, 1);

    Rows.clear();
    ASSERT_TRUE(Read(Xml(file, false)));
    EXPECT_EQ(Names(), (QStringList{"[Orders]", "[Info]", "[Order]", "[Id]", "[Qty]", "[Extra]", "[Note]"}));
    EXPECT_EQ(Values(), (QStringList{"note|~|~|1|5|~|~", "note|~|~|2|7|~|hidden"}));
    // Only the real last record is flagged last, not the first of a single table.
    EXPECT_EQ(Rows[0].LastFile, 0);
    EXPECT_EQ(Rows[1].LastFile, 1);

    Reader.SetConnection(Xml(file, true));
    EXPECT_EQ(Reader.EstimateNumberOfDelimiters(), 4);
}

// Exports carry text with markup characters in CDATA sections: an element's text is its text and
// CDATA children joined in order, without the indentation between elements.
TEST_F(DocumentSource, XmlTextInCdataSectionsIsKept)
{
    const QString file = WriteFile(QStringLiteral("c.xml"),
                                   "<Orders>\n"
                                   "  <Order><Id><![CDATA[x<y]]></Id><Qty>a<![CDATA[b]]>c</Qty></Order>\n"
                                   "  <Order><Id>\n    <![CDATA[1]]>\n    <![CDATA[2]]>\n  </Id></Order>\n"
                                   "  <Order><![CDATA[only]]></Order>\n"
                                   "</Orders>\n");
    ASSERT_TRUE(Read(Xml(file, false)));
    EXPECT_EQ(Names(), (QStringList{"[Orders]", "[Order]", "[Id]", "[Qty]"}));
    EXPECT_EQ(Values(), (QStringList{"~|~|x<y|abc", "~|~|12|~", "~|only|~|~"}));
}

// What stands outside the records is freed as the document streams past; the texts beside a freed
// element read as they stand in the document: a text or CDATA section after a record or another
// element is a node of its own, never joined to the one before it.
TEST_F(DocumentSource, XmlTextsBesideFreedElementsReadAsWritten)
{
    const struct
    {
        const char *What;
        QByteArray Document;
        QStringList Names;
        QStringList Values;
    } cases[] = {
        {"blank CDATA sections around the record",
         "<Orders><![CDATA[ ]]><Order>x</Order><![CDATA[ ]]></Orders>",
         {"[Orders]", "[Order]"},
         {"  |x"}},
        {"CDATA sections around the record",
         "<Orders><![CDATA[a]]><Order>xyz</Order><![CDATA[bc]]></Orders>",
         {"[Orders]", "[Order]"},
         {"abc|xyz"}},
        {"CDATA sections and texts between records",
         "<Orders><![CDATA[a]]><Order>1</Order>b<Order>22</Order><![CDATA[c]]><Order>333</Order>d</Orders>",
         {"[Orders]", "[Order]"},
         {"abcd|1", "abcd|22", "abcd|333"}},
        {"CDATA sections beside an element outside the records",
         "<Orders><Info><![CDATA[p]]><x>long text</x><![CDATA[q]]><Order>1</Order></Info></Orders>",
         {"[Orders]", "[Info]", "[x]", "[Order]"},
         {"~|pq|~|1"}},
        {"an entity before a record and a blank text after it",
         "<!DOCTYPE Orders [<!ENTITY m \"x\">]><Orders>&m;<Order>1</Order> <!--c--></Orders>",
         {"[Orders]", "[Order]"},
         {"x|1"}},
        {"a blank text between elements outside the records",
         "<Orders>a<Info/> <Info/>b<Order>1</Order></Orders>",
         {"[Orders]", "[Info]", "[Order]"},
         {"ab|~|1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Rows.clear();
        ASSERT_TRUE(Read(Xml(WriteFile(QStringLiteral("t.xml"), c.Document), false)));
        EXPECT_EQ(Names(), c.Names);
        EXPECT_EQ(Values(), c.Values);
    }
}

TEST_F(DocumentSource, XmlLimitEncodingsNamespacesAndTransformation)
{
    const QString a = WriteFile(QStringLiteral("in/a.xml"), Orders);
    WriteFile(QStringLiteral("in/b.xml"), Orders);
    TReaderConnection c = Xml(Dir + QStringLiteral("/in/a.xml"), true);
    c.UseFilesMask = true;
    c.FilesMask = QStringLiteral("*.xml");
    c.ReadAllData = false;
    c.NoOfRecordsToRead = 1;
    Read(c);
    EXPECT_EQ(Rows.size(), 1u);
    EXPECT_TRUE(Logged(QStringLiteral("Information: Read first 1 records/lines/messages")));

    // UTF-16 with a byte-order mark, and Latin-1 without declaration (the 8-bit code page).
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const QByteArray wide =
        utf16.encode(QString::fromUtf8("<Orders><Order><Id>\xc3\xa9</Id></Order></Orders>"));
    for (const QByteArray &bytes : {wide, QByteArray("<Orders><Order><Id>\xe9</Id></Order></Orders>")}) {
        Rows.clear();
        ASSERT_TRUE(Read(Xml(WriteFile(QStringLiteral("e.xml"), bytes), true)));
        EXPECT_EQ(Values(), QStringList{QString::fromUtf8("\xc3\xa9")});
    }

    Rows.clear();
    const QString ns =
        WriteFile(QStringLiteral("ns.xml"), "<x:Orders xmlns:x=\"urn:o\"><x:Order><x:Id>4</x:Id>"
                                            "</x:Order></x:Orders>");
    TReaderConnection n = Xml(ns, true);
    n.Xml.TableTag = QStringLiteral("x:Orders");
    n.Xml.RecordTag = QStringLiteral("x:Order");
    ASSERT_TRUE(Read(n));
    EXPECT_EQ(Names(), QStringList{"[x:Id]"});

    Rows.clear();
    TReaderConnection t = Xml(a, true);
    t.XMLTransformationType = xttXSLT;
    t.XMLTransformation =
        QStringLiteral("<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                       "<xsl:template match=\"/\"><Orders><xsl:for-each "
                       "select=\"//Order\"><Order><Nr><xsl:value-of select=\"Id\"/>"
                       "</Nr></Order></xsl:for-each></Orders></xsl:template></xsl:stylesheet>");
    ASSERT_TRUE(Read(t));
    EXPECT_EQ(Names(), QStringList{"[Nr]"});
    EXPECT_EQ(Values(), (QStringList{"1", "2"}));
}

TEST_F(DocumentSource, XmlReadsNothingFromOutside)
{
    const QString secret = WriteFile(QStringLiteral("secret.txt"), "TOPSECRET");
    const QByteArray entities = "<?xml version=\"1.0\"?><!DOCTYPE Orders [<!ENTITY x SYSTEM \"file://" +
                                secret.toUtf8() +
                                "\"><!ENTITY a \"AAAA\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                                "<Orders><Order><Id>&x;</Id><Qty>q&b;</Qty></Order></Orders>";
    ASSERT_TRUE(Read(Xml(WriteFile(QStringLiteral("ent.xml"), entities), true)));
    EXPECT_EQ(Values(), QStringList{"~|qAAAAAAAAAAAAAAAA"});

    // A stylesheet may not write files.
    const QString target = Dir + QStringLiteral("/written.txt");
    TReaderConnection t = Xml(WriteFile(QStringLiteral("o.xml"), Orders), true);
    t.XMLTransformationType = xttXSLT;
    t.XMLTransformation =
        QStringLiteral(
            "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
            "xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\">"
            "<xsl:template match=\"/\"><exsl:document href=\"%1\">x</exsl:document><Orders/></xsl:template>"
            "</xsl:stylesheet>")
            .arg(target);
    Reader.SetConnection(t);
    EXPECT_THROW(Reader.ReadData(), EZelError);
    EXPECT_FALSE(QFile::exists(target));

    // A file that is no XML fails the read.
    Reader.SetConnection(Xml(WriteFile(QStringLiteral("bad.xml"), "<Orders><Order>"), true));
    EXPECT_THROW(Reader.ReadData(), EZelError);
}

// The entities that the document declares itself are written out, as every XML reader does; an
// external one is never read; entities that expand beyond all measure are refused.
TEST_F(DocumentSource, XmlInternalEntitiesAreSubstituted)
{
    const QByteArray big(1024 * 1024, 'x');
    QByteArray bomb = "<!ENTITY m \"" + big + "\">";
    bomb += "<!ENTITY t \"" + QByteArray("&m;").repeated(20) + "\">";
    const struct
    {
        const char *What;
        QByteArray Subset;
        QByteArray Record;
        QStringList Values;
        QString Refused;
    } cases[] = {
        {"in and between texts", "<!ENTITY e \"E\">", "<Id>x&e;y</Id><Qty>&e;</Qty>", {"xEy|E"}, {}},
        {"entities in entities, characters",
         "<!ENTITY a \"AA\"><!ENTITY b \"&a;-&#65;\">",
         "<Id>&b;</Id><Qty>1&lt;2&b;</Qty>",
         {"AA-A|1<2AA-A"},
         {}},
        {"an external entity",
         "<!ENTITY x SYSTEM \"file:///etc/hostname\"><!ENTITY y \"&x;\">",
         "<Id>1&x;2</Id><Qty>&y;</Qty>",
         {"12|~"},
         {}},
        {"a reference loop",
         "<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">",
         "<Id>&a;</Id>",
         {},
         "entity reference loop"},
        {"more than 16 MiB", bomb, "<Id>&t;</Id>", {}, "its entities expand to more than 16 MiB of text"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Rows.clear();
        const QString file =
            WriteFile(QStringLiteral("e.xml"), "<?xml version=\"1.0\"?><!DOCTYPE Orders [" + c.Subset +
                                                   "]><Orders><Order>" + c.Record + "</Order></Orders>");
        if (c.Refused.isEmpty()) {
            ASSERT_TRUE(Read(Xml(file, true)));
            EXPECT_EQ(Values(), c.Values);
            continue;
        }
        try {
            Read(Xml(file, true));
            ADD_FAILURE() << "read";
        } catch (const EZelError &e) {
            EXPECT_TRUE(e.message().contains(c.Refused)) << e.message().toStdString();
        }
    }
}

QByteArray attributes(int Count)
{
    QByteArray text;
    for (int i = 1; i <= Count; ++i)
        text += " a" + QByteArray::number(i) + "=\"\"";
    return text;
}

QString readError(const std::function<void()> &Read)
{
    try {
        Read();
    } catch (const EZelError &e) {
        return e.message();
    }
    return QStringLiteral("no error");
}

// The parser compares each attribute of an element with every other one: an element with more than
// a thousand is refused before it is parsed. Only attributes of start tags count.
TEST_F(DocumentSource, XmlElementsWithTooManyAttributesAreRefused)
{
    const QByteArray equals = QByteArray("=").repeated(3000);
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const QByteArray tooMany = "<Orders>\n<Order" + attributes(1001) + "><Id>1</Id></Order></Orders>";
    const struct
    {
        const char *What;
        QByteArray Document;
        QString Refused;
    } cases[] = {
        {"a thousand", "<Orders><Order" + attributes(1000) + "><Id>1</Id></Order></Orders>", {}},
        {"one more", tooMany, "an element has more than 1000 attributes (line 2)"},
        {"in UTF-16", utf16.encode(QString::fromLatin1(tooMany)),
         "an element has more than 1000 attributes (line 2)"},
        {"signs in values, text, comments, instructions, CDATA and the document type",
         "<?xml version=\"1.0\"?><!DOCTYPE Orders [<!ENTITY e \"]>" + equals + "\"><!-- ]> " + equals +
             " --><?p " + equals + " ?>]><!--" + equals + "--><?p " + equals + "?><Orders><Order a=\"" +
             equals + "\" b='>" + equals + "'><Id>1</Id><Qty><![CDATA[<x " + equals + ">]]>" + equals +
             "</Qty></Order></Orders>",
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Rows.clear();
        const QString file = WriteFile(QStringLiteral("a.xml"), c.Document);
        if (c.Refused.isEmpty()) {
            ASSERT_TRUE(Read(Xml(file, true)));
            ASSERT_EQ(Values().size(), 1);
            EXPECT_EQ(Values().at(0).section(QLatin1Char('|'), 0, 0), QStringLiteral("1"));
            continue;
        }
        EXPECT_EQ(readError([&] { Read(Xml(file, true)); }),
                  QStringLiteral("The XML document \"%1\" cannot be read: %2").arg(file, c.Refused));
        EXPECT_TRUE(Rows.empty());
    }
}

// A record is read whole while the rest of the document streams past: what one record may hold is
// bounded, and a record past the bound is refused, naming it and its line; a wide record loads.
TEST_F(DocumentSource, XmlRecordsPastTheRecordBoundAreRefused)
{
    QByteArray manyNodes = "<Order><Id>2</Id>";
    for (int i = 0; i < 120; ++i)
        manyNodes += "<x" + attributes(900) + "/>";
    manyNodes += "</Order>";
    const struct
    {
        const char *What;
        QByteArray Records;
        QString Refused;
    } cases[] = {
        {"900 attributes on each record",
         "<Order" + attributes(900) + "><Id>1</Id><Qty>2</Qty></Order>\n<Order" + attributes(900) +
             "><Id>2</Id></Order>",
         {}},
        {"more than 100000 elements and attributes", "<Order><Id>1</Id></Order>\n" + manyNodes,
         "the record <Order> at line 3 holds more than 100000 elements and attributes"},
        {"more than 16 MiB of text",
         "<Order><Id>" + QByteArray(8 * 1024 * 1024, 'x') + "</Id><Qty>" +
             QByteArray(8 * 1024 * 1024 + 1, 'y') + "</Qty></Order>",
         "the record <Order> at line 2 holds more than 16 MiB of text"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Rows.clear();
        const QString file = WriteFile(QStringLiteral("r.xml"), "<Orders>\n" + c.Records + "\n</Orders>");
        if (c.Refused.isEmpty()) {
            ASSERT_TRUE(Read(Xml(file, true)));
            EXPECT_EQ(Values(), (QStringList{"1|2", "2|~"}));
            continue;
        }
        EXPECT_EQ(readError([&] { Read(Xml(file, true)); }),
                  QStringLiteral("The XML document \"%1\" cannot be read: %2").arg(file, c.Refused));
        EXPECT_TRUE(Rows.empty());
    }
}

const QString Identity =
    QStringLiteral("<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                   "<xsl:template match=\"/\"><xsl:copy-of select=\".\"/></xsl:template></xsl:stylesheet>");

// A document streams past, whatever its size. A stylesheet reads it whole, as a tree that takes
// many times the file's size: a file past the cap is refused unread when the package transforms it.
TEST_F(DocumentSource, XmlFilesPastTheSizeCapAreRefusedOnlyForAStylesheet)
{
    QByteArray document = "<Orders>";
    const QByteArray comment = "<!--" + QByteArray(1024 * 1024, 'c') + "-->\n";
    document.reserve(66 * comment.size());
    for (int i = 1; i <= 65; ++i)
        document += "<Order><Id>" + QByteArray::number(i) + "</Id></Order>" + comment;
    document += "</Orders>";
    ASSERT_GT(document.size(), 64 * 1024 * 1024);
    const QString big = WriteFile(QStringLiteral("big.xml"), document);
    document.clear();
    ASSERT_TRUE(Read(Xml(big, true)));
    ASSERT_EQ(Rows.size(), 65u);
    EXPECT_EQ(Values().back(), QStringLiteral("65"));

    const QString file = WriteFile(QStringLiteral("sparse.xml"), "<Orders><Order><Id>1</Id></Order>");
    ASSERT_EQ(::truncate(file.toUtf8().constData(), 64 * 1024 * 1024 + 1), 0);
    TReaderConnection t = Xml(file, true);
    t.XMLTransformationType = xttXSLT;
    t.XMLTransformation = Identity;
    EXPECT_EQ(readError([&] { Read(t); }),
              QStringLiteral("The XML document \"%1\" cannot be read: it is larger than 64 MiB").arg(file));
}

// The file is read in blocks of 1 MiB as the parse goes, its encoding decided over the whole file
// first: a character across two blocks reads whole, and a byte that is no UTF-8 anywhere in the
// file makes the whole file text of the 8-bit code page.
TEST_F(DocumentSource, XmlFileEncodingIsDecidedOverTheWholeFile)
{
    constexpr int block = 1024 * 1024;
    // A document whose text X starts at byte Offset, with the record after.
    auto document = [](const QByteArray &Start, int Offset, const QByteArray &X, const QByteArray &After) {
        QByteArray text = Start + "<Orders><!--";
        text += QByteArray(Offset - text.size() - 14, 'c') + "--><Order><Id>";
        EXPECT_EQ(text.size(), Offset);
        return text + X + "</Id></Order>" + After + "</Orders>";
    };
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const QString e = QString::fromUtf8("\xc3\xa9");
    const QString smiley = QString::fromUtf8("\xf0\x9f\x98\x80");
    const struct
    {
        const char *What;
        QByteArray Document;
        QString Value;
    } cases[] = {
        {"UTF-8 across two blocks", document({}, block - 1, "\xc3\xa9", {}), e},
        {"UTF-8 with a byte-order mark", document("\xEF\xBB\xBF", block - 1, "\xc3\xa9", {}), e},
        {"a byte that is no UTF-8 in a later block",
         document({}, block - 1, "\xc3\xa9", "<!--" + QByteArray(block, 'c') + "\xe9-->"),
         QString::fromUtf8("\xc3\x83\xc2\xa9")},
        // A character of two 16-bit units, its bytes from the first block's last two on.
        {"UTF-16 across two blocks",
         utf16.encode(QString::fromLatin1(document({}, block / 2 - 2, "x", {}))
                          .replace(QStringLiteral("<Id>x"), QStringLiteral("<Id>") + smiley)),
         smiley},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Rows.clear();
        ASSERT_TRUE(Read(Xml(WriteFile(QStringLiteral("e.xml"), c.Document), true)));
        EXPECT_EQ(Values(), QStringList{c.Value});
    }
}

// A comment before or after the root element whose text begins with ">" or "->" reads whole when a
// block of the file ends inside it, wherever the block ends, and so does one that the parser's own
// cut of a document's first 45 bytes ends in (the parser would take the opening "<!--" and those
// characters for a comment's end, and refuse it as unfinished); past 16 MiB such a comment is
// refused.
TEST_F(DocumentSource, XmlCommentsOutsideTheRootReadWholeAcrossBlocks)
{
    constexpr int block = 1024 * 1024;
    const QByteArray root = "<Orders><Order><Id>1</Id></Order></Orders>";
    // Comment, its first byte Cut bytes before byte End.
    auto document = [&](int End, bool Before, const QByteArray &Comment, int Cut) {
        const QByteArray start = Before ? QByteArray() : root;
        const QByteArray padding = "<!--" + QByteArray(End - Cut - start.size() - 7, 'p') + "-->";
        return start + padding + Comment + (Before ? root : QByteArray());
    };
    for (const int end : {45, block}) {
        for (const bool before : {true, false}) {
            for (const QByteArray &comment : {QByteArray("<!-->x-->"), QByteArray("<!--->x-->")}) {
                for (int cut = 1; cut < comment.size() && (before || end == block); ++cut) {
                    SCOPED_TRACE(QStringLiteral("%1 %2 cut after %3 of byte %4")
                                     .arg(before ? "before" : "after", comment)
                                     .arg(cut)
                                     .arg(end)
                                     .toStdString());
                    Rows.clear();
                    const QByteArray text = document(end, before, comment, cut);
                    ASSERT_EQ(text.indexOf(comment), end - cut);
                    ASSERT_TRUE(Read(Xml(WriteFile(QStringLiteral("c.xml"), text), true)));
                    EXPECT_EQ(Values(), QStringList{"1"});
                }
            }
        }
    }
    const QString file =
        WriteFile(QStringLiteral("long.xml"), root + "<!-->" + QByteArray(17 * block, 'x') + "-->");
    EXPECT_EQ(readError([&] { Read(Xml(file, true)); }),
              QStringLiteral("The XML document \"%1\" cannot be read: a comment outside the root element is "
                             "longer than 16 MiB (line 1)")
                  .arg(file));
}

// What the elements outside the records keep until they end (their texts, and the comments,
// instructions and references among them) is bounded as a record is; comments between records
// are freed at the next record.
TEST_F(DocumentSource, XmlElementsOutsideTheRecordsKeepBoundedText)
{
    const QByteArray megabyte(1024 * 1024, 't');
    const struct
    {
        const char *What;
        QByteArray Document;
        QString Refused;
    } cases[] = {
        {"comments between records",
         "<Orders>\n" + ("<Order><Id>1</Id></Order>" + QByteArray("<!---->").repeated(60000)).repeated(3) +
             "</Orders>",
         {}},
        {"17 MiB of text",
         "<Orders>\n<Order><Id>1</Id></Order>" + (megabyte + "<!---->").repeated(17) + "</Orders>",
         "the element <Orders> at line 1 keeps more than 16 MiB of text outside its records"},
        {"more than 100000 comments",
         "<Orders>\n<Order><Id>1</Id></Order>" + QByteArray("<!---->").repeated(100001) + "</Orders>",
         "the element <Orders> at line 1 keeps more than 100000 comments, instructions, references and "
         "other nodes outside its records"},
        {"comments after the root element",
         "<Orders><Order><Id>1</Id></Order></Orders>\n" + QByteArray("<?p?>").repeated(100001),
         "the document keeps more than 100000 comments, instructions, references and other nodes outside "
         "its records"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Rows.clear();
        const QString file = WriteFile(QStringLiteral("k.xml"), c.Document);
        if (c.Refused.isEmpty()) {
            ASSERT_TRUE(Read(Xml(file, true)));
            EXPECT_EQ(Values(), (QStringList{"1", "1", "1"}));
            continue;
        }
        EXPECT_EQ(readError([&] { Read(Xml(file, true)); }),
                  QStringLiteral("The XML document \"%1\" cannot be read: %2").arg(file, c.Refused));
        EXPECT_TRUE(Rows.empty());
    }
}

// An entity's elements count where the entity is referred to, as though it were written out: a
// record in it is a row, an element in it inside a record a column.
TEST_F(DocumentSource, XmlElementsOfEntitiesAreRecordsAndColumns)
{
    const QString file =
        WriteFile(QStringLiteral("e.xml"), "<!DOCTYPE Orders [<!ENTITY two \"<Order><Id>2</Id></Order>\">"
                                           "<!ENTITY qty \"<Qty>7</Qty>\">]>"
                                           "<Orders>&two;<Order><Id>1</Id>&qty;</Order> &two;</Orders>");
    ASSERT_TRUE(Read(Xml(file, true)));
    EXPECT_EQ(Names(), (QStringList{"[Id]", "[Qty]"}));
    EXPECT_EQ(Values(), (QStringList{"2|~", "1|7", "2|~"}));
}

// Text the parser cannot convert from the document's encoding fails the read, rather than end the
// document there as though it were complete.
TEST_F(DocumentSource, XmlTextNotInItsEncodingFailsTheRead)
{
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    QByteArray document =
        utf16.encode(QStringLiteral("<Orders><Order><Id>1</Id></Order><Order><Id>#</Id></Order></Orders>"));
    // A first half of a surrogate pair with no second half.
    const qsizetype hash = document.indexOf(QByteArray("#\0", 2));
    document[hash] = '\x00';
    document[hash + 1] = '\xd8';
    const QString file = WriteFile(QStringLiteral("u.xml"), document);
    EXPECT_TRUE(readError([&] {
                    Read(Xml(file, true));
                }).startsWith(QStringLiteral("The XML document \"%1\" cannot be read: ").arg(file)));
    EXPECT_TRUE(Rows.empty());
}

// A file that can be read only once (a named pipe) is read into memory and walked from there.
TEST_F(DocumentSource, XmlFromANamedPipeIsReadOnce)
{
    const QString pipe = Dir + QStringLiteral("/pipe.xml");
    ASSERT_EQ(::mkfifo(pipe.toUtf8().constData(), 0600), 0);
    std::thread writer([&] {
        QFile file(pipe);
        if (file.open(QIODevice::WriteOnly))
            file.write(Orders);
    });
    const bool read = Read(Xml(pipe, true));
    // A writer still waiting for a reader (the read failed before it opened the pipe) is let go.
    const int release = ::open(pipe.toUtf8().constData(), O_RDONLY | O_NONBLOCK);
    writer.join();
    ::close(release);
    ASSERT_TRUE(read);
    EXPECT_EQ(Values(), (QStringList{"1|5|~|~", "2|7|~|hidden"}));
}

// A stop asked while a long document is parsed ends the parse: no row, no error.
TEST_F(DocumentSource, XmlParseStopsWhenTheRunIsStopped)
{
    QByteArray document = "<Orders>";
    for (int i = 0; i < 40000; ++i)
        document += "<Order><Id>" + QByteArray::number(i) + "</Id><Qty>12345678901234567890</Qty></Order>\n";
    document += "</Orders>";
    ASSERT_GT(document.size(), 2 * 1024 * 1024);
    const QString file = WriteFile(QStringLiteral("long.xml"), document);
    int reports = 0;
    // The stop comes with the second look, after the first block has been parsed.
    Reader.onProgress = [&](TStatusInfo &, bool &Stop) { Stop = ++reports == 2; };
    Read(Xml(file, true));
    EXPECT_GE(reports, 2);
    EXPECT_TRUE(Rows.empty());

    // Without the stop the same document is read whole.
    Reader.onProgress = nullptr;
    ASSERT_TRUE(Read(Xml(file, true)));
    EXPECT_EQ(Rows.size(), 40000u);
}

TEST_F(DocumentSource, JsonValuesKeepTheirText)
{
    const QString file =
        WriteFile(QStringLiteral("a.json"),
                  "\xEF\xBB\xBF[{\"id\": 1, \"big\": 123456789012345678901234567890, \"n\": -0, \"f\": 1.50, "
                  "\"s\": \"caf\\u00e9 \\\"q\\\"\", \"t\": true, \"z\": null, \"o\": {\"a\": [1]}, \"arr\": "
                  "[1, [2, \"x\"], {\"k\": false}]},\n"
                  " {\"big\": \"first\", \"id\": 2, \"n\": false},\n"
                  " {\"id\": 3, \"big\": 4, \"n\": 5, \"f\": 6, \"s\": 7, \"t\": 8, \"z\": 9, \"o\": 10, "
                  "\"arr\": 11, \"more\": 12}]");
    ASSERT_TRUE(Read(Json(file)));
    // Members go to the columns of their names, whatever their order; one an object lacks is NULL;
    // a member first met in a later object is a column too.
    EXPECT_EQ(Names(), (QStringList{"id", "big", "n", "f", "s", "t", "z", "o", "arr", "more"}));
    EXPECT_EQ(Values(),
              (QStringList{
                  QString::fromUtf8("1|123456789012345678901234567890|-0|1.50|caf\xc3\xa9 \"q\"|True|null||"
                                    "[1,[2,\"x\"],{\"k\":false}]|~"),
                  QStringLiteral("2|first|False|~|~|~|~|~|~|~"), QStringLiteral("3|4|5|6|7|8|9|10|11|12")}));
    EXPECT_TRUE(Logged(QStringLiteral("Information: Data Source has: 3 Record(s)")));
    EXPECT_EQ(Rows[2].LastFile, 1);
    EXPECT_EQ(Rows[1].LastFile, 0);
}

// A file shaped like Debian's iso-codes: members that only some objects have, and an object whose
// members come in another order.
TEST_F(DocumentSource, JsonMembersGoToTheColumnsOfTheirNames)
{
    TReaderConnection c = Json(sourceDir() + QStringLiteral("/tests/reader/data/countries.json"));
    c.Xml.HasRootNode = true;
    c.Xml.RootNode = QStringLiteral("3166-1");
    ASSERT_TRUE(Read(c));
    QFile golden(sourceDir() + QStringLiteral("/tests/reader/data/countries.rows"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    const QStringList expected =
        QString::fromUtf8(golden.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(Names().join(QLatin1Char('|')), expected.value(0));
    EXPECT_EQ(Values(), expected.mid(1));
    EXPECT_EQ(Reader.FieldDescs.size(), 7u);
}

// An element that is no object is a rejected row, named by its index, its text kept.
TEST_F(DocumentSource, JsonElementsThatAreNoObjectsAreRejected)
{
    const QString rejected = Dir + QStringLiteral("/rejected.txt");
    Reader.SetWriteRejected(true);
    Reader.SetRejectedFile(rejected);
    const QString file =
        WriteFile(QStringLiteral("m.json"), "[{\"a\": 1}, 2, \"x\", [1, {\"b\": [2]}], null, {\"b\": 3}]");
    TReaderConnection c = Json(file);
    c.RQuote.clear();
    ASSERT_TRUE(Read(c));
    EXPECT_EQ(Names(), (QStringList{"a", "b"}));
    EXPECT_EQ(Values(), (QStringList{"1|~", "~|3"}));
    for (int index = 1; index <= 4; ++index)
        EXPECT_TRUE(
            Logged(QStringLiteral("Error: Record/Line:%1 Record Rejected: the element at index %2 of the "
                                  "array in \"%3\" is no object")
                       .arg(index + 1)
                       .arg(index)
                       .arg(file)))
            << Log.join('\n').toStdString();
    Reader.SetRejectedFile(QString());
    QFile written(rejected);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts),
              (QStringList{"2", "\"\"\"x\"\"\"", "\"[1,{\"\"b\"\":[2]}]\"", "null"}));
}

// The parser holds a whole token in memory: a string (or a run of white space, brackets and
// literals) past 16 MiB and a number past 1024 characters are refused, naming the file and the cap;
// the log quotes at most 300 characters of a token.
TEST_F(DocumentSource, JsonTokensPastTheirCapsAreRefused)
{
    const qsizetype text = 16 * 1024 * 1024;
    // A fraction, so that the number fits a double however many digits it has.
    const QByteArray digits = "0." + QByteArray("7").repeated(1022);
    const struct
    {
        const char *What;
        QByteArray Value;
        QString Refused;
    } cases[] = {
        {"a number of 1024 characters", digits, {}},
        {"one more digit", digits + "7", "a number or literal is longer than 1024 characters (at byte 1032)"},
        {"a literal as long", "t" + QByteArray("r").repeated(1024),
         "a number or literal is longer than 1024 characters"},
        {"a string of 16 MiB with its quotes", '"' + QByteArray(text - 2, 's') + '"', {}},
        {"one more character", '"' + QByteArray(text - 1, 's') + '"',
         "a string is longer than 16 MiB (at byte 16777224)"},
        {"an escape does not end it", '"' + QByteArray("\\\"").repeated(text / 2) + '"',
         "a string is longer than 16 MiB"},
        {"white space", "1" + QByteArray(text + 1, ' '),
         "more than 16 MiB of white space and brackets stand between two values"},
        // The parser lets go of what it holds at a string or number only: literals, commas and
        // brackets after the member's name add up, a number between them starts the count again.
        {"literals", "[" + QByteArray("true,false,null,").repeated(text / 16) + "true]",
         "more than 16 MiB of white space and brackets stand between two values, counting true, false "
         "and null with them (at byte 16777222)"},
        {"literals with numbers between them",
         "[" + QByteArray("true,false,0,").repeated(text / 13 + 1) + "0]",
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Rows.clear();
        Log.clear();
        const QString file = WriteFile(QStringLiteral("t.json"), "[{\"a\": " + c.Value + "}]");
        if (c.Refused.isEmpty()) {
            ASSERT_TRUE(Read(Json(file)));
            ASSERT_EQ(Rows.size(), 1u);
            EXPECT_EQ(Rows[0].Values.value(0).size(),
                      c.Value.startsWith('"') ? c.Value.size() - 2 : c.Value.size());
            continue;
        }
        EXPECT_EQ(readError([&] { Read(Json(file)); }), QStringLiteral("Not able to read the data"));
        const QString expected =
            QStringLiteral("Error: The JSON file \"%1\" cannot be read: %2").arg(file, c.Refused);
        EXPECT_TRUE(LoggedStart(expected)) << Log.join('\n').left(2000).toStdString();
        EXPECT_TRUE(Rows.empty());
    }

    // A token the parser stops at is quoted by its first 300 characters.
    Log.clear();
    const QString bad =
        WriteFile(QStringLiteral("b.json"), "[{\"a\": \"" + QByteArray(100000, 'q') + "\x01\"}]");
    EXPECT_EQ(readError([&] { Read(Json(bad)); }), QStringLiteral("Not able to read the data"));
    ASSERT_EQ(Log.filter(QStringLiteral("Error: ")).size(), 1);
    const QString logged = Log.filter(QStringLiteral("Error: ")).at(0);
    EXPECT_TRUE(logged.contains(QStringLiteral("; last read: '\"") + QString(299, 'q') +
                                QStringLiteral("... (100009 characters)'")))
        << logged.left(1000).toStdString();
    EXPECT_LT(logged.size(), 700);
}

// Each row is as wide as the member names of all the objects: past the cap on them the file is
// refused, naming the file and the cap, whichever way it is parsed (a number too long for 64 bits
// takes the careful way). Up to the cap each row costs only the members it has.
TEST_F(DocumentSource, JsonMemberNamesPastTheCapAreRefused)
{
    qint64 rows = 0;
    QString last;
    Reader.onSetData = [&](const TTrValues &Row) {
        ++rows;
        for (const TTrValue &value : Row) {
            if (!value.ValueIsNull)
                last = value.FieldName + QLatin1Char('=') + value.StrValue;
        }
    };
    const auto objects = [](qsizetype Names, const QByteArray &Extra) {
        QByteArray text = "[";
        for (qsizetype i = 0; i < Names; ++i)
            text += "{\"m" + QByteArray::number(i) + "\": " + QByteArray::number(i) + "},";
        return text + "{\"m0\": " + Extra + "}]";
    };
    for (const QByteArray &extra : {QByteArray("1"), QByteArray("123456789012345678901234567890")}) {
        SCOPED_TRACE(extra.toStdString());
        rows = 0;
        Log.clear();
        ASSERT_TRUE(Read(Json(WriteFile(QStringLiteral("wide.json"), objects(16384, extra)))));
        EXPECT_EQ(rows, 16385);
        EXPECT_EQ(Reader.FReadData.size(), 16384u);
        EXPECT_EQ(last, QStringLiteral("m0=") + QString::fromLatin1(extra));

        rows = 0;
        const QString file = WriteFile(QStringLiteral("wider.json"), objects(16385, extra));
        EXPECT_EQ(readError([&] { Read(Json(file)); }), QStringLiteral("Not able to read the data"));
        EXPECT_TRUE(Logged(QStringLiteral("Error: The JSON file \"%1\" cannot be read: its objects have more "
                                          "than 16,384 member names (columns), the most read")
                               .arg(file)))
            << Log.join('\n').left(2000).toStdString();
        EXPECT_EQ(rows, 0);
    }
}

// Most documents are parsed the fast way; one it cannot vouch for (here: for a number too long for
// 64 bits) the careful way. Both give the same rows, the same rejected texts and the same columns.
TEST_F(DocumentSource, JsonRowsAreTheSameWhicheverWayTheFileIsParsed)
{
    const QByteArray elements =
        R"({"s": "a\"b\\c\/d\u00e9\t\u0001", "n": -1.5e3, "t": true, "f": false, "z": null,)"
        R"( "o": {"x": [1]}, "a": [1, "q\"\n\u001f", [], {}, {"k": "\u00e9", "l": [null, true, 0.50]}]},)"
        "\n\t{\"n\": 2, \"s\": \"x\", \"s\": \"last\", \"new\": 0},  7, \"str\\u0001\", [1, {\"b\": 2}], "
        "null, "
        "false, {}";
    const struct
    {
        const char *What;
        QByteArray Before, After;
        const char *RootNode;
    } cases[] = {
        {"the document is the array", "\xEF\xBB\xBF [", "\n] \n", nullptr},
        {"the array is a member", R"({"before": {"x": [1, "]"]}, "n": "]", "data" :[)",
         R"(], "after": [{"y": 1}], "data": 5})", "data"},
    };
    const QString rejected = Dir + QStringLiteral("/rejected.txt");
    auto readRows = [&](const QByteArray &Document, const char *RootNode) {
        Rows.clear();
        Log.clear();
        QFile::remove(rejected);
        Reader.SetWriteRejected(true);
        Reader.SetRejectedFile(rejected);
        TReaderConnection c = Json(WriteFile(QStringLiteral("w.json"), Document));
        c.Xml.HasRootNode = RootNode != nullptr;
        c.Xml.RootNode = QString::fromLatin1(RootNode);
        c.RQuote.clear();
        EXPECT_TRUE(Read(c));
        Reader.SetRejectedFile(QString());
        QFile written(rejected);
        EXPECT_TRUE(written.open(QIODevice::ReadOnly));
        return QStringList{Names().join(QLatin1Char('|')), Values().join(QLatin1Char('\n')),
                           QString::fromUtf8(written.readAll())};
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const QStringList fast = readRows(c.Before + elements + c.After, c.RootNode);
        EXPECT_EQ(fast.at(0), QStringLiteral("s|n|t|f|z|o|a|new"));
        EXPECT_EQ(fast.at(1).toStdString(),
                  std::string("a\"b\\c/d\xc3\xa9\t\x01|-1.5e3|True|False|null||"
                              "[1,\"q\\\"\\n\\u001f\",[],{},{\"k\":\"\xc3\xa9\",\"l\":[null,"
                              "true,0.50]}]|~\n"
                              "last|2|~|~|~|~|~|0\n~|~|~|~|~|~|~|~"));
        const QStringList careful =
            readRows(c.Before + elements + ", 123456789012345678901234567890" + c.After, c.RootNode);
        EXPECT_EQ(careful.at(0), fast.at(0));
        EXPECT_EQ(careful.at(1).toStdString(), fast.at(1).toStdString());
        EXPECT_EQ(careful.at(2).toStdString(),
                  (fast.at(2) + QStringLiteral("123456789012345678901234567890\r\n")).toStdString());
    }
}

TEST_F(DocumentSource, JsonRootNodeAndFailures)
{
    const QString file =
        WriteFile(QStringLiteral("r.json"), "{\"count\": 2, \"data\": [{\"a\": 1}, {\"a\": 2}]}");
    TReaderConnection c = Json(file);
    c.Xml.HasRootNode = true;
    c.Xml.RootNode = QStringLiteral("data");
    ASSERT_TRUE(Read(c));
    EXPECT_EQ(Values(), (QStringList{"1", "2"}));

    ASSERT_TRUE(Read(Json(WriteFile(QStringLiteral("e.json"), "[]"))));
    EXPECT_TRUE(Logged(QStringLiteral("Information: Data Source has: 0 Record(s)")));

    Rows.clear();
    TReaderConnection other = c;
    other.Xml.RootNode = QStringLiteral("Data");
    const TReaderConnection failing[] = {other, Json(file),
                                         Json(WriteFile(QStringLiteral("s.json"), "[{\"a\": 1}, {\"a\": ]"))};
    for (const TReaderConnection &f : failing) {
        Reader.SetConnection(f);
        try {
            Reader.ReadData();
            ADD_FAILURE() << "no error for " << f.SourceFile.toStdString();
        } catch (const EZelError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Not able to read the data"));
        }
    }
    // The document is checked before any row is delivered.
    EXPECT_TRUE(Rows.empty());
}

} // namespace
