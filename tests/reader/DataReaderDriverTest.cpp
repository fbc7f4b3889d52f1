/*
 * Runs whole reads of table and query sources against a reader whose rows, counts and failures are
 * set by the test, and checks the rows with their first and last flags, the log, the statements
 * and the status text. A test fills Source and the Reader's tables; Read() then hands the
 * connection over and starts ReadData(), which returns false or throws when the read cannot go on.
 * Rows and Log keep growing over a test, so a second read adds to them unless they are cleared
 * first.
 */
#include "ReaderFixture.h"

#include "foundation/ZelSettings.h"

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

// Rows of one column, numbered from 1: MakeRows(2, "a") gives a1 and a2, and a Count of 0 gives
// none.
std::vector<QStringList> MakeRows(int Count, const QString &Prefix = QStringLiteral("r"))
{
    std::vector<QStringList> rows;
    for (int i = 1; i <= Count; ++i)
        rows.push_back({Prefix + QString::number(i)});
    return rows;
}

class ReadDriver : public ReaderTest
{
protected:
    ReadDriver()
    {
        // Makes the thousands separator a comma whatever the machine uses; expected texts such as
        // 1,234 depend on it.
        SetRegionalSettings(TFormatSettings::fixedEnglish());
        Source.ConnectionType = dsMySql;
        Source.IsTable = true;
        Source.ReadAllData = true;
        Source.ReadAllTables = true;
    }

    bool Read()
    {
        Reader.SetConnection(Source);
        return Reader.ReadData();
    }

    TReaderConnection Source;
};

TEST_F(ReadDriver, ReadsTheFirstTablesOfTheList)
{
    Source.Tables = QStringLiteral("A;B;C");
    Source.ReadAllTables = false;
    Source.NoOfTablesToRead = 2;
    Reader.TableRows[QStringLiteral("A")] = MakeRows(2, QStringLiteral("a"));
    Reader.TableRows[QStringLiteral("B")] = MakeRows(2, QStringLiteral("b"));
    Reader.CountRows = true;
    ASSERT_TRUE(Read());
    EXPECT_EQ(Reader.TablesRead, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(Values(), (QStringList{QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("b1"),
                                     QStringLiteral("b2")}));
    EXPECT_TRUE(Logged(QStringLiteral("Information: Reading first 2 Table(s)")));
    // Only the last row of the last table is the last row of the read.
    EXPECT_EQ(Rows[1].LastFile, 1);
    EXPECT_EQ(Rows[1].Last, 0);
    EXPECT_EQ(Rows[3].Last, 1);
    EXPECT_TRUE(Logged(QStringLiteral("Information: Read: 4 Records/Lines/Messages (in total)")));
    // The record number runs on across tables: two rows of A and two of B end at 4.
    EXPECT_EQ(Reader.CurRecNo(), 4);
}

TEST_F(ReadDriver, TablesOfEachFile)
{
    WriteFile(QStringLiteral("a.mdb"), "x");
    WriteFile(QStringLiteral("b.mdb"), "x");
    Source.ConnectionType = dsAccess;
    Source.SourceFile = Dir + QStringLiteral("/a.mdb");
    Source.UseFilesMask = true;
    Source.FilesMask = QStringLiteral("*.mdb");
    // The list is read once per file, so the rows arrive as a.mdb T, a.mdb U, b.mdb T, b.mdb U,
    // and indexes 1 and 3 are the ends of the two files.
    Source.Tables = QStringLiteral("T;U");
    Reader.TableRows[QStringLiteral("T")] = MakeRows(1, QStringLiteral("t"));
    Reader.TableRows[QStringLiteral("U")] = MakeRows(1, QStringLiteral("u"));
    Reader.CountRows = true;
    ASSERT_TRUE(Read());
    ASSERT_EQ(Rows.size(), 4u);
    EXPECT_EQ(Rows[1].File, QStringLiteral("a.mdb"));
    EXPECT_EQ(Rows[1].LastFile, 1);
    // The last table of the first file is not the end of the read.
    EXPECT_EQ(Rows[1].Last, 0);
    EXPECT_EQ(Rows[3].File, QStringLiteral("b.mdb"));
    EXPECT_EQ(Rows[3].Last, 1);
}

TEST_F(ReadDriver, TablesListUnquotesDoubledQuotes)
{
    // Without the C++ escapes the list is """my table""";x. The outer quotes enclose the name and
    // each doubled quote inside stands for one, so the name keeps a pair of quotes.
    Source.Tables = QStringLiteral("\"\"\"my table\"\"\";x");
    ASSERT_TRUE(Read());
    EXPECT_EQ(Reader.TablesRead, (QStringList{QStringLiteral("\"my table\""), QStringLiteral("x")}));
    EXPECT_TRUE(Logged(QStringLiteral("Information: Reading all specified Table(s)")));
}

TEST_F(ReadDriver, EmptyTableNamesAreSkipped)
{
    // The gap between the two semicolons and the end after the last one would be empty names, and
    // both are passed over. A list with no name at all fails the read instead.
    Source.Tables = QStringLiteral("A;;B;");
    ASSERT_TRUE(Read());
    EXPECT_EQ(Reader.TablesRead, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));

    Source.Tables.clear();
    EXPECT_FALSE(Read());
    EXPECT_TRUE(Logged(QStringLiteral("Error: Could not find any tables to read")));
}

