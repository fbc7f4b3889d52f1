// The ODBC cursor against the real SQLite3, PostgreSQL and MariaDB drivers: block fetch over 1,234
// rows (blocks of 500, 500 and 234), per-row fetch with values read in pieces, NULLs in both, text
// that is not cut, and numbers that keep every digit.
#include "support/TestBackends.h"

#include "foundation/ZelException.h"
#include "odbc/ODBCUnBinding.h"
#include "odbc/ZelODBCReader.h"

#include <gtest/gtest.h>

namespace ferrolin::test {
namespace {

// This is no multiple of 500, so the last block is only partly filled.
constexpr int RowCount = 1234;

// Gives the name stored in a row. A null QString stands for SQL NULL, here in every seventh row.
QString nameOf(const BackendInfo &B, int Row)
{
    // Multibyte and non-BMP characters: more UTF-8 bytes than the declared 20 characters + 1. The
    // SQLite driver converts no characters outside the basic plane.
    if (Row % 7 == 0)
        return QString();
    // For row 1234 the variant with the emoji has 17 characters, which fits VARCHAR(20), but 27
    // bytes in UTF-8. A buffer sized by characters alone would cut it.
    return (B.Kind == TDbKind::SQLite ? QStringLiteral("Grüße ✓✓ äöü %1") : QStringLiteral("Grüße ✓😀 äöü %1"))
        .arg(Row);
}

// Gives the note of a row, with NULL in every fifth row.
QString noteOf(int Row)
{
    if (Row % 5 == 0)
        return QString();
    // Row 1 has 60,004 characters and ends in "ende", so a value cut at the end or missing a piece
    // does not compare equal.
    return Row == 1 ? QString(60000, QLatin1Char('x')) + QStringLiteral("ende")
                    : QStringLiteral("note %1").arg(Row);
}

// Row 2, for example, gives 9007199254740995, which a double would turn into 9007199254740996.
QString bigOf(int Row)
{
    // Beyond 2^53: a double would change the last digits.
    return QString::number(9007199254740993LL + Row);
}

// Row 7 gives 98765432109876.0007, padded to four decimals: 18 digits, more than a double keeps.
// For SQLite it is 7.25, which a double holds exactly.
QString amountOf(const BackendInfo &B, int Row)
{
    // SQLite keeps NUMERIC values as doubles itself.
    return B.Kind == TDbKind::SQLite ? QStringLiteral("%1.25").arg(Row)
                                     : QStringLiteral("98765432109876.%1").arg(Row, 4, 10, QLatin1Char('0'));
}

// Turns a text into an SQL literal. Nothing is escaped, so the text must not contain a single
// quote; the generated names and notes have none. The test is for null, not for empty: an empty
// text that is not null would become ''.
QString literal(const QString &Text)
{
    return Text.isNull() ? QStringLiteral("NULL") : QLatin1Char('\'') + Text + QLatin1Char('\'');
}

// Runs each test once per backend. A test first fills its table, then opens a cursor on it. The
// messages that the cursor writes meanwhile gather in the fixture's log, from which usedBlockFetch
// tells which way of reading was chosen.
class ODBCReaderTest : public testing::TestWithParam<TTestBackend>
{
protected:
    // Tests run in parallel against one server: each test has a table of its own.
    void fill(const BackendInfo &B, const QString &Table)
    {
        // All rows go into a single INSERT, so filling the table takes one round trip instead of
        // 1,234.
        QString insert = QStringLiteral("INSERT INTO ") + Table +
                         QStringLiteral(" (id, name, big, amount, d, ts, note) VALUES ");
        for (int i = 1; i <= RowCount; ++i) {
            if (i > 1)
                insert += QLatin1Char(',');
            // The first arg fills %1. The call with five strings then fills %2 to %6 in one pass,
            // so a percent sign inside a value could not be taken for a marker.
            insert += QStringLiteral("(%1, %2, %3, %4, %5, '2024-02-29 13:45:30.123', %6)")
                          .arg(i)
                          .arg(literal(nameOf(B, i)), bigOf(i), amountOf(B, i),
                               i % 11 == 0 ? QStringLiteral("NULL") : QStringLiteral("'2024-02-29'"),
                               literal(noteOf(i)));
        }
        // The table may be left from an earlier run on the server, so it is dropped first. The
        // timestamp type differs by backend, as %1 in the CREATE text.
        B.exec({QStringLiteral("DROP TABLE IF EXISTS ") + Table,
                QStringLiteral(
                    "CREATE TABLE %2 (id INTEGER, name VARCHAR(20), big BIGINT, amount NUMERIC(20,4), "
                    "d DATE, ts %1, note TEXT)")
                    .arg(B.TimestampType, Table),
                insert});
    }

