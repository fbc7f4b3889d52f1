/*
 * Talks to the Salesforce REST interface: logs in, lists objects and their fields, and adds,
 * changes, deletes or fetches single records. Requests for data go through Authorised, which
 * obtains a token by way of CheckToken and Renew and sends the request to the instance address
 * that came with it. Renew also drops the field list GetFieldsForTable keeps for one table. The
 * record methods turn exceptions, a failed log-in included, into false and a text in EMSG, whereas
 * the two listing methods let them through.
 */
#include "connectors/SalesForceAPI.h"

#include "foundation/ZelException.h"

#include <QDateTime>
#include <QUrl>

namespace ferrolin {

namespace {

// Must begin with "/", or Authorised refuses the paths built from it.
const QString dataPath = QStringLiteral("/services/data/v38.0/sobjects/");

// The value of Name in a form-encoded reply ("a=1&b=2"); each value decoded on its own.
QString FormValue(const QByteArray &Reply, const QByteArray &Name)
{
    // Split before decoding, so an encoded "&" stays inside its value: "a=x%26y&b=2" gives "x&y"
    // for a. Only the first "=" of an entry separates, so "a=b==" gives "b==". An absent name
    // gives an empty text.
    for (const QByteArray &entry : Reply.trimmed().split('&')) {
        const qsizetype eq = entry.indexOf('=');
        if (eq > 0 && entry.left(eq) == Name)
            return QUrl::fromPercentEncoding(entry.mid(eq + 1));
    }
    return QString();
}

QString PostErrorText(const std::exception &Error)
{
    // An EZelError carries its message as a QString; the what() of other exceptions is bytes, read
    // here in the local encoding.
    if (const auto *zel = dynamic_cast<const EZelError *>(&Error))
        return zel->message();
    return QString::fromLocal8Bit(Error.what());
}

} // namespace

const QString TSalesForceAPI::ServiceDomain = QStringLiteral(".salesforce.com");

// Encodes the parts between slashes one by one, so that the slashes remain path separators.
QString EncodePathSegments(const QString &Path)
{
    QStringList segments = Path.split(QLatin1Char('/'));
    for (QString &segment : segments)
        segment = UrlEncode(segment);
    return segments.join(QLatin1Char('/'));
}

TSalesForceAPI::TSalesForceAPI()
{
    // The callback holds this object's address, so a copy of it must not be called once the object
    // is gone.
    ProcessData = [this](const TTrValues &Row, bool &Stop) { DoSetData(Row, Stop); };
}

// The age runs from the FTokenAge.Start() in Renew, which is reached only when both token and
// instance address have arrived.
bool TSalesForceAPI::Expired() const
{
    return FTokenAge.OlderThan(30);
}

THttpRequest TSalesForceAPI::NewRequest(const QByteArray &Method, const QString &Url) const
{
    THttpRequest request;
    request.Method = Method;
    request.Url = Url;
    request.Headers.push_back({"Accept", "*/*"});
    return request;
}

void TSalesForceAPI::Renew()
{
    // Cleared before the request, so a failed log-in leaves no token and the next CheckToken tries
    // again. The field list goes too, as the new log-in may lead to another instance.
    Faccess_token.clear();
    FInstance_url.clear();
    FSourceFields.clear();
    FTableName.clear();
    FTableCached = false;
    FTokenAge.Clear();

    THttpRequest request = NewRequest("POST", Service.Environment + QStringLiteral("/services/oauth2/token"));
    request.Headers.push_back({"Content-Type", "application/x-www-form-urlencoded"});
    // Salesforce expects the security token joined directly to the end of the password. The format
    // entry asks for a form-encoded reply, though a JSON one is understood below as well.
    request.Body = FormEncode({{QStringLiteral("client_id"), Service.Client_id},
                               {QStringLiteral("client_secret"), Service.Client_Secret},
                               {QStringLiteral("grant_type"), QStringLiteral("password")},
                               {QStringLiteral("username"), Username},
                               {QStringLiteral("password"), Password + Service.Security_Token},
                               {QStringLiteral("format"), QStringLiteral("urlencoded")}});
    // Sent directly and not through Authorised, which would call CheckToken and so end up in Renew
    // again.
    const THttpResponse response = FIdHttp.Send(request);
    TJson json;
    if (response.Body.trimmed().startsWith('{') && ParseJson(response.Body, json)) {
        Faccess_token = JsonString(json, "access_token");
        FInstance_url = JsonString(json, "instance_url");
    } else {
        Faccess_token = FormValue(response.Body, "access_token");
        FInstance_url = FormValue(response.Body, "instance_url");
    }
    // Going on without a token would only fail later with a less clear answer.
    if (Faccess_token.isEmpty() || FInstance_url.isEmpty())
        throw EZelError(
            QStringLiteral("The Salesforce log-in answered without an access token or instance address"));
    FTokenAge.Start();
    ReqTime = DateTimeFromQDateTime(QDateTime::currentDateTime());
}

void TSalesForceAPI::CheckToken()
{
    if (Faccess_token.isEmpty() || Expired())
        Renew();
}

QString TSalesForceAPI::Access_token()
{
    CheckToken();
    return Faccess_token;
}

QString TSalesForceAPI::Instance_url()
{
    CheckToken();
    return FInstance_url;
}

THttpResponse TSalesForceAPI::Authorised(const QByteArray &Method, const QString &Path,
                                         const QByteArray &Body)
{
    // A path that does not start with "/" could move the request (and the token) to another host.
    if (!Path.startsWith(QLatin1Char('/')))
        throw EZelError(QStringLiteral("Not a path of the Salesforce instance: ") + Path.left(200));
    // This call may log in first, which also sets the instance address used in the next line.
    const QString token = Access_token();
    THttpRequest request = NewRequest(Method, Instance_url() + Path);
    request.Headers.push_back({"Authorization", "OAuth " + token.toUtf8()});
    request.Headers.push_back({"Content-Type", "application/json"});
    request.Body = Body;
    return FIdHttp.Send(request);
}

QByteArray TSalesForceAPI::GetInstanceResource(const QString &Path)
{
    return Authorised("GET", Path).Body;
}

// Returns the object names joined by ";", or an empty text when the reply is not JSON. It also
// refreshes FmaxBatchSize from the same reply.
QString TSalesForceAPI::GetListOfTables()
{
    const QByteArray reply = GetInstanceResource(dataPath);
    TJson json;
    if (!ParseJson(reply, json))
        return QString();
    FmaxBatchSize = qint32(JsonInteger(json, "maxBatchSize"));
    QStringList names;
    const TJson &objects = JsonMember(json, "sobjects");
    if (objects.is_array())
        for (const TJson &object : objects)
            names.append(JsonString(object, "name"));
    return names.join(QLatin1Char(';'));
}

TZELFieldDefs TSalesForceAPI::GetFieldsForTable(const QString &TableName)
{
    // Answered before any token check, so a repeated question about the same table sends nothing.
    // One table is remembered: asking for A, B and A again sends three requests.
    if (FTableCached && TableName == FTableName)
        return FSourceFields;
    const QByteArray reply =
        GetInstanceResource(dataPath + UrlEncode(TableName) + QStringLiteral("/describe/"));
    TJson json;
    if (ParseJson(reply, json) && JsonMember(json, "fields").is_array()) {
        FSourceFields.clear();
        qint32 number = 0;
        for (const TJson &field : JsonMember(json, "fields")) {
            TZELFieldDef def;
            // Numbered from 1 in the order of the reply.
            def.FieldNo = ++number;
            def.FieldName = JsonString(field, "name");
            def.Length = qint32(JsonInteger(field, "length"));
            // Only an explicit true in "nillable" makes a field optional; a missing or non-boolean
            // entry counts as mandatory.
            def.Mandatory =
                !(JsonMember(field, "nillable").is_boolean() && JsonMember(field, "nillable").get<bool>());
            def.DataType = JsonString(field, "type").toUpper();
            // Compared after the upper-casing above, so the type "id" marks the primary key.
            def.PK = def.DataType == QLatin1String("ID");
            // A JSON null default means the field has none.
            def.DBDefault = JsonString(field, "defaultValue");
            def.Precision = qint32(JsonInteger(field, "precision"));
            def.Scale = qint32(JsonInteger(field, "scale"));
            FSourceFields.push_back(def);
        }
    }
    FTableName = TableName;
    FTableCached = true;
    return FSourceFields;
}

// Data is sent unchanged under a JSON content type, so the caller must supply a JSON object. EMSG
// is set on failure alone and keeps its former text on success.
bool TSalesForceAPI::AddRecord(const QString &Table, const QByteArray &Data, QString &EMSG)
{
    try {
        const THttpResponse response =
            Authorised("POST", dataPath + UrlEncode(Table) + QStringLiteral("/"), Data);
        TJson json;
        if (!ParseJson(response.Body, json)) {
            EMSG = QStringLiteral("Error encountered during POST: the reply is not JSON");
            return false;
        }
        const TJson &success = JsonMember(json, "success");
        // An add succeeds only if the reply says so with a boolean true; otherwise the whole reply
        // becomes the error text, which keeps the details the service gave.
        if (success.is_boolean() && success.get<bool>())
            return true;
        EMSG = QString::fromUtf8(response.Body);
        return false;
    } catch (const std::exception &error) {
        EMSG = QStringLiteral("Error encountered during POST: ") + PostErrorText(error);
        return false;
    }
}

bool TSalesForceAPI::UpdateRecord(const QString &Table, const QString &ID, const QByteArray &Data,
                                  QString &EMSG)
{
    // Without an id the address would name the object itself, and the request would not
    // concern any record.
    if (ID.isEmpty()) {
        EMSG = QStringLiteral("Error encountered during PATCH: no record id");
        return false;
    }
    try {
        // Success means that Authorised returned without an exception; the reply is not examined.
        // Slashes in ID stay separators, so "Code__c/42" addresses a record by an external id
        // field and its value.
        Authorised("PATCH", dataPath + UrlEncode(Table) + QLatin1Char('/') + EncodePathSegments(ID), Data);
        return true;
    } catch (const std::exception &error) {
        EMSG = QStringLiteral("Error encountered during PATCH: ") + PostErrorText(error);
        return false;
    }
}

bool TSalesForceAPI::DeleteRecord(const QString &Table, const QString &ID, QString &EMSG)
{
    // Without an id the address would name the object itself, and the request would not
    // concern any record.
    if (ID.isEmpty()) {
        EMSG = QStringLiteral("Error encountered during Delete: no record id");
        return false;
    }
    try {
        // As in UpdateRecord, the absence of an exception counts as success, and a log-in that
        // fails on the way is reported through EMSG.
        Authorised("DELETE", dataPath + UrlEncode(Table) + QLatin1Char('/') + EncodePathSegments(ID));
        return true;
    } catch (const std::exception &error) {
        EMSG = QStringLiteral("Error encountered during Delete: ") + PostErrorText(error);
        return false;
    }
}

bool TSalesForceAPI::GetRecord(const QString &Table, const QString &ID, QString &EMSG)
{
    // Without an id the address would name the object itself, and the request would not
    // concern any record.
    if (ID.isEmpty()) {
        EMSG = QStringLiteral("Error encountered during Get Record: no record id");
        return false;
    }
    try {
        // The record's content is dropped: the caller learns just whether the request went
        // through, not what the record holds.
        Authorised("GET", dataPath + UrlEncode(Table) + QLatin1Char('/') + EncodePathSegments(ID));
        return true;
    } catch (const std::exception &error) {
        EMSG = QStringLiteral("Error encountered during Get Record: ") + PostErrorText(error);
        return false;
    }
}

} // namespace ferrolin
