// ODBC and OLE DB connection strings of reader and writer configurations, value quoting, the
// database-access-pack settings and the path-macro expansion of a reader configuration.
#include "foundation/ZelToolsConnectionStrings.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace ferrolin {
namespace {

// Fixes what the expected strings depend on: the folder that <CommonDocumentsDir> expands to, and
// the driver and provider texts that SQL Server strings begin with. Those two are variables
// outside the fixture, assigned anew before each test.
class ConnectionStringsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("FERROLIN_COMMON_DOCUMENTS", "/srv/common");
        SqlServerDriverText = QStringLiteral("DRIVER={FreeTDS}");
        SqlServerProviderText = QStringLiteral("Provider=SQLOLEDB.1");
    }
    void TearDown() override { qunsetenv("FERROLIN_COMMON_DOCUMENTS"); }

    // Fills in server and database for every kind, even where the string leaves them out, so a
    // test also notices a part that should not appear. Without a user the name stays empty, which
    // for SQL Server means integrated logon.
    static TReaderConnection reader(TDataSourceType Kind, const QString &User = QString(),
                                    const QString &Password = QString())
    {
        TReaderConnection c;
        c.ConnectionType = Kind;
        c.Logon.Server = QStringLiteral("db1");
        c.Logon.Database = QStringLiteral("Sales");
        c.Logon.UserName = User;
        c.Logon.Password = Password;
        return c;
    }
};

TEST_F(ConnectionStringsTest, ValuesThatCouldAddAttributesAreQuoted)
{
    struct Case
    {
        const char *Value;
        // ODBC encloses in braces and doubles a closing brace: "x}y;..." becomes "{x}}y;...}". A
        // value that starts with a brace is enclosed too, as its own braces would otherwise be
        // read as the enclosure. Quotes and "=" alone need nothing.
        const char *Odbc;
        // OLE DB encloses in double quotes and doubles those inside; braces mean nothing to it, so
        // "{braced}" stays bare. Both forms enclose outer spaces, which the parser would trim from
        // a bare value.
        const char *OleDb;
    };
    const Case cases[] = {
        {"plain", "plain", "plain"},
        {"a;b", "{a;b}", "\"a;b\""},
        {"x}y;Trusted_Connection=Yes", "{x}}y;Trusted_Connection=Yes}", "\"x}y;Trusted_Connection=Yes\""},
        {"{braced}", "{{braced}}}", "{braced}"},
        {" padded ", "{ padded }", "\" padded \""},
        {"say \"hi\"=1", "say \"hi\"=1", "\"say \"\"hi\"\"=1\""},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(OdbcConnectionValue(QString::fromUtf8(c.Value)), QString::fromUtf8(c.Odbc));
        EXPECT_EQ(OleDbConnectionValue(QString::fromUtf8(c.Value)), QString::fromUtf8(c.OleDb));
        // What is written reads back as the one value it was, the next attribute untouched.
        const TConnectionAttributes expected{{"Key", QString::fromUtf8(c.Value)}, {"Next", "1"}};
        // The "Next" attribute catches a value that ends too early or too late: either would
        // change the second pair or add a third.
        EXPECT_EQ(OdbcConnectionAttributes(OdbcConnectionText(expected)), expected);
        EXPECT_EQ(OleDbConnectionAttributes(OleDbConnectionText(expected)), expected);
    }
    // Keys keep their case, parts without "=" name nothing, single quotes enclose OLE DB values.
    EXPECT_EQ(OleDbConnectionAttributes("Provider=MSDASQL; junk ;Data Source='my ''db'';x'"),
              (TConnectionAttributes{{"Provider", "MSDASQL"}, {"Data Source", "my 'db';x"}}));
    // Spaces around a bare value are dropped, and the final ";" adds no empty attribute.
    EXPECT_EQ(OdbcConnectionAttributes("DRIVER={SQLite3};Database= /tmp/a.db ;"),
              (TConnectionAttributes{{"DRIVER", "SQLite3"}, {"Database", "/tmp/a.db"}}));
}

