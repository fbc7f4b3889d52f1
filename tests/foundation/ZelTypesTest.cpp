#include "foundation/ZelTypes.h"

#include <gtest/gtest.h>

using namespace ferrolin;

TEST(ZelTypes, SourceAndTargetKindsRunInParallel)
{
    static_assert(EnumCount<TDataSourceType> == 45 && EnumCount<TDataTargetType> == 45);
    const std::vector<std::pair<TDataSourceType, TDataTargetType>> pinned = {
        {dsNone, dtNone}, {dsText, dtText},     {dsOleDb, dtOleDb},          {dssInsert, dtInsert},
        {dsHTTP, dtHTTP}, {dsTDE, dtTDE},       {dsSlemma, dtSlemma},        {dsJson, dtJson},
        {dsQVD, dtQVD},   {dsSqLite, dtSqLite}, {dsSalesForce, dtSalesForce}};
    const std::vector<int> ordinals = {0, 1, 12, 13, 37, 41, 42, 44, 34, 16, 29};
    for (size_t i = 0; i < pinned.size(); ++i) {
        EXPECT_EQ(int(pinned[i].first), ordinals[i]);
        EXPECT_EQ(int(pinned[i].second), ordinals[i]);
    }
    EXPECT_EQ(int(oeSetToSysdate), 3);
    EXPECT_EQ(int(oeDiscard), 4);
    EXPECT_EQ(int(oeAbort), 5);
    EXPECT_EQ(int(zftTime), 11);
    EXPECT_EQ(int(ftUTF32MSB), 6);
    EXPECT_EQ(int(zeftProcedures), 10);
}

TEST(ZelTypes, OrdinalToEnumChecksTheRange)
{
    TDataSourceType kind = dsText;
    EXPECT_TRUE(OrdinalToEnum(44, kind));
    EXPECT_EQ(kind, dsJson);
    EXPECT_FALSE(OrdinalToEnum(45, kind));
    EXPECT_FALSE(OrdinalToEnum(-1, kind));
    EXPECT_EQ(kind, dsJson);
    TOnErrorType policy = oeReject;
    EXPECT_TRUE(OrdinalToEnum(4, policy));
    EXPECT_EQ(policy, oeDiscard);
    EXPECT_FALSE(OrdinalToEnum(6, policy));
}

TEST(ZelTypes, RecordsStartZeroedAndCopyTheirTexts)
{
    TReaderConnection a;
    EXPECT_EQ(a.ConnectionType, dsNone);
    EXPECT_FALSE(a.IsTable);
    EXPECT_TRUE(a.LineTerminator.isEmpty());
    a.Server = QStringLiteral("srv");
    TReaderConnection b = a;
    b.Server[0] = QLatin1Char('X');
    EXPECT_EQ(a.Server, QStringLiteral("srv"));

    TZELFieldDef f;
    EXPECT_EQ(f.MappedToId, -1);
    EXPECT_EQ(f.InsertPID, -1);
    EXPECT_EQ(f.UpdatePID, -1);
    EXPECT_EQ(f.DeletePID, -1);
    EXPECT_EQ(f.CountPID, -1);
    EXPECT_EQ(f.PStrValue, -1);
    EXPECT_EQ(f.MappingType, fmtNotMapped);
    EXPECT_EQ(f.IfError, oeReject);
}

namespace {

TWriterConnection fullWriter()
{
    TWriterConnection w;
    w.Description = "desc";
    w.ConnectionID = 7;
    w.ConnectionType = dtMySql;
    w.TransformationType = ttDELETE;
    w.ServerName = "server";
    w.Database = "db";
    w.UserName = "user";
    w.Password = "pw";
    w.TargetTable = "tbl";
    w.BatchSize = 500;
    w.AnsiDriver = true;
    w.TargetDirectory = "dir";
    w.TargetFile = "file.txt";
    w.FileEncoding = ftUTF16MSB;
    w.Delimited = true;
    w.Delimiter = ";";
    w.Quote = "'";
    w.SQL_SEPARATOR = "GO";
    w.SqlBefore = "before";
    w.SqlAfter = "after";
    w.SqlInsert = "insert";
    w.ExcelVersion = Excel2007;
    w.AccessVersion = Access2007;
    w.Port = 3306;
    w.LoginRequired = true;
    w.TLS = 1;
    w.XMLTableTag = "rows";
    w.XMLRecordTag = "row";
    w.SSLCACert = "ca";
    w.SSLCert = "cert";
    w.SSLKey = "key";
    w.UseUnicode = true;
    w.TimeOut = 30;
    w.Compress = true;
    w.TextMode = true;
    w.OraConnectAs = ocaSYSOPER;
    w.GoogleSpreadSheetNo = 3;
    w.Client_id = "cid";
    w.Client_Secret = "secret";
    w.Security_Token = "token";
    w.Environment = "env";
    w.Email = "a@b.c";
    w.TableType = ttStoredProcedure;
    w.BDEDriver = "bde";
    w.BDEParameters = "a=1,b=2";
    w.BasicAuthentication = true;
    w.ProxyPort = 8080;
    w.ProxyServer = "proxy";
    w.ProxyUserName = "puser";
    w.ProxyPassword = "ppw";
    w.QueueName = "queue";
    w.SOAPInterface = "soapi";
    w.SOAPUrl = "soapu";
    w.EOL = "{LF}";
    w.HasRootNode = true;
    w.RootNode = "root";
    return w;
}

} // namespace

