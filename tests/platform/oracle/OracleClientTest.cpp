// The Oracle client layer against the fake client library (no Oracle server or client runs here):
// logon, queries read in blocks, array executions with per-row errors, temporary LOBs and the
// direct-path load with its blocks, streams and refused rows.

#include "FakeOciClient.h"

#include "foundation/ZelException.h"
#include "platform/oracle/OracleDirectPathLoader.h"
#include "platform/oracle/OracleError.h"
#include "platform/oracle/OracleLob.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"
#include "support/QStringPrinter.h"

#include <QDateTime>

#include <chrono>
#include <thread>

using namespace ferrolin;

namespace {

// Gives each test a newly reset fake client and a session that is not logged on yet, so a test can
// change the logon values or program failures first.
class OracleClient : public testing::Test
{
protected:
    void SetUp() override
    {
        // The tests address columns by their position here: BORN is field 2, NOTE field 3 and
        // AMOUNT field 4.
        Fake.table("SCOTT.T(ID NUMBER(9) PRIMARY KEY, NAME VARCHAR2(10), BORN DATE, NOTE CLOB, AMOUNT "
                   "NUMBER(10,2))");
        Session.LogonUsername = QStringLiteral("scott");
        // The semicolon and the quote would break a logon that pasted its values into a connect
        // string; the logon test checks that they arrive unchanged.
        Session.LogonPassword = QStringLiteral("ti;ger'");
        Session.LogonDatabase = QStringLiteral("ORCL");
    }

    // Declared before Session, so it is built first and destroyed last: the session must end while
    // the fake library is still loaded.
    test::FakeOciClient Fake;
    TOracleSession Session;
};

// A plain TEST without the fixture, because the fixture's constructor would point the binding at
// the fake library and the load would succeed.
TEST(OracleClientMissing, SaysTheClientIsNotInstalled)
{
    OciLibraryName = QStringLiteral("/nonexistent/libclntsh.so");
    TOracleSession session;
    try {
        session.LogOn();
        FAIL() << "logged on without a client";
    } catch (const EZelError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("The Oracle client is not installed"));
    }
    // The library name is global to the process, so it is put back for the tests that run
    // afterwards.
    OciLibraryName.clear();
}

TEST_F(OracleClient, LogonPassesValuesAsAttributesAndLogoffRollsBack)
{
    Session.ConnectAs = ocaSYSDBA;
    Session.LogOn();
    EXPECT_TRUE(Session.Connected());
    EXPECT_EQ(Fake.lastPassword(), QStringLiteral("ti;ger'"));
    TOracleQuery insert(Session);
    insert.SetSQL(QStringLiteral("insert into T (ID) values (:F1)"));
    insert.DeclareVariable(QStringLiteral("F1"), otInteger);
    insert.SetVariable(0, 1);
    insert.Execute();
    // Nothing was committed. The fake's OCISessionEnd commits, as a server does, so the table
    // stays empty only if LogOff rolls back before it ends the session.
    Session.LogOff();
    EXPECT_FALSE(Session.Connected());
    EXPECT_TRUE(Fake.rows("SCOTT.T").isEmpty()) << "a session that ends keeps nothing uncommitted";
    EXPECT_EQ(Fake.openSessions(), 0);
    const QStringList log = Fake.log();
    // The user appears in lower case because the fake writes this line before it turns the name
    // into upper case.
    EXPECT_TRUE(log.contains(QStringLiteral("logon user=scott db=ORCL mode=sysdba credentials=rdbms")));
    EXPECT_FALSE(log.join(QLatin1Char('\n')).contains(QStringLiteral("ti;ger")));

    // A session without user name, password or database must ask for external credentials rather
    // than log on with empty ones.
    TOracleSession external;
    external.LogOn();
    EXPECT_TRUE(Fake.log(QStringLiteral("logon user= db= mode=normal credentials=external")).size() == 1);
}

TEST_F(OracleClient, RefusedLogonRaisesTheServersMessage)
{
    // The fake pads the code to five digits, so 1017 comes back as ORA-01017. It also ends the
    // text with a newline, which the expected message does not have.
    Fake.failLogon(1017, "invalid username/password; logon denied");
    try {
        Session.LogOn();
        FAIL();
    } catch (const EOracleError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("ORA-01017: invalid username/password; logon denied"));
        EXPECT_EQ(e.ErrorCode(), 1017);
    }
    EXPECT_FALSE(Session.Connected());
}

