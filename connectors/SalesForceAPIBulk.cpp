// The SOAP log-in of the Salesforce client and the first steps of a bulk job: create it, add CSV
// batches, close it.

#include "connectors/SalesForceAPI.h"

#include "foundation/ZelException.h"
#include "foundation/ZelToolsXml.h"

#include <QRegularExpression>

namespace ferrolin {

namespace {

const QByteArray crlf = "\r\n";
const QByteArray dataLoadNamespace = "http://www.force.com/2009/06/asyncapi/dataload";

// Turns the characters that XML reserves into entities, so that "a&b<c" becomes "a&amp;b&lt;c".
// The bytes are UTF-8, as the XML declarations of the requests state.
QByteArray Escaped(const QString &Value)
{
    return Value.toHtmlEscaped().toUtf8();
}

// Content is inserted as it stands, so callers pass values through Escaped first and end their
// last element with a line break.
QByteArray JobInfo(const QByteArray &Content)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + crlf + "<jobInfo xmlns=\"" + dataLoadNamespace +
           "\">" + crlf + Content + "</jobInfo>";
}

} // namespace

// FServerUrl holds just the host part in front of ServiceDomain, so SoapLogin must have succeeded
// before this address names a real server. The domain brings its own leading dot, because the
// stored part cannot end with one.
QString TSalesForceAPI::JobAddress() const
{
    return QStringLiteral("https://") + FServerUrl + ServiceDomain +
           QStringLiteral("/services/async/38.0/job");
}

// Shared sender of the three job requests. An EZelError from building or sending the request
// becomes false with Prefix in front of its text, and Reply then keeps its former content; other
// exceptions pass through.
bool TSalesForceAPI::BulkPost(const QString &Url, const QByteArray &ContentType, const QByteArray &Body,
                              const QString &Prefix, QByteArray &Reply, QString &EMSG)
{
    try {
        THttpRequest request = NewRequest("POST", Url);
        request.Headers.push_back({"Content-Type", ContentType + "; charset=UTF-8"});
        // Without a session the header is left out rather than sent empty.
        if (!FsessionId.isEmpty())
            request.Headers.push_back({"X-SFDC-Session", FsessionId.toUtf8()});
        request.Body = Body;
        Reply = FIdHttp.Send(request).Body;
        return true;
    } catch (const EZelError &error) {
        EMSG = Prefix + error.message();
        return false;
    }
}

// Session and server are stored together at the very end, so a failed log-in leaves the pair of an
// earlier one in place.
bool TSalesForceAPI::SoapLogin(QString &EMSG)
{
    const QString prefix = QStringLiteral("Error encountered during SoapLogin: ");
    // The values are escaped: a password holding "<" or "&" must not change the document.
    const QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + crlf +
                            "<env:Envelope xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"" + crlf +
                            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"" + crlf +
                            "xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\">" + crlf + "<env:Body>" +
                            crlf + "<n1:login xmlns:n1=\"urn:partner.soap.sforce.com\">" + crlf +
                            "<n1:username>" + Escaped(Username) + "</n1:username>" + crlf + "<n1:password>" +
                            Escaped(Password + Service.Security_Token) + "</n1:password>" + crlf +
                            "</n1:login>" + crlf + "</env:Body>" + crlf + "</env:Envelope>";
    QByteArray reply;
    try {
        THttpRequest request =
            NewRequest("POST", Service.Environment + QStringLiteral("/services/Soap/u/31.0"));
        request.Headers.push_back({"Content-Type", "text/xml; charset=UTF-8"});
        request.Headers.push_back({"SOAPAction", "login"});
        request.Body = body;
        reply = FIdHttp.Send(request).Body;
    } catch (const EZelError &error) {
        EMSG = prefix + error.message();
        return false;
    }
    const QString text = QString::fromUtf8(reply);
    const QString serverUrl = XmlElement(text, QStringLiteral("serverUrl"));
    QString instance = serverUrl.startsWith(QLatin1String("https://")) ? serverUrl.mid(8) : QString();
    // "na1" followed by the domain and a path is cut down to "na1". When the domain is absent,
    // indexOf gives -1 and left() keeps the whole text, so the slash of a path makes the match
    // fail.
    instance = instance.left(instance.indexOf(ServiceDomain));
    // The instance name becomes part of the host that later requests, with the session, go to.
    static const QRegularExpression hostLabels(QStringLiteral("^[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)*$"));
    if (!hostLabels.match(instance).hasMatch()) {
        EMSG = prefix + QStringLiteral("the reply names no server of the service: ") + serverUrl.left(200);
        return false;
    }
    FsessionId = XmlElement(text, QStringLiteral("sessionId"));
    FServerUrl = instance;
    return true;
}

bool TSalesForceAPI::CreateJob(const QString &Table, const QString &Operation, QString &EMSG)
{
    // The lists belong to one job, so they are emptied before the next one is requested, whether
    // or not that request succeeds.
    FBatches.clear();
    FBatchesStatuses.clear();
    const QByteArray body =
        JobInfo("<operation>" + Escaped(Operation) + "</operation>" + crlf + "<object>" + Escaped(Table) +
                "</object>" + crlf + "<contentType>CSV</contentType>" + crlf);
    QByteArray reply;
    if (!BulkPost(JobAddress(), "application/xml", body,
                  QStringLiteral("Error encountered during CreateJob: "), reply, EMSG))
        return false;
    // AddBatch and CloseJob build their addresses from this id, so they must come after a
    // successful CreateJob.
    FJobID = XmlElement(QString::fromUtf8(reply), QStringLiteral("id"));
    return true;
}

// Stream is sent unchanged under a header that declares UTF-8, so the caller must supply CSV text
// in that encoding. It can be called repeatedly for one job.
bool TSalesForceAPI::AddBatch(const QByteArray &Stream, QString &EMSG)
{
    QByteArray reply;
    if (!BulkPost(JobAddress() + QLatin1Char('/') + UrlEncode(FJobID) + QStringLiteral("/batch"), "text/csv",
                  Stream, QStringLiteral("Error encountered during AddBatch: "), reply, EMSG))
        return false;
    // Both lists grow together and only after success, so the same index refers to the same batch;
    // its status starts out empty.
    FBatches.append(XmlElement(QString::fromUtf8(reply), QStringLiteral("id")));
    FBatchesStatuses.append(QString());
    return true;
}

// Sends the new state to the address of the job itself. FJobID and the batch lists stay readable
// afterwards.
bool TSalesForceAPI::CloseJob(QString &EMSG)
{
    QByteArray reply;
    return BulkPost(JobAddress() + QLatin1Char('/') + UrlEncode(FJobID), "application/xml",
                    JobInfo("<state>Closed</state>" + crlf),
                    QStringLiteral("Error encountered during CloseBatch: "), reply, EMSG);
}

} // namespace ferrolin
