#pragma once

// Client of the BrightPearl service (API version 2.0.0): authorises with the account's
// credentials and reads one search resource page by page (500 results a page) into a field list
// and a block of rows; for the "order" service each page's orders are fetched in full and
// flattened into the 77 order columns, one row per order row.

#include "connectors/HttpClient.h"
#include "connectors/JsonText.h"
#include "connectors/TokenClock.h"
#include "foundation/ZelTypes.h"

#include <QString>

namespace ferrolin {

class TBrightPearlAPI
{
public:
    // Obtains a new token. EZelError when the service refuses the credentials.
    void Renew();
    // Runs the search from its first page; GetMoreData reads the next one.
    void GetData();
    void GetMoreData();
    // Fills Fields and Data from an order reply; the text result is always empty.
    QString ParseOrders(const QByteArray &JSON);

    bool Expired() const { return FTokenAge.OlderThan(30); }
    QString AuthToken();
    bool Done() const { return FDone; }
    static QString ApiVersion() { return QStringLiteral("2.0.0"); }
    // "https://ws-" + data centre + the service's domain + "/"; EZelError for a data-centre code
    // that is not a host-name label.
    QString ServiceHost() const;

    QString accountId;
    QString Email;
    QString Password;
    QString DataCentre;
    QString Service;
    QString SearchString;
    TDateTime ReqTime = 0;

    qint32 resultsAvailable = 0;
    qint32 resultsReturned = 0;
    qint32 firstResult = 0;
    qint32 lastResult = 0;
    TZELFieldDefs Fields;
    TTrValuesA Data;

private:
    QByteArray GetWithAuth(const QString &Address);
    void ParseSearchResult(const QString &Address);
    void GetOrderDetails();
    void ReadPage(qint32 First);
    void DefineOrderColumns();
    void AddColumn(const QString &Name);

    THttpClient FHttp;
    TTokenAge FTokenAge;
    QString FAuthToken;
    bool FDone = false;
};

// The resource that owns a search resource ("brand" belongs to "product"); empty when unknown.
QString BrightPearlOwner(const QString &Service);

} // namespace ferrolin