TEST_F(OracleClient, QueryReadsBlocksOfRowsAsText)
{
    // The number fills every %1, so row 2 reads 2|n2|2024-03-02 07:08:09|doc 2|2.5.
    for (int i = 1; i <= 5; ++i)
        Fake.addRow("SCOTT.T", QStringLiteral("%1|n%1|2024-03-0%1 07:08:09|doc %1|%1.5").arg(i));
    Fake.addRow("SCOTT.T", QStringLiteral("6|<null>|<null>|<null>|<null>"));
    Session.LogOn();
    TOracleQuery q(Session);
    // Six rows in blocks of four need two fetches. The second brings two rows and reports the end
    // itself, so no third, empty fetch may appear in the log.
    q.ReadBuffer = 4;
    q.SetSQL(QStringLiteral("select * from T"));
    // Describing comes before the execution: names, types and sizes of the fields are known
    // without a row having been read.
    q.DescribeFull();
    ASSERT_EQ(q.FieldCount(), 5);
    EXPECT_EQ(q.FieldName(2), QStringLiteral("BORN"));
    EXPECT_EQ(q.FieldDBType(2), 12);
    EXPECT_EQ(q.FieldDBType(3), 112);
    // The table's spec gives ID no NOT NULL; being the primary key is enough to make the field
    // mandatory.
    EXPECT_FALSE(q.FieldOptional(0));
    EXPECT_EQ(q.FieldPrecision(4), 10);
    EXPECT_EQ(q.FieldScale(4), 2);
    q.Execute();
    QStringList seen;
    for (; !q.Eof(); q.Next()) {
        QStringList values;
        for (int i = 0; i < q.FieldCount(); ++i)
            values << (q.FieldIsNull(i) ? QStringLiteral("<null>") : q.FieldAsString(i));
        seen << values.join(QLatin1Char('|'));
    }
    ASSERT_EQ(seen.size(), 6);
    EXPECT_EQ(seen[1], QStringLiteral("2|n2|2024-03-02 07:08:09|doc 2|2.5"));
    EXPECT_EQ(seen[5], QStringLiteral("6|<null>|<null>|<null>|<null>"));
    EXPECT_EQ(Fake.log(QStringLiteral("fetch")), QStringList({"fetch rows=4", "fetch rows=2"}));
}

TEST_F(OracleClient, ArrayExecutionReportsEachFailingRowAndRunsTheOthers)
{
    Session.LogOn();
    TOracleQuery insert(Session);
    insert.SetSQL(QStringLiteral("insert into T (ID,NAME,BORN) values (:F1,:F2,:F3 )"));
    insert.DeclareVariable(QStringLiteral("F1"), otInteger);
    insert.DeclareVariable(QStringLiteral("F2"), otString);
    insert.DeclareVariable(QStringLiteral("F3"), otDate);
    // Row 1 fails on its 19-character name, which exceeds VARCHAR2(10). Row 2 carries the same ID
    // 2 and is still accepted, since the failing row was never stored.
    insert.SetVariable(0, QVariantList{1, 2, 2, 4});
    insert.SetVariable(1, QVariantList{QStringLiteral("Grüße"), QStringLiteral("far too long a name"),
                                       QStringLiteral("b"), QVariant()});
    const QDateTime born(QDate(1987, 6, 5), QTime(4, 3, 2), Qt::UTC);
    insert.SetVariable(2, QVariantList{born, born, born, QVariant()});
    QStringList errors;
    // Index counts from 0 within the array, so the overlong name is reported as row 1.
    insert.OnArrayError = [&](int Index, int Code, const QString &Message, bool &Continue) {
        errors << QStringLiteral("%1 %2 %3").arg(Index).arg(Code).arg(Message);
        Continue = true;
    };
    insert.ExecuteArray(0, 4);
    Session.Commit();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.value(0).startsWith(QStringLiteral("1 12899 ORA-12899: value too large")))
        << errors.value(0).toStdString();
    // Three of the four rows remain, in the order of the array; the last one shows that null
    // variants arrive as NULL for both the string and the date.
    EXPECT_EQ(Fake.rows("SCOTT.T"),
              QStringList({"1|Grüße|1987-06-05 04:03:02|<null>|<null>",
                           "2|b|1987-06-05 04:03:02|<null>|<null>", "4|<null>|<null>|<null>|<null>"}));
}

