// The fuzz harness of the XML source's record walk (support/FuzzDriver.h). One input is a byte that
// sets the size of the blocks the file is parsed in (so that the parse cuts the text anywhere), then
// the document. Each input is written to a file and walked as the XML source walks it, with every
// combination of table and record tag out of a few names and with and without ignored tags. A long
// round under libFuzzer: fuzz_xml -runs=500000 -max_len=4096 -timeout=20 corpus.
//
// A walk of the stream is checked against the walk the source makes over the document's whole
// tree, built the same way with every entity written out: the same error, or the same columns,
// record count and rows. A difference stops the run, showing both.

#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlRecordWalk.h"
#include "support/FuzzDriver.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <optional>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

struct
{
    // Inputs refused with a message (the document does not parse, or exceeds a bound).
    long long Refused = 0;
    // Walks, and the rows they delivered.
    long long Walks = 0;
    long long Rows = 0;
} Tally;
QString InputFile;

// The tags the walks take in turn as table and record tag; the seeds use them (and c for columns).
const QString Tags[] = {QStringLiteral("t"), QStringLiteral("r"), QStringLiteral("x:r")};

struct TWalked
{
    QString Error;
    QStringList Columns;
    qint64 Records = 0;
    bool TableSeen = false;
    bool TableContent = false;
    std::vector<QStringList> Rows;

    bool operator==(const TWalked &) const = default;
};

// The walk of the source over a tree: every element with the table tag outside a table is a table,
// every element with the record tag inside a table and outside a record a record.
class TTreeWalk
{
public:
    TTreeWalk(const QString &TableTag, const QString &RecordTag, bool IgnoreTags)
        : FTable(TableTag)
        , FRecord(RecordTag)
        , FIgnore(IgnoreTags)
    {}

    TWalked Walk(const xmlNode *Root)
    {
        Flags(Root);
        Collect(Root, true);
        Result.Columns = FColumns;
        Rows(Root, true);
        return Result;
    }

private:
    static QString Name(const xmlNode *Node) { return TXmlDocument::QualifiedName(Node); }

    void Add(const QString &Name)
    {
        if (FIndex.contains(Name.toLower()))
            return;
        FIndex.insert(Name.toLower(), FColumns.size());
        FColumns << Name;
    }
    void AddBelow(const xmlNode *Node)
    {
        for (const xmlNode *child = Node->children; child; child = child->next) {
            if (child->type == XML_ELEMENT_NODE) {
                Add(Name(child));
                AddBelow(child);
            }
        }
    }
    // An element has the table tag; an element's parent has it.
    void Flags(const xmlNode *Node)
    {
        Result.TableSeen = Result.TableSeen || Name(Node) == FTable;
        for (const xmlNode *child = Node->children; child; child = child->next) {
            if (child->type == XML_ELEMENT_NODE) {
                Result.TableContent = Result.TableContent || Name(Node) == FTable;
                Flags(child);
            }
        }
    }
    void Collect(const xmlNode *Node, bool ExpectTable)
    {
        const QString name = Name(Node);
        if (ExpectTable && name == FTable) {
            if (!FIgnore) {
                Add(name);
                AddBelow(Node);
                return;
            }
            ExpectTable = false;
        } else if (!ExpectTable && name == FRecord && FIgnore) {
            AddBelow(Node);
            return;
        }
        for (const xmlNode *child = Node->children; child; child = child->next) {
            if (child->type == XML_ELEMENT_NODE)
                Collect(child, ExpectTable);
        }
    }
    void Give(QStringList &Row, const xmlNode *Node)
    {
        const qsizetype column = FIndex.value(Name(Node).toLower(), -1);
        if (column >= 0)
            Row[column] = TXmlDocument::ElementText(Node);
    }
    void Rows(const xmlNode *Node, bool ExpectTable)
    {
        const QString name = Name(Node);
        if (ExpectTable && name == FTable) {
            ExpectTable = false;
        } else if (!ExpectTable && name == FRecord) {
            ++Result.Records;
            QStringList row(FColumns.size());
            if (Node->children) {
                Give(row, Node);
                for (const xmlNode *up = Node->parent; up && up->type == XML_ELEMENT_NODE; up = up->parent) {
                    Give(row, up);
                    if (Name(up) == FTable)
                        break;
                }
                for (const xmlNode *child = Node->children; child; child = child->next) {
                    if (child->type == XML_ELEMENT_NODE)
                        Give(row, child);
                }
            }
            Result.Rows.push_back(row);
            return;
        }
        for (const xmlNode *child = Node->children; child; child = child->next) {
            if (child->type == XML_ELEMENT_NODE)
                Rows(child, ExpectTable);
        }
    }

