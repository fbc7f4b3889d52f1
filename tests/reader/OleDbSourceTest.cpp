// The OLE DB source through the ODBC provider, on the PostgreSQL test server, and through the
// providers of SQL Server and Access, which reach their ODBC drivers.

#include "reader/DataReader.h"

#include "ReaderFixture.h"

#include "foundation/ZelException.h"
#include "support/TestBackends.h"

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

// Reads OLE DB sources through TDataReader and judges the result by the delivered rows, the field
// descriptions and the log. The first test fills a table on the PostgreSQL server, reads part of
// it, then points the same reader at a table that does not exist. The second walks through
// connection strings that must fail at connect. Both hook the log before SetConnection and
// ReadData, and store its lines as "Status: text", the form the expectations are written in.
TEST(OleDbSource, ReadsThroughTheOdbcProvider)
{
    FERROLIN_REQUIRE_BACKEND(db, test::TTestBackend::OdbcPostgreSQL);
    // Dropping first lets the test run again on the same server. Seven rows leave two beyond the
    // limit of five. Row 2 has a NULL name and row 3 an empty one, so the two cases can be told
    // apart; row 3's amount is 3 / 4.0 = 0.75.
    db.exec({QStringLiteral("DROP TABLE IF EXISTS oledb_src"),
             QStringLiteral("CREATE TABLE oledb_src (id INTEGER, amount NUMERIC(10,2), name VARCHAR(12))"),
             QStringLiteral(
                 "INSERT INTO oledb_src SELECT i, i / 4.0, CASE WHEN i = 2 THEN NULL WHEN i = 3 THEN '' "
                 "ELSE 'n' || i END FROM generate_series(1, 7) AS s(i)")});
    TReaderConnection c;
    c.ConnectionType = dsOleDb;
    c.Logon.Server = QStringLiteral("Provider=MSDASQL.1;Password=%1;User ID=%2;Data Source=%3")
                         .arg(db.Password, db.UserName, db.Dsn);
    // The fourth column repeats the name of the first, to see how duplicates are renamed. ORDER BY
    // fixes the row order that the comparison below relies on.
    c.SelectStatement = QStringLiteral("SELECT id, amount, name, name AS id FROM oledb_src ORDER BY 1");
    c.CountRecords = true;
    c.NoOfRecordsToRead = 5;
    TDataReader reader;
    QStringList log;
    QStringList rows;
    QStringList lastFlags;
    reader.SetOnWriteToLog(
        [&](const TLogMessage &M) { log << M.Status + QStringLiteral(": ") + M.MessageText; });
    reader.SetConnection(c);
    reader.onSetData = [&](const TTrValues &Row) {
        QStringList values;
        // A null gets a visible mark, as its text alone could pass for an empty value: row 2
        // becomes "2|0.50|<null>|<null>", row 3 "3|0.75||".
        for (const TTrValue &v : Row)
            values << (v.ValueIsNull ? QStringLiteral("<null>") : v.StrValue);
        rows << values.join(QLatin1Char('|'));
        // The flag belongs to the row being delivered, so it is taken inside the callback.
        lastFlags << QString::number(reader.Connection().LastRecordFile);
    };
    try {
        reader.ReadData();
    } catch (const EZelError &e) {
        // Not fatal, so the comparisons below still run and show how far the read got.
        ADD_FAILURE() << e.message().toStdString() << "\n" << log.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(rows, (QStringList{"1|0.25|n1|n1", "2|0.50|<null>|<null>", "3|0.75||", "4|1.00|n4|n4",
                                 "5|1.25|n5|n5"}));
    EXPECT_EQ(lastFlags.last(), QStringLiteral("1"));
    // The count covers the whole statement, 7 rows, although the limit ends the read after 5.
    EXPECT_TRUE(log.contains(QStringLiteral("Information: Data Source has: 7 Record(s)")));
    EXPECT_TRUE(log.contains(QStringLiteral("Information: Read first 5 records/lines/messages")));
    // Fatal on a mismatch, because the lines below index up to element 3.
    ASSERT_EQ(reader.FieldDescs.size(), 4u);
    const TODBCFieldDesc &amount = reader.FieldDescs[1];
    EXPECT_EQ(amount.DataType, QStringLiteral("BCD"));
    EXPECT_EQ(amount.Length, 10);
    EXPECT_EQ(amount.Precision, 10);
    EXPECT_EQ(amount.Scale, 2);
    EXPECT_EQ(amount.Size, 10);
    // The suffix is the column's position: the second "id" stands fourth.
    EXPECT_EQ(reader.FieldDescs[3].FieldName, QStringLiteral("[ID_4]"));
    // The status line shows the connection string without its password.
    EXPECT_FALSE(reader.StatusInfo().Source.contains(db.Password));

    // The logon in c is kept and counting is switched off, so the select itself is what meets the
    // missing table. The log is cleared to leave just this read's lines.
    c.SelectStatement = QStringLiteral("SELECT nothing FROM oledb_missing");
    c.CountRecords = false;
    reader.SetConnection(c);
    log.clear();
    try {
        reader.ReadData();
        ADD_FAILURE() << "no error";
    } catch (const EZelError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Not able to read the data"));
    }
    // The exception carries a general text; the statement that failed is found in the log.
    EXPECT_TRUE(log.contains(QStringLiteral("Warning: SELECT nothing FROM oledb_missing")));
}

// SQL Server's and Access's providers reach their real ODBC drivers (FreeTDS, MDBTools), which refuse
// what is not there; a provider nothing here serves is refused by name.
TEST(OleDbSource, ProvidersReachTheirDriversOrAreRefused)
{
    struct Case
    {
        QString ConnectionString;
        QString Error; // the start of the logged error
    };
    const Case cases[] = {
        // Nothing listens on port 1.
        {QStringLiteral("Provider=SQLOLEDB.1;Data Source=127.0.0.1,1;Initial Catalog=sales;User ID=sa;"
                        "Password=x;Connect Timeout=5"),
         QStringLiteral("Error: Could not connect: The driver refused the connection:")},
        {QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + test::writeBrokenAccessFile(),
         QStringLiteral("Error: Could not connect: The driver refused the connection:")},
        {QStringLiteral("Provider=MSOLAP.4;Data Source=x"),
         QStringLiteral("Error: Could not connect: The OLE DB provider MSOLAP.4 is not available on this "
                        "platform")},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.ConnectionString.toStdString());
        TReaderConnection c;
        c.ConnectionType = dsOleDb;
        c.Logon.Server = k.ConnectionString;
        c.IsTable = true;
        c.Tables = QStringLiteral("Orders");
        c.ReadAllData = c.ReadAllTables = true;
        TDataReader reader;
        QStringList log;
        reader.SetOnWriteToLog(
            [&](const TLogMessage &M) { log << M.Status + QStringLiteral(": ") + M.MessageText; });
        reader.SetConnection(c);
        try {
            // An exception is accepted but not required here: the logged error decides the case.
            reader.ReadData();
        } catch (const EZelError &) {
        }
        const auto error = std::find_if(
            log.begin(), log.end(), [](const QString &L) { return L.startsWith(QLatin1String("Error: ")); });
        // Must be fatal: the lines below dereference the iterator, which is not allowed at the end
        // of the list.
        ASSERT_NE(error, log.end()) << log.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(error->startsWith(k.Error)) << error->toStdString();
        // The driver named in the connection text is registered: the driver itself refused.
        EXPECT_FALSE(error->contains(QLatin1String("IM002"))) << error->toStdString();
    }
}

} // namespace
