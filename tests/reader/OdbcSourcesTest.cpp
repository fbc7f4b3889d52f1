// The ODBC-family sources read through the read driver: real reads through the SQLite3,
// PostgreSQL Unicode and MariaDB Unicode drivers, a folder of dBASE tables, the Access driver's
// failure paths (no tool here writes an .mdb file), the SQL Server connection texts against the
// fake driver manager, and the kinds that are not available on this platform.

#include "reader/DataReader.h"

#include "ReaderFixture.h"

#include "foundation/ZelException.h"
#include "odbc/FakeDriverManager.h"
#include "support/TestBackends.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace ferrolin;

namespace {

// Runs the read driver against several ODBC-family sources and compares everything a caller can
// observe. Read takes a connection, lets a fresh TDataReader deliver its rows through callbacks,
// and packs rows, names, log, flags and any error into one ReadResult, so a test can compare
// several reads side by side. The backend tests create their own tables in SetUp, the dBASE test
// writes its files byte by byte, and the SQL Server tests replace the driver manager with a fake
// and check the connection text it receives.
struct ReadResult
{
    QStringList Rows; // values joined by "|", NULL as "<null>"
    QStringList Names;
    QStringList Log; // "Status: message"
    // Taken from the reader's status at each row, so it holds the value seen at the last one and
    // stays 0 when no row arrives.
    qint64 Max = 0;
    QStringList LastFlags; // "LastRecordFile/LastRecord" of every row
    QString Error;         // the exception that left ReadData
};

// The connection is taken by value, so a test can change one field of its own copy and read again
// without traces of the run before. Each call builds its own reader, and both callbacks are set
// before ReadData because the log and the rows exist only as they pass through them.
ReadResult Read(TReaderConnection C, bool KeepNames = false)
{
    ReadResult r;
    TDataReader reader;
    reader.SetKeepFieldNames(KeepNames);
    reader.SetOnWriteToLog(
        [&](const TLogMessage &M) { r.Log << M.Status + QStringLiteral(": ") + M.MessageText; });
    reader.SetConnection(C);
    reader.onSetData = [&](const TTrValues &Row) {
        QStringList values;
        // The null flag is asked before the text, which keeps a NULL apart from an empty text:
        // 1|a|<null> against 2||.
        for (const TTrValue &v : Row)
            values << (v.ValueIsNull ? QStringLiteral("<null>") : v.StrValue);
        r.Rows << values.join(QLatin1Char('|'));
        // The flags have to be picked up inside the callback, since they describe the row being
        // delivered and change as the read goes on.
        r.LastFlags << QStringLiteral("%1/%2")
                           .arg(reader.Connection().LastRecordFile)
                           .arg(reader.Connection().LastRecord);
        r.Max = reader.StatusInfo().Max;
    };
    // An EZelError becomes part of the result, so tests can compare its message with the log
    // written before it. Other exceptions pass through and fail the test.
    try {
        reader.ReadData();
    } catch (const EZelError &e) {
        r.Error = e.message();
    }
    // Done after the catch, so a failed read also reports the names it got as far as finding.
    for (const TFieldMap &f : reader.SourceFields())
        r.Names << f.FieldName;
    return r;
}

class OdbcSource : public testing::TestWithParam<test::TTestBackend>
{
protected:
    void SetUp() override
    {
        FERROLIN_REQUIRE_BACKEND(backend, GetParam());
        Backend = backend;
        // Each test gets tables named after itself, in lower case because PostgreSQL folds
        // unquoted names that way. The name ends in a slash and the parameter, which is cut off as
        // it could not stand in an unquoted identifier. The longest test name here gives 58
        // characters, 60 with _a; PostgreSQL shortens names beyond 63 bytes, so a much longer one
        // could make _a and _b the same table.
        Prefix = QStringLiteral("src_") +
                 QString::fromLatin1(testing::UnitTest::GetInstance()->current_test_info()->name()).toLower();
        Prefix = Prefix.left(Prefix.indexOf(QLatin1Char('/')));
        Quote = Backend.Kind == TDbKind::MySql ? QStringLiteral("`") : QStringLiteral("\"");
        QStringList statements;
        // Nothing drops the tables after a test, so those of an earlier run are removed here
        // before they are created anew.
        for (const char *t : {"_a", "_b"})
            statements << QStringLiteral("DROP TABLE IF EXISTS ") + Prefix + QLatin1String(t);
        // Row 1 has a NULL note, row 2 empty texts and row 3 ordinary ones. Table _b gets ten
        // rows, more than the limit of five used below.
        statements << QStringLiteral("CREATE TABLE %1_a (id INTEGER, name VARCHAR(20), note VARCHAR(20))")
                          .arg(Prefix)
                   << QStringLiteral("INSERT INTO %1_a VALUES (1, 'a', NULL), (2, '', ''), (3, 'c', 'x')")
                          .arg(Prefix)
                   << QStringLiteral("CREATE TABLE %1_b (id INTEGER)").arg(Prefix);
        for (int i = 1; i <= 10; ++i)
            statements << QStringLiteral("INSERT INTO %1_b VALUES (%2)").arg(Prefix).arg(i);
        Backend.exec(statements);
    }

