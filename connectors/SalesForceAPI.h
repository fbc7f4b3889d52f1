#pragma once

// Client of the Salesforce REST interface (version 38.0): OAuth 2.0 password grant, the object
// list, object descriptions, single records, SOQL queries with their result pages, and the SOAP
// log-in with the first steps of a bulk job. Each user creates its own client.
//
// The secrets (client secret, password, security token) travel only in request bodies, never in an
// address; names of objects, ids and query texts are percent-encoded into addresses.

#include "connectors/HttpClient.h"
#include "connectors/JsonText.h"
#include "connectors/TokenClock.h"
#include "foundation/ZelTypes.h"

#include <QString>
#include <QStringList>

namespace ferrolin {

class TSalesForceAPI
{
public:
    TSalesForceAPI();

    // True when the token is older than 30 minutes (or there is none).
    bool Expired() const;
    // Requests a new access token and instance address. EZelError when the log-in fails.
    void Renew();

    // Names of the organisation's objects, separated by ";".
    QString GetListOfTables();
    // The fields of one object, cached per object name (case-sensitive).
    TZELFieldDefs GetFieldsForTable(const QString &TableName);

    // Record operations: false with EMSG set (the operation's prefix and the reason) on failure.
    // An ID of the form Field/Value addresses a record by an external-id field.
    bool AddRecord(const QString &Table, const QByteArray &Data, QString &EMSG);
    bool UpdateRecord(const QString &Table, const QString &ID, const QByteArray &Data, QString &EMSG);
    bool DeleteRecord(const QString &Table, const QString &ID, QString &EMSG);
    bool GetRecord(const QString &Table, const QString &ID, QString &EMSG);

    // Authorised GET of the instance address followed by Path (which must start with "/").
    QByteArray GetInstanceResource(const QString &Path);

    // Query side: rows go to onSetData; paging state in Done, Records, CurRecNo, NextUrl.
    void GetRecords(const QString &Sql);
    void GetMoreData();
    void GetTableRecords(const QString &Table);
    void ParseQueryResult(const QString &Path);
    bool FetchRecordFields(const QString &Table, const QString &ID, const QString &List, QByteArray &Reply,
                           QString &Message);

    // SOAP log-in and bulk jobs.
    bool SoapLogin(QString &EMSG);
    bool CreateJob(const QString &Table, const QString &Operation, QString &EMSG);
    bool AddBatch(const QByteArray &Stream, QString &EMSG);
    bool CloseJob(QString &EMSG);

    // Its Environment is the log-in address of the service (scheme and host), such as the production
    // or sandbox address.
    TServiceCredentials Service;
    QString Username;
    QString Password;
    bool UseQueryAll = false;
    TSetDataAEvent onSetData;

    QString Access_token();
    QString Instance_url();
    // Moment the current token was obtained (wall clock, for display).
    TDateTime ReqTime = 0;
    qint32 maxBatchSize() const { return FmaxBatchSize; }
    qint32 Records() const { return FRecords; }
    qint32 CurRecNo() const { return FCurRecNo; }
    bool Done() const { return FDone; }
    QString NextUrl() const { return FNextUrl; }
    QString SessionId() const { return FsessionId; }
    QString ServerUrl() const { return FServerUrl; }
    QString JobID() const { return FJobID; }
    const QStringList &Batches() const { return FBatches; }
    const QStringList &BatchesStatuses() const { return FBatchesStatuses; }

    // The published domain of the service, which the SOAP server address ends in.
    static const QString ServiceDomain;

private:
    THttpResponse Authorised(const QByteArray &Method, const QString &Path, const QByteArray &Body = {});
    THttpRequest NewRequest(const QByteArray &Method, const QString &Url) const;
    void CheckToken();
    void ConvertRecord(const TJson &Record, TTrValues &Row) const;
    void DoSetData(const TTrValues &Row, bool &Stop);
    void ProcessIdRecord(const TTrValues &Row, bool &Stop);
    QString JobAddress() const;
    bool BulkPost(const QString &Url, const QByteArray &ContentType, const QByteArray &Body,
                  const QString &Prefix, QByteArray &Reply, QString &EMSG);

    THttpClient FIdHttp;
    TTokenAge FTokenAge;
    QString Faccess_token;
    QString FInstance_url;
    qint32 FmaxBatchSize = 0;
    bool FDone = false;
    qint32 FRecords = 0;
    qint32 FCurRecNo = 0;
    QString FNextUrl;
    TZELFieldDefs FSourceFields;
    QString FTableName;
    bool FTableCached = false;
    TSetDataAEvent ProcessData;
    QString FsessionId;
    QString FServerUrl;
    QString FJobID;
    QStringList FBatches;
    QStringList FBatchesStatuses;
};

// Percent-encodes each "/"-separated segment of a record address (an id, or field/value).
QString EncodePathSegments(const QString &Path);

} // namespace ferrolin
