// The PostgreSQL loader's batches turned into COPY's form on a lane: encoded piece by piece, or
// again from the start after an encoding broke off, they come out as in one go; a date's day number.
#include "platform/dbaccess/DbPostgresCopyEncoder.h"

#include <gtest/gtest.h>

#include <QDate>

#include <algorithm>
#include <limits>
#include <string>

namespace ferrolin::test {
namespace {

TDbColumn Column(const char *Name, quint32 TypeOid, const char *TypeName)
{
    TDbColumn c;
    c.Name = QString::fromLatin1(Name);
    c.TypeOid = TypeOid;
    c.TypeName = QString::fromLatin1(TypeName);
    return c;
}

// Rows with every kind of call: texts (one of odd length, one empty), integers, nulls, a column left
// out, a row started anew by a column named again, a value with no binary form, and a row never
// ended, which the sealing drops. Integers go as numbers in the binary format only, as the loader
// hands them.
void Fill(TPgCopyBatch &Batch, bool Binary)
{
    for (int row = 0; row < 200; ++row) {
        if (Binary)
            Batch.AddInteger(0, row);
        else
            Batch.AddText(0, QString::number(row));
        if (row % 3 == 0)
            Batch.AddNull(1);
        else
            Batch.AddText(1, row % 2 ? QStringLiteral("odd") : QStringLiteral("éven ✓"));
        if (row % 7 == 0)
            Batch.AddText(2, row % 14 ? QStringLiteral("not a number") : QString());
        else
            Batch.AddText(2, QStringLiteral(" 2.5E3 "));
        if (row % 11 == 0) {
            Batch.AddText(0, QString::number(-row));
            Batch.AddText(1, QStringLiteral("anew"));
        }
        Batch.AddEnd(1000 + row);
    }
    Batch.AddText(0, QStringLiteral("7"));
    Batch.SealCalls();
}

struct TEncoded
{
    std::string Bytes;
    std::vector<qsizetype> RowStarts;
    std::vector<qint64> Tags;
    std::vector<std::pair<size_t, qint64>> Refused;

    bool operator==(const TEncoded &) const = default;
};

TEncoded Taken(const TPgCopyBatch &Batch)
{
    TEncoded e{std::string(Batch.Bytes.Data(), size_t(Batch.Bytes.Size())), Batch.RowStarts, Batch.Tags, {}};
    for (const TPgCopyBatch::TEarlyRefusal &r : Batch.Refused) {
        EXPECT_FALSE(r.Message.isEmpty());
        e.Refused.emplace_back(r.RowsBefore, r.Tag);
    }
    return e;
}

TEST(DbPgCopyEncoder, PiecesAndAnEncodingBegunAgainGiveWhatOneGoGives)
{
    const std::vector<TDbColumn> columns = {Column("id", 23, "int4"), Column("v", 25, "text"),
                                            Column("f", 701, "float8")};
    std::vector<TPgCopyEncoding> encodings;
    for (const TDbColumn &c : columns)
        encodings.push_back(PgCopyEncodingOf(c));
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        TPgCopyBatch batch;
        Fill(batch, binary);
        EXPECT_EQ(batch.Rows(), 200);
        ASSERT_TRUE(
            TPgCopyEncoder(columns, encodings, binary, batch).Encode(std::numeric_limits<qsizetype>::max()));
        const TEncoded whole = Taken(batch);
        // Rows of "not a number" have no binary form of float8; the text format leaves them to the
        // server.
        EXPECT_EQ(whole.Refused.empty(), !binary);
        EXPECT_EQ(batch.Rows(), 200);
        EXPECT_EQ(whole.RowStarts.size(), whole.Tags.size() + 1);

        // Broken off after a few pieces (a lost connection), then begun again in pieces of a byte:
        // every piece ends after a whole row.
        batch.Encoded = false;
        {
            TPgCopyEncoder broken(columns, encodings, binary, batch);
            EXPECT_FALSE(broken.Encode(1));
            EXPECT_FALSE(broken.Encode(batch.Bytes.Size() + 1));
        }
        TPgCopyEncoder again(columns, encodings, binary, batch);
        int pieces = 1;
        while (!again.Encode(batch.Bytes.Size() + 1)) {
            const std::string sent(batch.Bytes.Data(), size_t(batch.Bytes.Size()));
            EXPECT_EQ(sent, whole.Bytes.substr(0, sent.size()));
            EXPECT_NE(std::find(whole.RowStarts.begin(), whole.RowStarts.end(), batch.Bytes.Size()),
                      whole.RowStarts.end());
            ++pieces;
        }
        EXPECT_GT(pieces, 100);
        EXPECT_EQ(Taken(batch), whole);
    }
}

// A date's day number is counted from its parts: the same as the calendar's for every day of the
// years 1 to 10000, and no number for the parts the calendar refuses (year 0, month 0 or 13, day 0,
// the day after a month's last, 29 February of a year that is no leap year).
TEST(DbPgCopyEncoder, DayNumbersFromPartsAreTheCalendarsDays)
{
    const qint64 epoch = QDate(2000, 1, 1).toJulianDay();
    for (QDate d(1, 1, 1); d.year() <= 10000; d = d.addDays(1)) {
        qint64 days = -1;
        ASSERT_TRUE(PgCopyDays(d.year(), d.month(), d.day(), days)) << d.toString(Qt::ISODate).toStdString();
        ASSERT_EQ(days, d.toJulianDay() - epoch) << d.toString(Qt::ISODate).toStdString();
    }
    for (const int year : {0, 1, 4, 100, 400, 1900, 2000, 2023, 2024, 9999, 10000, 65535}) {
        for (int month = 0; month <= 13; ++month) {
            for (int day = 0; day <= 32; ++day) {
                qint64 days = -1;
                EXPECT_EQ(PgCopyDays(year, month, day, days), QDate(year, month, day).isValid())
                    << year << '-' << month << '-' << day;
            }
        }
    }
}

} // namespace
} // namespace ferrolin::test
