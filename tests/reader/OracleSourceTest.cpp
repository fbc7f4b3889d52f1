// The Oracle source against the fake Oracle client (no Oracle server or client runs here): tables
// and select statements read with their types, nulls and counts, the row limit per table, the tables
// mask, the failures of logon, count and select, and the metadata helper's lists and logon test.

#include "ReaderFixture.h"

#include "foundation/ZelSettings.h"
#include "platform/oracle/FakeOciClient.h"
#include "reader/impDMun.h"

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

// Reads Oracle tables and statements through a fake client that is filled with rows, told to fail,
// and asked which calls reached it. The constructor prepares two tables of three like rows and a
// Source that describes reading T1. A test changes Source, calls Read, and then compares the rows
// and log lines collected by the base fixture with the fake's own record of logons and statements.
// Rows and Log pile up over several reads, so a test clears them where an earlier read would blur
// the result. The regional settings are shared beyond the fixture and are put back by the
// destructor.
class OracleSource : public ReaderTest
{
protected:
    OracleSource()
    {
        // A decimal comma shows that numbers are turned into text by the regional settings: the
        // stored 1.5 must arrive as "1,5".
        TFormatSettings settings = TFormatSettings::fixedEnglish();
        settings.DecimalSeparator = QLatin1Char(',');
        settings.ThousandSeparator = QLatin1Char('.');
        SetRegionalSettings(settings);
        // T1 differs from T2 in the NOT NULL of ID, which the Mandatory check reads back.
        Fake.table(
            "SCOTT.T1(ID NUMBER(9) NOT NULL, NAME VARCHAR2(10), AMOUNT NUMBER(10,2), BORN DATE, NOTE CLOB)");
        Fake.table("SCOTT.T2(ID NUMBER(9), NAME VARCHAR2(10), AMOUNT NUMBER(10,2), BORN DATE, NOTE CLOB)");
        for (const char *table : {"SCOTT.T1", "SCOTT.T2"}) {
            Fake.addRow(table, QStringLiteral("1|Ann|1.5|2024-03-05 07:08:09|a long note"));
            Fake.addRow(table, QStringLiteral("2|<null>|<null>|<null>|<null>"));
            // NAME is left empty here, not marked <null>, yet it is expected to arrive as a null
            // like the marked ones.
            Fake.addRow(table, QStringLiteral("3||-20|1999-12-31 23:59:59|x"));
        }
        Source.ConnectionType = dsOracle;
        Source.Logon.Server = QStringLiteral("ORCL");
        Source.Logon.UserName = QStringLiteral("scott");
        Source.Logon.Password = QStringLiteral("tiger");
        // Not the normal mode, so that the logon recorded by the fake proves the setting was
        // passed on.
        Source.Driver.OraConnectAs = ocaSYSOPER;
        Source.IsTable = true;
        Source.Tables = QStringLiteral("T1");
        Source.ReadAllData = true;
        Source.ReadAllTables = true;
    }
    ~OracleSource() override { SetRegionalSettings(TFormatSettings::fixedEnglish()); }

    bool Read()
    {
        // Source is handed over again at each call, so changes made between two reads take effect.
        // The five source fields match the five columns of T1 and T2.
        Configure(Source, 5);
        return Reader.ReadData();
    }

    FakeOciClient Fake;
    TReaderConnection Source;
};

TEST_F(OracleSource, ReadsATableWithItsTypesNullsAndCount)
{
    Source.CountRecords = true;
    ASSERT_TRUE(Read());
    EXPECT_EQ(Values(), QStringList({"1|Ann|1,5|2024-03-05 07:08:09|a long note", "2|~|~|~|~",
                                     "3|~|-20|1999-12-31 23:59:59|x"}))
        << "Oracle keeps no empty texts: they are NULL";
    EXPECT_TRUE(Logged(QStringLiteral("Information: Data Source has: 3 Record(s)")))
        << Log.join('\n').toStdString();
    // The third of three rows carries the end-of-file flag, though the source is a table and not a
    // file.
    EXPECT_EQ(Rows[2].LastFile, 1);
    const TODBCFieldDescs &d = Reader.FieldDescs;
    ASSERT_EQ(d.size(), 5u);
    EXPECT_EQ(d[0].FieldName, QStringLiteral("[ID]"));
    EXPECT_EQ(d[0].DataType, QStringLiteral("NUMBER"));
    EXPECT_EQ(d[0].Precision, 9);
    EXPECT_TRUE(d[0].Mandatory);
    EXPECT_EQ(d[1].DataType, QStringLiteral("VARCHAR2"));
    EXPECT_EQ(d[1].Length, 10);
    EXPECT_FALSE(d[1].Mandatory);
    EXPECT_EQ(d[2].Scale, 2);
    EXPECT_EQ(d[3].DataType, QStringLiteral("DATE"));
    EXPECT_EQ(d[4].DataType, QStringLiteral("CLOB"));
    EXPECT_EQ(Fake.log(QStringLiteral("logon")),
              QStringList({"logon user=scott db=ORCL mode=sysoper credentials=rdbms"}));
    // One session is opened, and one "alter session" statement is expected with it.
    EXPECT_EQ(Fake.log(QStringLiteral("prepare alter session")).size(), 1);
    EXPECT_EQ(Fake.openSessions(), 0) << "the reader logs off at the end of the read";
}