TEST_F(OracleClient, TemporaryLobTravelsWholeAndIsFreed)
{
    Session.LogOn();
    // 70001 characters but 70003 bytes in UTF-8, since the euro sign takes three. That is beyond
    // what a 16-bit length can hold, and it tells character counts from byte counts.
    const QString text = QString(70000, QLatin1Char('x')) + QStringLiteral("€");
    {
        // The block ends the locator's life before the checks below: one LOB is open while it
        // exists, none afterwards.
        TLOBLocator lob(Session, otCLOB);
        lob.SetAsString(text);
        TOracleQuery insert(Session);
        insert.SetSQL(QStringLiteral("insert into T (ID,NOTE) values (:F1,:F4 )"));
        insert.DeclareVariable(QStringLiteral("F1"), otInteger);
        insert.DeclareVariable(QStringLiteral("F4"), otCLOB);
        insert.SetVariable(0, 7);
        insert.SetComplexVariable(QStringLiteral("F4"), &lob);
        insert.Execute();
        EXPECT_EQ(Fake.openLobs(), 1);
    }
    EXPECT_EQ(Fake.openLobs(), 0);
    TOracleQuery select(Session);
    select.SetSQL(QStringLiteral("select NOTE from T"));
    select.Execute();
    ASSERT_FALSE(select.Eof());
    // The row took its own copy of the text when the insert ran, so it can be read although the
    // temporary LOB is gone.
    EXPECT_EQ(select.FieldAsString(0), text);
}

TEST_F(OracleClient, DirectPathLoadsBlocksAndNamesTheRowsThatFail)
{
    Session.LogOn();
    // A block holds four rows and a stream two, so each block needs more than one stream and the
    // loader has to carry on in the middle of a block.
    Fake.dirPathRows(4);
    Fake.streamRows(2);
    Fake.failLoad(3, 1653, "unable to extend table");
    TOracleDirectPathLoader loader(Session);
    loader.TableName = QStringLiteral("SCOTT.T");
    loader.GetDefaultColumns();
    ASSERT_EQ(loader.Columns.size(), 5u);
    // NUMBER(9) fits a 32-bit integer, while NUMBER(10,2) has decimals and is loaded as a float.
    EXPECT_EQ(loader.Columns[0].DataType, dpInteger);
    EXPECT_EQ(loader.Columns[4].DataType, dpFloat);
    // The column is found although the table spells it BORN.
    EXPECT_EQ(loader.ColumnIndex(QStringLiteral("born")), 2);
    // Keeps ID and NAME; the columns left out end up NULL in the table.
    loader.Columns.resize(2);
    loader.Columns[1].DataSize = 10;
    loader.Prepare();
    ASSERT_EQ(loader.MaxRows(), 4);

    // The column array keeps pointers, not copies, so the ids and names live outside the lambda
    // and stay in place until Load has converted them.
    std::vector<qint32> ids{1, 2, 3, 4, 5, 6, 7, 8};
    const QByteArray names[] = {"a", "b", "this is too long", "d", "e", "f", "g", "h"};
    auto block = [&](int First) {
        for (int r = 0; r < 4; ++r) {
            loader.SetData(r, 0, &ids[size_t(First + r)], 4);
            const QByteArray &n = names[First + r];
            loader.SetData(r, 1, n.constData(), int(n.size()));
        }
        return loader.Load(4);
    };
    // Rows 0 and 1 fill the first stream. Row 2 is refused in conversion, with 16 bytes against a
    // size of 10, and row 3 goes alone into the second load.
    const std::vector<TDplRowError> first = block(0);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].Row, 2);
    EXPECT_EQ(first[0].ErrorCode, 12899);
    // Streams of two rows: 5 and 6 make the third load, which the server refuses.
    const std::vector<TDplRowError> second = block(4);
    // A refused load loses its whole stream, so both rows are reported, numbered within their
    // block and not within the whole load.
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].Row, 0);
    EXPECT_EQ(second[1].Row, 1);
    EXPECT_EQ(second[1].Message, QStringLiteral("ORA-01653: unable to extend table"));
    loader.Finish();
    // ID 3 failed in conversion and 5 and 6 with their stream; the others reach the table once
    // Finish has run.
    EXPECT_EQ(Fake.rows("SCOTT.T"),
              QStringList({"1|a|<null>|<null>|<null>", "2|b|<null>|<null>|<null>", "4|d|<null>|<null>|<null>",
                           "7|g|<null>|<null>|<null>", "8|h|<null>|<null>|<null>"}));
}