TEST(ZelTypes, WriterToReaderConnectionCopiesEveryCounterpart)
{
    const TWriterConnection w = fullWriter();
    const TReaderConnection r = WriterToReaderConnection(w);

    TReaderConnection expected;
    expected.Description = "desc";
    expected.SourceFile = "file.txt";
    expected.Directory = "dir";
    expected.Table = "tbl";
    expected.Tables = "tbl";
    expected.IsTable = true;
    expected.Delimited = true;
    expected.Quote = "'";
    expected.Delimiter = ";";
    expected.Server = "server";
    expected.DataBase = "db";
    expected.UserName = "user";
    expected.Password = "pw";
    expected.FileEncoding = ftUTF16MSB;
    expected.ExcelVersion = Excel2007;
    expected.AccessVersion = Access2007;
    expected.ConnectionType = dsMySql;
    expected.Port = 3306;
    expected.ReadAllTables = true;
    expected.ReadAllData = true;
    expected.TLS = 1;
    expected.XMLTableTag = "rows";
    expected.XMLRecordTag = "row";
    expected.UseUnicode = true;
    expected.LoginRequired = true;
    expected.SQL_SEPARATOR = "GO";
    expected.SqlBefore = "before";
    expected.SqlAfter = "after";
    expected.Compress = true;
    expected.TextMode = true;
    expected.SSLCACert = "ca";
    expected.SSLCert = "cert";
    expected.SSLKey = "key";
    expected.TimeOut = 30;
    expected.OraConnectAs = ocaSYSOPER;
    expected.GoogleSpreadSheetNo = 3;
    expected.Client_id = "cid";
    expected.Client_Secret = "secret";
    expected.Security_Token = "token";
    expected.Email = "a@b.c";
    expected.TableType = ttStoredProcedure;
    expected.XMLIgnoreTags = true;
    expected.BDEDriver = "bde";
    expected.BDEParameters = "a=1,b=2";
    expected.Environment = "env";
    expected.BasicAuthentication = true;
    expected.ProxyPort = 8080;
    expected.ProxyServer = "proxy";
    expected.ProxyUserName = "puser";
    expected.ProxyPassword = "ppw";
    expected.ConnectionID = 7;
    expected.SOAPInterface = "soapi";
    expected.SOAPUrl = "soapu";
    expected.LineTerminator = "{LF}";
    expected.AnsiDriver = true;
    expected.HasRootNode = true;
    expected.RootNode = "root";

    // The whole record at once: QueueName and the other writer-only settings must not leak in.
    EXPECT_TRUE(r == expected);
    EXPECT_TRUE(r.QueueName.isEmpty());
}

TEST(ZelTypes, WriterToReaderConnectionKeepsFieldsWithoutCounterpart)
{
    TReaderConnection start;
    start.QueueName = "kept";
    start.HeaderLines = 2;
    start.ReaderID = 9;
    const TReaderConnection r = WriterToReaderConnection(fullWriter(), start);
    EXPECT_EQ(r.QueueName, QStringLiteral("kept"));
    EXPECT_EQ(r.HeaderLines, 2u);
    EXPECT_EQ(r.ReaderID, 9);
}

TEST(ZelTypes, DateTimeConvertsBothWays)
{
    struct Case
    {
        QDateTime value;
        TDateTime days;
    };
    const std::vector<Case> cases = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
        {QDateTime(QDate(1900, 1, 1), QTime(18, 0)), 2.75},
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25},
        {QDateTime(QDate(2020, 12, 31), QTime(12, 0)), 44196.5},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(DateTimeFromQDateTime(c.value), c.days) << c.value.toString().toStdString();
        EXPECT_EQ(QDateTimeFromDateTime(c.days), c.value) << c.days;
    }
    const QDateTime withMs(QDate(2026, 3, 4), QTime(23, 59, 59, 999));
    EXPECT_EQ(QDateTimeFromDateTime(DateTimeFromQDateTime(withMs)), withMs);
    EXPECT_FALSE(QDateTimeFromDateTime(std::nan("")).isValid());
}