TEST_F(OracleSource, RowLimitEndsEachTableOfTheMask)
{
    Source.Tables.clear();
    // The mask takes the place of the table name cleared above and matches both tables.
    Source.UseTablesMask = true;
    Source.TablesMask = QStringLiteral("SCOTT.T*");
    Source.ReadAllData = false;
    Source.NoOfRecordsToRead = 2;
    ASSERT_TRUE(Read());
    // The limit counts anew for each table: 2 of 3 rows from T1 and 2 of 3 from T2 make 4, and the
    // log line about the limit appears twice.
    EXPECT_EQ(Values().size(), 4);
    EXPECT_EQ(Log.count(QStringLiteral("Information: Read first 2 records/lines/messages")), 2);
    EXPECT_EQ(Fake.log(QStringLiteral("prepare select * from ")),
              QStringList({"prepare select * from SCOTT.T1", "prepare select * from SCOTT.T2"}));
}

TEST_F(OracleSource, SelectStatementWithRepeatedNames)
{
    Source.IsTable = false;
    Source.SelectStatement = QStringLiteral("select ID, NAME, ID from T1");
    ASSERT_TRUE(Read());
    ASSERT_EQ(Reader.FieldDescs.size(), 3u);
    // The repeated ID is renamed by its position, 3, while its value still comes through: the
    // first row is "1|Ann|1".
    EXPECT_EQ(Reader.FieldDescs[2].FieldName, QStringLiteral("[ID_3]"));
    EXPECT_EQ(Values().value(0), QStringLiteral("1|Ann|1"));
}

// Three failures with three outcomes: a refused logon makes ReadData return false, a failed count
// is logged and the read goes on, and a failed select throws.
TEST_F(OracleSource, FailuresOfLogonCountAndSelect)
{
    Fake.failLogon(1017, "invalid username/password; logon denied");
    EXPECT_FALSE(Read()) << "a source that cannot be reached is a failed read";
    EXPECT_TRUE(Logged(
        QStringLiteral("Error: Could not connect: ORA-01017: invalid username/password; logon denied")))
        << Log.join('\n').toStdString();
    EXPECT_TRUE(Rows.empty());

    // Code 0 lifts the refusal, so the next read can log on.
    Fake.failLogon(0, "");
    Log.clear();
    Source.CountRecords = true;
    // Just the count statement is made to fail. The three rows must still arrive, with a warning
    // that quotes the statement and an error with Oracle's text.
    Fake.failStatement("COUNT(*)", 942, "table or view does not exist");
    ASSERT_TRUE(Read());
    EXPECT_TRUE(Logged(QStringLiteral("Warning: Unable to determine number of records in the Data Source: "
                                      "select count(*) as rec_count from T1")));
    EXPECT_TRUE(Logged(QStringLiteral("Error: ORA-00942: table or view does not exist")));
    EXPECT_EQ(Rows.size(), 3u);

    // Emptied so that the check at the end sees the rows of the failing select alone. Counting is
    // switched off, which keeps the count failure set above out of this read.
    Rows.clear();
    Source.CountRecords = false;
    Source.IsTable = false;
    Source.SelectStatement = QStringLiteral("select from T1");
    EXPECT_THROW(Read(), EZelError);
    EXPECT_TRUE(Rows.empty());
}

