// The XML kind (dsXML): every element with the record tag below an element with the table tag is a
// row; the columns are the element names found inside the tables (or, with XMLIgnoreTags, inside
// the records). An XSLT stylesheet of the package may transform the file first.

#include "reader/DataReader.h"
#include "reader/RowSink.h"

#include "foundation/ZelException.h"
#include "foundation/ZelToolsFiles.h"
#include "foundation/ZelToolsIdentifiers.h"
#include "platform/xml/XmlDocument.h"

#include <QHash>

namespace ferrolin {

namespace {

bool isWalked(const xmlNode *Node)
{
    return Node->type == XML_ELEMENT_NODE || Node->type == XML_DOCUMENT_NODE;
}

// The column tags in the order found; names compare without regard to case.
class TXmlTags
{
public:
    void Add(const QString &Name)
    {
        const QString key = Name.toLower();
        if (FIndex.contains(key))
            return;
        FIndex.insert(key, FNames.size());
        FNames.append(Name);
    }
    qsizetype IndexOf(const QString &Name) const { return FIndex.value(Name.toLower(), -1); }
    const QStringList &Names() const { return FNames; }

private:
    QStringList FNames;
    QHash<QString, qsizetype> FIndex;
};

class TXmlWalk
{
public:
    explicit TXmlWalk(TDataReader &Reader)
        : FReader(Reader)
        , FTableTag(Reader.Connection().Xml.TableTag)
        , FRecordTag(Reader.Connection().Xml.RecordTag)
        , FIgnoreTags(Reader.Connection().Xml.IgnoreTags)
    {}

    // Stoppable: a stop of the run (the progress handler asks the engine) ends a long parse; no
    // document is left then.
    void Load(bool Stoppable)
    {
        const TReaderConnection &connection = FReader.Connection();
        if (Stoppable)
            FDocument.SetStopCheck([this] {
                FReader.UpdateStatus();
                return FReader.Aborted();
            });
        FDocument.LoadFile(CleanFileName(connection.SourceFile));
        if (FDocument.Stopped())
            return;
        if (connection.XMLTransformationType == xttXSLT)
            FDocument.Transform(connection.XMLTransformation);
    }

    // The column tags below the tables, from the document node.
    void CollectTags() { CollectTags(reinterpret_cast<const xmlNode *>(FDocument.Document()), FTableTag); }
    const TXmlTags &Tags() const { return FTags; }

    // The records of the document, counted as the walk will find them.
    qint64 CountRecords()
    {
        qint64 count = 0;
        WalkRecords(reinterpret_cast<const xmlNode *>(FDocument.Document()), FTableTag, [&](const xmlNode *) {
            ++count;
            return true;
        });
        return count;
    }

    // A table tag that no element has, or tables that hold elements but no record, name what the
    // file does not have (a misspelled tag); tables without content are an empty source.
    void CheckTags(qint64 Records) const
    {
        if (Records > 0)
            return;
        bool table = false, content = false;
        FindTables(reinterpret_cast<const xmlNode *>(FDocument.Document()), table, content);
        const QString file = CleanFileName(FReader.Connection().SourceFile);
        if (!table)
            throw EZelError(QStringLiteral("The XML file \"%1\" has no element \"%2\" (the table tag)")
                                .arg(file, FTableTag));
        if (content)
            throw EZelError(
                QStringLiteral("The XML file \"%1\" has no element \"%2\" inside \"%3\" (the record tag)")
                    .arg(file, FRecordTag, FTableTag));
    }

    void Read()
    {
        WalkRecords(reinterpret_cast<const xmlNode *>(FDocument.Document()), FTableTag,
                    [this](const xmlNode *Record) { return Deliver(Record); });
    }

private:
    static QString NameOf(const xmlNode *Node) { return TXmlDocument::QualifiedName(Node); }

    void AddSubtree(const xmlNode *Node, bool Self)
    {
        if (Self)
            FTags.Add(NameOf(Node));
        for (const xmlNode *child = Node->children; child; child = child->next) {
            if (child->type == XML_ELEMENT_NODE)
                AddSubtree(child, true);
        }
    }

    void FindTables(const xmlNode *Node, bool &Table, bool &Content) const
    {
        for (const xmlNode *child = Node->children; child && !Content; child = child->next) {
            if (child->type != XML_ELEMENT_NODE)
                continue;
            if (NameOf(child) == FTableTag) {
                Table = true;
                for (const xmlNode *inside = child->children; inside && !Content; inside = inside->next)
                    Content = inside->type == XML_ELEMENT_NODE;
            }
            FindTables(child, Table, Content);
        }
    }

    void CollectTags(const xmlNode *Node, const QString &Expected)
    {
        QString expected = Expected;
        if (Node->type == XML_ELEMENT_NODE) {
            const QString name = NameOf(Node);
            if (name == FTableTag && expected == FTableTag) {
                if (!FIgnoreTags) {
                    AddSubtree(Node, true);
                    return;
                }
                expected = FRecordTag;
            } else if (name == FRecordTag && expected == FRecordTag && FIgnoreTags) {
                AddSubtree(Node, false);
                return;
            }
        }
        if (!isWalked(Node))
            return;
        for (const xmlNode *child = Node->children; child; child = child->next) {
            if (child->type == XML_ELEMENT_NODE)
                CollectTags(child, expected);
        }
    }

