// The mapping table filled from a real target: a SQLite database through the SQLite3 ODBC driver.

#include "EditorFixture.h"

#include "engine/ZelPackageText.h"
#include "odbc/ODBCUnStatements.h"

namespace ferrolin::test {
namespace {

class EditorTarget : public EditorFixture
{
protected:
    EditorTarget()
    {
        Editor.OnGetTargetFields = nullptr;
        const QString Database = makeTempDir() + QStringLiteral("/orders.db");
        Server = QStringLiteral("DRIVER=SQLite3;Database=") + Database;
        SQLHENV Env = nullptr;
        SQLHDBC Dbc = nullptr;
        QString Error;
        EXPECT_TRUE(OdbcConnect(Env, Dbc, Server, QString(), QString(), Error)) << Error.toStdString();
        EXPECT_TRUE(
            OdbcExecSql(Dbc,
                        QStringLiteral("CREATE TABLE orders (id INTEGER PRIMARY KEY, customer VARCHAR(40), "
                                       "amount DOUBLE, ordered TIMESTAMP)"),
                        Error))
            << Error.toStdString();
        OdbcDisconnect(Env, Dbc);
    }

    // The golden package aimed at the database through ODBC.
    QStringList Package() const
    {
        QStringList Lines = SplitPackageLines(GoldenText("text_to_sqlite.qpk"));
        Lines.replaceInStrings(QStringLiteral("DataTargetType=SQLITE"),
                               QStringLiteral("DataTargetType=ODBC"));
        Lines.replaceInStrings(QStringLiteral("Server="), QStringLiteral("Server=") + Server);
        return Lines;
    }

    QString Server;
};

TEST_F(EditorTarget, MappingTableComesFromTheTargetsColumns)
{
    const QStringList Lines = Package();
    Editor.Script = Lines;
    Editor.ParseScript();
    ASSERT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(Editor.FieldsList.size(), 4u);
    EXPECT_EQ(Editor.FieldsList[0].Field, QStringLiteral("id"));
    EXPECT_TRUE(Editor.FieldsList[0].PK);
    EXPECT_EQ(Editor.FieldsList[0].No, 1);
    EXPECT_EQ(Editor.FieldsList[3].Field, QStringLiteral("ordered"));
    EXPECT_EQ(Editor.FieldsList[3].DateFormat, QStringLiteral("YYYY-MM-DD HH:NN:SS"));
    EXPECT_EQ(Editor.FieldDefs[1].MappingType, fmtCalculation);

    Editor.EncodeScript();
    EXPECT_EQ(Editor.Script, Lines);
}

TEST_F(EditorTarget, MissingTableIsShownAndReadingGoesOn)
{
    int Loads = 0;
    Editor.OnLoadBuf = [&] { ++Loads; };
    QStringList Lines = Package();
    Lines.replaceInStrings(QStringLiteral("TargetTable=orders"), QStringLiteral("TargetTable=no_such_table"));
    Editor.Script = Lines;
    Editor.ParseScript();
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors[0].startsWith(QStringLiteral("Failed to get list of fields:\r\n")))
        << Errors[0].toStdString();
    EXPECT_FALSE(Editor.FieldsListOpen);
    EXPECT_EQ(Loads, 1);
}

} // namespace
} // namespace ferrolin::test