// An OLE DB source whose connection string names Oracle's provider is read by the Oracle client, with
// the logon its keywords give; the metadata helper lists and tests it the same way.
TEST_F(OracleSource, OleDbConnectionOfAnOracleProviderReadsThroughTheClient)
{
    Source.ConnectionType = dsOleDb;
    // The logon and the connect mode of the constructor are wiped, so that user, password and
    // SYSDBA can come from nowhere but the connection string.
    Source.Logon = TConnectionLogon();
    Source.Driver.OraConnectAs = ocaNormal;
    // The password contains a semicolon, which would end the keyword if the value were not quoted.
    Source.Logon.Server = QStringLiteral(
        "Provider=OraOLEDB.Oracle.1;Data Source=ORCL;User ID=scott;Password=\"ti;ger\";DBA Privilege=SYSDBA");
    ASSERT_TRUE(Read()) << Log.join('\n').toStdString();
    EXPECT_EQ(Values().size(), 3);
    EXPECT_EQ(Values().value(0), QStringLiteral("1|Ann|1,5|2024-03-05 07:08:09|a long note"));
    EXPECT_EQ(Fake.log(QStringLiteral("logon")),
              QStringList({"logon user=scott db=ORCL mode=sysdba credentials=rdbms"}));

    TimpDM dm;
    QStringList list;
    dm.GetTablesListR(Source, list, false, false);
    EXPECT_EQ(list, (QStringList{"SCOTT.T1", "SCOTT.T2"}));
    // Returns nothing; a refused logon would throw and fail the test.
    dm.TestRConnection(Source);

    // A keyword that cannot be honoured stops the connect with a message naming it, and the read
    // returns false as for a refused logon.
    Source.Logon.Server = QStringLiteral("Provider=MSDAORA;Data Source=ORCL;User ID=scott;OSAuthent=1");
    EXPECT_FALSE(Read());
    EXPECT_TRUE(
        Logged(QStringLiteral("Error: Could not connect: The keyword \"OSAuthent\" of the OLE DB "
                              "provider MSDAORA has no counterpart on this platform for the value 1")))
        << Log.join('\n').toStdString();
}

TEST(OracleSourceClient, MissingClientIsSaidAtConnect)
{
    // The library name is a global, so the change reaches beyond this reader until it is cleared
    // at the end.
    OciLibraryName = QStringLiteral("/nonexistent/libclntsh.so");
    FakeReader reader;
    QStringList log;
    reader.SetOnWriteToLog([&](const TLogMessage &M) { log << M.MessageText; });
    TReaderConnection c;
    c.ConnectionType = dsOracle;
    c.IsTable = true;
    c.Tables = QStringLiteral("T");
    reader.SetConnection(c);
    reader.ReadData();
    // EXPECT and not ASSERT: a failure here must not skip the line that clears the library name.
    EXPECT_TRUE(log.contains(QStringLiteral("Could not connect: The Oracle client is not installed")))
        << log.join('\n').toStdString();
    OciLibraryName.clear();
}

TEST_F(OracleSource, MetadataHelperListsObjectsAndTestsTheLogon)
{
    Fake.procedure("SCOTT.ADD_ITEM(P_ID NUMBER(9))");
    // A procedure inside a package is listed with three name parts, next to the plain one with
    // two.
    Fake.procedure("SCOTT.PKG.ADD_ITEM(P_ID NUMBER(9))");
    TimpDM dm;
    QStringList list;
    // Sessions of other readers may still be open: the helper's own are counted from here.
    const int open = Fake.openSessions();
    struct TCase
    {
        TTargetTableType Type;
        bool Views;
        QStringList Listed;
        bool ViewsAsked;
    };
    // The last case asks for views together with stored procedures: all_views must stay out of the
    // statement, as views are looked up for tables alone.
    for (const TCase &t : {TCase{ttTable, true, {"SCOTT.T1", "SCOTT.T2"}, true},
                           TCase{ttTable, false, {"SCOTT.T1", "SCOTT.T2"}, false},
                           TCase{ttStoredProcedure, true, {"SCOTT.ADD_ITEM", "SCOTT.PKG.ADD_ITEM"}, false}}) {
        const qsizetype before = Fake.log(QStringLiteral("prepare select")).size();
        Source.TableType = t.Type;
        dm.GetTablesListR(Source, list, false, t.Views);
        EXPECT_EQ(list, t.Listed);
        const QStringList asked = Fake.log(QStringLiteral("prepare select"));
        // Each listing is expected to take a single select, so the last one in the fake's log is
        // the one to inspect.
        ASSERT_EQ(asked.size(), before + 1);
        EXPECT_EQ(asked.last().contains(QLatin1String("all_views")), t.ViewsAsked)
            << asked.last().toStdString();
        // The helper must close the session it opened for the listing, or the count would grow
        // with each case.
        EXPECT_EQ(Fake.openSessions(), open);
    }

    dm.TestRConnection(Source);
    EXPECT_EQ(Fake.openSessions(), open);
    // The helper throws Oracle's own text, where the reader logs it behind "Could not connect".
    Fake.failLogon(1017, "invalid username/password; logon denied");
    try {
        dm.TestRConnection(Source);
        ADD_FAILURE() << "a refused logon passed the test";
    } catch (const EZelError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("ORA-01017: invalid username/password; logon denied"));
    }
    list = QStringList{"stale"};
    // The refusal set above still stands, so the listing fails on its logon as well.
    EXPECT_THROW(dm.GetTablesListR(Source, list, false, true), EZelError);
}

} // namespace