TEST_F(ReadDriver, TablesMaskKeepsMatchingNamesCaseSensitively)
{
    Source.UseTablesMask = true;
    Source.TablesMask = QStringLiteral("ORD*");
    Reader.Listed = {QStringLiteral("ORDERS"), QStringLiteral("orders"), QStringLiteral("ORDER_LINES"),
                     QStringLiteral("CUSTOMERS")};
    ASSERT_TRUE(Read());
    EXPECT_EQ(Reader.TablesRead, (QStringList{QStringLiteral("ORDERS"), QStringLiteral("ORDER_LINES")}));
    EXPECT_TRUE(Logged(QStringLiteral("Information: Found: 2 Table(s) to read")));
    EXPECT_TRUE(Logged(QStringLiteral("Information: Mask: ORD*")));
}

TEST_F(ReadDriver, TablesMaskWithoutMatchFailsTheRead)
{
    Source.UseTablesMask = true;
    // The question mark stands for exactly one character: X is one too short and XYZ one too long.
    Source.TablesMask = QStringLiteral("X?");
    Reader.Listed = {QStringLiteral("X"), QStringLiteral("XYZ")};
    EXPECT_FALSE(Read());
    EXPECT_TRUE(Reader.TablesRead.isEmpty());
    EXPECT_TRUE(Logged(QStringLiteral("Error: Could not find any tables to read")));
    // The closing statistics are written although the read failed before its first table.
    EXPECT_TRUE(LoggedStart(QStringLiteral("Information: Read: 0 ")));
}

TEST_F(ReadDriver, TableListThatCannotBeReadFailsTheRead)
{
    Source.UseTablesMask = true;
    Source.TablesMask = QStringLiteral("*");
    Reader.ListFails = true;
    EXPECT_FALSE(Read());
    EXPECT_TRUE(Logged(QStringLiteral("Error: Table list failed: no such schema")));
}

TEST_F(ReadDriver, AKindThatCannotListItsTablesFindsNoneToRead)
{
    // A copy of the MySql kind without its table lister. Connect is replaced by one that succeeds,
    // so the read gets as far as looking for tables; there a null ListTables has to count as an
    // empty list and must not be called.
    TSourceKind unlisted = SourceKindOf(dsMySql);
    unlisted.Connect = [](TSourceRead &, QString &) { return true; };
    unlisted.ListTables = nullptr;
    Reader.UseSourceKind(unlisted);
    Source.UseTablesMask = true;
    Source.TablesMask = QStringLiteral("*");
    EXPECT_FALSE(Read());
    EXPECT_TRUE(Reader.TablesRead.isEmpty());
    EXPECT_TRUE(Logged(QStringLiteral("Error: Could not find any tables to read")));
    EXPECT_TRUE(Logged(QStringLiteral("Information: Mask: *")));
}

