/*
 * Reads journal entries from a systemd journal gateway over HTTP, by position. The constructor
 * checks the address and builds one URL with the matches in its query; later requests differ in
 * their Range header. Fetch makes the request and parses the answer, Entries puts a checked range
 * on top of it, and CursorAt asks for a single entry. Count finds the number of entries by
 * comparing cursors at chosen places. The requests share one curl session, which Fetch sets up
 * anew at its start.
 */
#include "platform/net/JournalGateway.h"

#include "foundation/ZelAssert.h"
#include "foundation/ZelException.h"

#include <QUrl>

#include <arpa/inet.h>

#include <limits>

namespace ferrolin {

namespace {

// 127.0.0.0/8 and ::1: addresses that never leave this computer.
bool IsLoopbackAddress(const QString &Host)
{
    const QByteArray text = Host.toLatin1();
    in_addr v4{};
    if (::inet_pton(AF_INET, text.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return ::inet_pton(AF_INET6, text.constData(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

} // namespace

TJournalGateway::TJournalGateway(const QString &Address, const QList<QByteArray> &Matches)
{
    QString text = Address.trimmed();
    // The scheme is added before parsing, or QUrl could take the host in "logs:8080" for a scheme.
    if (!text.contains(QLatin1String("://")))
        text = QStringLiteral("https://") + text;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        throw EZelError(QStringLiteral("The journal gateway address %1 is not valid").arg(Address));
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        throw EZelError(
            QStringLiteral("The journal gateway address %1 is not an https address").arg(Address));
    // A query here would collide with the one built from Matches. The message leaves out the user
    // information, so that a password does not show up in it.
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        throw EZelError(QStringLiteral("The journal gateway address %1 may hold no user, password, query "
                                       "or fragment: give the host, the port and the path only")
                            .arg(url.toString(QUrl::RemoveUserInfo)));
    const int port = url.port(DefaultPort);
    FName = url.host() + QLatin1Char(':') + QString::number(port);
    FPlainHttp = scheme == QLatin1String("http");
    // Entries of another computer go in clear only where no network sees them.
    if (FPlainHttp && !IsLoopbackAddress(url.host()))
        throw EZelError(QStringLiteral("The journal of %1 is read over https: plain http goes to 127.0.0.1 "
                                       "only")
                            .arg(FName));
    QByteArray host = QUrl::toAce(url.host());
    if (host.isEmpty())
        host = url.host().toUtf8();
    // A colon in the host means an IPv6 address, which needs its brackets back, or its colons
    // would run into the port's.
    if (host.contains(':'))
        host = '[' + host + ']';
    QByteArray path = url.path(QUrl::FullyEncoded).toUtf8();
    if (!path.endsWith('/'))
        path += '/';
    FUrl = scheme.toLatin1() + "://" + host + ':' + QByteArray::number(port) + path + "entries";
    QByteArray query;
    for (const QByteArray &match : Matches) {
        const qsizetype equals = match.indexOf('=');
        FERROLIN_ASSERT(equals > 0, "a match is FIELD=value");
        // The value is percent-encoded so that an & or = in it does not split the query. The
        // matches PRIORITY=3 and _UID=0 give "?PRIORITY=3&_UID=0".
        query += (query.isEmpty() ? '?' : '&') + match.left(equals) + '=' +
                 QUrl::toPercentEncoding(QString::fromUtf8(match.mid(equals + 1)));
    }
    FUrl += query;
    FSession = std::make_unique<TCurlSession>();
}

TJournalGateway::~TJournalGateway() = default;

bool TJournalGateway::Fetch(const QByteArray &Range, std::vector<TJournalExportEntry> &Result)
{
    TCurlSession &session = *FSession;
    session.ResetRequest();
    session.Set(CURLOPT_URL, FUrl.constData());
    // Curl is held to the scheme the constructor accepted.
    session.Set(CURLOPT_PROTOCOLS_STR, FPlainHttp ? "http" : "https");
    const QByteArray range = "Range: entries=" + Range;
    curl_slist *headers = curl_slist_append(nullptr, "Accept: application/vnd.fdo.journal");
    headers = curl_slist_append(headers, range.constData());
    session.Set(CURLOPT_HTTPHEADER, headers);
    session.SetMaxBody(MaxAnswer);
    QByteArray body;
    QString error;
    const bool performed = session.Perform(body, error);
    // Curl keeps the pointer to the header list and does not copy it, so the option is cleared
    // before the list is freed.
    session.Set(CURLOPT_HTTPHEADER, static_cast<curl_slist *>(nullptr));
    curl_slist_free_all(headers);
    if (!performed) {
        // An answer over the limit is reported as false, so that the caller can ask for fewer
        // entries. Other failures of the request throw.
        if (session.BodyTooLarge())
            return false;
        throw EZelError(QStringLiteral("The journal gateway %1 cannot be read: %2").arg(FName, error));
    }
    long status = 0;
    curl_easy_getinfo(session.Handle(), CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
        // The start of the answer often says what went wrong; 200 bytes keep the message short,
        // and simplified puts it on one line.
        const QString answer = QString::fromUtf8(body.left(200)).simplified();
        throw EZelError(QStringLiteral("The journal gateway %1 answered %2%3")
                            .arg(FName)
                            .arg(status)
                            .arg(answer.isEmpty() ? QString() : QStringLiteral(": ") + answer));
    }
    if (!ParseJournalExport(body, Result, error))
        throw EZelError(
            QStringLiteral("The journal gateway %1 sent no journal entries: %2").arg(FName, error));
    return true;
}

bool TJournalGateway::Entries(const QByteArray &Cursor, qint64 Skip, qint64 Count,
                              std::vector<TJournalExportEntry> &Result)
{
    // Without a cursor a negative skip counts from the end.
    FERROLIN_ASSERT(Count > 0 && (Skip >= 0 || !Cursor.isEmpty()), "entries after a place that exists");
    if (!Fetch(Cursor + ':' + QByteArray::number(Skip) + ':' + QByteArray::number(Count), Result))
        return false;
    // Fewer entries than asked for are normal near the end of the journal, but more would mean
    // that the range was not followed.
    if (qint64(Result.size()) > Count)
        throw EZelError(QStringLiteral("The journal gateway %1 sent %2 entries where %3 were asked for")
                            .arg(FName)
                            .arg(Result.size())
                            .arg(Count));
    return true;
}

// Asks for ":Skip:1", a range without a cursor, so Skip must be 0 or more. The result is empty
// when the entry has no cursor field.
QByteArray TJournalGateway::CursorAt(qint64 Skip)
{
    std::vector<TJournalExportEntry> entries;
    if (!Entries(QByteArray(), Skip, 1, entries))
        throw EZelError(QStringLiteral("An entry of the journal gateway %1 is larger than %2 bytes")
                            .arg(FName)
                            .arg(MaxAnswer));
    if (entries.empty())
        throw EZelError(
            QStringLiteral("The journal gateway %1 sent no entry at place %2").arg(FName).arg(Skip));
    return entries.front().Cursor();
}

qint64 TJournalGateway::Count(TJournalExportEntry &First, TJournalExportEntry &Last)
{
    // ":-1:2" is the last two entries (the one, when there is one); a skip past the end lands on the
    // last, so the count is one more than the smallest skip from the first that lands on it.
    std::vector<TJournalExportEntry> tail;
    if (!Fetch(":-1:2", tail))
        throw EZelError(QStringLiteral("An entry of the journal gateway %1 is larger than %2 bytes")
                            .arg(FName)
                            .arg(MaxAnswer));
    if (tail.empty())
        return 0;
    Last = tail.back();
    std::vector<TJournalExportEntry> head;
    if (!Entries(QByteArray(), 0, 1, head) || head.empty())
        throw EZelError(QStringLiteral("The journal gateway %1 sent no first entry").arg(FName));
    First = head.front();
    const QByteArray last = Last.Cursor();
    // The search below recognises the last entry by its cursor, so it cannot work without one.
    if (last.isEmpty())
        throw EZelError(QStringLiteral("The journal gateway %1 sends entries without a cursor").arg(FName));
    if (First.Cursor() == last)
        return 1;
    // Known: the skip `below` lands before the last entry, `above` on it.
    qint64 below = 0;
    qint64 above = 0;
    // Entries one journal wrote are numbered: when the first and the last are of one journal, the
    // entries between them are at most the numbers between them (fewer where matches leave some
    // out), and most often exactly those.
    QByteArray firstId;
    QByteArray lastId;
    quint64 firstNumber = 0;
    quint64 lastNumber = 0;
    // The comparison of the numbers keeps the unsigned difference from wrapping, and the limit
    // makes it fit a qint64. The request to the gateway stands last, so it is made only when the
    // cheap tests pass.
    if (JournalCursorSequence(First.Cursor(), firstId, firstNumber) &&
        JournalCursorSequence(last, lastId, lastNumber) && firstId == lastId && lastNumber > firstNumber &&
        lastNumber - firstNumber < quint64(std::numeric_limits<qint64>::max()) &&
        CursorAt(qint64(lastNumber - firstNumber)) == last) {
        above = qint64(lastNumber - firstNumber);
        // With the numbers 100 and 109 the guess is place 9. If place 8 is not yet the last entry,
        // there are 10 entries and no search is needed.
        if (CursorAt(above - 1) != last)
            return above + 1;
        // Place above - 1 also landed on the last entry, so it becomes the upper bound.
        --above;
    } else {
        above = 1;
        // Doubles the skip until it lands on the last entry. With 6 entries it tries 1, 2, 4 and
        // 8, which leaves below at 4 and above at 8.
        while (CursorAt(above) != last) {
            below = above;
            // Beyond half the largest value, doubling would overflow.
            if (above > std::numeric_limits<qint64>::max() / 2)
                throw EZelError(QStringLiteral("The journal gateway %1 serves too many entries").arg(FName));
            above *= 2;
        }
    }
    // Halves the gap until the bounds are neighbours; above is then the last entry's own place.
    // From 4 and 8, place 6 lands on the last entry and so does 5, which gives 5 + 1 = 6 entries.
    while (above - below > 1) {
        const qint64 middle = below + (above - below) / 2;
        (CursorAt(middle) == last ? above : below) = middle;
    }
    return above + 1;
}

} // namespace ferrolin
