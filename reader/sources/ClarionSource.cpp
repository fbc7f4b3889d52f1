// The Clarion kind (dsClarion): the tables are the data files of the connection's Directory; each
// is read through the Clarion data set, one row per record that is not deleted, memo included.

#include "reader/DataReader.h"
#include "reader/RowSink.h"

#include "connectors/CDS.h"
#include "foundation/ZelException.h"
#include "foundation/ZelToolsEnums.h"

#include <QDir>

namespace ferrolin {

namespace {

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
    ~TClarionOpen() { Table.Close(); }
};

void DefineClarionColumns(TDataReader &Reader, const TClarionDataSet &Table)
{
    TRowSink sink(Reader);
    sink.DefineColumns(qsizetype(Table.FieldDefs.size()), TColumnNaming::Rule, TColumnIds::FromZero);
    for (size_t i = 0; i < Table.FieldDefs.size(); ++i) {
        const TClarionFieldDef &def = Table.FieldDefs[i];
        sink.DefineColumn(qsizetype(i), def.Name,
                          SizedColumn(FieldTypeToStr(def.DataType), def.Size, def.Precision, def.Required));
    }
}

void ReadClarion(TDataReader &Reader)
{
    TClarionDataSet &table = Reader.Client<TClarionClient>().Table;
    Reader.ResetCounters();
    const TReaderConnection &connection = Reader.Connection();
    table.TableName = QDir(connection.Directory).filePath(connection.Table);
    try {
        table.Open();
    } catch (const EZelError &error) {
        Reader.ResetArrays();
        Reader.LogError(error.message());
        Reader.Abort();
        throw;
    }
    const TClarionOpen open{table};
    // Deleted records are not delivered, so they are not counted either.
    const qint64 records = std::max(table.RecordCount() - table.DeletedRecordCount(), 0);
    TStatusInfo &status = Reader.StatusInfo();
    status.Max = records;
    Reader.LogRecordCount(records);
    DefineClarionColumns(Reader, table);
    Reader.SetFirstRecordInFile();
    TTrValues &row = Reader.Row();
    TRowSink sink(Reader);
    while (!table.Eof()) {
        for (size_t i = 0; i < row.size(); ++i) {
            row[i].StrValue = table.FieldText(int(i));
            row[i].ValueIsNull = row[i].StrValue.isEmpty();
        }
        if (!sink.DeliverRow())
            break;
        table.Next();
    }
}

// The data files of Directory, without its sub-folders.
void ListClarionTables(TDataReader &Reader, QStringList &List)
{
    List = QDir(Reader.Connection().Directory).entryList({QStringLiteral("*.dat")}, QDir::Files, QDir::Name);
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
