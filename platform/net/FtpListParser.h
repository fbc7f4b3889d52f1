#pragma once

// The entries of an FTP directory listing (the LIST command's answer) in the two common formats:
// Unix "ls -l" lines ("-rw-r--r-- 1 owner group 1234 Jan 31 12:00 name", with the year in place
// of the time for older entries) and Windows (IIS/DOS) lines ("01-31-24 12:00PM <DIR> name",
// "01-31-2024 12:00 1234 name"). Lines of neither format ("total 12", notes) are skipped.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace ferrolin {

struct TFtpListEntry
{
    // The permission column of a Unix line ("drwxr-xr-x"); empty for Windows lines.
    QString Permissions;
    std::optional<qint64> Size;
    std::optional<QDateTime> Modified;
    QString Name;
    bool IsDirectory = false;
};

class TFtpListParser
{
public:
    // The entries of Listing, in order; names decoded as UTF-8 when valid, else in the 8-bit code
    // page. Today dates the Unix lines without a year (the most recent date not after it by more
    // than a day).
    static std::vector<TFtpListEntry> Parse(const QByteArray &Listing,
                                            const QDate &Today = QDate::currentDate());
    static std::optional<TFtpListEntry> ParseUnixLine(const QString &Line, const QDate &Today);
    static std::optional<TFtpListEntry> ParseWindowsLine(const QString &Line);
};

} // namespace ferrolin