    const QString FTable;
    const QString FRecord;
    const bool FIgnore;
    QStringList FColumns;
    QHash<QString, qsizetype> FIndex;
    TWalked Result;
};

TWalked StreamWalk(const QString &Table, const QString &Record, bool Ignore, TXmlText &Text)
{
    TWalked walked;
    TXmlRecordWalk walk(Table, Record, Ignore);
    try {
        walk.Scan(Text);
        walked.Columns = walk.Columns();
        walked.Records = walk.Records();
        walked.TableSeen = walk.TableSeen();
        walked.TableContent = walk.TableContent();
        walk.Read(Text, [&](const QStringList &Row) {
            if (Row.size() != walked.Columns.size()) {
                std::fprintf(stderr, "fuzz_xml: a row of %lld values for %lld columns\n", qint64(Row.size()),
                             qint64(walked.Columns.size()));
                std::abort();
            }
            walked.Rows.push_back(Row);
            return true;
        });
    } catch (const EZelError &e) {
        walked = TWalked();
        walked.Error = e.message();
    }
    return walked;
}

QString Shown(const TWalked &W)
{
    if (!W.Error.isEmpty())
        return QStringLiteral("error: ") + W.Error;
    QString text = QStringLiteral("columns %1; %2 records; table seen %3, with content %4")
                       .arg(W.Columns.join(QLatin1Char('|')))
                       .arg(W.Records)
                       .arg(W.TableSeen)
                       .arg(W.TableContent);
    for (const QStringList &row : W.Rows)
        text += QStringLiteral("\n  ") + row.join(QLatin1Char('|'));
    return text;
}

QByteArray Input(char Block, const QByteArray &Document)
{
    return QByteArray(1, Block) + Document;
}

// Small documents with CDATA sections, entities, comments, instructions, mixed text, nested
// elements of one name, namespaces, a document type and other encodings.
std::vector<QByteArray> Seeds()
{
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const QByteArray documents[] = {
        "<t><r><c>1</c><c>2</c></r><r>x<c>3</c>y</r></t>",
        "<t><![CDATA[ ]]><r>x</r><![CDATA[ ]]></t>",
        "<t><![CDATA[a]]><r>xyz</r><![CDATA[bc]]> <r><c><![CDATA[<]]>d<![CDATA[>]]></c></r>e</t>",
        "<?xml version=\"1.0\"?><!DOCTYPE t [<!ENTITY e \"E\"><!ENTITY n \"&e;<c>in</c>&e;\">"
        "<!ENTITY x SYSTEM \"file:///etc/hostname\">]><t>&e;<r><c>&n;</c>&e;&x;</r>&e; <r>&n;</r>&n;</t>",
        "<!DOCTYPE t [<!ENTITY m \"<![CDATA[cd]]><!--k--><r><c>e</c></r>\">]><t>&m;<r>&m;</r> &m;</t>",
        "<?p a?><!--c--><t><!--x--><?q?><r><!--in--><c>1<!--m-->2</c></r><?z?> <!-- --> "
        "<r><c/></r></t><!--after-->",
        "<t>head<d>skip<c>deep</c>tail</d> <r>a<c>b</c>c<d>d</d>e</r>mid<r>f</r>end</t>",
        "<t><t><r><r><c>1</c></r></r></t><r><t><c>2</c></t></r><c><r>3</r></c></t>",
        "<x:t xmlns:x=\"urn:x\" xmlns=\"urn:d\"><x:r "
        "x:a=\"1\"><c>1</c><x:c>2</x:c></x:r><r><C>3</C></r></x:t>",
        "<!DOCTYPE t [<!ATTLIST r id ID #IMPLIED ref IDREF #IMPLIED><!ATTLIST c d CDATA \"def\">]>"
        "<t><r id=\"a\" ref=\"b\"><c>1</c></r><r id=\"b\" ref=\"a\" xml:id=\"q\"><c xml:id=\"q\">2</c></r>"
        "<r id=\"a\"/></t>",
        utf16.encode(QString::fromUtf8("<t><r><c>\xc3\xa9</c> <c>\xf0\x9f\x98\x80</c></r></t>")),
        "<t><r><c>\xe9</c></r></t>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><t><r><c>\xe9</c></r></t>",
        "\xEF\xBB\xBF<t><r><c>\xc3\xa9</c></r></t>",
        "<t>&lt;&#65;<r><c>&amp;&#x42;&gt;</c><c/></r>&quot;\n  <r>\n    <c>\n    </c>\n  </r>\n</t>",
        "<t>a<d/> <d/>b<r>1</r>&#32;<d/> <r/></t>",
    };
    std::vector<QByteArray> seeds;
    for (const QByteArray &document : documents) {
        seeds.push_back(Input(0, document));
        seeds.push_back(Input(3, document));
    }
    return seeds;
}

