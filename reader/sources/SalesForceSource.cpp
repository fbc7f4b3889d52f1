// The Salesforce kind (dsSalesForce): a whole object or a SOQL query, read page by page through
// the Salesforce client, which pushes every record into the reader's row handler.

#include "connectors/SalesForceAPI.h"
#include "reader/SourceRead.h"
#include "reader/sources/PushedRows.h"

namespace ferrolin {

namespace {

// Both the read and the object list get their client here. The client is kept across reads, so its
// logon, service and UseQueryAll are set again on each call and follow the current connection.
TSalesForceAPI &ConfiguredSalesForceClient(TSourceRead &Source)
{
    TSalesForceAPI &api = LoggedOnClient<TSalesForceAPI>(Source);
    const TReaderConnection &connection = Source.Connection();
    api.Service = connection.Service;
    api.UseQueryAll = connection.UseQueryAll;
    return api;
}

void ReadSalesForce(TSourceRead &Source)
{
    TSalesForceAPI &api = ConfiguredSalesForceClient(Source);
    // The row handler must be in place before the first request, since rows are pushed while a
    // request runs. Records() is passed as a call, not a value, so each row sees the count known
    // at that moment.
    StartPushedRead(Source, api, [&api] { return api.Records(); });
    const TReaderConnection &connection = Source.Connection();
    if (connection.IsTable)
        ReadPushedTable(Source, api, connection.Table);
    else
        api.GetRecords(connection.SelectStatement);
    // The first request has been made by now, so a count of zero means there is nothing to page
    // through.
    if (api.Records() == 0) {
        Source.LogInformation(QStringLiteral("No data was returned"));
        return;
    }
    // The first page came from the call above; each round asks for more until the client reports
    // it is done. An abort is noticed here between requests, and within them through the handler's
    // Stop.
    while (!api.Done() && !Source.Aborted())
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
        // The client returns the names as one text parted by semicolons; empty parts are dropped,
        // so "Account;Contact;" gives two entries.
        entry.ListTables = [](TSourceRead &Source, QStringList &List) {
            List = ConfiguredSalesForceClient(Source).GetListOfTables().split(QLatin1Char(';'),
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
