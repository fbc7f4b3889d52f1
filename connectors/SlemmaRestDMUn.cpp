/*
 * Exchanges JSON with the service over POST requests, most of them signed from the client secret
 * and the permanent token. The sign-in only returns that token, so the caller must store it in
 * Permanent_Token before using the other operations. Reading a schema fills Fields; reading data
 * builds its rows on those columns, and an upload describes the file by them, so Fields must match
 * the file beforehand. The public operations first apply the credentials of the installation,
 * which all instances share under a lock.
 */
#include "connectors/SlemmaRestDMUn.h"

#include "connectors/JsonText.h"
#include "connectors/OAuthLoopbackFlow.h"
#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"

#include <QCryptographicHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

#include <cstdlib>

namespace ferrolin {

// Must stay above the two addresses below: they are built from it during static initialisation,
// which follows the order of definition within a source file.
const QString TSlemmaRestDM::BaseAddress = QStringLiteral("https://slemma.com");

namespace {

const QString oauthAddress = TSlemmaRestDM::BaseAddress + QStringLiteral("/OAuth");
const QString apiAddress = TSlemmaRestDM::BaseAddress + QStringLiteral("/api/");

// Lock guards the other members. Set tells values that were given, even empty ones, from values
// never given; once it is true the environment is no longer consulted.
struct TAppCredentials
{
    QMutex Lock;
    bool Set = false;
    QString AppId;
    QString ClientSecret;
};

// Built on first use, so a call made during the start-up of another source file already finds it
// constructed.
TAppCredentials &AppCredentials()
{
    static TAppCredentials credentials;
    return credentials;
}

// An unset variable gives a null pointer, which becomes an empty text.
QString Environment(const char *Name)
{
    return QString::fromLocal8Bit(std::getenv(Name));
}

// "Sales=42" gives "Sales"; a text without "=" gives an empty name.
QString ObjectName(const QString &Source)
{
    const qsizetype eq = Source.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : Source.left(eq);
}

} // namespace

void SetSlemmaAppCredentials(const QString &AppId, const QString &ClientSecret)
{
    // Id and secret change under one lock, so a reader cannot pick up the id of one pair with the
    // secret of another.
    QMutexLocker lock(&AppCredentials().Lock);
    AppCredentials().Set = true;
    AppCredentials().AppId = AppId;
    AppCredentials().ClientSecret = ClientSecret;
}

// Compares without regard to case. Types other than the two named here, INTEGER for instance, are
// uploaded as text.
QString MapSlemmaTypeName(const QString &TypeName)
{
    const QString type = TypeName.toUpper();
    if (type == QLatin1String("DOUBLE PRECISION"))
        return QStringLiteral("double");
    if (type == QLatin1String("TIMESTAMP WITH TIME ZONE"))
        return QStringLiteral("timestamp");
    return QStringLiteral("text");
}

// "Sales=42" gives "42". The split is at the first "=", so "a=b=42" yields "b=42" and is refused.
// A missing or empty key passes as an empty text.
QString SlemmaObjectKey(const QString &Source)
{
    const qsizetype eq = Source.indexOf(QLatin1Char('='));
    const QString key = eq < 0 ? QString() : Source.mid(eq + 1, 2000);
    // The key goes into request bodies as a JSON number: anything but digits could change them.
    static const QRegularExpression digits(QStringLiteral("^[0-9]*$"));
    if (!digits.match(key).hasMatch())
        throw EZelError(QStringLiteral("Not a Slemma data source key (digits only): \"") + key +
                        QLatin1Char('"'));
    return key;
}

TSlemmaRestDM &SlemmaDM()
{
    static TSlemmaRestDM instance;
    return instance;
}

TSlemmaRestDM::TSlemmaRestDM()
{
    FHttp.SetKeepCookies(true);
}

// Values given through SetSlemmaAppCredentials come first, then the environment, then what the
// caller put into the members. Id and secret are decided separately. It has to run before
// Signature, which reads the members.
void TSlemmaRestDM::SetAppCredentials()
{
    QMutexLocker lock(&AppCredentials().Lock);
    const QString appId =
        AppCredentials().Set ? AppCredentials().AppId : Environment("FERROLIN_SLEMMA_APP_ID");
    const QString secret =
        AppCredentials().Set ? AppCredentials().ClientSecret : Environment("FERROLIN_SLEMMA_CLIENT_SECRET");
    // Without credentials of the installation the caller's stay.
    if (!appId.isEmpty())
        App_ID = appId;
    if (!secret.isEmpty())
        Client_Secret = secret;
}

QList<QPair<QByteArray, QByteArray>> TSlemmaRestDM::Signature() const
{
    // The secret comes before the token and both are hashed in their 8-bit form; another order or
    // encoding would give a different signature. It is computed for each request, so a changed
    // token takes effect at once.
    const QByteArray signature =
        QCryptographicHash::hash(StringToAnsi(Client_Secret + Permanent_Token), QCryptographicHash::Sha1)
            .toHex();
    return {{"appid", App_ID.toUtf8()}, {"sig", signature}};
}

// Query is appended as it stands and must already be in address form. Callers run
// SetAppCredentials first, because the signature is taken here.
QByteArray TSlemmaRestDM::Post(const QString &Query, const QByteArray &Body)
{
    THttpRequest request;
    request.Method = "POST";
    request.Url = apiAddress + QLatin1Char('?') + Query;
    request.Headers = Signature();
    request.Headers.push_back({"Accept", "application/json"});
    request.Headers.push_back({"Content-Type", "application/json; charset=UTF-8"});
    request.Headers.push_back({"Accept-Charset", "UTF-8"});
    request.Body = Body;
    return FHttp.Send(request).Body;
}

// The browser leads the user to a short-lived code, which a second request exchanges for the
// permanent token. The token is returned without being stored in Permanent_Token.
QString TSlemmaRestDM::GetAccessToken(const std::function<void(const QString &Address)> &OpenBrowser,
                                      int TimeoutMs)
{
    SetAppCredentials();
    TOAuthLoopbackFlow flow;
    // The client secret stays out of the address: the browser and its history see only the id.
    const QString address = flow.Start(oauthAddress,
                                       {{QStringLiteral("type"), QStringLiteral("token")},
                                        {QStringLiteral("appkey"), App_ID},
                                        {QStringLiteral("scope"), QStringLiteral("datasets")}},
                                       false);
    // Without a callback no browser is opened, yet the wait for the code still takes place.
    if (OpenBrowser)
        OpenBrowser(address);
    // Blocks the calling thread; the default limit of 300000 ms is five minutes.
    const QString code = flow.WaitForCode(TimeoutMs);
    TJson body;
    // An id such as 123 is sent as a JSON number, one such as 12a as a JSON string.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (digits.match(App_ID).hasMatch())
        body["app_id"] = App_ID.toLongLong();
    else
        body["app_id"] = App_ID.toStdString();
    body["client_secret"] = Client_Secret.toStdString();
    body["code"] = code.toStdString();
    // This request bypasses Post because the signature needs the permanent token, which is only
    // being obtained here. The client secret in the body identifies the application instead.
    THttpRequest request;
    request.Method = "POST";
    request.Url = oauthAddress + QStringLiteral("?token=1");
    request.Headers.push_back({"Content-Type", "application/json; charset=UTF-8"});
    request.Headers.push_back({"Accept", "application/json"});
    request.Body = QByteArray::fromStdString(body.dump(2));
    TJson reply;
    const QByteArray text = FHttp.Send(request).Body.trimmed();
    // An empty reply, one that is not JSON and one without a token all end in the same error
    // below.
    if (!text.isEmpty() && ParseJson(text, reply) && !JsonString(reply, "Token").isEmpty())
        return JsonString(reply, "Token");
    throw EZelError(QStringLiteral("The Slemma sign-in answered without a token"));
}

StringArray TSlemmaRestDM::GetListOfObjects()
{
    SetAppCredentials();
    TJson query = TJson::array();
    // The arguments of a service method travel as a JSON array; this one takes a single object.
    query.push_back({{"Objtype", 1},
                     {"PermissionType", 3},
                     {"ShowFolders", true},
                     {"SortDirection", 1},
                     {"SortField", 1}});
    const QByteArray reply =
        Post(QStringLiteral("s=ObjectService&m=getObjects"), QByteArray::fromStdString(query.dump(2)));
    TJson json;
    StringArray list;
    // An empty reply or one that is not an array counts as no objects, not as an error.
    if (reply.trimmed().isEmpty() || !ParseJson(reply, json) || !json.is_array())
        return list;
    for (const TJson &element : json) {
        if (!element.is_object() || element.size() < 2)
            throw EZelError(QStringLiteral("The Slemma object list holds an entry without a name and a key"));
        // The members are taken by position, not by name: with 42 first and Sales second the entry
        // becomes "Sales=42", the form that SlemmaObjectKey takes apart again.
        auto member = element.begin();
        const QString first = JsonValueText(member.value());
        ++member;
        list.append(JsonValueText(member.value()) + QLatin1Char('=') + first);
    }
    return list;
}

QString TSlemmaRestDM::GetSchemaInfo(const QString &Source)
{
    SetAppCredentials();
    // Emptied before the key is checked, so a refused key or failed request does not leave the
    // columns of another object behind.
    Fields.clear();
    const QString key = SlemmaObjectKey(Source);
    // The key holds digits only, so it needs no quoting: key 42 gives the body "[42]".
    const QByteArray reply = Post(QStringLiteral("s=SourceService&m=openSchema"), "[" + key.toLatin1() + "]");
    if (reply.trimmed().isEmpty())
        return QString();
    TJson json;
    if (ParseJson(reply, json)) {
        const TJson &columns = JsonMember(JsonMember(json, "UserData"), "Fields");
        if (columns.is_array())
            for (const TJson &column : columns) {
                TZELFieldDef field;
                // Numbers start at 1, as the field is counted before it is added.
                field.FieldNo = qint32(Fields.size() + 1);
                field.FieldName = JsonString(column, "InputName");
                field.DataType = JsonString(column, "TypeName").toUpper();
                Fields.push_back(field);
            }
    }
    // The raw text is returned even when it could not be parsed; GetData parses it again for the
    // rows.
    return QString::fromUtf8(reply);
}

// The schema reply also carries the rows, so a single request serves both.
void TSlemmaRestDM::GetData(const QString &Source)
{
    const QString reply = GetSchemaInfo(Source);
    TJson json;
    if (reply.isEmpty() || !ParseJson(reply.toUtf8(), json))
        return;
    const TJson &rows = JsonMember(JsonMember(json, "UserData"), "Rows");
    if (!rows.is_array())
        return;
    // Earlier rows are dropped only once the reply has proved to hold a row array.
    Data.clear();
    for (const TJson &element : rows) {
        TTrValues row(Fields.size());
        // Bounded by both lengths: with 3 columns and 2 values the third cell keeps its defaults,
        // and surplus values are ignored. An element that is not an array gives a row of default
        // cells.
        for (size_t j = 0; j < Fields.size() && element.is_array() && j < element.size(); ++j) {
            row[j].FieldID = qint32(j + 1);
            row[j].FieldName = Fields[j].FieldName;
            SetValueFromJson(row[j], element[j]);
        }
        Data.push_back(row);
    }
}

// Fields is read but not filled here, so it must already describe the columns of the file.
void TSlemmaRestDM::LoadData(const QString &Source, const QString &FileName, bool Append)
{
    SetAppCredentials();
    const QString key = SlemmaObjectKey(Source);
    // The name is encoded because it may hold any character; the key can go in directly, being
    // digits only.
    const QString address = apiAddress + QStringLiteral("ImportService/import?name=") +
                            UrlEncode(ObjectName(Source)) +
                            QStringLiteral("&delimiter=,&withheader=1&nullstr=") +
                            (Append ? QStringLiteral("&append=1") : QString()) +
                            QStringLiteral("&decimal_delimiter=.&schemakey=") + key;
    TJson columns = TJson::array();
    for (const TZELFieldDef &field : Fields) {
        TJson column;
        column["TypeName"] = MapSlemmaTypeName(field.DataType).toStdString();
        column["Name"] = field.FieldName.toStdString();
        column["Frequency"] = nullptr;
        column["Description"] = nullptr;
        columns.push_back(column);
    }
    // Built here instead of through Post, since the upload is a form with two parts and not a JSON
    // body. The signature headers therefore have to be added separately.
    THttpRequest request;
    request.Method = "POST";
    request.Url = address;
    request.Headers = Signature();
    request.Headers.push_back({"Accept", "application/json"});
    THttpFormPart fields;
    fields.Name = "fields";
    fields.Data = QByteArray::fromStdString(columns.dump());
    fields.ContentType = "application/json; charset=utf-8";
    fields.Headers.append("Content-Transfer-Encoding: 8bit");
    // The part carries the file's name and no data of its own.
    THttpFormPart file;
    file.Name = "fileInput_0";
    file.FileName = FileName;
    file.ContentType = "application/text";
    request.Form = {fields, file};
    // The reply is not examined, so a failure reaches the caller only as an exception from the
    // client.
    FHttp.Send(request);
}

} // namespace ferrolin
