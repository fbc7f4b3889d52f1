// The HTTP listener kind (dsHTTP): a small HTTP server whose GET, HEAD and POST requests become rows
// (path, host, method, query or form fields, and one uploaded file or XML body). The sender learns
// from the status whether its row was taken: "200 Success" once the target holds it, or "400 Failure"
// when a consumer rejected it or could not put it into the target. Requests are read on connection threads
// and wait in a queue that the read loop serves, so rows, consumers and log lines stay on the reader's
// thread. The listener binds Server, or 127.0.0.1 when no address is named.

#include "reader/RowSink.h"
#include "reader/sources/ListenerKinds.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "platform/net/HttpListener.h"
#include "platform/net/NetSettings.h"

#include <QStringDecoder>

namespace ferrolin {

namespace {

class THttpServer : public TSourceClient
{
public:
    THttpListener Listener;

    void Close() override { Listener.Stop(); }
};

const char *const FieldNames[] = {"[URI]", "[Host]", "[Command]", "[Query]", "[FileName]", "[FileData]"};

void setRequestValue(TTrValue &Value, const QString &Text, bool NullWhenEmpty)
{
    Value.StrValue = Text;
    Value.ValueIsNull = NullWhenEmpty && Text.isEmpty();
}

// Text of a request body in the character set it names; without one, UTF-8 when the bytes are
// valid UTF-8, else the 8-bit code page (Windows-1252 unless configured otherwise). A set that is not
// known is read by the same rule and kept in Unknown.
class TRequestText
{
public:
    explicit TRequestText(const QByteArray &Charset)
        : FCharset(Charset.trimmed())
    {}

    // Body text; a part of a form may name a set of its own.
    QString Body(const QByteArray &Bytes, const QByteArray &PartCharset = QByteArray())
    {
        const QByteArray charset = PartCharset.trimmed().isEmpty() ? FCharset : PartCharset.trimmed();
        if (!charset.isEmpty()) {
            QStringDecoder named(charset.constData());
            if (named.isValid())
                return named.decode(Bytes);
            Unknown = charset;
        }
        return Plain(Bytes);
    }

    // Text without a named set: the request line, header values, form field names.
    static QString Plain(const QByteArray &Bytes)
    {
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString text = utf8.decode(Bytes);
        return utf8.hasError() ? AnsiToString(Bytes) : text;
    }

