// Our ADO stand-in: which OLE DB connection strings reach which ODBC logon, and how named
// parameters become "?" markers with their position map; a data set and a command on SQLite.

#include "platform/ado/AdoCommand.h"
#include "platform/ado/AdoDataSet.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

// Runs each string through OleDbToOdbcLogon and folds the outcome into one line of text, so a
// single comparison covers success and refusal alike. A string without a Provider is taken as
// ODBC: "Data Source = Sales ; Initial Catalog=shop" gives DSN Sales and catalog shop, with the
// blanks around names and values dropped. Oracle's provider is refused by this function, whereas
// MapOleDbConnection in the next test maps it.
TEST(OleDbConnectionString, MapsTheOdbcProviderAndRefusesOthers)
{
    struct Case
    {
        const char *ConnectionString;
        // Empty parts keep their separators: "|Sales|||" is an empty connection string, the DSN
        // Sales, then no user, password or catalog.
        const char *Expected; // "connection string|dsn|user|password|catalog", or the error
    };
    // Extended Properties become the ODBC connection string, and the outer User ID and Password
    // are added only where that string lacks them. With "DSN=x;UID=own" plus User ID=ann, the UID
    // stays "own" and only PWD is appended, while the separate user field still reports ann. A
    // password holding a semicolon is braced inside the connection string, {a;b}, but stays plain
    // in its own field.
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
        {"Provider=MSDASQL.1;Persist Security Info=False",
         "The OLE DB connection string names no data source"},
        {"Provider=OraOLEDB.Oracle.1;Data Source=orcl;User ID=scott",
         "The OLE DB provider OraOLEDB.Oracle.1 reaches Oracle through the Oracle client, which serves the "
         "OLE DB source here; as a target or in the SQL workbench use an Oracle connection (Tns Name orcl)"},
        {"Provider=ADsDSOObject;User ID=ann",
         "The OLE DB provider ADsDSOObject is not available on this platform"},
        {"Provider=Search.CollatorDSO;Data Source=x",
         "The OLE DB provider Search.CollatorDSO is not available on this platform"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ConnectionString);
        // Declared inside the loop so that no field filled by an earlier case can make a later one
        // pass.
        TOdbcLogon logon;
        QString error;
        // The error text stands in for the fields when the call returns false, so a refusal is
        // checked word for word, including the provider name it quotes.
        const QString got = OleDbToOdbcLogon(QString::fromUtf8(c.ConnectionString), logon, error)
                                ? QStringList{logon.ConnectionString, logon.Dsn, logon.UserName,
                                              logon.Password, logon.Catalog}
                                      .join(QLatin1Char('|'))
                                : error;
        EXPECT_EQ(got, QString::fromUtf8(c.Expected));
    }
}