    TReaderConnection Config() const
    {
        TReaderConnection c = Backend.readerConnection();
        c.ReadAllData = true;
        c.ReadAllTables = true;
        return c;
    }

    test::BackendInfo Backend;
    QString Prefix;
    QString Quote;
};

TEST_P(OdbcSource, CountedTableKeepsNullsAndEmptyTexts)
{
    TReaderConnection c = Config();
    c.IsTable = true;
    c.Tables = Prefix + QStringLiteral("_a");
    // With the count the total is known in advance, so the third row can be marked 1/1. Without it
    // the reader cannot tell which row is the last while delivering it: the second read leaves Max
    // at 0 and its last row at 0/0.
    c.CountRecords = true;
    const ReadResult r = Read(c);
    EXPECT_TRUE(r.Error.isEmpty()) << r.Error.toStdString();
    EXPECT_EQ(r.Rows,
              (QStringList{QStringLiteral("1|a|<null>"), QStringLiteral("2||"), QStringLiteral("3|c|x")}));
    EXPECT_EQ(r.Names,
              (QStringList{QStringLiteral("[ID]"), QStringLiteral("[NAME]"), QStringLiteral("[NOTE]")}));
    EXPECT_EQ(r.Max, 3);
    EXPECT_EQ(r.LastFlags,
              (QStringList{QStringLiteral("0/0"), QStringLiteral("0/0"), QStringLiteral("1/1")}));
    EXPECT_TRUE(r.Log.contains(QStringLiteral("Information: Data Source has: 3 Record(s)")));
    EXPECT_TRUE(
        r.Log.contains(QStringLiteral("Information: Source Table: ") + Prefix + QStringLiteral("_a")));

    c.CountRecords = false;
    const ReadResult uncounted = Read(c);
    EXPECT_EQ(uncounted.Rows.size(), 3);
    EXPECT_EQ(uncounted.Max, 0);
    EXPECT_EQ(uncounted.LastFlags.last(), QStringLiteral("0/0"));
}

TEST_P(OdbcSource, ColumnNamesFollowTheNamingRule)
{
    TReaderConnection c = Config();
    // The second id is numbered to keep the names distinct, and the alias that already has
    // brackets is only put in capitals, not bracketed twice. Keeping the field names hands all
    // three over as the driver gives them, the duplicate included.
    c.SelectStatement =
        QStringLiteral("SELECT id, name AS id, note AS %2[Note]%2 FROM %1_a WHERE id = 1").arg(Prefix, Quote);
    EXPECT_EQ(Read(c).Names,
              (QStringList{QStringLiteral("[ID]"), QStringLiteral("[ID_2]"), QStringLiteral("[NOTE]")}));
    EXPECT_EQ(Read(c, true).Names,
              (QStringList{QStringLiteral("id"), QStringLiteral("id"), QStringLiteral("[Note]")}));
}

TEST_P(OdbcSource, RowLimitEndsTheReadOfEveryTable)
{
    TReaderConnection c = Config();
    c.IsTable = true;
    // The table of ten rows comes first, so the limit is reached inside it and the read ends
    // before _a is opened.
    c.Tables = Prefix + QStringLiteral("_b;") + Prefix + QStringLiteral("_a");
    c.ReadAllData = false;
    c.NoOfRecordsToRead = 5;
    const ReadResult r = Read(c);
    EXPECT_EQ(r.Rows, (QStringList{"1", "2", "3", "4", "5"}));
    // The limit makes the end of the table known without a count. The fifth row is the last of its
    // table but not flagged as the last record of the read, hence 1/0 and not 1/1.
    EXPECT_EQ(r.LastFlags.last(), QStringLiteral("1/0"));
    EXPECT_TRUE(r.Log.contains(QStringLiteral("Information: Read first 5 records/lines/messages")));
    EXPECT_FALSE(
        r.Log.contains(QStringLiteral("Information: Source Table: ") + Prefix + QStringLiteral("_a")));
}

TEST_P(OdbcSource, CountThatFailsStillReadsAndASelectThatFailsEndsTheRead)
{
    TReaderConnection c = Config();
    c.CountRecords = true;
    // The count wraps the statement in a subquery, where no driver takes the semicolon.
    c.SelectStatement = QStringLiteral("SELECT id FROM %1_a WHERE id < 3;").arg(Prefix);
    const ReadResult counted = Read(c);
    EXPECT_EQ(counted.Rows, (QStringList{"1", "2"}));
    EXPECT_EQ(counted.Max, 0);
    // contains compares whole log entries, so the warning must end right after the colon. The
    // failed count costs only the total; both rows still arrive.
    EXPECT_TRUE(counted.Log.contains(
        QStringLiteral("Warning: Unable to determine number of records in the Data Source: ")));

    c.CountRecords = false;
    c.SelectStatement = QStringLiteral("SELECT nothing FROM %1_missing").arg(Prefix);
    const ReadResult failed = Read(c);
    // The exception carries just a general message; the statement and the driver's reason are in
    // the log. That entry is matched by its beginning because each driver words its reason
    // differently.
    EXPECT_EQ(failed.Error, QStringLiteral("Not able to read the data"));
    EXPECT_TRUE(failed.Rows.isEmpty());
    EXPECT_TRUE(std::any_of(failed.Log.begin(), failed.Log.end(), [](const QString &Line) {
        return Line.startsWith(QLatin1String("Error: The statement SELECT nothing"));
    }));
}

FERROLIN_ODBC_BACKENDS(OdbcSource);

TEST(DbfSource, ReadsTheTablesOfItsFolder)
{
    const QString dir = test::makeTempDir();
    // Two one-field tables: a character field and a numeric one, the second with a deleted record.
    auto table = [&](const QString &Name, char Type, const QList<QByteArray> &Records) {
        // The header is 32 bytes: the record count at 4, the header length at 8 and the record
        // length at 10. 65 is the header, one field descriptor of 32 and the closing 0x0D; 4 is
        // the deletion mark and three characters of data. Changing the field width means changing
        // byte 16 of the descriptor and the record length together.
        QByteArray b(32, '\0');
        b[0] = 0x03;
        b[4] = char(Records.size());
        b[8] = char(65);
        b[10] = char(4);
        QByteArray d(32, '\0');
        d.replace(0, 3, "VAL");
        d[11] = Type;
        d[16] = 3;
        b += d + char(0x0D);
        for (const QByteArray &r : Records)
            b += r;
        QFile f(dir + QLatin1Char('/') + Name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
    };
    table(QStringLiteral("ONE.DBF"), 'C', {" abc", " d  "});
    // The first character of a record is its deletion mark. The starred 13 is skipped although the
    // header counts it, and the all-blank number comes out as NULL, so three stored records give
    // the rows 12 and <null>.
    table(QStringLiteral("two.dbf"), 'N', {"  12", "* 13", "    "});
    TReaderConnection c;
    c.ConnectionType = dsDbf;
    c.Directory = dir;
    c.IsTable = true;
    c.UseTablesMask = true;
    c.TablesMask = QStringLiteral("*");
    c.ReadAllData = c.ReadAllTables = true;
    c.CountRecords = true;
    const ReadResult r = Read(c);
    EXPECT_TRUE(r.Error.isEmpty()) << r.Error.toStdString();
    EXPECT_EQ(r.Rows, (QStringList{"abc", "d", "12", "<null>"}));
    EXPECT_EQ(r.Log.count(QStringLiteral("Information: Source Directory: ") + dir), 2);
    EXPECT_TRUE(r.Log.contains(QStringLiteral("Information: Found: 2 Table(s) to read")));
    EXPECT_TRUE(r.Log.contains(QStringLiteral("Information: Data Source has: 2 Record(s)")));
}

TEST(AccessSource, ReachesTheAccessDriverAndFailsClearly)
{
    const QString broken = test::writeBrokenAccessFile();
    const QString dir = QFileInfo(broken).path();
    TReaderConnection c;
    c.ConnectionType = dsAccess;
    // The path is given in quotes, which must be taken off before the file is looked for;
    // otherwise the error would be the one for a missing file expected further down.
    c.SourceFile = QLatin1Char('"') + broken + QLatin1Char('"');
    c.IsTable = true;
    c.Tables = QStringLiteral("Orders");
    c.ReadAllData = c.ReadAllTables = true;
    const ReadResult r = Read(c);
    EXPECT_EQ(r.Error, QStringLiteral("Not able to read the data"));
    const auto error = std::find_if(r.Log.begin(), r.Log.end(),
                                    [](const QString &L) { return L.startsWith(QLatin1String("Error: ")); });
    ASSERT_NE(error, r.Log.end());
    EXPECT_TRUE(error->startsWith(QStringLiteral("Error: The driver refused the connection:"))) << error->toStdString();
    // The driver name of the connection text is registered: the driver itself refused the file.
    EXPECT_FALSE(error->contains(QLatin1String("IM002"))) << error->toStdString();

    // A file that is not there is noticed while looking for sources, with its own message, before
    // any driver is asked.
    c.SourceFile = dir + QStringLiteral("/missing.mdb");
    const ReadResult missing = Read(c);
    EXPECT_TRUE(missing.Log.contains(QStringLiteral("Error: Could not find any File(s) to read")));
}

TEST(UnavailableSources, FailNamingTheirKind)
{
    for (TDataSourceType kind : {dsBDE, dsNone, dsTwitter}) {
        TReaderConnection c;
        c.ConnectionType = kind;
        c.Description = QStringLiteral("x");
        const ReadResult r = Read(c);
        SCOPED_TRACE(int(kind));
        // Checked first, and as an ASSERT, because the next lines index the second entry.
        ASSERT_EQ(r.Log.size(), 2);
        EXPECT_TRUE(r.Log[1].startsWith(QStringLiteral("Error: Could not connect: The source kind ")));
        EXPECT_TRUE(r.Log[1].endsWith(QStringLiteral(" is not available on this platform")));
    }
}

class SqlServerSource : public test::FakeDriverManagerTest
{
protected:
    void SetUp() override
    {
        // The base goes first so that the detection runs with the fake in place. The client is
        // looked for in the given list alone, which makes the driver name in the expected texts
        // independent of what the machine has installed.
        test::FakeDriverManagerTest::SetUp();
        DetectSqlServerClientFrom({QStringLiteral("FreeTDS")});
    }
    void TearDown() override
    {
        test::FakeDriverManagerTest::TearDown();
        // Detection is repeated after the base has been torn down, so the FreeTDS choice forced in
        // SetUp does not stay behind for later tests.
        DetectSqlServerClient();
    }
};

TEST_F(SqlServerSource, ConnectsWithTheFreeTdsTexts)
{
    struct Case
    {
        QString User;
        QString Password;
        QString Text;
    };
    // An empty user name and one of blanks both mean a trusted connection. The third case has a
    // semicolon in its password, which would end the value early, so the text must wrap it in
    // braces: Pwd={p;w}.
    for (const Case &k :
         {Case{QString(), QString(), "DRIVER={FreeTDS};Server=db1;Database=sales;Trusted_Connection=Yes"},
          Case{QStringLiteral("  "), QString(),
               "DRIVER={FreeTDS};Server=db1;Database=sales;Trusted_Connection=Yes"},
          Case{QStringLiteral("sa"), QStringLiteral("p;w"),
               "DRIVER={FreeTDS};Server=db1;Database=sales;Uid=sa;Pwd={p;w}"}}) {
        // Clears what the fake recorded, so the text found in the call log belongs to this case
        // and not to the one before.
        call<void (*)()>("fake_odbc_reset")();
        TReaderConnection c;
        c.ConnectionType = dsSqlServer;
        c.Logon.Server = QStringLiteral("db1");
        c.Logon.Database = QStringLiteral("sales");
        c.Logon.UserName = k.User;
        c.Logon.Password = k.Password;
        c.IsTable = true;
        c.Tables = QStringLiteral("dbo.Orders");
        c.ReadAllData = c.ReadAllTables = true;
        const ReadResult r = Read(c);
        EXPECT_TRUE(callLog().contains(QStringLiteral("DriverConnect ") + k.Text)) << callLog().toStdString();
        // The fake answers every other statement with two diagnostic records.
        EXPECT_EQ(r.Error, QStringLiteral("Not able to read the data"));
        EXPECT_TRUE(
            r.Log.contains(QStringLiteral("Error: The statement select * from dbo.Orders failed: 42000 first problem "
                                          "HY000 second problem")));
        // The status line names the server, never the password.
        EXPECT_FALSE(r.Log.join(QString()).contains(QLatin1String("p;w")));
    }
}

} // namespace
