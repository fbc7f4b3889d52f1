// The OData kind (dsODATA): the entities of an entity set, read as JSON through the OData client,
// which pushes every entity into the reader's row handler.

#include "connectors/ODATAAPI.h"
#include "reader/SourceRead.h"
#include "reader/sources/PushedRows.h"

namespace ferrolin {

namespace {

TODATAAPI &ConfiguredClient(TSourceRead &Source)
{
    TODATAAPI &api = LoggedOnClient<TODATAAPI>(Source);
    const TReaderConnection &connection = Source.Connection();
    api.Url = connection.SourceFile;
    api.BasicAuthentication = connection.Service.BasicAuthentication;
    api.Proxy = connection.Proxy;
    return api;
}

void ReadOData(TSourceRead &Source)
{
    TODATAAPI &api = ConfiguredClient(Source);
    // With further pages to come the total is not known yet.
    StartPushedRead(Source, api, [&api] { return api.LastPageRead() ? api.Records() : 0; });
    const TReaderConnection &connection = Source.Connection();
    if (connection.IsTable)
        ReadPushedTable(Source, api, connection.Table);
    else
        api.ApplyConnectionSettings();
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
