// The Salesforce kind (dsSalesForce): a whole object or a SOQL query, read page by page through
// the Salesforce client, which pushes every record into the reader's row handler.

#include "connectors/SalesForceAPI.h"
#include "reader/DataReader.h"
#include "reader/RowSink.h"
#include "reader/sources/ServiceColumns.h"

namespace ferrolin {

namespace {

struct TSalesForceClient : TSourceClient
{
    TSalesForceAPI API;
};

TSalesForceAPI &ConfiguredSalesForceClient(TDataReader &Reader)
{
    TSalesForceAPI &api = Reader.Client<TSalesForceClient>().API;
    const TReaderConnection &connection = Reader.Connection();
    api.Service = connection.Service;
    api.Username = connection.Logon.UserName;
    api.Password = connection.Logon.Password;
    api.UseQueryAll = connection.UseQueryAll;
    return api;
}

void ReadSalesForce(TDataReader &Reader)
{
    TSalesForceAPI &api = ConfiguredSalesForceClient(Reader);
    Reader.ResetCounters();
    const TReaderConnection &connection = Reader.Connection();
    api.onSetData = [&Reader, &api](const TTrValues &Row, bool &Stop) {
        DeliverServiceRow(Reader, Row, api.CurRecNo(), api.Records(), Stop);
    };
    if (connection.IsTable) {
        const TZELFieldDefs fields = api.GetFieldsForTable(connection.Table);
        // The service names its columns.
        TRowSink sink(Reader);
        sink.DefineColumns(qsizetype(fields.size()), TColumnNaming::Fixed, TColumnIds::FromOne);
        for (size_t i = 0; i < fields.size(); ++i)
            sink.DefineColumn(qsizetype(i), fields[i].FieldName.toUpper(),
                              TextColumn(fields[i].DataType, fields[i].Length));
        api.GetTableRecords(connection.Table);
    } else {
        api.GetRecords(connection.SelectStatement);
    }
    if (api.Records() == 0) {
        Reader.LogInformation(QStringLiteral("No data was returned"));
        return;
    }
    while (!api.Done() && !Reader.Aborted())
        api.GetMoreData();
}

} // namespace

const TSourceKind &SalesForceSourceKind()
{
    static const TSourceKind kind = [] {
        TSourceKind entry;
        entry.Keyword = QStringLiteral("SALESFORCE");
        entry.Image = 192;
        entry.Kind = dsSalesForce;
        entry.FixedColumnNames = true;
        entry.Drive = TSourceDrive::Tables;
        entry.Read = &ReadSalesForce;
        entry.ListTables = [](TDataReader &Reader, QStringList &List) {
            List = ConfiguredSalesForceClient(Reader).GetListOfTables().split(QLatin1Char(';'),
                                                                              Qt::SkipEmptyParts);
        };
        TSourceForm &form = entry.Form;
        form.Caption = QStringLiteral("Salesforce");
        form.Order = 29;
        form.Page = TSourcePage::SalesForce;
        form.PageHeight = 138;
        form.Show({scSourceDataTab, scLogon, scUpdateList});
        form.Hide({scBuildSql, scShowSystemTables});
        form.ListsOnLoad = true;
        form.Check(TSourceCheckField::OneTable, QStringLiteral("Please select just one table"));
        return entry;
    }();
    return kind;
}

} // namespace ferrolin