TEST_F(ConnectionStringsTest, MaskedTextsKeepEverythingButThePasswords)
{
    struct Case
    {
        const char *Text;
        // The mask is five asterisks whatever the length, even for an empty password. Attribute
        // names match in any case and keep their spelling and spacing. In "{a;b}}c}" neither the
        // ";" nor the doubled brace ends the value, so the mask has to follow the same quoting
        // rules as the parser.
        const char *Masked;
    };
    const Case cases[] = {
        {"DSN=x;UID=u;PWD=secret;Port=1", "DSN=x;UID=u;PWD=*****;Port=1"},
        {"DRIVER={FreeTDS};pwd = {a;b}}c};Database=d", "DRIVER={FreeTDS};pwd = *****;Database=d"},
        {"Provider=MSDASQL.1;Password=\"p;\"\"q\";User ID=u", "Provider=MSDASQL.1;Password=*****;User ID=u"},
        {"UID=u;Pwd=", "UID=u;Pwd=*****"},
        {"DSN=FerrolinPG", "DSN=FerrolinPG"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(MaskConnectionPasswords(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Masked));
    }
    // What the string builders quote comes out masked whole.
    const QString password = QStringLiteral("x}y;Trusted_Connection=Yes");
    // The builder writes Pwd={x}}y;Trusted_Connection=Yes}. A mask that stopped at the first ";"
    // would leave the rest of the password readable.
    const QString masked = MaskConnectionPasswords(
        ReaderOdbcConnectionString(reader(dsSqlServer, QStringLiteral("u"), password)));
    EXPECT_FALSE(masked.contains(QStringLiteral("Trusted"))) << masked.toStdString();
    EXPECT_TRUE(masked.endsWith(QStringLiteral(";Pwd=*****"))) << masked.toStdString();
}

TEST_F(ConnectionStringsTest, ReaderOdbcStringsByKind)
{
    TReaderConnection access = reader(dsAccess);
    // The file name comes with its own quotes; the expected DBQ part has none, and the macro is
    // expanded.
    access.SourceFile = QStringLiteral("\"<CommonDocumentsDir>/Sales.accdb\"");
    TReaderConnection dbf = reader(dsDbf);
    dbf.Directory = QStringLiteral("<CommonDocumentsDir>/dbf");
    struct Case
    {
        TReaderConnection C;
        // A user name of blanks counts as no user and gives Trusted_Connection. MySQL has no ODBC
        // string here, so the result is empty.
        const char *Expected;
    };
    const Case cases[] = {
        {access, "DRIVER={Microsoft Access Driver (*.mdb, *.accdb)};DBQ=/srv/common/Sales.accdb;"},
        {dbf, "DRIVER={Microsoft Access dBASE Driver (*.dbf, *.ndx, *.mdx)};FIL=dBASE 5.0;Exclusive=No;"
              "Collate=Machine;NULL=NO;DELETED=NO;BACKGROUNDFETCH=NO;DefaultDir=/srv/common/dbf;DBQ=/srv/"
              "common/dbf;"},
        {reader(dsSqlServer, QStringLiteral("sa"), QStringLiteral("p;w")),
         "DRIVER={FreeTDS};Server=db1;Database=Sales;Uid=sa;Pwd={p;w}"},
        {reader(dsSqlServer, QStringLiteral("  "), QString()),
         "DRIVER={FreeTDS};Server=db1;Database=Sales;Trusted_Connection=Yes"},
        {reader(dsMySql), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Expected);
        EXPECT_EQ(ReaderOdbcConnectionString(c.C), QString::fromUtf8(c.Expected));
    }
}

TEST_F(ConnectionStringsTest, WriterDbfStringHasNoDbqPart)
{
    TWriterConnection w;
    w.ConnectionType = dtDbf;
    w.TargetDirectory = QStringLiteral("/data");
    // The reader's string goes on with a DBQ part after DefaultDir; here DefaultDir must be the
    // end.
    EXPECT_TRUE(WriterOdbcConnectionString(w).endsWith(QStringLiteral("DefaultDir=/data;")));
    // The same object is used again with its target directory still set, which must not show in
    // the SQL Server string.
    w.ConnectionType = dtSqlServer;
    w.Logon.Server = QStringLiteral("db1");
    w.Logon.Database = QStringLiteral("Sales");
    w.Logon.UserName = QStringLiteral("sa");
    w.Logon.Password = QStringLiteral("pw");
    EXPECT_EQ(WriterOdbcConnectionString(w),
              QStringLiteral("DRIVER={FreeTDS};Server=db1;Database=Sales;Uid=sa;Pwd=pw"));
}

TEST_F(ConnectionStringsTest, OleDbStringsByKindWithoutPersistedSecrets)
{
    TReaderConnection odbcText = reader(dsODBC);
    // For dsODBC the server field can hold a whole driver string. It then goes into Extended
    // Properties as one quoted value, with the inner quotes doubled; a plain name such as "db1"
    // becomes the Data Source instead.
    odbcText.Logon.Server = QStringLiteral("driver={SQLite3};Database=/tmp/a \"b\".db");
    TReaderConnection oleDb = reader(dsOleDb);
    // For dsOleDb the server field is the complete connection string: only the macro is expanded,
    // and the helper's database is not added.
    oleDb.Logon.Server = QStringLiteral("Provider=X;Data Source=<CommonDocumentsDir>/x");
    TReaderConnection access = reader(dsAccess);
    // Access has no provider of its own here: its ODBC string is wrapped whole in Extended
    // Properties.
    access.SourceFile = QStringLiteral("/a.mdb");
    struct Case
    {
        TReaderConnection C;
        const char *Expected;
    };
    const Case cases[] = {
        {reader(dsOracle, QStringLiteral("scott"), QStringLiteral("ti;ger")),
         "Provider=OraOLEDB.Oracle.1;Password=\"ti;ger\";User ID=scott;Data Source=db1"},
        {reader(dsSqlServer, QStringLiteral("sa"), QStringLiteral("pw")),
         "Provider=SQLOLEDB.1;Password=pw;User ID=sa;Initial Catalog=Sales;Data Source=db1"},
        {reader(dsSqlServer),
         "Provider=SQLOLEDB.1;Integrated Security=SSPI;Password=;User ID=;Initial Catalog=Sales;"
         "Data Source=db1"},
        {odbcText,
         "Provider=MSDASQL.1;Extended Properties=\"driver={SQLite3};Database=/tmp/a \"\"b\"\".db\""},
        {reader(dsODBC, QStringLiteral("u"), QStringLiteral("p")),
         "Provider=MSDASQL.1;Password=p;User ID=u;Data Source=db1"},
        {oleDb, "Provider=X;Data Source=/srv/common/x"},
        {access, "Provider=MSDASQL.1;Extended Properties=\"DRIVER={Microsoft Access Driver (*.mdb, *.accdb)};"
                 "DBQ=/a.mdb;\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Expected);
        const QString s = ReaderOleDbConnectionString(c.C);
        EXPECT_EQ(s, QString::fromUtf8(c.Expected));
        // This part would let the provider hand the password back from an open connection.
        EXPECT_FALSE(s.contains(QStringLiteral("Persist Security Info")));
    }
}

TEST_F(ConnectionStringsTest, ExpandsTheMacroInTheTextsButNotInRootNodeOrBdeParameters)
{
    TReaderConnection c;
    c.SourceFile = QStringLiteral("<CommonDocumentsDir>/in.csv");
    // The password is expanded like the other texts, so one that contains the macro changes. The
    // two fields below are the exceptions and must come through as they are.
    c.Logon.Password = QStringLiteral("<CommonDocumentsDir>");
    c.Xml.RootNode = QStringLiteral("<CommonDocumentsDir>");
    c.Driver.BDEParameters = QStringLiteral("<CommonDocumentsDir>");
    const TReaderConnection x = ExpandReaderConnection(c);
    EXPECT_EQ(x.SourceFile, QStringLiteral("/srv/common/in.csv"));
    EXPECT_EQ(x.Logon.Password, QStringLiteral("/srv/common"));
    EXPECT_EQ(x.Xml.RootNode, c.Xml.RootNode);
    EXPECT_EQ(x.Driver.BDEParameters, c.Driver.BDEParameters);
    EXPECT_EQ(c.SourceFile, QStringLiteral("<CommonDocumentsDir>/in.csv")) << "the original stays";
}

TEST_F(ConnectionStringsTest, PackConnectionVerifiesPostgreSqlWhenACertificateAuthorityIsGiven)
{
    TReaderConnection c = reader(dsPostgreSQL, QStringLiteral("u"), QStringLiteral("p"));
    c.Logon.Port = 5433;
    c.Logon.TimeOut = 30;
    TUniConnection u;
    // Set beforehand to show that the setup turns it off.
    u.Connected = true;
    SetupUniConnection(c, u);
    EXPECT_FALSE(u.LoginPrompt);
    EXPECT_FALSE(u.Connected);
    EXPECT_EQ(u.ProviderName, QStringLiteral("POSTGRESQL"));
    // The SSL mode climbs in three steps on the same object: the default Tls.Mode gives smDisable,
    // mode 1 gives smRequire, and mode 1 with a CA certificate gives smVerifyFull.
    EXPECT_EQ(u.SpecificOption(QStringLiteral("PostgreSQL.SSLMode")), QStringLiteral("smDisable"));
    EXPECT_EQ(u.SpecificOption(QStringLiteral("PostgreSQL.ConnectionTimeout")), QStringLiteral("30"));
    EXPECT_EQ(u.Port, 5433);
    EXPECT_EQ(u.Username, QStringLiteral("u"));
    c.Tls.Mode = 1;
    SetupUniConnection(c, u);
    EXPECT_EQ(u.SpecificOption(QStringLiteral("PostgreSQL.SSLMode")), QStringLiteral("smRequire"));
    c.Tls.CACert = QStringLiteral("/etc/ssl/ca.pem");
    SetupUniConnection(c, u);
    EXPECT_EQ(u.SpecificOption(QStringLiteral("PostgreSQL.SSLMode")), QStringLiteral("smVerifyFull"));
    // After three setups a single entry may remain; a leftover one would make the lookup depend on
    // the order of the list.
    EXPECT_EQ(u.SpecificOptions.filter(QStringLiteral("PostgreSQL.SSLMode")).size(), 1)
        << "set again, not added";
}

TEST_F(ConnectionStringsTest, PackConnectionPerKind)
{
    TReaderConnection my = reader(dsMySql);
    my.Tls.Mode = 2;
    my.Driver.Compress = true;
    TUniConnection u;
    SetupUniConnection(my, u);
    EXPECT_EQ(u.ProviderName, QStringLiteral("MYSQL"));
    // The whole list is compared, so order counts, and options without a value, such as the
    // certificate paths, are written as well. Tls.Mode 2 shows up as the mpSSL protocol.
    EXPECT_EQ(
        u.SpecificOptions,
        QStringList({QStringLiteral("MySQL.SSLCACert="), QStringLiteral("MySQL.SSLCert="),
                     QStringLiteral("MySQL.SSLKey="), QStringLiteral("MySQL.Compress=True"),
                     QStringLiteral("MySQL.ConnectionTimeout=0"), QStringLiteral("MySQL.UseUnicode=False"),
                     QStringLiteral("MySQL.Protocol=mpSSL")}));
    TUniConnection ib;
    SetupUniConnection(reader(dsInterbase), ib);
    // The helper did set the server to "db1", so the setup has to leave it out on purpose.
    EXPECT_EQ(ib.Server, QString()) << "the database alone names an InterBase database";
    EXPECT_EQ(ib.Database, QStringLiteral("Sales"));
    TUniConnection ce;
    SetupUniConnection(reader(dsSqlServerCE), ce);
    // The compact edition shares the "SQL Server" option prefix and is told apart by this provider
    // value.
    EXPECT_EQ(ce.SpecificOption(QStringLiteral("SQL Server.OLEDBProvider")), QStringLiteral("prCompact"));
}

} // namespace
} // namespace ferrolin