// The providers of SQL Server, Access and Oracle: each keyword to its client's, a keyword or value
// without counterpart refused by name.
TEST(OleDbConnectionString, MapsTheProvidersToTheClientsOfThisPlatform)
{
    // Pins the driver list to FreeTDS, because the expected strings contain DRIVER={FreeTDS} and
    // must not depend on which drivers the test machine has installed. The setting outlives this
    // call, hence the new detection at the end of the test.
    DetectSqlServerClientFrom({QStringLiteral("FreeTDS")});
    struct Case
    {
        const char *ConnectionString;
        // "odbc: connection string|timeout[|read-only]", "oracle: database|user|password|connect as",
        // or the error.
        const char *Expected;
    };
    // Some keywords are accepted for one value and refused for another: Auto Translate=True
    // vanishes from the result but False is an error, and Jet's User ID may be Admin but not bob.
    // Server names are rewritten as well: "tcp:db.example,1444" splits into Server=db.example and
    // Port=1444, and "(local)" becomes localhost. Connect Timeout leaves the string and arrives as
    // the login timeout, 15. Messages are compared exactly, down to the lower-case "failover
    // partner".
    const Case cases[] = {
        // What the data link dialog writes for SQL Server.
        {"Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=Northwind;"
         "Data Source=SRV;Use Procedure for Prepare=1;Auto Translate=True;Packet Size=4096;Workstation "
         "ID=PC1;"
         "Use Encryption for Data=False;Tag with column collation when possible=False",
         "odbc: DRIVER={FreeTDS};Server=SRV;Database=Northwind;Trusted_Connection=Yes;WSID=PC1|0"},
        {"Provider=SQLNCLI11;Server=tcp:db.example,1444;Database=sales;Uid=sa;Pwd=\"p;w\";"
         "Application Name=Ferrolin;Connect Timeout=15;Encrypt=yes",
         "odbc: DRIVER={FreeTDS};Server=db.example;Database=sales;Uid=sa;Pwd={p;w};Port=1444;APP=Ferrolin;"
         "Encryption=require|15"},
        {"Provider=MSOLEDBSQL19;Data Source=(local)\\SQLEXPRESS;User ID=ann;Password=\"x y\"",
         "odbc: DRIVER={FreeTDS};Server=localhost\\SQLEXPRESS;Database=;Uid=ann;Pwd=x y|0"},
        {"Provider=SQLOLEDB;Data Source=SRV;User ID=sa;Failover Partner=SRV2",
         "The keyword \"failover partner\" of the OLE DB provider SQLOLEDB has no counterpart on this "
         "platform"},
        {"Provider=SQLOLEDB;Data Source=SRV;User ID=sa;Auto Translate=False",
         "The keyword \"Auto Translate\" of the OLE DB provider SQLOLEDB has no counterpart on this platform "
         "for the value False"},
        {"Provider=SQLOLEDB;Data Source=np:\\\\SRV\\pipe\\sql\\query;User ID=sa",
         "The server np:\\\\SRV\\pipe\\sql\\query of the OLE DB provider SQLOLEDB is reached over TCP only "
         "on "
         "this platform"},
        {"Provider=SQLOLEDB;Data Source=SRV",
         "The OLE DB connection string of the provider SQLOLEDB names no user (User ID) and no Integrated "
         "Security"},
        // Jet and ACE: the file, read only.
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data/a b.mdb;User ID=Admin;Password=;"
         "Jet OLEDB:Engine Type=5;Jet OLEDB:Database Locking Mode=1;Jet OLEDB:Database Password=\"\";"
         "Jet OLEDB:System database=\"\";Mode=Share Deny None",
         "odbc: DRIVER={Microsoft Access Driver (*.mdb, *.accdb)};DBQ=/data/a b.mdb;|0|read-only"},
        {"Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/data/b.accdb",
         "odbc: DRIVER={Microsoft Access Driver (*.mdb, *.accdb)};DBQ=/data/b.accdb;|0|read-only"},
        {"Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/data/b.accdb;Jet OLEDB:Database Password=secret",
         "The keyword \"Jet OLEDB:Database Password\" of the OLE DB provider Microsoft.ACE.OLEDB.12.0 has no "
         "counterpart on this platform for the value secret"},
        {"Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/data/b.xlsx;Extended Properties=\"Excel 12.0 "
         "Xml;HDR=YES\"",
         "The keyword \"Extended Properties\" of the OLE DB provider Microsoft.ACE.OLEDB.12.0 has no "
         "counterpart "
         "on this platform for the value Excel 12.0 Xml;HDR=YES"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data/a.mdb;User ID=bob",
         "The keyword \"User ID\" of the OLE DB provider Microsoft.Jet.OLEDB.4.0 has no counterpart on this "
         "platform for the value bob"},
        // Oracle's providers: our Oracle client.
        {"Provider=OraOLEDB.Oracle.1;Password=tiger;Persist Security Info=True;User ID=scott;Data "
         "Source=orcl;"
         "FetchSize=100",
         "oracle: orcl|scott|tiger|0"},
        {"Provider=MSDAORA.1;Data Source=//db:1521/xe;User ID=sys;Password=s;DBA Privilege=SYSDBA",
         "oracle: //db:1521/xe|sys|s|1"},
        {"Provider=OraOLEDB.Oracle;Data Source=orcl;OSAuthent=1",
         "The keyword \"OSAuthent\" of the OLE DB provider OraOLEDB.Oracle has no counterpart on this "
         "platform for "
         "the value 1"},
        {"Provider=OraOLEDB.Oracle;User ID=scott",
         "The OLE DB connection string of the provider OraOLEDB.Oracle names no database (Data Source)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ConnectionString);
        TOleDbLogon logon;
        QString error;
        QString got = error;
        // The client is looked at only after a successful mapping. The text then begins with
        // "oracle: " or "odbc: ", so a string sent to the wrong client fails even if its other
        // values agree. "|read-only" is appended only when the flag is set, which means the SQL
        // Server cases also check that it is off.
        if (!MapOleDbConnection(QString::fromUtf8(c.ConnectionString), logon, error))
            got = error;
        else if (logon.Client == TOleDbClient::Oracle)
            got = QStringLiteral("oracle: ") + QStringList{logon.Oracle.Database, logon.Oracle.UserName,
                                                           logon.Oracle.Password,
                                                           QString::number(int(logon.Oracle.ConnectAs))}
                                                   .join(QLatin1Char('|'));
        else
            got = QStringLiteral("odbc: ") + logon.Odbc.ConnectionString + QLatin1Char('|') +
                  QString::number(logon.Odbc.LoginTimeout) +
                  (logon.ReadOnly ? QStringLiteral("|read-only") : QString());
        EXPECT_EQ(got, QString::fromUtf8(c.Expected));
    }
    // Detects the driver afresh so that later tests in this process don't inherit the pinned list.
    // The loop uses EXPECT, which carries on after a failure; an ASSERT there would return early
    // and skip this line.
    DetectSqlServerClient();
}

