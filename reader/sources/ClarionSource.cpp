// The Clarion kind (dsClarion): the tables are the data files of the connection's Directory; each
// is read through the Clarion data set, one row per record that is not deleted, memo included.

#include "reader/RowSink.h"
#include "reader/SourceRead.h"

#include "connectors/CDS.h"
#include "foundation/ZelException.h"
#include "foundation/ZelToolsEnums.h"

#include <QDir>

namespace ferrolin {

namespace {

// Owns the data set that ReadClarion works on. Blob caching is switched on at construction, and so
// before the first Open.
class TClarionClient : public TSourceClient
{
public:
    TClarionClient() { Table.SetBlobToCache(true); }
    void Close() override { Table.Close(); }

    TClarionDataSet Table;
};

// Closes the table however the read ends.
struct TClarionOpen
{
    TClarionDataSet &Table;
    // Runs on a normal end, on a refused row and on an exception alike. The guard holds a
    // reference, so the data set itself lives on in the client.
    ~TClarionOpen() { Table.Close(); }
};

// Needs an open table, as ReadClarion calls it after Open. Column i is field i of FieldDefs;
// ReadClarion fills the row by the same numbers, so the order must stay the same in both.
void DefineClarionColumns(TSourceRead &Source, const TClarionDataSet &Table)
{
    TRowSink sink(Source);
    sink.DefineColumns(qsizetype(Table.FieldDefs.size()), TColumnNaming::Rule, TColumnIds::FromZero);
    for (size_t i = 0; i < Table.FieldDefs.size(); ++i) {
        const TClarionFieldDef &def = Table.FieldDefs[i];
        sink.DefineColumn(qsizetype(i), def.Name,
                          SizedColumn(FieldTypeToStr(def.DataType), def.Size, def.Precision, def.Required));
    }
}

// Opens the one table named by the connection, announces the count, defines the columns and then
// walks the records to Eof. The row is filled in place and handed on by DeliverRow.
void ReadClarion(TSourceRead &Source)
{
    TClarionDataSet &table = Source.Client<TClarionClient>().Table;
    Source.ResetCounters();
    const TReaderConnection &connection = Source.Connection();
    table.TableName = QDir(connection.Directory).filePath(connection.Table);
    try {
        // The closing guard does not exist yet at this point. A failed open is logged, aborts the
        // source and is thrown on, so the caller sees the original error.
        table.Open();
    } catch (const EZelError &error) {
        Source.ResetArrays();
        Source.LogError(error.message());
        Source.Abort();
        throw;
    }
    // The guard needs its name: an unnamed temporary would be destroyed at the end of this
    // statement and close the table before the first record.
    const TClarionOpen open{table};
    // Deleted records are not delivered, so they are not counted either.
    const qint64 records = std::max(table.RecordCount() - table.DeletedRecordCount(), 0);
    TStatusInfo &status = Source.StatusInfo();
    status.Max = records;
    Source.LogRecordCount(records);
    DefineClarionColumns(Source, table);
    Source.SetFirstRecordInFile();
    // The row's size bounds the field numbers asked of FieldText, so the columns are defined
    // before the row is walked.
    TTrValues &row = Source.Row();
    TRowSink sink(Source);
    while (!table.Eof()) {
        for (size_t i = 0; i < row.size(); ++i) {
            row[i].StrValue = table.FieldText(int(i));
            // An empty text counts as null, so a blank field and a missing value look the same to
            // the consumer.
            row[i].ValueIsNull = row[i].StrValue.isEmpty();
        }
        if (!sink.DeliverRow())
            break;
        table.Next();
    }
}

// The data files of Directory, without its sub-folders.
void ListClarionTables(TSourceRead &Source, QStringList &List)
{
    // QDir matches name filters without regard to case, so "ORDERS.DAT" is listed too. The entries
    // are bare file names with their extension; ReadClarion puts the Directory in front again.
    List = QDir(Source.Connection().Directory).entryList({QStringLiteral("*.dat")}, QDir::Files, QDir::Name);
}

} // namespace

const TSourceKind &ClarionSourceKind()
{
    static const TSourceKind kind = [] {
        TSourceKind entry;
        entry.Keyword = QStringLiteral("CLARION");
        entry.Editor.ShowsTables = true;
        entry.Image = 234;
        entry.Kind = dsClarion;
        entry.Drive = TSourceDrive::Tables;
        entry.Read = &ReadClarion;
        entry.ListTables = &ListClarionTables;
        entry.Place = TSourcePlace::Directory;
        entry.FilesInDirectory = true;
        TSourceForm &form = entry.Form;
        form.Caption = QStringLiteral("Clarion");
        form.Order = 35;
        form.Page = TSourcePage::Directory;
        form.PageHeight = 90;
        form.Show({scUpdateList});
        form.Hide({scDirectorySubdirectories, scSourceIs});
        form.ChoosesTables = true;
        form.ListsOnLoad = true;
        form.CheckTablesOrSelect();
        form.Check(TSourceCheckField::Directory, QStringLiteral("Please provide Source Directory name"));
        return entry;
    }();
    return kind;
}

} // namespace ferrolin