TEST_F(ReadDriver, EmptyTablesMaskIsAnError)
{
    Source.UseTablesMask = true;
    // A table is on offer, so the error comes from the empty mask itself. It is thrown, whereas a
    // mask that matches nothing makes ReadData() return false.
    Reader.Listed = {QStringLiteral("A")};
    EXPECT_THROW(Read(), EZelError);
}

TEST_F(ReadDriver, FailedConnectionFailsTheReadAndLogsOnlyTheError)
{
    Reader.ConnectError = QStringLiteral("connection refused");
    // Gives the reader column descriptions beforehand, so that the empty FieldDescs at the end
    // shows the failed read cleared them.
    Reader.SetArraysLength(2);
    EXPECT_FALSE(Read());
    EXPECT_EQ(Log, (QStringList{QStringLiteral("Information: Connection Type is: MySql"),
                                QStringLiteral("Error: Could not connect: connection refused")}));
    EXPECT_TRUE(Reader.FieldDescs.empty());
}

TEST_F(ReadDriver, SelectStatementRunsOnce)
{
    Source.IsTable = false;
    Reader.TableRows[QStringLiteral("query")] = MakeRows(3);
    Reader.CountRows = true;
    ASSERT_TRUE(Read());
    ASSERT_EQ(Rows.size(), 3u);
    EXPECT_EQ(Reader.TablesRead, QStringList{QStringLiteral("query")});
    // Three rows with a count of three.
    EXPECT_EQ(Rows[0].First, 1);
    EXPECT_EQ(Rows[0].FirstFile, 1);
    EXPECT_EQ(Rows[1].First + Rows[1].FirstFile + Rows[1].Last + Rows[1].LastFile, 0);
    EXPECT_EQ(Rows[2].LastFile, 1);
    EXPECT_EQ(Rows[2].Last, 1);
}

TEST_F(ReadDriver, RecordFlagsOfTheLastRow)
{
    Source.Tables = QStringLiteral("T");
    Reader.TableRows[QStringLiteral("T")] = MakeRows(2);
    Reader.CountRows = true;
    ASSERT_TRUE(Read());
    // The second row is the last and no longer the first.
    EXPECT_EQ(Rows[1].Last, 1);
    EXPECT_EQ(Rows[1].LastFile, 1);
    EXPECT_EQ(Rows[1].First, 0);
    EXPECT_EQ(Rows[1].FirstFile, 0);

    // Without a count nothing tells the last row.
    Rows.clear();
    Reader.CountRows = false;
    ASSERT_TRUE(Read());
    EXPECT_EQ(Rows[1].LastFile, 0);

    // A row limit of 0 flags every row as the last.
    Rows.clear();
    Source.ReadAllData = false;
    // The limit of 0 holds no rows back: the second row still arrives and is flagged too.
    ASSERT_TRUE(Read());
    EXPECT_EQ(Rows[0].LastFile, 1);
    EXPECT_EQ(Rows[1].LastFile, 1);
}

