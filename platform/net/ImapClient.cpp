/*
 * Logs in to an IMAP server, opens a mailbox read-only and reads messages and mailbox names from
 * it. A request goes through Command, which gives it a tag, sends its arguments and gathers the
 * untagged responses until the tagged answer comes. ReadResponse lifts literals out of the
 * response text and leaves an index such as {0} in their place, which Fetch and ListMailboxes
 * resolve again. Connect has to come first, and Examine before Fetch, since a message number
 * counts within the opened mailbox. The calls share the socket, the tag counter and the capability
 * list.
 */
#include "platform/net/ImapClient.h"

#include "foundation/ZelException.h"

#include <QRegularExpression>

namespace ferrolin {

namespace {

// The literal announced at the end of a response line: "{123}" or "{123+}".
qsizetype literalLength(const QByteArray &Line)
{
    // -1 means that no literal follows, also for "{}", "{x}" or a negative number, and
    // ReadResponse then takes the line as complete. "{0}" is a real literal of no bytes.
    if (!Line.endsWith('}'))
        return -1;
    const qsizetype open = Line.lastIndexOf('{');
    if (open < 0)
        return -1;
    QByteArray digits = Line.mid(open + 1, Line.size() - open - 2);
    if (digits.endsWith('+'))
        digits.chop(1);
    bool ok = false;
    const qsizetype length = digits.toLongLong(&ok);
    return ok && length >= 0 ? length : -1;
}

// The word after Name in a FETCH response ("UID 12" gives "12").
QByteArray itemValue(const QByteArray &Line, const QByteArray &Name)
{
    // The blank belongs to the search, and the first place found counts. In "* 5 FETCH (UID 12
    // BODY[] {0})" the name BODY[] gives "{0}", as a closing bracket ends a value just as a blank
    // does.
    const qsizetype at = Line.indexOf(Name + ' ');
    if (at < 0)
        return {};
    qsizetype from = at + Name.size() + 1, to = from;
    while (to < Line.size() && Line.at(to) != ' ' && Line.at(to) != ')')
        ++to;
    return Line.mid(from, to - from);
}

} // namespace

QByteArray TImapClient::QuoteArgument(const QByteArray &Value, bool &Literal)
{
    Literal = false;
    for (const char c : Value) {
        // A quoted string cannot carry these bytes, so the value goes back unchanged and Command
        // sends it by length.
        if (c == '\r' || c == '\n' || c == '\0' || static_cast<unsigned char>(c) >= 0x80) {
            Literal = true;
            return Value;
        }
    }
    QByteArray quoted = "\"";
    for (const char c : Value) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

// Printable ASCII stands for itself; the rest gathers in pending, so that neighbouring characters
// share one base64 run. "Entwürfe" becomes "Entw&APw-rfe": ü is U+00FC, the bytes 00 FC, which are
// APw in base64 without padding.
QByteArray TImapClient::EncodeMailboxName(const QString &Name)
{
    QByteArray result;
    QString pending;
    auto flush = [&] {
        if (pending.isEmpty())
            return;
        QByteArray utf16;
        // UTF-16 with the high byte first. A character beyond U+FFFF comes as two QChar units,
        // which both land in the same run.
        for (const QChar c : std::as_const(pending)) {
            utf16 += static_cast<char>(c.unicode() >> 8);
            utf16 += static_cast<char>(c.unicode() & 0xff);
        }
        QByteArray base64 = utf16.toBase64(QByteArray::OmitTrailingEquals);
        base64.replace('/', ',');
        result += '&' + base64 + '-';
        pending.clear();
    };
    for (const QChar c : Name) {
        if (c.unicode() >= 0x20 && c.unicode() <= 0x7e) {
            // The pending run must be written before this character, or the order of the name
            // would change.
            flush();
            result +=
                c == QLatin1Char('&') ? QByteArray("&-") : QByteArray(1, static_cast<char>(c.unicode()));
        } else {
            pending += c;
        }
    }
    flush();
    return result;
}

QString TImapClient::DecodeMailboxName(const QByteArray &Name)
{
    QString result;
    qsizetype i = 0;
    while (i < Name.size()) {
        const char c = Name.at(i);
        if (c != '&') {
            result += QLatin1Char(c);
            ++i;
            continue;
        }
        const qsizetype end = Name.indexOf('-', i + 1);
        // Without a closing minus sign the rest is no encoded run, and it is kept as it stands.
        if (end < 0) {
            result += QString::fromLatin1(Name.mid(i));
            break;
        }
        if (end == i + 1) {
            result += QLatin1Char('&');
        } else {
            QByteArray base64 = Name.mid(i + 1, end - i - 1);
            base64.replace(',', '/');
            const QByteArray utf16 = QByteArray::fromBase64(base64);
            // Two bytes make one UTF-16 unit, and an odd byte at the end is dropped. The unsigned
            // casts keep a byte such as FC from being widened as a negative number.
            for (qsizetype k = 0; k + 1 < utf16.size(); k += 2)
                result += QChar(static_cast<char16_t>((static_cast<unsigned char>(utf16.at(k)) << 8) |
                                                      static_cast<unsigned char>(utf16.at(k + 1))));
        }
        i = end + 1;
    }
    return result;
}

// Callers pass the line without its end. An empty line is valid: it closes a command whose last
// argument went out as a literal.
void TImapClient::SendLine(const QByteArray &Line)
{
    if (Trace)
        Trace->Sent(Line);
    FSocket.Write(Line + "\r\n");
}

QByteArray TImapClient::ReadTracedLine()
{
    const QByteArray line = FSocket.ReadLine();
    if (Trace)
        Trace->Received(line);
    return line;
}

TImapClient::TResponse TImapClient::ReadResponse()
{
    TResponse response;
    QByteArray line = ReadTracedLine();
    for (;;) {
        const qsizetype length = literalLength(line);
        // A message is read whole into memory: a server announcing more than any mail holds is refused.
        constexpr qsizetype maxLiteral = qsizetype(1) << 30;
        // Checked before the bytes are read. The limit is 2^30, or 1073741824 bytes, and a literal
        // of just that size still passes.
        if (length > maxLiteral)
            throw EZelError(QStringLiteral("The server %1 announced %2 bytes, more than a message may hold")
                                .arg(Host)
                                .arg(length));
        if (length < 0) {
            response.Line += line;
            return response;
        }
        // The literal's bytes stand in the line as "{index}"; the line goes on after them.
        response.Line +=
            line.left(line.lastIndexOf('{')) + '{' + QByteArray::number(response.Literals.size()) + '}';
        QByteArray literal = FSocket.ReadBytes(length);
        if (Trace)
            Trace->Received(literal);
        response.Literals.push_back(std::move(literal));
        // "* 1 FETCH (BODY[] {5}", the bytes hello and then ")" become the line "* 1 FETCH (BODY[]
        // {0})" with hello in Literals[0]. The text after a literal may announce another one,
        // hence the loop.
        line = ReadTracedLine();
    }
}

TImapClient::TResult TImapClient::Command(const QByteArray &Verb, const QList<QByteArray> &Arguments)
{
    // The first command of a connection is A0001. Four digits are a minimum width, so the number
    // after 9999 simply grows longer.
    const QByteArray tag = 'A' + QByteArray::number(++FTag).rightJustified(4, '0');
    QByteArray line = tag + ' ' + Verb;
    TResult result;
    for (const QByteArray &argument : Arguments) {
        bool literal = false;
        const QByteArray quoted = QuoteArgument(argument, literal);
        if (!literal) {
            line += ' ' + quoted;
            continue;
        }
        SendLine(line + " {" + QByteArray::number(argument.size()) + '}');
        const TResponse answer = ReadResponse();
        // Without the plus sign the argument is not sent. "A0002 NO Too long" gives the status NO
        // and the whole line as the text.
        if (!answer.Line.startsWith('+')) {
            const QList<QByteArray> words = answer.Line.split(' ');
            result.Status = words.value(1).toUpper();
            result.Text = answer.Line;
            return result;
        }
        if (Trace)
            Trace->Sent(argument);
        FSocket.Write(argument);
        // The part already sent must not go out twice. The next argument puts its own blank in
        // front, so the command continues right after the literal's bytes.
        line.clear();
    }
    SendLine(line);
    for (;;) {
        TResponse response = ReadResponse();
        // The blank after the tag keeps a longer tag with the same beginning from matching. "A0003
        // OK Done" gives the status OK and the text Done.
        if (response.Line.startsWith(tag + ' ')) {
            const QByteArray rest = response.Line.mid(tag.size() + 1);
            const qsizetype blank = rest.indexOf(' ');
            result.Status = (blank < 0 ? rest : rest.left(blank)).toUpper();
            result.Text = blank < 0 ? QByteArray() : rest.mid(blank + 1);
            return result;
        }
        if (response.Line.startsWith("* "))
            result.Untagged.push_back(std::move(response));
    }
}

void TImapClient::ReadCapabilities(const TResult &Result)
{
    for (const TResponse &response : Result.Untagged) {
        // The prefix has 13 characters, which mid cuts off. The list is kept in upper case, so
        // HasCapability must be asked with names in capitals.
        if (response.Line.toUpper().startsWith("* CAPABILITY ")) {
            FCapabilities = response.Line.mid(13).toUpper().split(' ');
            return;
        }
    }
}

bool TImapClient::HasCapability(const QByteArray &Name) const
{
    return FCapabilities.contains(Name);
}

void TImapClient::Fail(const QString &What, const TResult &Result)
{
    throw EZelError(QStringLiteral("%1: %2 %3")
                        .arg(What, QString::fromUtf8(Result.Status), QString::fromUtf8(Result.Text))
                        .trimmed());
}

void TImapClient::Connect()
{
    Disconnect();
    if (Host.trimmed().isEmpty())
        throw EZelError(QStringLiteral("No mail server is given"));
    FTag = 0;
    FCapabilities.clear();
    FSocket.Connect(Host, Port);
    if (Trace)
        Trace->Note(QStringLiteral("Connected to %1:%2").arg(Host).arg(Port));
    try {
        // With implicit TLS the handshake comes before the greeting, since the server sends its
        // first line already encrypted.
        if (Tls == TMailTls::Implicit)
            FSocket.StartTls();
        const TResponse greeting = ReadResponse();
        if (!greeting.Line.toUpper().startsWith("* OK") && !greeting.Line.toUpper().startsWith("* PREAUTH"))
            throw EZelError(QStringLiteral("The server refused the connection: %1")
                                .arg(QString::fromUtf8(greeting.Line)));
        ReadCapabilities(Command("CAPABILITY"));
        // Explicit and Required both use STARTTLS where the server offers it. They differ where it
        // does not: Required gives up, while Explicit goes on to the log-in over the connection as
        // it is.
        if (Tls == TMailTls::Explicit || Tls == TMailTls::Required) {
            if (HasCapability("STARTTLS")) {
                const TResult started = Command("STARTTLS");
                if (started.Status != "OK")
                    Fail(QStringLiteral("STARTTLS failed"), started);
                FSocket.StartTls();
                if (Trace)
                    Trace->Note(QStringLiteral("TLS started"));
                // Capabilities from before TLS are not to be trusted.
                ReadCapabilities(Command("CAPABILITY"));
            } else if (Tls == TMailTls::Required) {
                throw EZelError(
                    QStringLiteral("The server %1 does not offer TLS (STARTTLS), which is required")
                        .arg(Host));
            }
        }
        // PREAUTH means that the server has already accepted the user, so no LOGIN follows.
        if (greeting.Line.toUpper().startsWith("* PREAUTH"))
            return;
        // Asked before LOGIN, so that the name and password are not sent to a server that has
        // announced it will refuse them.
        if (HasCapability("LOGINDISABLED"))
            throw EZelError(
                QStringLiteral("The server %1 does not allow logging in on this connection (it wants TLS)")
                    .arg(Host));
        const TResult login = Command("LOGIN", {UserName.toUtf8(), Password.toUtf8()});
        if (login.Status != "OK")
            Fail(QStringLiteral("Log-in failed"), login);
    } catch (...) {
        // Closing the socket here keeps Connected from reporting a connection on which the log-in
        // did not succeed.
        FSocket.Close();
        throw;
    }
}

int TImapClient::Examine(const QString &Mailbox)
{
    const TResult result = Command("EXAMINE", {EncodeMailboxName(Mailbox)});
    if (result.Status != "OK")
        return -1;
    for (const TResponse &response : result.Untagged) {
        const QList<QByteArray> words = response.Line.split(' ');
        // The count is the second word of an untagged line such as "* 12 EXISTS". An accepted
        // mailbox without such a line counts as empty.
        if (words.size() >= 3 && words.at(2).toUpper() == "EXISTS")
            return words.at(1).toInt();
    }
    return 0;
}

TImapClient::TMessage TImapClient::Fetch(int Number)
{
    const TResult result = Command("FETCH " + QByteArray::number(Number) + " (UID BODY.PEEK[])");
    if (result.Status != "OK")
        Fail(QStringLiteral("Fetching message %1 failed").arg(Number), result);
    TMessage message;
    bool found = false;
    // The blank before FETCH keeps message 5 from taking a response that starts with "* 50 FETCH".
    const QByteArray prefix = "* " + QByteArray::number(Number) + " FETCH";
    for (const TResponse &response : result.Untagged) {
        if (!response.Line.toUpper().startsWith(prefix))
            continue;
        const QByteArray upper = response.Line.toUpper();
        const QByteArray uid = itemValue(upper, "UID");
        if (!uid.isEmpty())
            message.Uid = QString::fromLatin1(uid);
        const QByteArray body = itemValue(upper, "BODY[]");
        // The braces hold an index into Literals, put there by ReadResponse, and not a length.
        // Brackets from elsewhere may hold any number, hence the range check.
        if (body.startsWith('{') && body.endsWith('}')) {
            const qsizetype index = body.mid(1, body.size() - 2).toLongLong();
            if (index >= 0 && index < static_cast<qsizetype>(response.Literals.size())) {
                message.Content = response.Literals[static_cast<size_t>(index)];
                found = true;
            }
        } else if (body.startsWith('"')) {
            // The content is cut from Line, as the upper-case copy would change its letters. Both
            // have the same length, so a position found in one fits the other.
            const qsizetype at = response.Line.indexOf('"', upper.indexOf("BODY[] ")) + 1;
            message.Content = response.Line.mid(at, response.Line.indexOf('"', at) - at);
            found = true;
        }
    }
    // An OK does not prove that content came. A body of no bytes still counts as found, which is
    // why a flag is kept instead of testing Content for emptiness.
    if (!found)
        throw EZelError(QStringLiteral("The server sent no content for message %1").arg(Number));
    return message;
}

QStringList TImapClient::ListMailboxes()
{
    // An empty reference with the pattern * asks for names at any level of the hierarchy.
    const TResult result = Command("LIST", {QByteArray(), QByteArray("*")});
    if (result.Status != "OK")
        Fail(QStringLiteral("Listing the mailboxes failed"), result);
    QStringList names;
    // * LIST (\HasNoChildren) "." INBOX   or   * LIST () "/" "Sent Items"   or a literal name
    static const QRegularExpression shape(
        QStringLiteral("^\\* LIST \\([^)]*\\) (NIL|\"(?:[^\"\\\\]|\\\\.)*\") (.*)$"),
        QRegularExpression::CaseInsensitiveOption);
    for (const TResponse &response : result.Untagged) {
        const QRegularExpressionMatch match = shape.match(QString::fromLatin1(response.Line));
        if (!match.hasMatch())
            continue;
        // Latin-1 maps a byte to one character and back, so the name's bytes come through the
        // regular expression unchanged.
        QByteArray name = match.captured(2).toLatin1();
        if (name.startsWith('{') && name.endsWith('}')) {
            const qsizetype index = name.mid(1, name.size() - 2).toLongLong();
            if (index >= 0 && index < static_cast<qsizetype>(response.Literals.size()))
                name = response.Literals[static_cast<size_t>(index)];
        } else if (name.startsWith('"') && name.endsWith('"') && name.size() >= 2) {
            name = name.mid(1, name.size() - 2);
            name.replace("\\\"", "\"").replace("\\\\", "\\");
        }
        names << DecodeMailboxName(name);
    }
    return names;
}

void TImapClient::Disconnect()
{
    if (!FSocket.IsOpen())
        return;
    try {
        // LOGOUT is a courtesy to the server: when it fails with an EZelError, the socket is
        // closed all the same.
        Command("LOGOUT");
    } catch (const EZelError &) {
        // The connection closes either way.
    }
    FSocket.Close();
}

} // namespace ferrolin
