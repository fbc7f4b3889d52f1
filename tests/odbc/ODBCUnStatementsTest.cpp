// Connections, statements, column descriptions, row text, transactions and values read in pieces.
#include "FakeDriverManager.h"
#include "support/TestBackends.h"

#include "foundation/ZelException.h"
#include "foundation/ZelToolsConnectionStrings.h"
#include "odbc/ODBCUnStatements.h"
#include "odbc/ZelODBCReader.h"

namespace ferrolin::test {
namespace {

// An open query whose handles are released at the end of the test.
struct OpenQuery
{
    // The handles start null, so the destructor has defined values to pass to OdbcCloseQuery even
    // if open was never called or failed early.
    SQLHENV Env = SQL_NULL_HENV;
    SQLHDBC Dbc = SQL_NULL_HDBC;
    SQLHSTMT Stmt = SQL_NULL_HSTMT;
    TODBCFieldDescs Descs;
    QString Error;

    // Connects, runs Sql and fills Descs in one call. On failure the reason is left in Error, and
    // whatever handles were obtained stay in the members until the destructor passes them on.
    bool open(const BackendInfo &B, const QString &Sql)
    {
        return OdbcOpenQuery(Env, Dbc, Stmt, B.Dsn, QString(), B.UserName, B.Password, Sql, Descs, Error,
                             false, dsODBC, 0);
    }
    ~OpenQuery() { OdbcCloseQuery(Env, Dbc, Stmt, Descs); }
};

// Counts on a connection of its own, so it sees what another session sees and not the uncommitted
// work of the connection under test. A failure returns the error text in place of the number,
// which makes the comparison in the caller fail with the reason printed.
QString countOf(const BackendInfo &B, const QString &Table)
{
    OpenQuery q;
    if (!q.open(B, QStringLiteral("SELECT COUNT(*) FROM ") + Table))
        return q.Error;
    return OdbcColumnText(q.Stmt, q.Descs, q.Error) ? q.Descs[0].StrValue : q.Error;
}

class ODBCStatementsTest : public testing::TestWithParam<TTestBackend>
{};

TEST_P(ODBCStatementsTest, DescribesColumnsForFetchingWithoutLoss)
{
    FERROLIN_REQUIRE_BACKEND(b, GetParam());
    // The values sit at the edges: the largest 64-bit integer, a NUMERIC with all three decimals
    // used, negative numbers and letters that need more than one byte in UTF-8.
    b.exec({QStringLiteral("DROP TABLE IF EXISTS odbc_describe"),
            QStringLiteral(
                "CREATE TABLE odbc_describe (v VARCHAR(10) NOT NULL, b BIGINT, n NUMERIC(12,3), i INTEGER, "
                "f DOUBLE PRECISION, d DATE, t TEXT)"),
            QStringLiteral(
                "INSERT INTO odbc_describe VALUES ('äöü', 9223372036854775807, -123456789.125, -7, 0.5, "
                "'1999-12-31', 'long')")});
    OpenQuery q;
    ASSERT_TRUE(q.open(b, QStringLiteral("SELECT v, b, n, i, f, d, t FROM odbc_describe")))
        << q.Error.toStdString();
    ASSERT_EQ(q.Descs.size(), 7u);
    EXPECT_EQ(q.Descs[0].FieldName.toLower(), QStringLiteral("v"));
    EXPECT_EQ(q.Descs[0].FieldNo, 1);
    // The size is in bytes: 10 characters of up to two 2-byte units each, plus a 2-byte
    // terminator, give 42.
    EXPECT_EQ(q.Descs[0].ODBCDataType, SQL_C_WCHAR);
    EXPECT_EQ(q.Descs[0].Size, 4 * 10 + 2)
        << "every character of the declared size fits, also as a surrogate pair";
    // A double holds integers exactly only up to 2^53, so 9223372036854775807 would lose its last
    // digits if it were fetched as a number.
    EXPECT_EQ(q.Descs[1].ODBCDataType, SQL_C_WCHAR) << "BIGINT as text";
    if (b.Kind != TDbKind::SQLite) { // its driver reports NUMERIC as the double it stores
        EXPECT_EQ(q.Descs[2].ODBCDataType, SQL_C_WCHAR) << "NUMERIC as text";
    }
    EXPECT_EQ(q.Descs[3].ODBCDataType, SQL_C_LONG);
    EXPECT_EQ(q.Descs[4].ODBCDataType, SQL_C_DOUBLE);
    EXPECT_EQ(q.Descs[5].ODBCDataType, SQL_C_DATE);
    // A date structure is three 2-byte fields for year, month and day, hence 6 bytes.
    EXPECT_EQ(q.Descs[5].Size, 6);
    EXPECT_EQ(q.Descs[6].Size, 0) << "TEXT is read in pieces";
    // One column of size 0 is enough to make this true, here the TEXT column.
    EXPECT_TRUE(HasUnsizedColumn(q.Descs));

    ASSERT_TRUE(OdbcColumnText(q.Stmt, q.Descs, q.Error)) << q.Error.toStdString();
    EXPECT_EQ(q.Descs[0].StrValue, QStringLiteral("äöü"));
    EXPECT_EQ(q.Descs[1].StrValue, QStringLiteral("9223372036854775807"));
    EXPECT_EQ(q.Descs[2].StrValue, QStringLiteral("-123456789.125"));
    EXPECT_EQ(q.Descs[3].StrValue, QStringLiteral("-7"));
    EXPECT_EQ(q.Descs[4].StrValue, QStringLiteral("0.5"));
    // A date is written with a midnight time, in the same form as a timestamp.
    EXPECT_EQ(q.Descs[5].StrValue, QStringLiteral("1999-12-31 00:00:00.000"));
    EXPECT_EQ(q.Descs[6].StrValue, QStringLiteral("long"));
    // The table holds a single row, so the second call has nothing left to fetch.
    EXPECT_FALSE(OdbcColumnText(q.Stmt, q.Descs, q.Error));
}

TEST_P(ODBCStatementsTest, RollbackUndoesAndCommitKeeps)
{
    FERROLIN_REQUIRE_BACKEND(b, GetParam());
    b.exec({QStringLiteral("DROP TABLE IF EXISTS odbc_tx"),
            QStringLiteral("CREATE TABLE odbc_tx (id INTEGER)")});
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    QString error;
    ASSERT_TRUE(OdbcConnect(env, dbc, b.Dsn, b.UserName, b.Password, error)) << error.toStdString();
    ASSERT_TRUE(OdbcStartTransaction(dbc, error)) << error.toStdString();
    ASSERT_TRUE(OdbcExecSql(dbc, QStringLiteral("INSERT INTO odbc_tx VALUES (1)"), error))
        << error.toStdString();
    ASSERT_TRUE(OdbcRollback(dbc, error)) << error.toStdString();
    // The count comes from a second connection after the rollback, so row 1 must be gone for every
    // session.
    EXPECT_EQ(countOf(b, QStringLiteral("odbc_tx")), QStringLiteral("0"));
    // No new OdbcStartTransaction comes before this insert: the work after a rollback has to be
    // committable on the same connection.
    ASSERT_TRUE(OdbcExecSql(dbc, QStringLiteral("INSERT INTO odbc_tx VALUES (2)"), error))
        << error.toStdString();
    // ODBC 3 drivers may answer SQL_NO_DATA to an UPDATE that matches nothing. That must not be
    // taken for a failure.
    EXPECT_TRUE(OdbcExecSql(dbc, QStringLiteral("UPDATE odbc_tx SET id = 3 WHERE 1 = 0"), error))
        << "a statement that affects no rows succeeds: " << error.toStdString();
    ASSERT_TRUE(OdbcCommit(dbc, error)) << error.toStdString();
    OdbcDisconnect(env, dbc);
    // OdbcDisconnect takes the handles by reference and resets them, so a released handle is not
    // left in the variable.
    EXPECT_EQ(env, nullptr);
    // One row remains: 1 was rolled back, 2 was committed and the UPDATE matched nothing.
    EXPECT_EQ(countOf(b, QStringLiteral("odbc_tx")), QStringLiteral("1"));
}

TEST_P(ODBCStatementsTest, FailuresCarryThePrefixAndTheDriversText)
{
    FERROLIN_REQUIRE_BACKEND(b, GetParam());
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    QString error;
    ASSERT_TRUE(OdbcConnect(env, dbc, b.Dsn, b.UserName, b.Password, error)) << error.toStdString();
    // The misspelt keyword makes the statement a syntax error in each of the databases.
    EXPECT_FALSE(OdbcExecSql(dbc, QStringLiteral("SELEKT 1"), error));
    EXPECT_TRUE(error.startsWith(QLatin1Char(' '))) << error.toStdString();
    // Some drivers notice a missing table when preparing, others only when executing. The test
    // accepts either and fails only if both steps succeed.
    EXPECT_FALSE(OdbcPrepare(env, dbc, stmt, QStringLiteral("SELECT * FROM odbc_nowhere"), error) &&
                 Odbc.SQLExecute(stmt) == SQL_SUCCESS);
    OdbcDisconnect(env, dbc);
}

FERROLIN_ODBC_BACKENDS(ODBCStatementsTest);

TEST(ODBCConnect, DriverClauseInAnyCaseConnectsWithoutADataSource)
{
    const BackendInfo b = backendInfo(TTestBackend::OdbcSQLite);
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    QString error;
    QString lower = b.Dsn;
    // Only the keyword changes case. The rest of the text, with its file path, must stay as it is,
    // because paths can be case-sensitive.
    lower.replace(QStringLiteral("Driver="), QStringLiteral("driver="));
    EXPECT_TRUE(OdbcConnect(env, dbc, lower, QString(), QString(), error)) << error.toStdString();
    OdbcDisconnect(env, dbc);
    // The same text that has just connected must fail once a user name is given, which shows that
    // the user name decides how the text is read.
    EXPECT_FALSE(OdbcConnect(env, dbc, lower, QStringLiteral("someone"), QString(), error))
        << "with a user name the text is a data source name";
    EXPECT_TRUE(error.startsWith(QStringLiteral("The driver refused the connection: "))) << error.toStdString();
    OdbcDisconnect(env, dbc);
}

TEST(ODBCConnect, PasswordWithSeparatorsAndBracesStaysOneValue)
{
    FERROLIN_REQUIRE_BACKEND(b, TTestBackend::OdbcPostgreSQL);
    // Written without quoting, this value would end as "a" at the first semicolon, and its tail
    // would be read as a Database attribute of its own.
    const QString password = QStringLiteral("a;b}c{d=;Database=postgres");
    // The role outlives a test run on the server, so it is dropped first. The password holds no
    // single quote and can stand in the SQL literal as it is.
    b.exec({QStringLiteral("DROP ROLE IF EXISTS odbc_odd"),
            QStringLiteral("CREATE ROLE odbc_odd LOGIN PASSWORD '%1'").arg(password)});
    // Only the name and the password pass through OdbcAttribute, which has to quote them so that
    // separators inside stay part of the value.
    const QString connection =
        QStringLiteral("Driver={PostgreSQL Unicode};Servername=%1;Port=%2;Database=%3;")
            .arg(b.Server.host)
            .arg(b.Server.port)
            .arg(b.Server.database) +
        OdbcAttribute(QStringLiteral("Username"), QStringLiteral("odbc_odd")) + QLatin1Char(';') +
        OdbcAttribute(QStringLiteral("Password"), password);
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    QString error;
    // User name and password are passed empty, because the connection text already carries both.
    EXPECT_TRUE(OdbcConnect(env, dbc, connection, QString(), QString(), error)) << error.toStdString();
    OdbcDisconnect(env, dbc);
}

TEST(ODBCTexts, NumbersDatesAndTimes)
{
    EXPECT_EQ(OdbcFloatText(1.5), QStringLiteral("1.5"));
    // The exponent is written without a plus sign or leading zeros.
    EXPECT_EQ(OdbcFloatText(1e20), QStringLiteral("1E20"));
    EXPECT_EQ(OdbcFloatText(1e-5), QStringLiteral("1E-5"));
    // The switch to an exponent lies between these two cases: 0.0001 is written out, 0.00001
    // becomes 1E-5.
    EXPECT_EQ(OdbcFloatText(0.0001), QStringLiteral("0.0001"));
    // Fifteen significant digits are kept, so the 18-digit value is rounded to
    // 1.23456789012346E17.
    EXPECT_EQ(OdbcFloatText(123456789012345678.0), QStringLiteral("1.23456789012346E17"));
    EXPECT_EQ(OdbcTimestampText(0, 0, 0, 0, 0, 0, 0), QStringLiteral("0000-00-00 00:00:00.000"));
    // The last argument is in milliseconds: 123456789 nanoseconds divided by 1000000 give 123.
    EXPECT_EQ(OdbcTimestampText(2024, 2, 29, 23, 5, 9, 123456789 / 1000000),
              QStringLiteral("2024-02-29 23:05:09.123"));
    EXPECT_EQ(OdbcTimeText(14, 5, 9), QStringLiteral("14:05:09.000"));
}

class ODBCFakeResultTest : public FakeDriverManagerTest
{
protected:
    // A cursor on the fake driver manager's result for Sql.
    static void prepare(TODBCReader &Reader, const char *Sql, bool DisableBulkFetch = false)
    {
        TReaderConnection c;
        c.ConnectionType = dsODBC;
        // The fake accepts any data source name, and the statement text alone selects the result.
        c.Logon.Server = QStringLiteral("Fake");
        c.DisableBulkFetch = DisableBulkFetch;
        Reader.setConnection(c);
        Reader.setStatement(QLatin1String(Sql));
        ASSERT_TRUE(Reader.Prepare());
    }
};

TEST_F(ODBCFakeResultTest, ValueOfUnknownLengthArrivesWholeInPiecesAndNullStaysNull)
{
    TODBCReader reader;
    prepare(reader, "select long");
    TTrValues row(2);
    ASSERT_TRUE(reader.ReadRecord(row));
    ASSERT_EQ(row[0].StrValue.size(), 3000000);
    EXPECT_EQ(row[0].StrValue.at(0), QLatin1Char('a'));
    // The fake writes the letter 'a' + offset % 26. For offset 2999999 the remainder is 15, so the
    // last character is 'p'; a lost or repeated piece would shift it.
    EXPECT_EQ(row[0].StrValue.at(2999999), QChar(u'a' + 2999999 % 26));
    EXPECT_FALSE(row[0].ValueIsNull);
    EXPECT_TRUE(row[1].ValueIsNull) << "a NULL read in pieces arrives as NULL";
    // A probe, then pieces of at most 1,048,576 characters: three for 3,000,000.
    const QStringList reads = callLog().split(QLatin1Char('\n')).filter(QStringLiteral("GetData 1 "));
    // After the probe come pieces of 1,048,576, 1,048,576 and 902,848 characters. The blank at the
    // end of the filter keeps the calls for column 2 out.
    EXPECT_EQ(reads.size(), 4) << callLog().left(500).toStdString();
    // The capacity is in bytes: 2 * 1,048,576 for the characters plus 2 for the terminator.
    EXPECT_TRUE(reads.value(1).endsWith(QStringLiteral("capacity=2097154")));
    EXPECT_FALSE(reader.ReadRecord(row));
}

TEST_F(ODBCFakeResultTest, BlocksOf500500And234RowsAndAFourthFetchThatEnds)
{
    TODBCReader reader;
    prepare(reader, "select rows");
    TTrValues row(1);
    int n = 0;
    while (reader.ReadRecord(row)) {
        ++n;
        // ASSERT ends the test at the first wrong row, so one shifted block does not print
        // hundreds of failures.
        ASSERT_EQ(row[0].ValueIsNull, n % 10 == 0) << n;
        ASSERT_EQ(row[0].StrValue, n % 10 == 0 ? QString() : QString::number(n)) << n;
    }
    EXPECT_EQ(n, 1234);
    // The short third block does not end the reading. Only the fourth fetch, which brings no rows,
    // does.
    EXPECT_EQ(callLog().split(QLatin1Char('\n')).filter(QStringLiteral("Fetch ")),
              QStringList({QStringLiteral("Fetch 500"), QStringLiteral("Fetch 500"),
                           QStringLiteral("Fetch 234"), QStringLiteral("Fetch 0")}));
}

TEST_F(ODBCFakeResultTest, InvalidDateRaisesInRowTextAndGivesDigitsInTheCursor)
{
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    TODBCFieldDescs descs;
    QString error;
    ASSERT_TRUE(OdbcOpenQuery(env, dbc, stmt, QStringLiteral("Fake"), QString(), QString(), QString(),
                              QStringLiteral("select baddate"), descs, error, false, dsODBC, 0));
    try {
        OdbcColumnText(stmt, descs, error);
        FAIL() << "month 13 is no date";
    } catch (const EZelError &e) {
        // The column name D comes from the description the fake gives for this statement.
        EXPECT_EQ(e.message(), QStringLiteral("Invalid date in column D: 2023-13-45"));
    }
    // The exception leaves the query open, so it is closed here by hand. The statement handle must
    // be null afterwards.
    OdbcCloseQuery(env, dbc, stmt, descs);
    EXPECT_EQ(stmt, nullptr);

    TODBCReader reader;
    // Block fetch is turned off because the fake fills one row for this statement and reports no
    // count of fetched rows.
    prepare(reader, "select baddate", true);
    TTrValues row(2);
    ASSERT_TRUE(reader.ReadRecord(row));
    // The cursor passes the parts on as digits without checking the calendar, unlike the row text
    // above.
    EXPECT_EQ(row[0].StrValue, QStringLiteral("2023-13-45 00:00:00.000"));
    EXPECT_EQ(row[1].StrValue, QStringLiteral("0000-00-00 00:00:00.000"));
}

} // namespace
} // namespace ferrolin::test
