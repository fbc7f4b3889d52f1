// Binding the driver manager by name, the diagnostic text, the SQL Server client detection and the
// counted loading of the bulk-copy functions.
#include "FakeDriverManager.h"

#include "foundation/ZelException.h"
#include "odbc/ODBCUnStatements.h"

namespace ferrolin::test {
namespace {

using ODBCBindingTest = FakeDriverManagerTest;

// A failed load must leave the same state as no load at all, and must not stand in the way of the
// next one. The fixture has already bound the complete library, so the test unloads that first.
TEST_F(ODBCBindingTest, MissingEntryPointReleasesTheLibraryAndALaterLoadBindsEverything)
{
    UnloadOdbc();
    OdbcLibraryName = QStringLiteral(FAKE_ODBC_LIBRARY_WITHOUT_SETPOS);
    try {
        LoadOdbc();
        FAIL() << "a driver manager without SQLSetPos must not bind";
    } catch (const EZelError &e) {
        // The prefix ends at the carriage return, so the text after it is left open.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Error Getting adress for SQLSetPos\r")))
            << e.what();
    }
    EXPECT_EQ(OdbcLibraryHandle, nullptr);
    EXPECT_EQ(Odbc.SQLAllocHandle, nullptr) << "no half-bound interface stays behind";

    OdbcLibraryName = QStringLiteral(FAKE_ODBC_LIBRARY);
    LoadOdbc();
    EXPECT_NE(OdbcLibraryHandle, nullptr);
    EXPECT_NE(Odbc.SQLSetPos, nullptr);
    EXPECT_NE(Odbc.SQLGetInfoW, nullptr);
}

TEST_F(ODBCBindingTest, MissingLibraryRaisesTheLoadersText)
{
    UnloadOdbc();
    OdbcLibraryName = QStringLiteral("libferrolin-no-such-odbc.so");
    try {
        LoadOdbc();
        FAIL() << "no library, no binding";
    } catch (const EZelError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("libferrolin-no-such-odbc.so"))) << e.what();
    }
    EXPECT_EQ(OdbcLibraryHandle, nullptr);
}

// The failing statement leaves two diagnostic records. Each adds a blank, its state, a blank and
// its message, which is why the joined text starts with a blank. A null handle gives an empty
// text.
TEST_F(ODBCBindingTest, DiagnosticRecordsJoinInOrderTrimmed)
{
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    QString error;
    ASSERT_TRUE(OdbcConnect(env, dbc, QStringLiteral("Fake"), QString(), QString(), error));
    EXPECT_FALSE(OdbcExecSql(dbc, QStringLiteral("select fail"), error));
    EXPECT_EQ(error, QStringLiteral(" 42000 first problem HY000 second problem"));
    EXPECT_EQ(OdbcErrorText(nullptr, SQL_HANDLE_STMT), QString());
    OdbcDisconnect(env, dbc);
}

TEST_F(ODBCBindingTest, ListsTheInstalledDrivers)
{
    QStringList drivers;
    QString error;
    ASSERT_TRUE(OdbcListDrivers(drivers, error)) << error.toStdString();
    EXPECT_EQ(drivers, QStringList({QStringLiteral("SQLite3"), QStringLiteral("FreeTDS")}));

    // With no drivers left the call counts as failed, and the two names from the first call must
    // be gone from the list.
    call<void (*)(const char *const *, int)>("fake_odbc_set_drivers")(nullptr, 0);
    EXPECT_FALSE(OdbcListDrivers(drivers, error));
    EXPECT_TRUE(drivers.isEmpty());
    EXPECT_EQ(error, QStringLiteral("The list of drivers could not be read: HY000 no drivers"));
}

TEST(SqlServerClientDetection, NewestInstalledClientWins)
{
    struct Case
    {
        QStringList Installed;
        const char *DriverText;
        const char *BulkCopy;
        quint32 Prefix;
    };
    // In the first case both clients are installed and the ODBC driver wins although it is listed
    // second. The second shows that names match whatever their case, while the driver text keeps
    // its own spelling. With nothing installed the plain "SQL Server" driver is taken, and its
    // prefix is 4 bytes instead of 8.
    const Case cases[] = {
        {{QStringLiteral("SQL Server Native Client 11.0"), QStringLiteral("ODBC Driver 11 for SQL Server")},
         "DRIVER={ODBC Driver 11 for SQL Server}",
         "MSODBCSQL11.dll",
         8},
        {{QStringLiteral("sql native client")}, "DRIVER={SQL Native Client}", "Sqlncli.dll", 8},
        {{QStringLiteral("SQLite3"), QStringLiteral("FreeTDS")}, "DRIVER={FreeTDS}", "FreeTDS", 8},
        {{}, "DRIVER={SQL Server}", "ODBCBCP.DLL", 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.DriverText);
        DetectSqlServerClientFrom(c.Installed);
        EXPECT_EQ(SqlServerDriverText, QLatin1String(c.DriverText));
        EXPECT_EQ(BulkCopyLibraryName, QLatin1String(c.BulkCopy));
        EXPECT_EQ(BulkPrefixLength, c.Prefix);
        EXPECT_EQ(SqlServerProviderText, QStringLiteral("Provider=SQLOLEDB.1"));
    }
}

// Depends on the machine: its driver manager must list FreeTDS and no client that the detection
// prefers to it.
TEST(SqlServerClientDetection, RealDriverManagerFindsFreeTds)
{
    DetectSqlServerClient();
    EXPECT_EQ(SqlServerDriverText, QStringLiteral("DRIVER={FreeTDS}"));
    EXPECT_EQ(BulkCopyLibraryName, FreeTdsBulkCopyName);
}

// The count runs 0, 0 after the early unload, 1, 2, then 1 with the library still held, then 0
// with the library freed. One more unload must not take it below zero.
TEST(BulkCopyLoading, IsCountedAndFreedByTheLastUser)
{
    BulkCopyLibraryName = FreeTdsBulkCopyName;
    UnloadBcp();
    EXPECT_EQ(BcpUseCount, 0) << "unloading before any load changes nothing";
    LoadBcp();
    LoadBcp();
    UnloadBcp();
    EXPECT_NE(BcpLibraryHandle, nullptr);
    UnloadBcp();
    EXPECT_EQ(BcpLibraryHandle, nullptr);
    UnloadBcp();
    EXPECT_EQ(BcpUseCount, 0);

    BulkCopyLibraryName = QStringLiteral("ODBCBCP.DLL");
    EXPECT_THROW(LoadBcp(), EZelError);
    EXPECT_EQ(BcpLibraryHandle, nullptr);
    // The count is shared by the whole process, so it is set back by hand after the failed load
    // for the tests that follow.
    BcpUseCount = 0;
}

} // namespace
} // namespace ferrolin::test