// Names lists each parameter once, in order of first appearance, and Positions holds one index
// into Names per replaced marker. For "b=:F2 where a=:F1 and c=:F2" the names are F2,F1 and the
// positions 0,1,0, so one value can serve two markers.
TEST(NamedParameters, BecomeMarkersWithAPositionMap)
{
    struct Case
    {
        const char *Text;
        const char *Odbc;
        const char *Names;
        std::vector<int> Positions;
        // The default lets most cases leave the syntax out; only the last two name a dialect.
        TSqlSyntax Syntax = TSqlSyntax::Standard;
    };
    // Quoted text, bracketed and backticked names are copied untouched, and a doubled quote
    // doesn't end a literal. "::" is a cast, not a parameter, so ":F5::date" becomes "?::date". A
    // name may consist of digits, which turns "12:30" into "12?" with a parameter named 30. A "?"
    // already in the text stays but gets no position, so that case shows two question marks and a
    // single entry.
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
        // Comments hold no markers, nor does a "?" become one.
        {"select 1 -- :x\nfrom t /* :y */ where a = :F1 or b = ?",
         "select 1 -- :x\nfrom t /* :y */ where a = ? or b = ?",
         "F1",
         {0}},
        {"select [a:b], :F1 from t", "select [a:b], ? from t", "F1", {0}, TSqlSyntax::SqlServer},
        {"select 'q''s :F1', :F2 from dual", "select 'q''s :F1', ? from dual", "F2", {0}, TSqlSyntax::Oracle},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text);
        QString odbc;
        QStringList names;
        std::vector<int> positions;
        ParseNamedParameters(QString::fromUtf8(c.Text), c.Syntax, odbc, names, positions);
        EXPECT_EQ(odbc, QString::fromUtf8(c.Odbc));
        EXPECT_EQ(names.join(QLatin1Char(',')), QString::fromUtf8(c.Names));
        EXPECT_EQ(positions, c.Positions);
    }
}

// Takes one connection through creating a table, a prepared insert run twice, a scalar query and a
// data set, each step reading what the earlier ones wrote. Steps the rest depends on use ASSERT,
// since going on without them would only add misleading failures.
TEST(AdoOnSqlite, CommandsBindByNameAndDataSetsDescribeTheirFields)
{
    // Declared before the commands and the data set built on it, so it is destroyed after them.
    TAdoConnection adc;
    // The inner connection string contains a semicolon, so it has to be quoted to remain one
    // Extended Properties value.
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
    // The markers stand in the order F2, F1, F3, F4, so values bound by parameter number instead
    // of by name would land in the wrong columns.
    insert.SetCommandText(
        QStringLiteral("insert into t (name, id, amount, data) values (:F2, :F1, :F3, :F4)"));
    ASSERT_TRUE(insert.Prepare(error)) << error.toStdString();
    insert.ParamByName(QStringLiteral("F1"))->DataType = TAdoDataType::Integer;
    insert.ParamByName(QStringLiteral("F3"))->DataType = TAdoDataType::Float;
    insert.ParamByName(QStringLiteral("F4"))->DataType = TAdoDataType::Blob;
    insert.ParamByName(QStringLiteral("F1"))->SetInteger(7);
    insert.ParamByName(QStringLiteral("F2"))->SetText(QStringLiteral("Größe"));
    insert.ParamByName(QStringLiteral("F3"))->SetFloat(2.5);
    // An empty blob, not a null: length(data) is 0 for it below, where a null would yield null.
    insert.ParamByName(QStringLiteral("F4"))->SetBlob(QByteArray());
    ASSERT_TRUE(insert.Execute(error)) << error.toStdString();
    // Only F1 and F2 are set again. F3 and F4 keep their values from the first run, which is why
    // the second row reports a data length of 0 too.
    insert.ParamByName(QStringLiteral("F1"))->SetInteger(8);
    insert.ParamByName(QStringLiteral("F2"))->SetNull();
    ASSERT_TRUE(insert.Execute(error)) << error.toStdString();

    TAdoCommand count(adc);
    count.SetCommandText(QStringLiteral("select count(*) from t where id > :F1"));
    // Text is bound against an integer column with no DataType set and no explicit Prepare. The
    // ids 7 and 8 both exceed 6, so the count is 2.
    count.ParamByName(QStringLiteral("F1"))->SetText(QStringLiteral("6"));
    qint64 n = 0;
    ASSERT_TRUE(count.ExecuteScalar(n, error)) << error.toStdString();
    EXPECT_EQ(n, 2);

    TAdoDataSet ads(adc);
    // Without the order by, the row order would be undefined and the list comparison below
    // unreliable.
    ads.CommandText = QStringLiteral("select id, name, length(data) from t order by id");
    ASSERT_TRUE(ads.Open(error)) << error.toStdString();
    QStringList rows;
    // IsNull is asked before AsString so that a null name shows as "<null>" and can't be mistaken
    // for an empty one.
    for (; !ads.Eof(); ads.Next())
        rows << (ads.IsNull(1) ? QStringLiteral("<null>") : ads.AsString(1)) + QLatin1Char('|') +
                    ads.AsString(2);
    // "Größe" also proves that non-ASCII text survives both binding and reading back.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Größe|0"), QStringLiteral("<null>|0")}));
    EXPECT_EQ(ads.FieldDefs()[0].Name, QStringLiteral("id"));
}

} // namespace
