/*
 * Turns the raw bytes of a directory listing into entries. Parse cuts them into lines, decodes
 * each line to text and tries the Unix pattern first, then the Windows one; a line that fits
 * neither is dropped without an error. No state is kept between calls, and the current date comes
 * in as a parameter. Times are stored as UTC just as the server printed them, with no zone
 * conversion.
 */
#include "platform/net/FtpListParser.h"

#include "foundation/ZelSettings.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QTime>

namespace ferrolin {

namespace {

// Gives 1 for "Jan" up to 12 for "Dec"; an unknown name has index -1 and comes out as 0, which
// ParseUnixLine rejects.
int monthNumber(const QString &Name)
{
    static const QStringList months = {QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
                                       QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"),
                                       QStringLiteral("jul"), QStringLiteral("aug"), QStringLiteral("sep"),
                                       QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
    return static_cast<int>(months.indexOf(Name.left(3).toLower())) + 1;
}

// UTF-8 is tried first because accented text in an 8-bit code page seldom happens to be valid
// UTF-8.
QString decodeName(const QByteArray &Bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(Bytes);
    return utf8.hasError() ? AnsiToString(Bytes) : text;
}

} // namespace

std::optional<TFtpListEntry> TFtpListParser::ParseUnixLine(const QString &Line, const QDate &Today)
{
    // type and permissions, links, owner, [group], size, month, day, time or year, name
    static const QRegularExpression shape(
        QStringLiteral("^([-dlcbpsD][-rwxsStTlL]{9}[+@.]?)\\s+\\d+\\s+(?:\\S+\\s+){1,2}?(\\d+)\\s+"
                       "([A-Za-z]{3})\\s+(\\d{1,2})\\s+(\\d{1,2}:\\d{2}|\\d{4})\\s(.*)$"));
    // The lazy {1,2}? tries a lone owner column first and takes in a group when the rest does not
    // fit: in "1 500 500 1234 Jan 31" the second 500 cannot be the size, as no month follows it.
    const QRegularExpressionMatch match = shape.match(Line);
    if (!match.hasMatch())
        return std::nullopt;
    const int month = monthNumber(match.captured(3));
    const int day = match.captured(4).toInt();
    if (month < 1)
        return std::nullopt;
    TFtpListEntry entry;
    entry.Permissions = match.captured(1);
    entry.IsDirectory = entry.Permissions.startsWith(QLatin1Char('d'));
    entry.Size = match.captured(2).toLongLong();
    const QString yearOrTime = match.captured(5);
    if (yearOrTime.contains(QLatin1Char(':'))) {
        const QTime time =
            QTime::fromString(yearOrTime.rightJustified(5, QLatin1Char('0')), QStringLiteral("HH:mm"));
        // With Today at 2024-03-10, "Dec 31" first gives 2024-12-31 and becomes 2023-12-31, while
        // "Mar 11" is within the one-day allowance and stays in 2024.
        QDate date(Today.year(), month, day);
        // Without a year the entry is from the last twelve months.
        if (date.isValid() && date > Today.addDays(1))
            date = QDate(Today.year() - 1, month, day);
        if (date.isValid() && time.isValid())
            entry.Modified = QDateTime(date, time, Qt::UTC);
    } else {
        const QDate date(yearOrTime.toInt(), month, day);
        if (date.isValid())
            entry.Modified = QDateTime(date, QTime(0, 0), Qt::UTC);
    }
    QString name = match.captured(6);
    // A link shown as "current -> releases/42" keeps the name "current" and is not marked as a
    // directory, whatever its target.
    if (entry.Permissions.startsWith(QLatin1Char('l'))) {
        const qsizetype arrow = name.indexOf(QLatin1String(" -> "));
        if (arrow >= 0)
            name = name.left(arrow);
    }
    entry.Name = name;
    if (entry.Name.isEmpty())
        return std::nullopt;
    return entry;
}

std::optional<TFtpListEntry> TFtpListParser::ParseWindowsLine(const QString &Line)
{
    static const QRegularExpression shape(
        QStringLiteral("^(\\d{2})-(\\d{2})-(\\d{2}|\\d{4})\\s+(\\d{1,2}):(\\d{2})\\s*([AaPp][Mm])?\\s+(<DIR>|"
                       "\\d+)\\s+(.+)$"));
    const QRegularExpressionMatch match = shape.match(Line);
    if (!match.hasMatch())
        return std::nullopt;
    // Two-digit years turn over at 70: 69 becomes 2069, 70 becomes 1970.
    int year = match.captured(3).toInt();
    if (match.captured(3).size() == 2)
        year += year < 70 ? 2000 : 1900;
    // 12:30AM becomes 0:30, 12:30PM stays as it is and 01:30PM becomes 13:30; without a suffix the
    // hour is taken as 24-hour time.
    int hour = match.captured(4).toInt();
    const QString meridiem = match.captured(6).toUpper();
    if (meridiem == QLatin1String("PM") && hour < 12)
        hour += 12;
    else if (meridiem == QLatin1String("AM") && hour == 12)
        hour = 0;
    // The month comes before the day. An impossible date such as 02-30 leaves Modified unset but
    // keeps the entry.
    const QDate date(year, match.captured(1).toInt(), match.captured(2).toInt());
    const QTime time(hour, match.captured(5).toInt());
    TFtpListEntry entry;
    if (date.isValid() && time.isValid())
        entry.Modified = QDateTime(date, time, Qt::UTC);
    if (match.captured(7).compare(QLatin1String("<DIR>"), Qt::CaseInsensitive) == 0)
        entry.IsDirectory = true;
    else
        entry.Size = match.captured(7).toLongLong();
    entry.Name = match.captured(8);
    return entry;
}

std::vector<TFtpListEntry> TFtpListParser::Parse(const QByteArray &Listing, const QDate &Today)
{
    std::vector<TFtpListEntry> entries;
    for (QByteArray line : Listing.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Trimming serves this test alone; the line keeps its trailing spaces, which may belong to
        // the name.
        if (line.trimmed().isEmpty())
            continue;
        const QString text = decodeName(line);
        if (auto entry = ParseUnixLine(text, Today))
            entries.push_back(std::move(*entry));
        else if (auto entry = ParseWindowsLine(text))
            entries.push_back(std::move(*entry));
    }
    return entries;
}

} // namespace ferrolin