    // Calls OnRecord for each record element in document order until it returns false; the
    // descendants of a record are not searched for further records.
    template<typename F>
    bool WalkRecords(const xmlNode *Node, const QString &Expected, F OnRecord)
    {
        QString expected = Expected;
        if (Node->type == XML_ELEMENT_NODE) {
            const QString name = NameOf(Node);
            if (name == FTableTag && expected == FTableTag)
                expected = FRecordTag;
            else if (name == FRecordTag && expected == FRecordTag)
                return OnRecord(Node);
        }
        if (!isWalked(Node))
            return true;
        for (const xmlNode *child = Node->children; child; child = child->next) {
            if (child->type == XML_ELEMENT_NODE && !WalkRecords(child, expected, OnRecord))
                return false;
        }
        return true;
    }

    // An ancestor's text (the table's among them) is the same for each of its records, and finding
    // it reads all of the ancestor's children: it is found once, so that reading N records of a
    // table costs N, not N times N.
    void Give(const xmlNode *Element, bool Ancestor = false)
    {
        const qsizetype column = FTags.IndexOf(NameOf(Element));
        if (column < 0)
            return;
        TTrValue &value = FReader.Row()[column];
        if (!Ancestor) {
            value.StrValue = TXmlDocument::ElementText(Element);
        } else {
            auto found = FAncestorTexts.constFind(Element);
            if (found == FAncestorTexts.constEnd())
                found = FAncestorTexts.insert(Element, TXmlDocument::ElementText(Element));
            value.StrValue = *found;
        }
        value.ValueIsNull = value.StrValue.isEmpty();
    }

    bool Deliver(const xmlNode *Record)
    {
        for (TTrValue &value : FReader.Row()) {
            value.StrValue.clear();
            value.ValueIsNull = true;
        }
        if (Record->children) {
            // The record and its ancestors up to the table, then the table, then the record's children.
            const xmlNode *node = Record;
            while (node && node->type == XML_ELEMENT_NODE && NameOf(node) != FTableTag) {
                Give(node, node != Record);
                node = node->parent;
            }
            if (node && node->type == XML_ELEMENT_NODE)
                Give(node, true);
            for (const xmlNode *child = Record->children; child; child = child->next) {
                if (child->type == XML_ELEMENT_NODE)
                    Give(child);
            }
        }
        return FSink.DeliverRow();
    }

    TDataReader &FReader;
    // The row limit ends the read, the files after this one included.
    TRowSink FSink{FReader, TRowLimit::Records, TLimitEnds::Read};
    const QString FTableTag;
    const QString FRecordTag;
    const bool FIgnoreTags;
    TXmlDocument FDocument;
    TXmlTags FTags;
    QHash<const xmlNode *, QString> FAncestorTexts;
};

void ReadXML(TDataReader &Reader)
{
    Reader.StatusInfo().Max = 0;
    Reader.ResetCounters();
    TXmlWalk walk(Reader);
    walk.Load(true);
    if (Reader.Aborted())
        return;
    walk.CollectTags();
    const QStringList &tags = walk.Tags().Names();
    TRowSink sink(Reader);
    sink.DefineColumns(tags.size(), TColumnNaming::Bracketed, TColumnIds::FromZero);
    for (qsizetype i = 0; i < tags.size(); ++i)
        sink.DefineColumn(i, tags.at(i), TextColumn(QStringLiteral("STRING"), 40));
    // The maximum is the number of records, so that only the real last record is flagged last.
    Reader.StatusInfo().Max = walk.CountRecords();
    walk.CheckTags(Reader.StatusInfo().Max);
    walk.Read();
}

int EstimateXMLColumns(TDataReader &Reader)
{
    TXmlWalk walk(Reader);
    walk.Load(false);
    walk.CollectTags();
    return int(walk.Tags().Names().size());
}

} // namespace

const TSourceKind &XmlSourceKind()
{
    static const TSourceKind kind = [] {
        TSourceKind entry;
        entry.Keyword = QStringLiteral("XML");
        entry.Form.Browse = TSourceBrowse::XmlTransformation;
        entry.Editor.SampleReadsFile = true;
        entry.Editor.ShowsFile = true;
        entry.Editor.EditsFile = true;
        entry.Editor.AutoFormatProbes = true;
        entry.Image = 119;
        entry.Kind = dsXML;
        entry.Drive = TSourceDrive::Files;
        entry.Read = &ReadXML;
        entry.ProbeColumns = &EstimateXMLColumns;
        TSourceForm &form = entry.Form;
        form.Caption = QStringLiteral("XML File(s)");
        form.Order = 2;
        form.Page = TSourcePage::File;
        form.Show({scXmlTags, scFileMask, scUpdateList, scBrowseData});
        form.Hide({scSourceIs});
        form.ListsOnLoad = true;
        form.Check(TSourceCheckField::SourceFile, QStringLiteral("Please provide XML file name"));
        form.Check(TSourceCheckField::XMLRecordTag, QStringLiteral("Please provide XML record tag"));
        form.Check(TSourceCheckField::XMLTableTag, QStringLiteral("Please provide XML table tag"));
        return entry;
    }();
    return kind;
}

} // namespace ferrolin
