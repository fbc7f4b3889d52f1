#include "platform/net/FtpListParser.h"

#include <gtest/gtest.h>

using namespace ferrolin;

TEST(FtpListParser, UnixAndWindowsLines)
{
    const QDate today(2024, 3, 10);
    const struct
    {
        const char *Line;
        const char *Permissions;
        qint64 Size; // -1: none
        const char *Modified;
        const char *Name;
    } cases[] = {
        {"-rw-r--r--    1 ftp      ftp          1234 Mar 09 12:05 report.csv", "-rw-r--r--", 1234,
         "2024-03-09 12:05", "report.csv"},
        // Without a year a date after today is from last year.
        {"-rw-r--r--    1 ftp      ftp            10 Dec 31 23:59 old.txt", "-rw-r--r--", 10,
         "2023-12-31 23:59", "old.txt"},
        {"drwxr-xr-x    2 1000     1000         4096 Jan  5  2021 archive", "drwxr-xr-x", 4096,
         "2021-01-05 00:00", "archive"},
        {"-rw-r--r-- 1 owner 77 Feb 29 08:00 no group.txt", "-rw-r--r--", 77, "2024-02-29 08:00",
         "no group.txt"},
        {"lrwxrwxrwx 1 root root 7 Mar 01 10:00 current -> archive", "lrwxrwxrwx", 7, "2024-03-01 10:00",
         "current"},
        {"-rw-r--r--+ 1 a b 5 Mar 10 09:00  leading blank", "-rw-r--r--+", 5, "2024-03-10 09:00",
         " leading blank"},
        {"03-08-24  01:15PM       <DIR>          Reports 2024", "", -1, "2024-03-08 13:15", "Reports 2024"},
        {"03-08-2024  12:01AM             987654 data.bin", "", 987654, "2024-03-08 00:01", "data.bin"},
        {"03-08-24  17:30                  42 log.txt", "", 42, "2024-03-08 17:30", "log.txt"},
    };
    for (const auto &c : cases) {
        const std::vector<TFtpListEntry> entries = TFtpListParser::Parse(QByteArray(c.Line) + "\r\n", today);
        ASSERT_EQ(entries.size(), 1u) << c.Line;
        const TFtpListEntry &entry = entries.front();
        EXPECT_EQ(entry.Permissions, QString::fromLatin1(c.Permissions)) << c.Line;
        EXPECT_EQ(entry.Size.value_or(-1), c.Size) << c.Line;
        ASSERT_TRUE(entry.Modified) << c.Line;
        EXPECT_EQ(entry.Modified->toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                  QString::fromLatin1(c.Modified))
            << c.Line;
        EXPECT_EQ(entry.Name, QString::fromLatin1(c.Name)) << c.Line;
    }
}

TEST(FtpListParser, LinesOfNoFormatAreSkippedAndNamesKeepUtf8)
{
    const QByteArray listing = "total 8\r\n"
                               "-rw-r--r--    1 ftp      ftp             3 Mar 01 10:00 gr\xC3\xBC\xC3\x9F"
                               "e.txt\r\n"
                               "Some note from the server\r\n"
                               "\r\n";
    const std::vector<TFtpListEntry> entries = TFtpListParser::Parse(listing, QDate(2024, 3, 10));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Name, QString::fromUtf8("grüße.txt"));
}
