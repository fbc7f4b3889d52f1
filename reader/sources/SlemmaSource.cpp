// The Slemma kind (dsSlemma): the rows of one Slemma data source.

#include "connectors/SlemmaRestDMUn.h"
#include "reader/RowSink.h"
#include "reader/SourceRead.h"
#include "reader/sources/ServiceColumns.h"

namespace ferrolin {

namespace {

// Read, column probe and object list all get their client here. SlemmaDM() returns it by
// reference, and the three credentials are written on each call, so every request uses those of
// the connection at hand.
TSlemmaRestDM &SignedInSlemma(const TReaderConnection &Connection)
{
    TSlemmaRestDM &slemma = SlemmaDM();
    slemma.App_ID = Connection.Service.Client_id;
    slemma.Client_Secret = Connection.Service.Client_Secret;
    slemma.Permanent_Token = Connection.Service.Security_Token;
    return slemma;
}

// GetData must come first: the columns are built from the client's Fields and the rows from its
// Data. Columns are then defined before any row is copied, because TakeServiceRow fills the
// current row by position.
void ReadSlemma(TSourceRead &Source)
{
    const TReaderConnection &connection = Source.Connection();
    Source.LogInformation(QStringLiteral("Datasource Name: ") + connection.Table);
    TSlemmaRestDM &slemma = SignedInSlemma(connection);
    slemma.GetData(connection.Table);
    Source.ResetCounters();
    Source.SetFirstRecordInFile();
    const TZELFieldDefs &fields = slemma.Fields;
    TRowSink sink(Source);
    sink.DefineColumns(qsizetype(fields.size()), TColumnNaming::Unique, TColumnIds::FromOne);
    for (size_t i = 0; i < fields.size(); ++i) {
        // TextColumn gets an empty type name, so no type of the service is passed on for the
        // column.
        sink.DefineColumn(qsizetype(i), fields[i].FieldName, TextColumn(QString()));
        // The description keeps the service's own name.
        sink.Description(qsizetype(i)).FieldName = fields[i].FieldName;
        sink.Field(qsizetype(i)).Length = 20;
    }
    // The loop sends no request of its own; it walks the rows GetData left in the client. It ends
    // early on an abort or when DeliverRow refuses further rows.
    for (const TTrValues &row : slemma.Data) {
        if (Source.Aborted())
            return;
        // A row may hold fewer values than there are columns: with five columns and three values,
        // the last two become null.
        TakeServiceRow(Source, row);
        if (!sink.DeliverRow())
            return;
    }
}

// The fields of the object's schema.
int EstimateSlemmaColumns(TSourceRead &Source)
{
    // Asks for the schema alone and delivers no rows. The count is read from Fields, which is why
    // GetSchemaInfo has to run first.
    TSlemmaRestDM &slemma = SignedInSlemma(Source.Connection());
    slemma.GetSchemaInfo(Source.Connection().Table);
    return int(slemma.Fields.size());
}

// One "name=key" entry per object the account may read.
void ListSlemmaObjects(TSourceRead &Source, QStringList &List)
{
    List = SignedInSlemma(Source.Connection()).GetListOfObjects();
}

} // namespace

const TSourceKind &SlemmaSourceKind()
{
    // Built on the first call and shared by later ones, so the settings below are the same for
    // every Slemma source.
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
