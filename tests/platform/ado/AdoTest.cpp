// Our ADO stand-in: which OLE DB connection strings reach which ODBC logon, and how named
// parameters become "?" markers with their position map; a data set and a command on SQLite.

#include "platform/ado/AdoCommand.h"
#include "platform/ado/AdoDataSet.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

TEST(OleDbConnectionString, MapsTheOdbcProviderAndRefusesOthers)
{
    struct Case
    {
        const char *ConnectionString;
        const char *Expected; // "connection string|dsn|user|password|catalog", or the error
    };
    const Case cases[] = {
        {"Provider=MSDASQL.1;Password=secret;User ID=ann;Data Source=Sales;Persist Security Info=True",
         "|Sales|ann|secret|"},
        {"Provider=MSDASQL;Data Source=Sales", "|Sales|||"},
        {"Data Source = Sales ; Initial Catalog=shop", "|Sales|||shop"},
        {"Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;Database=/tmp/a b.db\"",
         "Driver=SQLite3;Database=/tmp/a b.db||||"},
        {"Provider=MSDASQL.1;Extended Properties='DSN=x;UID=own';User ID=ann;Password=p\"w",
         "DSN=x;UID=own;PWD=p\"w||ann|p\"w|"},
        {"Provider=MSDASQL.1;Extended Properties=\"DSN=x\";Password=\"a;b\"", "DSN=x;PWD={a;b}|||a;b|"},
        {"Provider=SQLOLEDB.1;Data Source=srv",
         "The OLE DB provider SQLOLEDB.1 is not available on this platform"},
        {"Provider=Microsoft.ACE.OLEDB.12.0;Data Source=c:\\a.accdb",
         "The OLE DB provider Microsoft.ACE.OLEDB.12.0 is not available on this platform"},
        {"Provider=MSDASQL.1;Persist Security Info=False",
         "The OLE DB connection string names no data source"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ConnectionString);
        TOdbcLogon logon;
        QString error;
        const QString got = OleDbToOdbcLogon(QString::fromUtf8(c.ConnectionString), logon, error)
                                ? QStringList{logon.ConnectionString, logon.Dsn, logon.UserName,
                                              logon.Password, logon.Catalog}
                                      .join(QLatin1Char('|'))
                                : error;
        EXPECT_EQ(got, QString::fromUtf8(c.Expected));
    }
}

TEST(NamedParameters, BecomeMarkersWithAPositionMap)
{
    struct Case
    {
        const char *Text;
        const char *Odbc;
        const char *Names;
        std::vector<int> Positions;
    };
    const Case cases[] = {
        {"insert into t (a,b) values (:F1,:F2 )", "insert into t (a,b) values (?,? )", "F1,F2", {0, 1}},
        {"update t set b=:F2 where a=:F1 and c=:F2",
         "update t set b=? where a=? and c=?",
         "F2,F1",
         {0, 1, 0}},
        {"select ':F1', \"x:F2\", [y:F3], `z:F4` from t where d = :F5::date",
         "select ':F1', \"x:F2\", [y:F3], `z:F4` from t where d = ?::date",
         "F5",
         {0}},
        {"select 'it''s :F1' from t where a=:F1", "select 'it''s :F1' from t where a=?", "F1", {0}},
        {"select 12:30 from t", "select 12? from t", "30", {0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text);
        QString odbc;
        QStringList names;
        std::vector<int> positions;
        ParseNamedParameters(QString::fromUtf8(c.Text), odbc, names, positions);
        EXPECT_EQ(odbc, QString::fromUtf8(c.Odbc));
        EXPECT_EQ(names.join(QLatin1Char(',')), QString::fromUtf8(c.Names));
        EXPECT_EQ(positions, c.Positions);
    }
}

TEST(AdoOnSqlite, CommandsBindByNameAndDataSetsDescribeTheirFields)
{
    TAdoConnection adc;
    adc.ConnectionString =
        QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;Database=") +
        test::makeTempDir() + QStringLiteral("/ado.db\"");
    QString error;
    ASSERT_TRUE(adc.Open(error)) << error.toStdString();
    ASSERT_TRUE(
        adc.Execute(QStringLiteral("create table t (id integer, name varchar(10), amount numeric(10,2), "
                                   "data blob)"),
                    0, error))
        << error.toStdString();
    TAdoCommand insert(adc);
    insert.SetCommandText(
        QStringLiteral("insert into t (name, id, amount, data) values (:F2, :F1, :F3, :F4)"));
    ASSERT_TRUE(insert.Prepare(error)) << error.toStdString();
    insert.ParamByName(QStringLiteral("F1"))->DataType = TAdoDataType::Integer;
    insert.ParamByName(QStringLiteral("F3"))->DataType = TAdoDataType::Float;
    insert.ParamByName(QStringLiteral("F4"))->DataType = TAdoDataType::Blob;
    insert.ParamByName(QStringLiteral("F1"))->SetInteger(7);
    insert.ParamByName(QStringLiteral("F2"))->SetText(QStringLiteral("Größe"));
    insert.ParamByName(QStringLiteral("F3"))->SetFloat(2.5);
    insert.ParamByName(QStringLiteral("F4"))->SetBlob(QByteArray());
    ASSERT_TRUE(insert.Execute(error)) << error.toStdString();
    insert.ParamByName(QStringLiteral("F1"))->SetInteger(8);
    insert.ParamByName(QStringLiteral("F2"))->SetNull();
    ASSERT_TRUE(insert.Execute(error)) << error.toStdString();

    TAdoCommand count(adc);
    count.SetCommandText(QStringLiteral("select count(*) from t where id > :F1"));
    count.ParamByName(QStringLiteral("F1"))->SetText(QStringLiteral("6"));
    qint64 n = 0;
    ASSERT_TRUE(count.ExecuteScalar(n, error)) << error.toStdString();
    EXPECT_EQ(n, 2);

    TAdoDataSet ads(adc);
    ads.CommandText = QStringLiteral("select id, name, length(data) from t order by id");
    ASSERT_TRUE(ads.Open(error)) << error.toStdString();
    QStringList rows;
    for (; !ads.Eof(); ads.Next())
        rows << (ads.IsNull(1) ? QStringLiteral("<null>") : ads.AsString(1)) + QLatin1Char('|') +
                    ads.AsString(2);
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Größe|0"), QStringLiteral("<null>|0")}));
    EXPECT_EQ(ads.FieldDefs()[0].Name, QStringLiteral("id"));
}

} // namespace