// RETURNING ... INTO fills its variable through the dynamic bind: the row address of the row just
// added, which then finds the row; null when nothing came back.
TEST_F(OracleClient, AReturningClauseFillsItsVariable)
{
    Session.LogOn();
    TOracleQuery insert(Session);
    insert.SetSQL(
        QStringLiteral("insert into T (ID, NAME) values (:ID, :NAME) returning ROWID, NAME into :RID, :N"));
    // The order of declaration gives the indexes used below: ID 0, NAME 1, RID 2 and N 3.
    for (const char *name : {"ID", "NAME", "RID", "N"})
        insert.DeclareVariable(QLatin1String(name), otString);
    insert.SetVariable(QStringLiteral("ID"), 7);
    insert.SetVariable(QStringLiteral("NAME"), QStringLiteral("seven"));
    insert.Execute();
    // ID only goes in, so it must not count as returned although it went through the same kind of
    // declaration.
    EXPECT_FALSE(insert.VariableReturned(0));
    ASSERT_TRUE(insert.VariableReturned(2));
    const QString rowId = insert.GetVariable(2).toString();
    EXPECT_EQ(rowId.size(), 18) << rowId.toStdString();
    EXPECT_EQ(insert.GetVariable(3).toString(), QStringLiteral("seven"));

    TOracleQuery byRowId(Session);
    byRowId.SetSQL(QStringLiteral("select ID from T where ROWID = :R"));
    byRowId.DeclareVariable(QStringLiteral("R"), otString);
    byRowId.SetVariable(0, rowId);
    byRowId.Execute();
    ASSERT_FALSE(byRowId.Eof());
    EXPECT_EQ(byRowId.FieldAsString(0), QStringLiteral("7"));

    // The same query runs again with new values: the row address must change, and the returned
    // name must become null instead of keeping "seven".
    insert.SetVariable(QStringLiteral("ID"), 8);
    insert.SetVariable(QStringLiteral("NAME"), QVariant());
    insert.Execute();
    EXPECT_NE(insert.GetVariable(2).toString(), rowId);
    EXPECT_TRUE(insert.GetVariable(3).isNull());
}

// Break, from another thread, stops the statement that runs; with nothing running it does nothing.
TEST_F(OracleClient, BreakStopsTheRunningStatementFromAnotherThread)
{
    Session.LogOn();
    Session.Break();
    EXPECT_EQ(Fake.breaks(), 0);
    // Programmed before the thread and the statement start, so the statement is certain to hang
    // when it runs.
    Fake.hangStatement("SLOW_PROC");
    // Break reaches the client only while the statement runs.
    std::thread breaker([&] {
        // Tries made before the statement runs have no effect, hence the repetition. The loop ends
        // once a break was counted, which is why exactly one is expected below.
        while (Fake.breaks() == 0) {
            Session.Break();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    TOracleQuery slow(Session);
    slow.SetSQL(QStringLiteral("begin SLOW_PROC(); end;"));
    try {
        slow.Execute();
        // ADD_FAILURE, unlike FAIL, does not return from the test. The thread is still joined
        // below; destroying it unjoined would end the whole process.
        ADD_FAILURE() << "the statement was not stopped";
    } catch (const EOracleError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("ORA-01013: user requested cancel of current operation"));
    }
    breaker.join();
    EXPECT_EQ(Fake.breaks(), 1);
    // The session must stay usable after a break, and the break must not carry over to the next
    // statement.
    TOracleQuery next(Session);
    next.SetSQL(QStringLiteral("select count(*) as rec_count from T"));
    next.Execute();
    EXPECT_EQ(next.FieldAsString(0), QStringLiteral("0"));
}

TEST_F(OracleClient, UnfinishedDirectPathLoadKeepsNothing)
{
    Session.LogOn();
    {
        // Leaving the block destroys the loader without a call of Finish, which has to abort the
        // load.
        TOracleDirectPathLoader loader(Session);
        loader.TableName = QStringLiteral("T");
        loader.GetDefaultColumns();
        loader.Columns.resize(1);
        loader.Prepare();
        const qint32 id = 1;
        loader.SetData(0, 0, &id, 4);
        EXPECT_TRUE(loader.Load(1).empty());
    }
    EXPECT_TRUE(Fake.rows("SCOTT.T").isEmpty());
    // The aborted load held one row, so the row had reached the client and was dropped by the
    // abort rather than never sent.
    EXPECT_EQ(Fake.log(QStringLiteral("dirpath abort")), QStringList({"dirpath abort rows=1"}));
}

} // namespace
