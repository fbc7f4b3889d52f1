#pragma once

// Client of an OData service: the entity sets of its metadata, the properties of one set, and the
// entities of a set read as JSON page by page, each handed on as one row. The metadata is read
// with XSLT over local names, so the OData version and namespace prefixes do not matter.

#include "connectors/HttpClient.h"
#include "connectors/JsonText.h"
#include "foundation/ZelTypes.h"

#include <QString>

namespace ferrolin {

class TODATAAPI
{
public:
    // Copies the logon and proxy settings into the requests.
    void ApplyConnectionSettings();
    // The entity-set names, separated by ";". Fetches the metadata anew.
    QString GetListOfTables();
    // The properties of the set's entity type, as STRING columns. EZelError for a set that the
    // metadata does not have.
    TZELFieldDefs GetFieldsForTable(const QString &TableName);
    // Reads the entities of the set, following the service's next-page links, into onSetData.
    void GetTableRecords(const QString &Table);
    void GetRecords(const QString &Sql);
    void GetMoreData() {}

    // The service root address, ending in "/".
    QString Url;
    QString Username;
    QString Password;
    bool BasicAuthentication = false;
    TConnectionProxy Proxy;
    TSetDataAEvent onSetData;

    qint32 Records() const { return FRecords; }
    qint32 CurRecNo() const { return FCurRecNo; }
    bool Done() const { return FDone; }
    // False while further pages of the current read are still to come.
    bool LastPageRead() const { return FLastPage; }

private:
    QByteArray Get(const QString &Address, const QByteArray &Accept);
    QString NextPage(const TJson &Reply) const;

    THttpClient FIdHttp;
    THttpRequest FSettings;
    QByteArray FMetadata;
    QStringList FEntitySets;
    qint32 FRecords = 0;
    qint32 FCurRecNo = 0;
    bool FDone = false;
    bool FLastPage = true;
};

} // namespace ferrolin
