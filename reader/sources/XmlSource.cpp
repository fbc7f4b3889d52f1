// The XML kind (dsXML): every element with the record tag below an element with the table tag is a
// row; the columns are the element names found inside the tables (or, with XMLIgnoreTags, inside
// the records). An XSLT stylesheet of the package may transform the file first.

#include "reader/RowSink.h"
#include "reader/SourceRead.h"

#include "foundation/ZelException.h"
#include "foundation/ZelToolsFiles.h"
#include "platform/xml/XmlDocument.h"

#include <QHash>

#include <vector>

namespace ferrolin {

namespace {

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

// The record walk of a document, as its stream hands out the elements. An element named with the
// table tag (not inside a table) is a table; inside it, an element named with the record tag (not
// inside a record) is a record. The walk runs twice over the same text: Scan finds the columns (the
// element names inside the tables, or with IgnoreTags inside the records), counts the records and
// keeps the text of each element that holds records; Deliver then makes each record a row.
class TXmlWalk : public TXmlElementHandler
{
public:
    explicit TXmlWalk(TSourceRead &Source)
        : FSource(Source)
        , FTableTag(Source.Connection().Xml.TableTag)
        , FRecordTag(Source.Connection().Xml.RecordTag)
        , FIgnoreTags(Source.Connection().Xml.IgnoreTags)
    {}

    // Reads the file's text, transformed first when the package says so. Stoppable: a stop of the
    // run (the progress handler asks the engine) ends a long parse; no text is left then.
    void Load(bool Stoppable)
    {
        const TReaderConnection &connection = FSource.Connection();
        FName = CleanFileName(connection.SourceFile);
        const auto stopped = [this] {
            FSource.UpdateStatus();
            return FSource.Aborted();
        };
        if (Stoppable)
            FDocument.SetStopCheck(stopped);
        if (connection.XMLTransformationType != xttXSLT) {
            FText = TXmlDocument::ReadFile(FName, FEncoding);
            return;
        }
        // The stylesheet reads the whole document; its output is streamed as the file would be.
        TXmlDocument source;
        if (Stoppable)
            source.SetStopCheck(stopped);
        source.LoadFile(FName);
        FLoadStopped = source.Stopped();
        if (FLoadStopped)
            return;
        FText = source.TransformedText(connection.XMLTransformation);
        FEncoding = nullptr;
        FName = QStringLiteral("XSLT output");
    }

    // The columns, the records and the texts of the elements that hold records. False when the
    // run was stopped while the text was parsed.
    bool Scan()
    {
        if (FLoadStopped)
            return false;
        FPass = TPass::Scan;
        Walk();
        return !FDocument.Stopped();
    }
    const TXmlTags &Tags() const { return FTags; }
    qint64 Records() const { return FRecords; }

    // A table tag that no element has, or tables that hold elements but no record, name what the
    // file does not have (a misspelled tag); tables without content are an empty source.
    void CheckTags() const
    {
        if (FRecords > 0)
            return;
        const QString file = CleanFileName(FSource.Connection().SourceFile);
        if (!FTableSeen)
            throw EZelError(QStringLiteral("The XML file \"%1\" has no element \"%2\" (the table tag)")
                                .arg(file, FTableTag));
        if (FTableContent)
            throw EZelError(
                QStringLiteral("The XML file \"%1\" has no element \"%2\" inside \"%3\" (the record tag)")
                    .arg(file, FRecordTag, FTableTag));
    }

    // Delivers the records as rows, until the sink stops.
    void Read()
    {
        FPass = TPass::Deliver;
        FDocument.SetStopCheck([this] { return FSource.Aborted(); });
        Walk();
    }

    bool Start(const xmlNode *Element) override
    {
        const QString name = NameOf(Element);
        const TLevel *parent = FLevels.empty() ? nullptr : &FLevels.back();
        if (FPass == TPass::Scan) {
            FTableSeen = FTableSeen || name == FTableTag;
            FTableContent = FTableContent || (parent && parent->Name == FTableTag);
        }
        // Inside a record: a column when the records' elements are the columns; its record reads it.
        if (parent && parent->Record) {
            if (FPass == TPass::Scan && (FIgnoreTags || parent->InTable))
                FTags.Add(name);
            return false;
        }
        const TExpect expected = parent ? parent->Children : TExpect::Table;
        TLevel level{name, FElements++, expected, parent && parent->InTable};
        level.Record = expected == TExpect::Record && name == FRecordTag;
        if (expected == TExpect::Table && name == FTableTag) {
            level.Children = TExpect::Record;
            level.InTable = true;
        }
        if (FPass == TPass::Scan) {
            if (!FIgnoreTags && level.InTable)
                FTags.Add(name);
            if (level.Record) {
                ++FRecords;
                for (TLevel &ancestor : FLevels)
                    ancestor.HoldsRecords = true;
            }
        }
        FLevels.push_back(level);
        return level.Record;
    }

