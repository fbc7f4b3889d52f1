// The JDBC bridge through Debian's SQLite and H2 JDBC drivers. One test, so that the test binary
// starts its Java virtual machine once.

#include "connectors/JDBCApi.h"

#include "support/SystemSources.h"

#include <gtest/gtest.h>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

TEST(JdbcBridge, QueriesMetadataTablesAndErrors)
{
    UseTestJdbcDrivers();
    const QString dir = makeTempDir();
    MakeSqliteDatabase(dir + QStringLiteral("/t.db"),
                       QStringLiteral("CREATE TABLE people (id INTEGER NOT NULL, name TEXT);"
                                      "INSERT INTO people VALUES (1, 'Ada'), (2, NULL);"
                                      "CREATE TABLE places (id INTEGER);"));
    TJDBCApi sqlite;
    sqlite.Url = QStringLiteral("jdbc:sqlite:") + dir + QStringLiteral("/t.db");
    EXPECT_TRUE(sqlite.checkConnection()) << sqlite.GetLastError().toStdString();
    // The trailing ";" of the Java side's list is cut off.
    EXPECT_EQ(sqlite.GetListOfTables(), QStringLiteral("people;places"));

    ASSERT_TRUE(sqlite.prepareSql(QStringLiteral("SELECT id, name FROM people ORDER BY id")))
        << sqlite.GetLastError().toStdString();
    EXPECT_EQ(sqlite.getFieldCount(), 2);
    const StringArray meta = sqlite.getFieldMetaData();
    ASSERT_EQ(meta.size(), 16);
    EXPECT_EQ(meta[0], QStringLiteral("id"));
    EXPECT_EQ(meta[6], QStringLiteral("0"));
    EXPECT_EQ(meta[8], QStringLiteral("name"));
    EXPECT_EQ(meta[14], QStringLiteral("1"));
    std::vector<StringArray> rows;
    while (sqlite.fetchData())
        rows.push_back(sqlite.getData());
    // A null value comes back as an empty text at its place.
    EXPECT_EQ(rows, (std::vector<StringArray>{{QStringLiteral("1"), QStringLiteral("Ada")},
                                              {QStringLiteral("2"), QString()}}));
    sqlite.finishFetch();
    EXPECT_FALSE(sqlite.fetchData());

    // Texts cross as UTF-16: characters outside the basic plane and NUL arrive unchanged.
    const QString text = QStringLiteral("Grüße 😀 ") + QChar(0) + QStringLiteral("end");
    ASSERT_TRUE(sqlite.prepareSql(QStringLiteral("SELECT 'Grüße 😀 ' || char(0) || 'end' AS t")));
    ASSERT_TRUE(sqlite.fetchData());
    EXPECT_EQ(sqlite.getData().value(0), text);
    sqlite.finishFetch();

    EXPECT_FALSE(sqlite.prepareSql(QStringLiteral("SELECT * FROM missing")));
    EXPECT_TRUE(sqlite.GetLastError().contains(QStringLiteral("missing")))
        << sqlite.GetLastError().toStdString();

    // A second bridge object and a second driver in the same JVM.
    TJDBCApi h2;
    h2.Url = QStringLiteral(
        "jdbc:h2:mem:bridge;INIT=CREATE TABLE IF NOT EXISTS T (A INT NOT NULL, B VARCHAR(10))\\;"
        "INSERT INTO T VALUES (7, 'x')");
    h2.userName = QStringLiteral("sa");
    h2.Password = QStringLiteral("pw");
    ASSERT_TRUE(h2.prepareSql(QStringLiteral("SELECT A, B FROM T"))) << h2.GetLastError().toStdString();
    const StringArray h2Meta = h2.getFieldMetaData();
    EXPECT_EQ(h2Meta.value(1), QStringLiteral("INTEGER"));
    EXPECT_EQ(h2Meta.value(6), QStringLiteral("0"));
    ASSERT_TRUE(h2.fetchData());
    EXPECT_EQ(h2.getData(), (StringArray{QStringLiteral("7"), QStringLiteral("x")}));
    h2.finishFetch();

    TJDBCApi wrong;
    wrong.Url = QStringLiteral("jdbc:nosuchdriver://host/db");
    EXPECT_FALSE(wrong.checkConnection());
    EXPECT_TRUE(wrong.GetLastError().contains(QStringLiteral("No suitable driver")))
        << wrong.GetLastError().toStdString();
}

} // namespace
