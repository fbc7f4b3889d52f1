// The Slemma kind (dsSlemma): the rows of one Slemma data source.

#include "connectors/SlemmaRestDMUn.h"
#include "reader/DataReader.h"
#include "reader/RowSink.h"
#include "reader/sources/ServiceColumns.h"

namespace ferrolin {

namespace {

TSlemmaRestDM &SignedInSlemma(const TReaderConnection &Connection)
{
    TSlemmaRestDM &slemma = SlemmaDM();
    slemma.App_ID = Connection.Service.Client_id;
    slemma.Client_Secret = Connection.Service.Client_Secret;
    slemma.Permanent_Token = Connection.Service.Security_Token;
    return slemma;
}

void ReadSlemma(TDataReader &Reader)
{
    const TReaderConnection &connection = Reader.Connection();
    Reader.LogInformation(QStringLiteral("Datasource Name: ") + connection.Table);
    TSlemmaRestDM &slemma = SignedInSlemma(connection);
    slemma.GetData(connection.Table);
    Reader.ResetCounters();
    Reader.SetFirstRecordInFile();
    const TZELFieldDefs &fields = slemma.Fields;
    TRowSink sink(Reader);
    sink.DefineColumns(qsizetype(fields.size()), TColumnNaming::Unique, TColumnIds::FromOne);
    for (size_t i = 0; i < fields.size(); ++i) {
        sink.DefineColumn(qsizetype(i), fields[i].FieldName, TextColumn(QString()));
        // The description keeps the service's own name.
        Reader.FieldDescs[i].FieldName = fields[i].FieldName;
        Reader.SourceFields()[i].Length = 20;
    }
    for (const TTrValues &row : slemma.Data) {
        if (Reader.Aborted())
            return;
        TakeServiceRow(Reader, row);
        if (!sink.DeliverRow())
            return;
    }
}

// The fields of the object's schema.
int EstimateSlemmaColumns(TDataReader &Reader)
{
    TSlemmaRestDM &slemma = SignedInSlemma(Reader.Connection());
    slemma.GetSchemaInfo(Reader.Connection().Table);
    return int(slemma.Fields.size());
}

// One "name=key" entry per object the account may read.
void ListSlemmaObjects(TDataReader &Reader, QStringList &List)
{
    List = SignedInSlemma(Reader.Connection()).GetListOfObjects();
}

} // namespace

const TSourceKind &SlemmaSourceKind()
{
    static const TSourceKind kind = [] {
        TSourceKind entry;
        entry.Keyword = QStringLiteral("SLEMMA");
        entry.Image = 233;
        entry.Kind = dsSlemma;
        entry.FixedColumnNames = true;
        entry.Drive = TSourceDrive::Tables;
        entry.Read = &ReadSlemma;
        entry.ProbeColumns = &EstimateSlemmaColumns;
        entry.ListTables = &ListSlemmaObjects;
        TSourceForm &form = entry.Form;
        form.Caption = QStringLiteral("Slemma");
        form.Order = 28;
        form.Page = TSourcePage::Slemma;
        form.Show({scUpdateList});
        form.Hide({scSourceIs});
        form.ListsOnLoad = true;
        return entry;
    }();
    return kind;
}

} // namespace ferrolin