    QByteArray Unknown;

private:
    QByteArray FCharset;
};

// Fills the row from one request by the listener's rules.
void FillRequestRow(TSourceStatus &Status, TTrValues &Row, const THttpServerRequest &Request)
{
    TRequestText text(
        TMultipartParser::HeaderParameter(Request.Header("Content-Type"), "charset").value_or(QByteArray()));
    QByteArray target = Request.Target;
    QByteArray host = Request.Header("Host");
    // An absolute request target names the host itself.
    if (target.startsWith("http://") || target.startsWith("https://")) {
        const qsizetype authority = target.indexOf("//") + 2;
        qsizetype path = target.indexOf('/', authority);
        if (path < 0)
            path = target.size();
        if (host.isEmpty())
            host = target.mid(authority, path - authority);
        target = target.mid(path);
    }
    const qsizetype question = target.indexOf('?');
    const QByteArray path = question < 0 ? target : target.left(question);
    QByteArray query = question < 0 ? QByteArray() : target.mid(question + 1);
    const QByteArray override = Request.Header("X-HTTP-Method-Override").trimmed().toUpper();
    QString queryText = TRequestText::Plain(query);
    QString fileName;
    QString fileData;
    if (Request.IsMultipart) {
        QStringList fields;
        for (const TMultipartPart &part : Request.Parts) {
            const QByteArray partFile = part.Parameter("filename");
            if (!partFile.isEmpty()) {
                fileName = TRequestText::Plain(partFile);
                fileData = text.Body(part.Content, part.Parameter("charset"));
                continue;
            }
            fields << TRequestText::Plain(part.Parameter("name")) + QLatin1Char('=') +
                          text.Body(part.Content, part.Parameter("charset"));
        }
        if (!fields.isEmpty())
            queryText = fields.join(QLatin1Char('&'));
    } else if (TMultipartParser::MediaType(Request.Header("Content-Type")) == "text/xml" &&
               !Request.Body.isEmpty()) {
        fileName = QStringLiteral("Xml");
        fileData = text.Body(Request.Body);
    }
    if (!text.Unknown.isEmpty())
        Status.LogWarning(
            QStringLiteral("The character set %1 of an HTTP request from %2 is not known; its text is "
                           "read as UTF-8 or, where it is no UTF-8, in the code page %3")
                .arg(QString::fromLatin1(text.Unknown), Request.Peer, AnsiCodePageName()));
    setRequestValue(Row[0], TRequestText::Plain(path), false);
    setRequestValue(Row[1], TRequestText::Plain(host), false);
    setRequestValue(Row[2], TRequestText::Plain(override.isEmpty() ? Request.Method : override), false);
    setRequestValue(Row[3], queryText, true);
    setRequestValue(Row[4], fileName, true);
    setRequestValue(Row[5], fileData, false);
    Row[5].ValueIsNull = fileName.isEmpty();
}

// A reason phrase from a message: one line of printable characters.
QByteArray reasonText(const QString &Message)
{
    QByteArray text = Message.toUtf8().simplified();
    for (char &c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    return text.isEmpty() ? QByteArray("Internal Server Error") : text.left(200);
}

void DefineHttpColumns(TSourceRead &Source)
{
    const qsizetype count = std::size(FieldNames);
    TRowSink sink(Source);
    sink.DefineColumns(count, TColumnNaming::Fixed, TColumnIds::FromOne);
    for (qsizetype i = 0; i < count; ++i)
        sink.DefineColumn(i, QLatin1String(FieldNames[i]), TextColumn(QStringLiteral("STRING"), 100));
}

void ReadHTTP(TSourceRead &Source)
{
    THttpServer &server = Source.Client<THttpServer>();
    DefineHttpColumns(Source);
    Source.ResetCounters();
    Source.SetFirstRecordInFile();

    const TReaderConnection &connection = Source.Connection();
    const TNetSettings &settings = NetSettings();
    server.Listener.Start(connection.Logon.Server, connection.Logon.Port,
                          THttpListener::TLimits{settings.MaxHttpBody, settings.HttpReadTimeOut,
                                                 size_t(settings.MaxHttpConnections)});
    Source.StatusInfo().Source =
        (connection.Logon.Server.isEmpty() ? QStringLiteral("127.0.0.1") : connection.Logon.Server) +
        QLatin1Char(':') + QString::number(server.Listener.BoundPort());
    // The listener stops however the loop ends, a failing consumer too.
    struct TStopOnExit
    {
        THttpServer &Server;
        ~TStopOnExit() { Server.Listener.Stop(); }
    } stopOnExit{server};
    for (;;) {
        while (auto exchange = server.Listener.Take(ListenerWaitStep)) {
            THttpServerAnswer answer{200, "Success"};
            try {
                FillRequestRow(Source, Source.Row(), exchange->Request);
                // The pass limits the messages (ListenerPassEnds).
                TRowSink(Source, TRowLimit::None).DeliverRow();
                // "Success" only for a row the target holds: a sender does not send it again.
                if (!Source.CommitRows() || Source.RecordRejected())
                    answer = THttpServerAnswer{400, "Failure"};
            } catch (const EZelError &error) {
                Source.LogError(error.message());
                answer = THttpServerAnswer{500, reasonText(error.message())};
            } catch (...) {
                server.Listener.Answer(exchange, THttpServerAnswer{500, "Internal Server Error"});
                throw;
            }
            server.Listener.Answer(exchange, answer);
        }
        if (ListenerPassEnds(Source))
            break;
    }
}

} // namespace

const TSourceKind &HttpSourceKind()
{
    static const TSourceKind kind = [] {
        TSourceKind entry = ListenerSourceKind(dsHTTP, &ReadHTTP, false);
        entry.Keyword = QStringLiteral("HTTP");
        entry.Image = 169;
        entry.DefineColumns = &DefineHttpColumns;
        TSourceForm &form = entry.Form;
        form.Caption = QStringLiteral("HTTP");
        form.Order = 25;
        form.PageHeight = 115;
        form.Show({scPort});
        form.Hide({scServer, scServerDropDown, scPerTableLimit, scSourceIs});
        form.EditorDisables = true;
        return entry;
    }();
    return kind;
}

} // namespace ferrolin
