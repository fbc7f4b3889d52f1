// The FreeTDS bulk copy, recorded by the fake driver manager at the connection attributes through
// which FreeTDS takes its bulk-copy calls.
#include "FakeDriverManager.h"

#include "odbc/ODBCUnBulkCopy.h"
#include "odbc/ODBCUnStatements.h"

namespace ferrolin::test {
namespace {

// Gives its tests an open bulk-copy connection to the fake driver manager, with FreeTDS detected
// as the client. The two handles belong to the fixture, which closes them in TearDown.
class ODBCBulkCopyTest : public FakeDriverManagerTest
{
protected:
    void SetUp() override
    {
        // The base class binds the fake library first, because both the client detection and the
        // connection go through that binding.
        FakeDriverManagerTest::SetUp();
        DetectSqlServerClient();
        ASSERT_EQ(BulkCopyLibraryName, FreeTdsBulkCopyName);
        QString error;
        ASSERT_TRUE(BcpConnect(QStringLiteral("loader"), QStringLiteral("p;w}d"), QStringLiteral("Sales"),
                               QStringLiteral("db1"), Env, Dbc, error))
            << error.toStdString();
    }
    void TearDown() override
    {
        // Disconnecting needs the bound functions, so it comes before the base class unloads them.
        // The bulk-copy count and handle are globals that a test may leave set, for example when
        // it stops before BcpDone, so they are cleared by hand.
        OdbcDisconnect(Env, Dbc);
        BcpUseCount = 0;
        BcpLibraryHandle = nullptr;
        FakeDriverManagerTest::TearDown();
    }

    QStringList attributeCalls()
    {
        return callLog().split(QLatin1Char('\n')).filter(QStringLiteral("SetConnectAttr"));
    }

