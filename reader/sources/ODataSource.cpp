// The OData kind (dsODATA): the entities of an entity set, read as JSON through the OData client,
// which pushes every entity into the reader's row handler.

#include "connectors/ODATAAPI.h"
#include "reader/RowSink.h"
#include "reader/SourceRead.h"
#include "reader/sources/ServiceColumns.h"

namespace ferrolin {

namespace {

struct TODataClient : TSourceClient
{
    TODATAAPI API;
};

TODATAAPI &ConfiguredClient(TSourceRead &Source)
{
    TODATAAPI &api = Source.Client<TODataClient>().API;
    const TReaderConnection &connection = Source.Connection();
    api.Url = connection.SourceFile;
    api.Username = connection.Logon.UserName;
    api.Password = connection.Logon.Password;
    api.BasicAuthentication = connection.Service.BasicAuthentication;
    api.Proxy = connection.Proxy;
    return api;
}

void ReadOData(TSourceRead &Source)
{
    TODATAAPI &api = ConfiguredClient(Source);
    Source.ResetCounters();
    api.onSetData = [&Source, &api](const TTrValues &Row, bool &Stop) {
        // With further pages to come the total is not known yet.
        DeliverServiceRow(Source, Row, api.CurRecNo(), api.LastPageRead() ? api.Records() : 0, Stop);
    };
    const TReaderConnection &connection = Source.Connection();
    if (connection.IsTable) {
        const TZELFieldDefs fields = api.GetFieldsForTable(connection.Table);
        // The service names its columns.
        TRowSink sink(Source);
        sink.DefineColumns(qsizetype(fields.size()), TColumnNaming::Fixed, TColumnIds::FromOne);
        for (size_t i = 0; i < fields.size(); ++i)
            sink.DefineColumn(qsizetype(i), fields[i].FieldName.toUpper(),
                              TextColumn(fields[i].DataType, fields[i].Length));
        api.GetTableRecords(connection.Table);
    } else {
        api.ApplyConnectionSettings();
    }
    if (api.Records() == 0)
        Source.LogInformation(QStringLiteral("No data was returned"));
}

} // namespace

const TSourceKind &ODataSourceKind()
{
    static const TSourceKind kind = [] {
        TSourceKind entry;
        entry.Keyword = QStringLiteral("ODATA");
        entry.Image = 169;
        entry.Kind = dsODATA;
        entry.FixedColumnNames = true;
        entry.Drive = TSourceDrive::Tables;
        entry.Read = &ReadOData;
        entry.ListTables = [](TSourceRead &Source, QStringList &List) {
            List = ConfiguredClient(Source).GetListOfTables().split(QLatin1Char(';'), Qt::SkipEmptyParts);
        };
        TSourceForm &form = entry.Form;
        form.Caption = QStringLiteral("ODATA");
        form.Order = 30;
        form.Page = TSourcePage::Url;
        form.PageHeight = 70;
        form.Show({scSourceDataTab, scProxy, scLogon, scUpdateList});
        form.Hide({scBuildSql});
        form.Check(TSourceCheckField::SourceFile, QStringLiteral("Please provide URL"));
        return entry;
    }();
    return kind;
}

} // namespace ferrolin