TEST_F(ReadDriver, ProgressIntervalGrowsWithTheRate)
{
    Source.Tables = QStringLiteral("T");
    Reader.TableRows[QStringLiteral("T")] = MakeRows(4000);
    // 10,000 rows in 2 seconds.
    Reader.SecondsPerRow = 0.0002;
    std::vector<std::pair<QString, qint32>> reports;
    // The first report comes after 600 rows, or 0.12 seconds at 0.0002 seconds each, which makes
    // 5,000 rows a second. The interval becomes a quarter of that, 1,250 rows, and is already in
    // place when the handler runs.
    Reader.onProgress = [&](TStatusInfo &S, bool &) {
        reports.push_back({S.RecSec, Reader.UpdateFrequency()});
    };
    ASSERT_TRUE(Read());
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports[0], std::make_pair(QStringLiteral("5,000"), 1250));
    // Reports at rows 600, 1,850 and 3,100, then the closing one.
    EXPECT_EQ(reports.size(), 4u);
    EXPECT_EQ(Reader.StatusInfo().Records, QStringLiteral("4,000"));
    // 4,000 rows take 0.8 seconds; the display shows whole seconds and does not round up.
    EXPECT_EQ(Reader.StatusInfo().Time, QStringLiteral("00:00:00"));
}

TEST_F(ReadDriver, ReadWithoutMeasurableTimeReportsRateOne)
{
    Source.Tables = QStringLiteral("T");
    Reader.TableRows[QStringLiteral("T")] = MakeRows(3);
    ASSERT_TRUE(Read());
    // No time has passed by the clock, so rows divided by seconds has no value; the rate is shown
    // as 1 although three rows were read.
    EXPECT_EQ(Reader.StatusInfo().RecSec, QStringLiteral("1"));
    EXPECT_TRUE(Logged(QStringLiteral("Information: Records/Lines/Messages per second: 1")));
    EXPECT_TRUE(Logged(QStringLiteral("Information: Time Taken: 00:00:00")));
}

TEST_F(ReadDriver, StopFromTheProgressHandlerEndsTheReadAndStays)
{
    Source.Tables = QStringLiteral("T;U");
    Reader.TableRows[QStringLiteral("T")] = MakeRows(1000);
    int calls = 0;
    // Only the first call asks to stop. The closing report is the second call and sets Stop back
    // to false, which must not undo the cancellation: Cancel() still answers true.
    Reader.onProgress = [&](TStatusInfo &, bool &Stop) { Stop = ++calls == 1; };
    ASSERT_TRUE(Read());
    // The stop takes effect at the first report, after row 600, and table U is not opened. A
    // stopped read still returns true.
    EXPECT_EQ(Rows.size(), 600u);
    EXPECT_EQ(Reader.TablesRead, QStringList{QStringLiteral("T")});
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(Reader.Cancel());
}

TEST_F(ReadDriver, ClosingStatistics)
{
    Source.Tables = QStringLiteral("T");
    Reader.TableRows[QStringLiteral("T")] = MakeRows(1234);
    RejectAll = true;
    // The inserted count is text that the reader passes on as it finds it. Filtered stays empty,
    // hence the two spaces in its expected line below.
    Reader.FStatusInfo.Inserted = QStringLiteral("7");
    ASSERT_TRUE(Read());
    EXPECT_TRUE(Logged(QStringLiteral("Information: Read: 1,234 Records/Lines/Messages (in total)")));
    EXPECT_TRUE(Logged(QStringLiteral("Information: Rejected: 1,234 Record(s)")));
    EXPECT_TRUE(Logged(QStringLiteral("Information: Inserted: 7 Record(s)")));
    EXPECT_TRUE(Logged(QStringLiteral("Information: Filtered:  Record(s)")));

    Log.clear();
    Reader.IsLookup = true;
    ASSERT_TRUE(Read());
    EXPECT_FALSE(LoggedStart(QStringLiteral("Information: Rejected:")));
    EXPECT_FALSE(LoggedStart(QStringLiteral("Information: Inserted:")));
}