    // The callback set in open adds to this and captures the fixture, so the fixture must outlive
    // the reader's use of it.
    std::vector<TLogMessage> log;

    void open(TODBCReader &Reader, const BackendInfo &B, const QString &Sql, bool DisableBulkFetch)
    {
        TReaderConnection c = B.readerConnection();
        c.DisableBulkFetch = DisableBulkFetch;
        Reader.setConnection(c);
        Reader.setStatement(Sql);
        Reader.setOnWriteToLog([this](const TLogMessage &M) { log.push_back(M); });
        ASSERT_TRUE(Reader.Prepare()) << (log.empty() ? std::string() : log.back().MessageText.toStdString());
    }

    // Looks for the exact message and status the reader logs when it decides for block fetch, so
    // rewording that message would break the tests here.
    bool usedBlockFetch() const
    {
        for (const TLogMessage &m : log) {
            if (m.MessageText == QLatin1String("Using Bulk Fetch") &&
                m.Status == QLatin1String("Information"))
                return true;
        }
        return false;
    }
};

TEST_P(ODBCReaderTest, BlockFetchDeliversEveryRowWithNullsAndExactNumbers)
{
    FERROLIN_REQUIRE_BACKEND(b, GetParam());
    fill(b, QStringLiteral("odbc_rows_block"));
    for (bool disable : {false, true}) {
        SCOPED_TRACE(disable ? "DisableBulkFetch" : "block fetch");
        // Without this the second pass would still find the block fetch message of the first.
        log.clear();
        TODBCReader reader;
        open(reader, b,
             QStringLiteral("SELECT id, name, big, amount, d, ts FROM odbc_rows_block ORDER BY id"), disable);
        EXPECT_EQ(usedBlockFetch(), !disable);
        ASSERT_EQ(reader.FieldDescs.size(), 6u);
        TTrValues row(reader.FieldDescs.size());
        int n = 0;
        while (reader.ReadRecord(row)) {
            ++n;
            // The row number is asserted first: if a row were lost or repeated, each comparison
            // after it would be against the wrong row.
            ASSERT_EQ(row[0].StrValue, QString::number(n));
            EXPECT_EQ(row[1].ValueIsNull, nameOf(b, n).isNull()) << n;
            EXPECT_EQ(row[1].StrValue, nameOf(b, n)) << n;
            EXPECT_EQ(row[2].StrValue, bigOf(n)) << n;
            EXPECT_EQ(row[3].StrValue, amountOf(b, n)) << n;
            EXPECT_EQ(row[4].ValueIsNull, n % 11 == 0) << n;
            EXPECT_EQ(row[4].StrValue, n % 11 == 0 ? QString() : QStringLiteral("2024-02-29 00:00:00.000"))
                << n;
            EXPECT_EQ(row[5].StrValue, QStringLiteral("2024-02-29 13:45:30.123")) << n;
            // One bad row is enough to see the fault. Going on could print the same failure for
            // over a thousand rows.
            if (HasFailure())
                break;
        }
        EXPECT_EQ(n, RowCount);
        EXPECT_FALSE(reader.ReadRecord(row)) << "reading past the end fetches nothing";
        reader.Finish();
        // The second call checks that an already finished cursor accepts another Finish.
        reader.Finish();
    }
}

TEST_P(ODBCReaderTest, LongColumnReadsRowByRowAndKeepsItsNulls)
{
    FERROLIN_REQUIRE_BACKEND(b, GetParam());
    fill(b, QStringLiteral("odbc_rows_long"));
    TODBCReader reader;
    // Block fetch is allowed here, yet the note column has no usable size, so the reader must turn
    // to single rows by itself.
    open(reader, b, QStringLiteral("SELECT id, note, name FROM odbc_rows_long ORDER BY id"), false);
    EXPECT_FALSE(usedBlockFetch());
    EXPECT_EQ(reader.FieldDescs[1].Size, 0);
    TTrValues row(3);
    int n = 0;
    while (reader.ReadRecord(row)) {
        ++n;
        EXPECT_EQ(row[1].ValueIsNull, noteOf(n).isNull()) << n;
        EXPECT_EQ(row[1].StrValue, noteOf(n)) << n;
        // The name comes after the long column in the select list, so this also shows that reading
        // in pieces does not disturb the columns behind it.
        EXPECT_EQ(row[2].StrValue, nameOf(b, n)) << n;
        if (HasFailure())
            break;
    }
    EXPECT_EQ(n, RowCount);
}

TEST_P(ODBCReaderTest, FailingQueryIsLoggedAsError)
{
    FERROLIN_REQUIRE_BACKEND(b, GetParam());
    TODBCReader reader;
    TReaderConnection c = b.readerConnection();
    reader.setConnection(c);
    reader.setStatement(QStringLiteral("SELECT * FROM odbc_no_such_table"));
    reader.setOnWriteToLog([this](const TLogMessage &M) { log.push_back(M); });
    EXPECT_FALSE(reader.Prepare());
    // One failure must give exactly one message, not one for each step that fails.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].Status, QStringLiteral("Error"));
    EXPECT_EQ(log[0].ObjectType, QStringLiteral("Reader"));
    EXPECT_TRUE(log[0].MessageText.startsWith(
        QStringLiteral("The statement SELECT * FROM odbc_no_such_table failed: ")))
        << log[0].MessageText.toStdString();
}

// A cursor on the SQLite data source, in block or per-row mode.
void prepareSqlite(TODBCReader &Reader, const BackendInfo &B, const QString &Sql, bool DisableBulkFetch)
{
    TReaderConnection c = B.readerConnection();
    c.DisableBulkFetch = DisableBulkFetch;
    Reader.setConnection(c);
    Reader.setStatement(Sql);
    ASSERT_TRUE(Reader.Prepare());
}

TEST(ODBCReader, ValueLongerThanItsColumnRaisesWithTheDriversText)
{
    // SQLite keeps whatever length it is given, whatever the declared size.
    const BackendInfo b = backendInfo(TTestBackend::OdbcSQLite);
    // The value has 40 characters in a column declared for 2, so a buffer sized by the declaration
    // cannot hold it.
    b.exec({QStringLiteral("CREATE TABLE odbc_long (v VARCHAR(2))"),
            QStringLiteral("INSERT INTO odbc_long VALUES ('%1')").arg(QString(40, QLatin1Char('z')))});
    for (bool disable : {false, true}) {
        SCOPED_TRACE(disable ? "DisableBulkFetch" : "block fetch");
        TODBCReader reader;
        // A failed ASSERT in a helper ends only the helper. This wrapper ends the test as well,
        // before the unprepared reader is used.
        ASSERT_NO_FATAL_FAILURE(prepareSqlite(reader, b, QStringLiteral("SELECT v FROM odbc_long"), disable));
        TTrValues row(1);
        try {
            reader.ReadRecord(row);
            FAIL() << "a cut value is no row";
        } catch (const EZelError &e) {
            // 01004 is the SQLSTATE for character data cut on the right. ODBC reports it as a
            // warning, but the reader must raise it, or a shortened value would pass as complete.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral(" 01004 "))) << e.what();
        }
    }
}

TEST(ODBCReader, RowArrayShorterThanTheColumnsIsGrown)
{
    const BackendInfo b = backendInfo(TTestBackend::OdbcSQLite);
    for (bool disable : {false, true}) {
        SCOPED_TRACE(disable ? "DisableBulkFetch" : "block fetch");
        TODBCReader reader;
        ASSERT_NO_FATAL_FAILURE(prepareSqlite(reader, b, QStringLiteral("SELECT 7 AS a, 'x' AS b"), disable));
        // One element for two columns: ReadRecord has to enlarge the array before it stores the
        // second value.
        TTrValues row(1);
        ASSERT_TRUE(reader.ReadRecord(row));
        ASSERT_EQ(row.size(), 2u);
        EXPECT_EQ(row[0].StrValue, QStringLiteral("7"));
        EXPECT_EQ(row[1].StrValue, QStringLiteral("x"));
        EXPECT_FALSE(reader.ReadRecord(row));
    }
}

FERROLIN_ODBC_BACKENDS(ODBCReaderTest);

} // namespace
} // namespace ferrolin::test