    SQLHENV Env = SQL_NULL_HENV;
    SQLHDBC Dbc = SQL_NULL_HDBC;
};

TEST_F(ODBCBulkCopyTest, ConnectsInBulkCopyModeWithQuotedLogon)
{
    // value(0) gives an empty string if nothing was logged, so a missing call shows up as a plain
    // mismatch.
    EXPECT_EQ(attributeCalls().value(0), QStringLiteral("SetConnectAttr 1219 value=1"));
    // The password p;w}d holds characters that would end the value early. It is put in braces and
    // its closing brace is doubled, giving {p;w}}d}; the plain values stay bare.
    EXPECT_TRUE(callLog().contains(
        QStringLiteral("DriverConnect DRIVER={FreeTDS};Server=db1;UID=loader;PWD={p;w}}d};DATABASE=Sales;")))
        << callLog().toStdString();
}

TEST_F(ODBCBulkCopyTest, LoadRunsWithoutFilesAndOptionsTakeFreeTdsNumbers)
{
    QString error, warning;
    ASSERT_TRUE(BcpInit(Dbc, QStringLiteral("dbo.Orders"), QStringLiteral("/logs/runLD.log"), error, warning))
        << error.toStdString();
    EXPECT_TRUE(warning.contains(QStringLiteral("/logs/runLD.log")))
        << "no load-error file: said, not failed";
    ASSERT_TRUE(SetKeepIdentity(Dbc, error));
    ASSERT_TRUE(SetBcpHints(Dbc, BcpHints(true, true, true), error));
    // The prefix length is 8 for FreeTDS, so the 12 bytes hold the prefix and 4 bytes more.
    const unsigned char value[12] = {};
    EXPECT_NE(Bcp.bcp_bind(Dbc, value, int(BulkPrefixLength), -10, nullptr, 0, 0, 3), BCP_FAIL);
    EXPECT_NE(Bcp.bcp_sendrow(Dbc), BCP_FAIL);
    EXPECT_EQ(Bcp.bcp_batch(Dbc), 42);
    ASSERT_TRUE(BcpDone(Dbc, error));
    // BcpInit loaded the functions and BcpDone gives up that one use, so the library must be
    // released by now.
    EXPECT_EQ(BcpLibraryHandle, nullptr);

    const QStringList calls = attributeCalls();
    // mid(1) skips the 1219 call that SetUp made. The rest follows the order of the calls above:
    // start, the two options, bind, row, batch, done. "errorfile=null" shows that the log path
    // given to BcpInit never reached the driver.
    EXPECT_EQ(
        calls.mid(1),
        QStringList({
            QStringLiteral("SetConnectAttr 1500 table=dbo.Orders datafile=null errorfile=null direction=1"),
            QStringLiteral("SetConnectAttr 1501 field=8 value=true"),
            QStringLiteral("SetConnectAttr 1501 field=6 hint=FIRE_TRIGGERS, KEEP_NULLS, CHECK_CONSTRAINTS"),
            QStringLiteral("SetConnectAttr 1506 prefix=8 column=3"),
            QStringLiteral("SetConnectAttr 1503 value=0"),
            QStringLiteral("SetConnectAttr 1504"),
            QStringLiteral("SetConnectAttr 1505"),
        }));
}

TEST_F(ODBCBulkCopyTest, FailedDoneStillReleasesTheFunctions)
{
    QString error, warning;
    ASSERT_TRUE(BcpInit(Dbc, QStringLiteral("t"), QString(), error, warning));
    EXPECT_TRUE(warning.isEmpty());
    // 1505 is the attribute behind BcpDone, as the load test's log shows, so the copy starts
    // normally and fails at its last step.
    call<void (*)(int)>("fake_odbc_fail_attribute")(1505);
    EXPECT_FALSE(BcpDone(Dbc, error));
    EXPECT_EQ(error, QStringLiteral("Bulk copy could not finish: HY000 refused"));
    // The use must be given back on failure too, or the count would stay at 1 and keep the library
    // loaded.
    EXPECT_EQ(BcpUseCount, 0);
    EXPECT_EQ(BcpLibraryHandle, nullptr);
}

TEST_F(ODBCBulkCopyTest, RefusedStartReportsTheDriversText)
{
    call<void (*)(int)>("fake_odbc_fail_attribute")(1500);
    QString error, warning;
    EXPECT_FALSE(BcpInit(Dbc, QStringLiteral("t"), QString(), error, warning));
    EXPECT_EQ(error, QStringLiteral("Bulk copy could not start: HY000 refused"));
}

// Builds strings without a connection, so the global driver text is set by hand. A logon of blanks
// alone counts as none and gives the trusted form. " sa " keeps its blanks inside braces.
TEST(BcpConnectionString, TrustedFormForBlankLogonLoginFormKeepsBlanks)
{
    SqlServerDriverText = QStringLiteral("DRIVER={FreeTDS}");
    EXPECT_EQ(
        BcpConnectionString(QStringLiteral("  "), QString(), QStringLiteral("Sales"), QStringLiteral("db1")),
        QStringLiteral("DRIVER={FreeTDS};Server=db1;Database=Sales;Trusted_Connection=Yes"));
    EXPECT_EQ(BcpConnectionString(QStringLiteral(" sa "), QStringLiteral("x"), QStringLiteral("Sales"),
                                  QStringLiteral("db1")),
              QStringLiteral("DRIVER={FreeTDS};Server=db1;UID={ sa };PWD=x;DATABASE=Sales;"));
    // The braces keep the semicolon inside the database name, so the text after it cannot act as a
    // keyword of its own and switch the logon to a trusted one.
    EXPECT_EQ(
        BcpConnectionString(QStringLiteral("sa"), QStringLiteral("x"),
                            QStringLiteral("S;Trusted_Connection=Yes"), QStringLiteral("db1")),
        QStringLiteral("DRIVER={FreeTDS};Server=db1;UID=sa;PWD=x;DATABASE={S;Trusted_Connection=Yes};"));
}

} // namespace
} // namespace ferrolin::test