TEST_F(ReadDriver, NoDataHandlerHearsOfEmptyTables)
{
    Source.Tables = QStringLiteral("A;B");
    // A has no entry and so yields no rows, while B yields one; only A may trigger onNoData. The
    // source change is announced for both.
    Reader.TableRows[QStringLiteral("B")] = MakeRows(1);
    int empty = 0;
    Reader.onNoData = [&](const TTrValues &) { ++empty; };
    QStringList changed;
    Reader.onSourceChanged = [&] { changed << Reader.Connection().Table; };
    ASSERT_TRUE(Read());
    EXPECT_EQ(empty, 1);
    EXPECT_EQ(changed, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}

// The statements are built without a read, so Table is set directly and not picked from Tables.
// The source text joins server, colon and table or statement, with five asterisks for the
// password, which each kind of connection keeps in a different place.
TEST_F(ReadDriver, StatementsAndTheSourceText)
{
    Source.ConnectionType = dsODBC;
    Source.Logon.Server = QStringLiteral("DSN=shop;UID=sa;PWD=s3cret;APP=x");
    Source.Table = QStringLiteral("ORDERS");
    Reader.SetConnection(Source);
    EXPECT_EQ(Reader.BuildCountStatement(), QStringLiteral("select count(*) as rec_count from ORDERS"));
    EXPECT_EQ(Reader.BuildSelectStatement(), QStringLiteral("select * from ORDERS"));
    EXPECT_EQ(Reader.StatusInfo().Source, QStringLiteral("DSN=shop;UID=sa;PWD=*****;APP=x:ORDERS"));
    EXPECT_EQ(Log.count(QStringLiteral("Information: Source Table: ORDERS")), 2);

    Source.IsTable = false;
    Source.SelectStatement = QStringLiteral("select a from t");
    Source.ConnectionType = dsOracle;
    Source.Logon.Server = QStringLiteral("scott/tiger@orcl");
    Source.Logon.Password = QStringLiteral("tiger");
    Reader.SetConnection(Source);
    Reader.CountNumberOfRecords = true;
    // The statement is wrapped as a derived table, and the trailing a is its alias, which several
    // databases demand.
    EXPECT_EQ(Reader.BuildCountStatement(),
              QStringLiteral("select count(*) as rec_count from  (select a from t) a"));
    EXPECT_EQ(Reader.BuildSelectStatement(), QStringLiteral("select a from t"));
    EXPECT_EQ(Reader.StatusInfo().Source, QStringLiteral("scott/*****@orcl:select a from t"));
    EXPECT_EQ(Log.count(QStringLiteral("Information: Source Select Statement: select a from t")), 1);

    Source.ConnectionType = dsJDBC;
    Source.Logon.Server = QStringLiteral("jdbc:postgresql://db/shop?user=u&password=pw&ssl=true");
    // With Logon.Password empty, the password can only be found by its place in the address, here
    // the password parameter. The user before it and the ssl setting after it stay readable.
    Source.Logon.Password.clear();
    Reader.SetConnection(Source);
    Reader.BuildSelectStatement();
    EXPECT_EQ(Reader.StatusInfo().Source,
              QStringLiteral("jdbc:postgresql://db/shop?user=u&password=*****&ssl=true:select a from t"));

    Source.ConnectionType = dsPostgreSQL;
    Source.Logon.Server = QStringLiteral("postgresql://u:pw@db/shop");
    Reader.SetConnection(Source);
    Reader.BuildSelectStatement();
    EXPECT_EQ(Reader.StatusInfo().Source, QStringLiteral("postgresql://u:*****@db/shop:select a from t"));

    // A braced password, "}}" standing for a "}" inside it, is hidden whole.
    Source.ConnectionType = dsODBC;
    // A semicolon normally ends an entry, but the one inside the braces belongs to the value.
    // Stopping there would leave x} in the text; the value ends at the single closing brace, and
    // APP=x is kept.
    Source.Logon.Server = QStringLiteral("DSN=shop;PWD={p}}w;x};APP=x");
    Reader.SetConnection(Source);
    Reader.BuildSelectStatement();
    EXPECT_EQ(Reader.StatusInfo().Source, QStringLiteral("DSN=shop;PWD=*****;APP=x:select a from t"));
}

} // namespace
