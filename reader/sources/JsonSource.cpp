// The JSON kind (dsJson): a file holding an array of objects, the whole document or the member
// RootNode of the top-level object; one row per object, the columns being the members of the first
// object. The file is streamed: once to count and check it, once to deliver its rows.

#include "reader/DataReader.h"

#include "foundation/ZelException.h"
#include "foundation/ZelToolsFiles.h"
#include "platform/json/JsonRecordReader.h"

namespace ferrolin {

namespace {

const QString NotReadable = QStringLiteral("Not able to read the data");

void ReadJSON(TDataReader &Reader)
{
    TReaderConnection &connection = Reader.Connection();
    TJsonRecordReader json(CleanFileName(connection.SourceFile),
                           connection.Xml.HasRootNode ? std::optional<QString>(connection.Xml.RootNode)
                                                      : std::nullopt);
    try {
        Reader.ResetCounters();
        Reader.StatusInfo().Source = connection.SourceFile;
        const qint64 count = json.Count();
        Reader.StatusInfo().Max = count;
        Reader.LogRecordCount(count);
        Reader.SetFirstRecordInFile();
        bool first = true;
        json.Read([&](const TJsonRecord &Record) {
            if (first) {
                first = false;
                Reader.SetArraysLength(Record.Names.size());
                TTrValues &row = Reader.Row();
                for (qsizetype i = 0; i < Record.Names.size(); ++i)
                    row[i].FieldName = Record.Names.at(i);
                Reader.SetStringFieldDef();
            }
            TTrValues &row = Reader.Row();
            // Members go to the columns by position; an object with fewer members leaves the rest
            // empty instead of keeping the previous row's values.
            for (qsizetype k = 0; k < qsizetype(row.size()); ++k) {
                if (k < Record.Count)
                    row[k].StrValue = Record.Values[size_t(k)];
                else
                    row[k].StrValue.clear();
            }
            Reader.ProcessRecord();
            ++Reader.StatusInfo().Position;
            if (Reader.Aborted())
                return false;
            if (!connection.ReadAllData && Reader.CurRecNo() >= qint64(connection.NoOfRecordsToRead)) {
                Reader.LogReadFirst(connection.NoOfRecordsToRead);
                return false;
            }
            return true;
        });
    } catch (const EZelError &e) {
        // The message the user sees stays the same for every fault; the log tells which one it was.
        Reader.LogError(e.message());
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
