// The BrightPearl kind (dsBrightPearl): one search of an account, read page by page.

#include "connectors/BrightPearlAPI.h"
#include "reader/SourceKind.h"
#include "reader/sources/ServiceColumns.h"

namespace ferrolin {

namespace {

struct TBrightPearlClient : TSourceClient
{
    TBrightPearlAPI API;
};

void ReadBrightPearl(TSourceReader &Reader)
{
    TBrightPearlAPI &api = Reader.Client<TBrightPearlClient>().API;
    Reader.ResetCounters();
    const TReaderConnection &connection = Reader.Connection();
    api.accountId = connection.Logon.UserName;
    api.Email = connection.Email;
    api.Password = connection.Logon.Password;
    api.DataCentre = connection.Logon.Server;
    api.Service = connection.Logon.Database;
    api.SearchString = connection.SearchString;
    // A failure (wrong credentials, an unknown resource) fails the read: ending it quietly would
    // report a run without rows as a success.
    api.GetData();
    Reader.SetArraysLength(qsizetype(api.Fields.size()));
    for (size_t i = 0; i < api.Fields.size(); ++i)
        DefineServiceColumn(Reader, qsizetype(i), api.Fields[i].FieldName, api.Fields[i].DataType, 20);
    Reader.SetFirstRecordInFile();
    const qint32 headerLines = qint32(connection.HeaderLines);
    // Rows counted below HeaderLines are skipped: the maximum is what will be delivered.
    Reader.StatusInfo().Max = qMax<qint64>(api.resultsAvailable - qMax(headerLines - 1, 0), 0);
    Reader.LogRecordCount(Reader.StatusInfo().Max);
    qint32 running = 0;
    bool limitReached = false;
    for (;;) {
        for (const TTrValues &row : api.Data) {
            if (++running < headerLines)
                continue;
            TakeServiceRow(Reader, row);
            Reader.ProcessRecord();
            Reader.StatusInfo().Position = Reader.CurRecNo();
            if (Reader.Aborted())
                break;
            if ((limitReached = ServiceRowLimitReached(Reader)))
                break;
        }
        if (Reader.Aborted() || limitReached || api.Done())
            return;
        api.GetMoreData();
    }
}

} // namespace

const TSourceKind &BrightPearlSourceKind()
{
    static const TSourceKind Kind = [] {
        TSourceKind Entry;
        Entry.Kind = dsBrightPearl;
        Entry.FixedColumnNames = true;
        Entry.Drive = TSourceDrive::Once;
        Entry.Read = &ReadBrightPearl;
        TSourceForm &form = Entry.Form;
        form.Caption = QStringLiteral("Bright Pearl");
        form.Order = 34;
        form.PageHeight = 115;
        form.Show({scBrightPearl, scLogon, scDatabase});
        form.ServerLabel = QStringLiteral("Datacentre:");
        form.ServerItems = {QStringLiteral("eu1"), QStringLiteral("eu2"), QStringLiteral("usw"),
                            QStringLiteral("use")};
        form.DatabaseLabel = QStringLiteral("Service:");
        form.UserLabel = QStringLiteral("Account:");
        return Entry;
    }();
    return Kind;
}

} // namespace ferrolin
