// The XML kind (dsXML): every element with the record tag below an element with the table tag is a
// row; the columns are the element names found inside the tables (or, with XMLIgnoreTags, inside
// the records). An XSLT stylesheet of the package may transform the file first.

#include "reader/RowSink.h"
#include "reader/SourceRead.h"

#include "foundation/ZelAssert.h"
#include "foundation/ZelException.h"
#include "foundation/ZelToolsFiles.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlRecordWalk.h"

#include <memory>

namespace ferrolin {

namespace {

// The text of the source: the file, or the output of the package's stylesheet applied to it.
// Stoppable: a stop of the run (the progress handler asks the engine) ends a long parse of the
// document the stylesheet reads; no text is left then.
std::unique_ptr<TXmlText> LoadXMLDocument(TSourceRead &Source, bool Stoppable)
{
    const TReaderConnection &connection = Source.Connection();
    const QString file = CleanFileName(connection.SourceFile);
    if (connection.XMLTransformationType != xttXSLT)
        return std::make_unique<TXmlText>(file, TXmlDocument::MaxBytes);
    // The stylesheet reads the whole document; its output is streamed as the file would be.
    TXmlDocument source;
    if (Stoppable)
        source.SetStopCheck([&Source] {
            Source.UpdateStatus();
            return Source.Aborted();
        });
    source.LoadFile(file);
    if (source.Stopped())
        return nullptr;
    return std::make_unique<TXmlText>(source.TransformedText(connection.XMLTransformation),
                                      QStringLiteral("XSLT output"));
}

TXmlRecordWalk XmlWalk(const TSourceRead &Source)
{
    const TXmlLayout &xml = Source.Connection().Xml;
    return TXmlRecordWalk(xml.TableTag, xml.RecordTag, xml.IgnoreTags);
}

// A table tag that no element has, or tables that hold elements but no record, name what the file
// does not have (a misspelled tag); tables without content are an empty source.
void CheckTags(const TSourceRead &Source, const TXmlRecordWalk &Walk)
{
    if (Walk.Records() > 0)
        return;
    const TReaderConnection &connection = Source.Connection();
    const QString file = CleanFileName(connection.SourceFile);
    if (!Walk.TableSeen())
        throw EZelError(QStringLiteral("The XML file \"%1\" has no element \"%2\" (the table tag)")
                            .arg(file, connection.Xml.TableTag));
    if (Walk.TableContent())
        throw EZelError(
            QStringLiteral("The XML file \"%1\" has no element \"%2\" inside \"%3\" (the record tag)")
                .arg(file, connection.Xml.RecordTag, connection.Xml.TableTag));
}

void ReadXML(TSourceRead &Source)
{
    Source.StatusInfo().Max = 0;
    Source.ResetCounters();
    const std::unique_ptr<TXmlText> text = LoadXMLDocument(Source, true);
    if (!text)
        return;
    TXmlRecordWalk walk = XmlWalk(Source);
    walk.SetStopCheck([&Source] {
        Source.UpdateStatus();
        return Source.Aborted();
    });
    if (!walk.Scan(*text))
        return;
    const QStringList &tags = walk.Columns();
    // The row limit ends the read, the files after this one included.
    TRowSink sink(Source, TRowLimit::Records, TLimitEnds::Read);
    sink.DefineColumns(tags.size(), TColumnNaming::Bracketed, TColumnIds::FromZero);
    for (qsizetype i = 0; i < tags.size(); ++i)
        sink.DefineColumn(i, tags.at(i), TextColumn(QStringLiteral("STRING"), 40));
    // The maximum is the number of records, so that only the real last record is flagged last.
    Source.StatusInfo().Max = walk.Records();
    CheckTags(Source, walk);
    walk.SetStopCheck([&Source] { return Source.Aborted(); });
    walk.Read(*text, [&](const QStringList &Row) {
        TTrValues &values = sink.Row();
        for (qsizetype i = 0; i < Row.size(); ++i) {
            values[i].StrValue = Row.at(i);
            values[i].ValueIsNull = Row.at(i).isEmpty();
        }
        return sink.DeliverRow();
    });
}

int EstimateXMLColumns(TSourceRead &Source)
{
    const std::unique_ptr<TXmlText> text = LoadXMLDocument(Source, false);
    FERROLIN_ASSERT(text, "only a stopped load leaves no text");
    TXmlRecordWalk walk = XmlWalk(Source);
    walk.Scan(*text);
    return int(walk.Columns().size());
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
