// The BrightPearl kind (dsBrightPearl): one search of an account, read page by page.

#include "connectors/BrightPearlAPI.h"
#include "reader/RowSink.h"
#include "reader/SourceRead.h"
#include "reader/sources/ServiceColumns.h"

namespace ferrolin {

namespace {

// Holds the API object as a TSourceClient, the form in which Source.Client hands it to
// ReadBrightPearl.
struct TBrightPearlClient : TSourceClient
{
    TBrightPearlAPI API;
};

// GetData runs the search and brings the first page, whose Fields define the columns; the loop
// then delivers a page and asks GetMoreData for the next until the API reports Done. Each pass
// walks api.Data from its start, so it relies on Data holding just the newest page.
void ReadBrightPearl(TSourceRead &Source)
{
    TBrightPearlAPI &api = Source.Client<TBrightPearlClient>().API;
    Source.ResetCounters();
    const TReaderConnection &connection = Source.Connection();
    api.accountId = connection.Logon.UserName;
    api.Email = connection.Email;
    api.Password = connection.Logon.Password;
    api.DataCentre = connection.Logon.Server;
    api.Service = connection.Logon.Database;
    api.SearchString = connection.SearchString;
    // A failure (wrong credentials, an unknown resource) fails the read: ending it quietly would
    // report a run without rows as a success.
    api.GetData();
    TRowSink sink(Source);
    // The columns come from the answer, not from the connection, so they can be defined only after
    // GetData.
    sink.DefineColumns(qsizetype(api.Fields.size()), TColumnNaming::Fixed, TColumnIds::FromOne);
    for (size_t i = 0; i < api.Fields.size(); ++i)
        sink.DefineColumn(qsizetype(i), api.Fields[i].FieldName, TextColumn(api.Fields[i].DataType));
    Source.SetFirstRecordInFile();
    // HeaderLines is the number of the first row delivered, counted from 1. With 250 results and
    // HeaderLines 3, rows 1 and 2 are skipped and Max is 250 - 2 = 248; 0 and 1 both skip nothing.
    const qint32 headerLines = qint32(connection.HeaderLines);
    // Rows counted below HeaderLines are skipped: the maximum is what will be delivered.
    Source.StatusInfo().Max = qMax<qint64>(api.resultsAvailable - qMax(headerLines - 1, 0), 0);
    Source.LogRecordCount(Source.StatusInfo().Max);
    // Counts across pages, so the header rows are skipped once and not again on each page.
    qint32 running = 0;
    bool readOn = true;
    for (;;) {
        for (const TTrValues &row : api.Data) {
            if (++running < headerLines)
                continue;
            TakeServiceRow(Source, row);
            // The break leaves the page's loop only; readOn carries the refusal to the test below,
            // which ends the read.
            if (!(readOn = sink.DeliverRow()))
                break;
        }
        // Tested after the page's rows are delivered, so the last page is not lost when Done
        // already holds.
        if (Source.Aborted() || !readOn || api.Done())
            return;
        api.GetMoreData();
    }
}

} // namespace

const TSourceKind &BrightPearlSourceKind()
{
    static const TSourceKind kind = [] {
        TSourceKind entry;
        entry.Keyword = QStringLiteral("cBRIGHTPEARL");
        // The objects a search can read stand where a server's databases would.
        entry.ListDatabases = [](const TReaderConnection &, QStringList &List, QString &) {
            // The list is fixed: neither the connection nor the error text is used.
            List = QStringList{QStringLiteral("brand"),         QStringLiteral("brightpearl-category"),
                               QStringLiteral("contact"),       QStringLiteral("order"),
                               QStringLiteral("option"),        QStringLiteral("option-value"),
                               QStringLiteral("product"),       QStringLiteral("product-type"),
                               QStringLiteral("goods-in-note"), QStringLiteral("goods-out-note")};
        };
        entry.Image = 196;
        entry.Kind = dsBrightPearl;
        entry.FixedColumnNames = true;
        entry.Drive = TSourceDrive::Once;
        entry.Read = &ReadBrightPearl;
        TSourceForm &form = entry.Form;
        form.Caption = QStringLiteral("Bright Pearl");
        form.Order = 34;
        form.PageHeight = 115;
        form.Show({scBrightPearl, scLogon, scDatabase});
        // These labels rename the general logon fields to match ReadBrightPearl, which passes
        // Logon.Server on as DataCentre, Logon.Database as Service and Logon.UserName as
        // accountId.
        form.ServerLabel = QStringLiteral("Datacentre:");
        form.ServerItems = {QStringLiteral("eu1"), QStringLiteral("eu2"), QStringLiteral("usw"),
                            QStringLiteral("use")};
        form.DatabaseLabel = QStringLiteral("Service:");
        form.UserLabel = QStringLiteral("Account:");
        return entry;
    }();
    return kind;
}

} // namespace ferrolin
