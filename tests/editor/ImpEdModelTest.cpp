// The mapping table filled from a real target: a SQLite database through the SQLite3 ODBC driver.

#include "EditorFixture.h"

#include "engine/ZelPackageText.h"
#include "odbc/ODBCUnStatements.h"

namespace ferrolin::test {
namespace {

// Creates a real database file with one table for each test and aims the golden package at it, so
// reading the package has to ask the driver for the columns.
class EditorTarget : public EditorFixture
{
protected:
    EditorTarget()
    {
        // Without this handler the target's columns cannot be supplied by the test and have to
        // come from the database.
        Editor.OnGetTargetFields = nullptr;
        const QString database = makeTempDir() + QStringLiteral("/orders.db");
        // Names the driver and the file directly, so no data source has to be set up on the
        // machine; user and password stay empty.
        Server = QStringLiteral("DRIVER=SQLite3;Database=") + database;
        SQLHENV env = nullptr;
        SQLHDBC dbc = nullptr;
        QString error;
        // Fatal assertions cannot be used in a constructor, so a failed connection is recorded and
        // the code goes on.
        EXPECT_TRUE(OdbcConnect(env, dbc, Server, QString(), QString(), error)) << error.toStdString();
        EXPECT_TRUE(
            OdbcExecSql(dbc,
                        QStringLiteral("CREATE TABLE orders (id INTEGER PRIMARY KEY, customer VARCHAR(40), "
                                       "amount DOUBLE, ordered TIMESTAMP)"),
                        error))
            << error.toStdString();
        // The table stays in the file after this connection is closed.
        OdbcDisconnect(env, dbc);
    }

    // The golden package aimed at the database through ODBC.
    QStringList Package() const
    {
        QStringList lines = SplitPackageLines(GoldenText("text_to_sqlite.qpk"));
        lines.replaceInStrings(QStringLiteral("DataTargetType=SQLITE"),
                               QStringLiteral("DataTargetType=ODBC"));
        // Puts the connection string behind the key and keeps whatever followed it, so the golden
        // line must have an empty value. The result reads "Server=DRIVER=SQLite3;Database=" and
        // the path.
        lines.replaceInStrings(QStringLiteral("Server="), QStringLiteral("Server=") + Server);
        return lines;
    }

    // The full connection string; the error cases also use it to find the server line again.
    QString Server;
};

TEST_F(EditorTarget, MappingTableComesFromTheTargetsColumns)
{
    const QStringList lines = Package();
    Editor.Script = lines;
    Editor.ParseScript();
    ASSERT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(Editor.FieldsList.size(), 4u);
    EXPECT_EQ(Editor.FieldsList[0].Field, QStringLiteral("id"));
    // The package text does not decide this: id is declared as the primary key in the table
    // created above.
    EXPECT_TRUE(Editor.FieldsList[0].PK);
    EXPECT_EQ(Editor.FieldsList[0].No, 1);
    EXPECT_EQ(Editor.FieldsList[3].Field, QStringLiteral("ordered"));
    EXPECT_EQ(Editor.FieldsList[3].DateFormat, QStringLiteral("YYYY-MM-DD HH:NN:SS"));
    EXPECT_EQ(Editor.FieldDefs[1].MappingType, fmtCalculation);

    // Reading and writing back must give the same lines, so nothing taken from the database may
    // leak into the package text.
    Editor.EncodeScript();
    EXPECT_EQ(Editor.Script, lines);
}

TEST_F(EditorTarget, MissingTableIsShownAndReadingGoesOn)
{
    int loads = 0;
    // Counts the attempts to load the source, which must still happen after the target has failed.
    Editor.OnLoadBuf = [&] { ++loads; };
    QStringList lines = Package();
    lines.replaceInStrings(QStringLiteral("TargetTable=orders"), QStringLiteral("TargetTable=no_such_table"));
    Editor.Script = lines;
    Editor.ParseScript();
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors[0].startsWith(QStringLiteral("Failed to get list of fields:\r\n")))
        << Errors[0].toStdString();
    EXPECT_FALSE(Editor.FieldsListOpen);
    EXPECT_EQ(loads, 1);
}

// A database error shown to the user says what failed and gives the driver's own words, never the
// program's call.
TEST_F(EditorTarget, DatabaseErrorsShowWhatFailedInTheDriversWords)
{
    // From is replaced by To in the package lines before reading, and each text in Shown must
    // appear in the one error. The second case replaces the whole connection string, leaving
    // "Server=no_such_dsn"; IM002 is the ODBC state for a data source that was not found.
    const struct
    {
        const char *What;
        QString From;
        QString To;
        QStringList Shown;
    } cases[] = {
        {"a table the database does not have",
         "TargetTable=orders",
         "TargetTable=no_such_table",
         {"Cannot get list of fields for table no_such_table", "no such table: no_such_table"}},
        {"a data source the driver manager does not know",
         "Server=" + Server,
         "Server=no_such_dsn",
         {"The driver refused the connection: IM002 ", "Data source name not found"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // The cases share one fixture, so the error of the case before has to go or the count of 1
        // would fail.
        Errors.clear();
        QStringList lines = Package();
        lines.replaceInStrings(c.From, c.To);
        Editor.Script = lines;
        Editor.ParseScript();
        ASSERT_EQ(Errors.size(), 1);
        for (const QString &part : c.Shown)
            EXPECT_TRUE(Errors[0].contains(part)) << Errors[0].toStdString();
        // Function and argument names that would give away the program's own call.
        for (const char *call : {"SQLExecDirect", "SQLDriverConnect", "FHSMT", "PChar", "SQL_NTS"})
            EXPECT_FALSE(Errors[0].contains(QLatin1String(call))) << Errors[0].toStdString();
    }
}

} // namespace
} // namespace ferrolin::test