// Fixed regional settings and the folder the inputs are written to.
void Start()
{
    SetRegionalSettings(TFormatSettings::fixedEnglish());
    InputFile = StartFuzzInputs("fuzz_xml") + QStringLiteral("/input.xml");
}

} // namespace

const TFuzzHarness ferrolin::test::FuzzHarness{
    .Name = "fuzz_xml",
    .Busy = "the walk",
    .Seeds = &Seeds,
    .Start = &Start,
    .Counts = {{"refused with a message", &Tally.Refused}, {"walks", &Tally.Walks}, {"rows", &Tally.Rows}},
    .Checks = "walked otherwise than its tree"};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    if (Size < 1)
        return 0;
    // 0 leaves the blocks their size; another value cuts the text every so many bytes.
    const qsizetype block = Data[0] == 0 ? TXmlText::BlockSize : qsizetype(Data[0] % 64) + 1;
    WriteFuzzInput(InputFile, QByteArrayView(reinterpret_cast<const char *>(Data) + 1, qsizetype(Size) - 1));
    TXmlDocument tree;
    QString treeError;
    try {
        tree.LoadFile(InputFile);
    } catch (const EZelError &e) {
        treeError = e.message();
    }
    // The file's text, read again from its start by each walk.
    std::optional<TXmlText> text;
    QString textError;
    try {
        text.emplace(InputFile, TXmlDocument::MaxBytes, block);
    } catch (const EZelError &e) {
        textError = e.message();
    }
    bool refused = false;
    for (const QString &table : Tags) {
        for (const QString &record : Tags) {
            for (const bool ignore : {false, true}) {
                ++Tally.Walks;
                TWalked streamed;
                if (text)
                    streamed = StreamWalk(table, record, ignore, *text);
                else
                    streamed.Error = textError;
                TWalked expected;
                if (treeError.isEmpty())
                    expected = TTreeWalk(table, record, ignore).Walk(tree.Root());
                else
                    expected.Error = treeError;
                refused = refused || !streamed.Error.isEmpty();
                Tally.Rows += qint64(streamed.Rows.size());
                // The parser's message for a document that is no XML may depend on where its
                // text was cut.
                const bool cut = block != TXmlText::BlockSize;
                if (streamed == expected || (cut && !streamed.Error.isEmpty() && !expected.Error.isEmpty()))
                    continue;
                std::fprintf(stderr,
                             "fuzz_xml: table tag %s, record tag %s, %s, blocks of %lld bytes:\nstream: "
                             "%s\ntree: %s\n",
                             qPrintable(table), qPrintable(record), ignore ? "ignored tags" : "all tags",
                             qint64(block), qPrintable(Shown(streamed)), qPrintable(Shown(expected)));
                std::abort();
            }
        }
    }
    Tally.Refused += refused ? 1 : 0;
    return 0;
}
