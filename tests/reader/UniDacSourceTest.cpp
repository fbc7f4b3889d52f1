// The native database sources against their real servers (SQLite on a temporary file): rows as
// text with null flags, the count and the column descriptions, the row limit over two tables, a
// select statement the server refuses.
#include "reader/DataReader.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "support/TestBackends.h"

namespace ferrolin::test {
namespace {

// Runs the reader against each native database backend and compares what comes out of its
// callbacks with known table contents. Setup fills two identical tables and points Source at the
// server; a test then adjusts Source and calls Read, which hands it to Reader. Delivered rows
// gather in Rows, last-record flags in LastFlags and messages in Log, and the tests assert on
// these. They are appended to and not reset by Read, so a test that reads more than once has to
// clear Rows itself. A separate test without the fixture covers a refused login.
class NativeSourceTest : public DbEnglishBackendTest
{
protected:
    void SetUpConnected() override
    {
        for (const QString &table : {TableA, TableB}) {
            Recreate(table, QStringLiteral("id int, n int, txt varchar(10)"));
            // Row 2 gets a null n and row 3 an empty txt, so the tests can tell the two apart:
            // they arrive as "2|<null>|t2" and "3|30|".
            for (int i = 1; i <= 5; ++i)
                Db->ExecDirect(QStringLiteral("insert into %1 (id, n, txt) values (%2, %3, %4)")
                                   .arg(table)
                                   .arg(i)
                                   .arg(i == 2 ? QStringLiteral("null") : QString::number(i * 10))
                                   .arg(i == 3 ? QStringLiteral("''") : QStringLiteral("'t%1'").arg(i)));
        }
        Source.ConnectionType = DbSourceKind(Kind());
        Source.Logon = ConnectionLogonOf(Kind(), Server);
        Source.IsTable = true;
        Source.ReadAllData = true;
        Source.ReadAllTables = true;
        Reader.SetOnWriteToLog(
            [this](const TLogMessage &M) { Log << M.Status + QStringLiteral(": ") + M.MessageText; });
        Reader.onSetData = [this](const TTrValues &Row) {
            QStringList cells;
            for (const TTrValue &v : Row)
                cells << (v.ValueIsNull ? QStringLiteral("<null>") : v.StrValue);
            Rows << cells.join(QLatin1Char('|'));
            // The flag has to be taken while the row is being delivered, as it describes the
            // record in hand.
            LastFlags.push_back(Reader.Connection().LastRecordFile);
        };
    }

    // Source is handed over again on each call, so settings changed since the last read take
    // effect.
    bool Read()
    {
        Reader.SetConnection(Source);
        return Reader.ReadData();
    }