    bool End(xmlNode *Element) override
    {
        const TLevel level = FLevels.back();
        FLevels.pop_back();
        if (FPass == TPass::Deliver)
            return !level.Record || Deliver(Element);
        // An ancestor's text is the same for each of its records, and may stand after them.
        if (level.HoldsRecords) {
            const QString text = TXmlDocument::ElementText(Element);
            if (!text.isEmpty())
                FAncestorTexts.insert(level.Ordinal, text);
        }
        return true;
    }

private:
    enum class TPass
    {
        Scan,
        Deliver
    };
    // What an element's children may be: tables (outside the tables) or records (inside one).
    enum class TExpect
    {
        Table,
        Record
    };
    // An open element outside the records, or a record.
    struct TLevel
    {
        QString Name;
        // Its number in document order, the same in both passes.
        qint64 Ordinal;
        TExpect Children;
        bool InTable;
        bool Record = false;
        bool HoldsRecords = false;
    };

    static QString NameOf(const xmlNode *Node) { return TXmlDocument::QualifiedName(Node); }

    void Walk()
    {
        FLevels.clear();
        FElements = 0;
        FDocument.Stream(FText, FEncoding, FName, *this);
    }

    void Give(const QString &Name, const QString &Text)
    {
        const qsizetype column = FTags.IndexOf(Name);
        if (column < 0)
            return;
        TTrValue &value = FSource.Row()[column];
        value.StrValue = Text;
        value.ValueIsNull = value.StrValue.isEmpty();
    }

    // The record and its ancestors up to the nearest table, then the record's children.
    bool Deliver(const xmlNode *Record)
    {
        for (TTrValue &value : FSource.Row()) {
            value.StrValue.clear();
            value.ValueIsNull = true;
        }
        if (Record->children) {
            Give(NameOf(Record), TXmlDocument::ElementText(Record));
            for (auto ancestor = FLevels.rbegin(); ancestor != FLevels.rend(); ++ancestor) {
                Give(ancestor->Name, FAncestorTexts.value(ancestor->Ordinal));
                if (ancestor->Name == FTableTag)
                    break;
            }
            for (const xmlNode *child = Record->children; child; child = child->next) {
                if (child->type == XML_ELEMENT_NODE)
                    Give(NameOf(child), TXmlDocument::ElementText(child));
            }
        }
        return FSink.DeliverRow();
    }

    TSourceRead &FSource;
    // The row limit ends the read, the files after this one included.
    TRowSink FSink{FSource, TRowLimit::Records, TLimitEnds::Read};
    const QString FTableTag;
    const QString FRecordTag;
    const bool FIgnoreTags;
    TXmlDocument FDocument;
    QString FName;
    QByteArray FText;
    const char *FEncoding = nullptr;
    bool FLoadStopped = false;
    TPass FPass = TPass::Scan;
    std::vector<TLevel> FLevels;
    qint64 FElements = 0;
    TXmlTags FTags;
    qint64 FRecords = 0;
    bool FTableSeen = false;
    bool FTableContent = false;
    QHash<qint64, QString> FAncestorTexts;
};

void ReadXML(TSourceRead &Source)
{
    Source.StatusInfo().Max = 0;
    Source.ResetCounters();
    TXmlWalk walk(Source);
    walk.Load(true);
    if (!walk.Scan())
        return;
    const QStringList &tags = walk.Tags().Names();
    TRowSink sink(Source);
    sink.DefineColumns(tags.size(), TColumnNaming::Bracketed, TColumnIds::FromZero);
    for (qsizetype i = 0; i < tags.size(); ++i)
        sink.DefineColumn(i, tags.at(i), TextColumn(QStringLiteral("STRING"), 40));
    // The maximum is the number of records, so that only the real last record is flagged last.
    Source.StatusInfo().Max = walk.Records();
    walk.CheckTags();
    walk.Read();
}

int EstimateXMLColumns(TSourceRead &Source)
{
    TXmlWalk walk(Source);
    walk.Load(false);
    walk.Scan();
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
