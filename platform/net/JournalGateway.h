#pragma once

// A client of systemd's journal gateway (systemd-journal-gatewayd) on another computer: the
// entries it serves, asked for by position with the Range header of its /entries address, in the
// journal export format (which, unlike its JSON, gives every field whole and in its order). Over
// https the gateway's certificate and host name are checked (TCurlSession); plain http goes only
// to a loopback address (the end of a tunnel on this computer). The gateway sends no count, so
// Count finds it by skips that the gateway makes itself.

#include "platform/net/CurlSession.h"
#include "platform/net/JournalExport.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace ferrolin {

class TJournalGateway
{
public:
    // The gateway's port when the address names none.
    static constexpr int DefaultPort = 19531;
    // The largest answer taken (bytes); a larger one is asked for again in fewer entries.
    static constexpr qint64 MaxAnswer = 64 * 1024 * 1024;

    // Address: a host ("logs.example.com", "192.0.2.7", "[2001:db8::7]"), with ":port" or not,
    // or an https address (http with a loopback address), whose path is kept for a gateway behind a
    // proxy. Matches ("FIELD=value") select the entries served; the values of one field are
    // alternatives. EZelError for an address that cannot be used, naming it.
    TJournalGateway(const QString &Address, const QList<QByteArray> &Matches);
    ~TJournalGateway();
    TJournalGateway(const TJournalGateway &) = delete;
    TJournalGateway &operator=(const TJournalGateway &) = delete;

    // "host:port", for messages.
    const QString &Name() const { return FName; }

    // The number of entries served now, with the first and the last of them (untouched when
    // there are none). EZelError when the gateway cannot be read.
    qint64 Count(TJournalExportEntry &First, TJournalExportEntry &Last);
    // Up to Count entries, from the one Skip places after the entry of Cursor (before it when
    // negative); without a cursor, from place Skip (0 or more) counted from the first entry. False
    // when the answer would be larger than MaxAnswer; EZelError when the gateway cannot be read or
    // answers with anything but entries.
    bool Entries(const QByteArray &Cursor, qint64 Skip, qint64 Count,
                 std::vector<TJournalExportEntry> &Result);

private:
    // The entries of one Range value ("cursor:skip:count").
    bool Fetch(const QByteArray &Range, std::vector<TJournalExportEntry> &Result);
    // The cursor of the entry at place Skip from the first (the last entry's beyond the end).
    QByteArray CursorAt(qint64 Skip);

    QByteArray FUrl;
    QString FName;
    bool FPlainHttp = false;
    std::unique_ptr<TCurlSession> FSession;
};

} // namespace ferrolin