    QString TableA = TestTable("dbr_a");
    QString TableB = TestTable("dbr_b");
    TReaderConnection Source;
    TDataReader Reader;
    QStringList Log;
    QStringList Rows;
    std::vector<int> LastFlags;
};

TEST_P(NativeSourceTest, CountedTableRowsAsTextWithNullFlags)
{
    Source.Tables = TableA;
    Source.CountRecords = true;
    Source.SelectStatement.clear();
    ASSERT_TRUE(Read()) << Log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Rows, (QStringList{"1|10|t1", "2|<null>|t2", "3|30|", "4|40|t4", "5|50|t5"}));
    // Only the fifth of five rows carries the flag.
    EXPECT_EQ(LastFlags, (std::vector<int>{0, 0, 0, 0, 1}));
    EXPECT_TRUE(Log.contains(QStringLiteral("Information: Data Source has: 5 Record(s)")))
        << Log.join(QLatin1Char('\n')).toStdString();
    // The equality below works both ways: file-based kinds must log the database, and the other
    // kinds must not.
    const bool fileBased = Kind() == TDbKind::SQLite || Kind() == TDbKind::Firebird;
    EXPECT_EQ(Log.contains(QStringLiteral("Information: Database: ") + Source.Logon.Database), fileBased);
    ASSERT_EQ(Reader.FieldDescs.size(), 3u);
    EXPECT_EQ(Reader.FieldDescs[0].FieldName, QStringLiteral("[ID]"));
    // FieldNo counts from 1, while FieldDescs is indexed from 0.
    EXPECT_EQ(Reader.FieldDescs[0].FieldNo, 1);
    EXPECT_EQ(Reader.FieldDescs[0].DataType, QStringLiteral("INTEGER"));
    EXPECT_EQ(Reader.FieldDescs[2].DataType, QStringLiteral("STRING"));
}

TEST_P(NativeSourceTest, RowLimitCountsAgainForEachTable)
{
    Source.Tables = TableA + QLatin1Char(';') + TableB;
    Source.ReadAllData = false;
    Source.NoOfRecordsToRead = 2;
    ASSERT_TRUE(Read()) << Log.join(QLatin1Char('\n')).toStdString();
    // A limit of 2 over two tables gives 2 + 2 = 4 rows; a limit shared by both would stop after
    // TableA.
    EXPECT_EQ(Rows, (QStringList{"1|10|t1", "2|<null>|t2", "1|10|t1", "2|<null>|t2"}));
    EXPECT_EQ(Log.count(QStringLiteral("Information: Read first 2 records/lines/messages")), 2);
}

TEST_P(NativeSourceTest, TablesMaskReadsOnlyTheTablesItMatches)
{
    // The mask is matched with case against the names as listed (quoted for SQLite and MariaDB,
    // with their schema for PostgreSQL, upper case for Firebird) and as the user sees them, unquoted.
    const QString name = Kind() == TDbKind::Firebird     ? TableA.toUpper()
                         : Kind() == TDbKind::PostgreSQL ? QStringLiteral("public.") + TableA
                                                         : TableA;
    const QString quoted = Kind() == TDbKind::SQLite  ? QLatin1Char('"') + name + QLatin1Char('"')
                           : Kind() == TDbKind::MySql ? QLatin1Char('`') + name + QLatin1Char('`')
                                                      : name;
    for (const QString &mask : {QLatin1Char('*') + name.mid(1) + QLatin1Char('*'), name, quoted,
                                name.left(name.size() - 2) + QStringLiteral("??")}) {
        SCOPED_TRACE(mask.toStdString());
        Rows.clear();
        Source.UseTablesMask = true;
        Source.TablesMask = mask;
        ASSERT_TRUE(Read()) << Log.join(QLatin1Char('\n')).toStdString();
        // TableB holds the same five rows, so a mask that also matched it would give 10.
        EXPECT_EQ(Rows.size(), 5) << Log.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(Rows.contains(QStringLiteral("1|10|t1")));
    }
}

TEST_P(NativeSourceTest, ARefusedSelectStatementReadsNoRow)
{
    // With IsTable off, the read takes SelectStatement instead of a table list.
    Source.IsTable = false;
    Source.SelectStatement = QStringLiteral("select nothing from dbr_missing");
    Reader.SetConnection(Source);
    try {
        Reader.ReadData();
        FAIL() << "a refused statement was read";
    } catch (const EZelError &e) {
        // The exception carries only a general message; the refused statement itself is found in
        // the log.
        EXPECT_EQ(e.message(), QStringLiteral("Not able to read the data"));
    }
    EXPECT_TRUE(Rows.isEmpty());
    EXPECT_TRUE(Log.contains(QStringLiteral("Warning: select nothing from dbr_missing")))
        << Log.join(QLatin1Char('\n')).toStdString();
    // Cancel must still return true after a read that ended in an exception.
    EXPECT_TRUE(Reader.Cancel());
}

FERROLIN_NATIVE_BACKENDS(NativeSourceTest);

TEST(NativeSource, AWrongPasswordIsAFailedConnection)
{
    FERROLIN_REQUIRE_BACKEND(pg, TTestBackend::PostgreSQL);
    TDataReader reader;
    QStringList log;
    reader.SetOnWriteToLog(
        [&log](const TLogMessage &M) { log << M.Status + QStringLiteral(": ") + M.MessageText; });
    TReaderConnection source;
    source.ConnectionType = dsPostgreSQL;
    source.Logon = ConnectionLogonOf(TDbKind::PostgreSQL, pg.Server);
    // The rest of the logon stays valid, so the password alone causes the failure.
    source.Logon.Password = QStringLiteral("wrong");
    source.IsTable = true;
    source.Tables = QStringLiteral("dbr_a");
    reader.SetConnection(source);
    // A failed connection makes ReadData return false, unlike a refused statement, which throws.
    EXPECT_FALSE(reader.ReadData());
    // This must stop the test on a mismatch, since log[1] is indexed next.
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[1].startsWith(QLatin1String("Error: Could not connect: "))) << log[1].toStdString();
    // The password must not show up in the logged error.
    EXPECT_FALSE(log[1].contains(QLatin1String("wrong")));
}

} // namespace
} // namespace ferrolin::test
