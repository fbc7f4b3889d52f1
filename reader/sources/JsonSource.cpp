// The JSON kind (dsJson): a file holding an array of objects, the whole document or the member
// RootNode of the top-level object; one row per object, the columns being the members of all the
// objects, by name. The file is streamed: once to count and check it and find the columns, once to
// deliver its rows.

#include "reader/RowSink.h"
#include "reader/SourceRead.h"

#include "foundation/ZelAssert.h"
#include "foundation/ZelException.h"
#include "foundation/ZelToolsFiles.h"
#include "platform/json/JsonRecordReader.h"

namespace ferrolin {

namespace {

const QString NotReadable = QStringLiteral("Not able to read the data");

void ReadJSON(TSourceRead &Source)
{
    const TReaderConnection &connection = Source.Connection();
    TJsonRecordReader json(CleanFileName(connection.SourceFile),
                           connection.Xml.HasRootNode ? std::optional<QString>(connection.Xml.RootNode)
                                                      : std::nullopt);
    try {
        Source.ResetCounters();
        Source.StatusInfo().Source = connection.SourceFile;
        const qint64 count = json.Count();
        Source.StatusInfo().Max = count;
        Source.LogRecordCount(count);
        Source.SetFirstRecordInFile();
        TRowSink sink(Source);
        if (count > 0) {
            const QStringList &names = json.Names();
            sink.DefineColumns(names.size(), TColumnNaming::Fixed, TColumnIds::FromZero);
            for (qsizetype i = 0; i < names.size(); ++i)
                sink.DefineColumn(i, names.at(i));
        }
        // Members go to the columns of their names; one the object lacks is NULL. Only the columns
        // the row before set are cleared: a column costs nothing for the rows that lack it.
        TTrValues &row = Source.Row();
        for (TTrValue &value : row) {
            value.ValueIsNull = true;
            value.StrValue.clear();
        }
        std::vector<qsizetype> set;
        json.Read([&](const TJsonRecord &Record) {
            if (Record.IsObject) {
                FERROLIN_ASSERT(Record.Values.size() == row.size(), "the record has a text per column");
                for (const qsizetype k : set) {
                    row[size_t(k)].ValueIsNull = true;
                    row[size_t(k)].StrValue.clear();
                }
                set.assign(Record.Members.begin(), Record.Members.end());
                for (const qsizetype k : set) {
                    row[size_t(k)].ValueIsNull = false;
                    row[size_t(k)].StrValue = Record.Values[size_t(k)];
                }
                return sink.DeliverRow();
            }
            return sink.RejectRow(
                Record.Text, QStringLiteral("the element at index %1 of the array in \"%2\" is no object")
                                 .arg(Record.Index)
                                 .arg(connection.SourceFile));
        });
    } catch (const EZelError &e) {
        // The message the user sees stays the same for every fault; the log tells which one it was.
        Source.LogError(e.message());
        throw EZelError(NotReadable);
    }
}

} // namespace

const TSourceKind &JsonSourceKind()
{
    static const TSourceKind kind = [] {
        TSourceKind entry;
        entry.Keyword = QStringLiteral("JSON");
        entry.Editor.SampleReadsFile = true;
        entry.Editor.ShowsFile = true;
        entry.Editor.AutoFormatProbes = true;
        entry.Image = 238;
        entry.Kind = dsJson;
        entry.Drive = TSourceDrive::Files;
        entry.Read = &ReadJSON;
        TSourceForm &form = entry.Form;
        form.Caption = QStringLiteral("Json");
        form.Order = 33;
        form.Page = TSourcePage::File;
        form.PageHeight = 167;
        form.Show({scRootNode, scFileMask});
        form.FileFilter = QStringLiteral("JSON files|*.json|All files (*.*)|*.*");
        form.Check(TSourceCheckField::SourceFile, QStringLiteral("Please provide Source JSON file name"));
        return entry;
    }();
    return kind;
}

} // namespace ferrolin
