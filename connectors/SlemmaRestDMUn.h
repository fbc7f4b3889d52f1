#pragma once

// Client of the Slemma service: a permanent token for the user through the interactive sign-in,
// the data objects the user can read, the schema and rows of one object, and the upload of a
// comma-separated file as the data of an object. One instance per process (SlemmaDM()).
//
// Every API request is signed with the headers "appid" and "sig" (SHA-1 of the client secret
// followed by the permanent token). The signature works as a password: it is sent only in that
// header and never written to a log, an error text or an address.

#include "connectors/HttpClient.h"
#include "foundation/ZelTypes.h"

#include <QString>

#include <functional>

namespace ferrolin {

class TSlemmaRestDM
{
public:
    TSlemmaRestDM();

    // The interactive sign-in: OpenBrowser receives the address to show the user; returns the
    // permanent token. EZelError when the sign-in fails or the answer holds no token.
    QString GetAccessToken(const std::function<void(const QString &Address)> &OpenBrowser,
                           int TimeoutMs = 300000);
    // One name=key text per readable object.
    StringArray GetListOfObjects();
    // Fills Fields with the object's columns; returns the raw reply. Source is name=key.
    QString GetSchemaInfo(const QString &Source);
    // Fills Fields and Data with the object's columns and rows.
    void GetData(const QString &Source);
    // Uploads the file as the object's data, appending to or replacing what is there.
    void LoadData(const QString &Source, const QString &FileName, bool Append);

    QString Permanent_Token;
    QString Client_Secret;
    QString App_ID;
    TZELFieldDefs Fields;
    TTrValuesA Data;

    static const QString BaseAddress;

private:
    void SetAppCredentials();
    QByteArray Post(const QString &Query, const QByteArray &Body);
    QList<QPair<QByteArray, QByteArray>> Signature() const;

    THttpClient FHttp;
};

// The process-wide instance.
TSlemmaRestDM &SlemmaDM();

// The application id and client secret under which this installation is registered with the
// service; they take the place of what a caller set. From the environment variables
// FERROLIN_SLEMMA_APP_ID and FERROLIN_SLEMMA_CLIENT_SECRET unless set here; empty when neither.
void SetSlemmaAppCredentials(const QString &AppId, const QString &ClientSecret);

// The upload type of a column type name: "text", "double" or "timestamp".
QString MapSlemmaTypeName(const QString &TypeName);

// The key of an object name "name=key" (digits only); EZelError for any other key.
QString SlemmaObjectKey(const QString &Source);

} // namespace ferrolin
