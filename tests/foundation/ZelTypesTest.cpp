/*
 * Pins the numbers of the enums, the defaults of the records and the conversions between them. A
 * writer connection with its fields filled in by fullWriter goes through WriterToReaderConnection
 * and is compared with a reader record written out by hand. The remaining tests cover the range
 * check of OrdinalToEnum and the day numbers that stand for dates and times.
 */
#include "foundation/ZelTypes.h"

#include <gtest/gtest.h>

using namespace ferrolin;

TEST(ZelTypes, SourceAndTargetKindsRunInParallel)
{
    // Checked at compile time, so adding a kind to one enum alone stops the build. The pinned
    // ordinals below catch a reordering that keeps the count but moves one of them.
    static_assert(EnumCount<TDataSourceType> == 45 && EnumCount<TDataTargetType> == 45);
    const std::vector<std::pair<TDataSourceType, TDataTargetType>> pinned = {
        {dsNone, dtNone}, {dsText, dtText},     {dsOleDb, dtOleDb},          {dssInsert, dtInsert},
        {dsHTTP, dtHTTP}, {dsTDE, dtTDE},       {dsSlemma, dtSlemma},        {dsJson, dtJson},
        {dsQVD, dtQVD},   {dsSqLite, dtSqLite}, {dsSalesForce, dtSalesForce}};
    // In the order of the pairs above: dsOleDb and dtOleDb are third there, and both must be 12.
    // The highest, 44 for dsJson, is the last of the 45 kinds.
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
    // Starts at a value other than the expected one, so the first check proves that the kind was
    // written.
    TDataSourceType kind = dsText;
    EXPECT_TRUE(OrdinalToEnum(44, kind));
    EXPECT_EQ(kind, dsJson);
    // 45 equals the number of kinds and is the first ordinal out of range. A refused ordinal
    // leaves the variable alone, so it still holds dsJson from the call before.
    EXPECT_FALSE(OrdinalToEnum(45, kind));
    EXPECT_FALSE(OrdinalToEnum(-1, kind));
    EXPECT_EQ(kind, dsJson);
    TOnErrorType policy = oeReject;
    EXPECT_TRUE(OrdinalToEnum(4, policy));
    EXPECT_EQ(policy, oeDiscard);
    // oeAbort is 5, so 6 is the first value past the end.
    EXPECT_FALSE(OrdinalToEnum(6, policy));
}

TEST(ZelTypes, RecordsStartZeroedAndCopyTheirTexts)
{
    TReaderConnection a;
    EXPECT_EQ(a.ConnectionType, dsNone);
    EXPECT_FALSE(a.IsTable);
    EXPECT_TRUE(a.LineTerminator.isEmpty());
    a.Logon.Server = QStringLiteral("srv");
    TReaderConnection b = a;
    // Writing through the index changes b's text only; the copy must not share its characters with
    // a.
    b.Logon.Server[0] = QLatin1Char('X');
    EXPECT_EQ(a.Logon.Server, QStringLiteral("srv"));

    TZELFieldDef f;
    // These fields start at -1 rather than zero, so the record needs its own initial values and
    // not just zeroed memory.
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

// Gives each field it sets a value other than an empty or zero one, with texts that differ from
// one another, so a field left out or two texts swapped show up in the comparison. A field added
// to the conversion needs a value here and in the expected record; otherwise both sides keep the
// default and a missing copy goes unnoticed.
TWriterConnection fullWriter()
{
    TWriterConnection w;
    w.Description = "desc";
    w.ConnectionID = 7;
    w.ConnectionType = dtMySql;
    w.TransformationType = ttDELETE;
    w.Logon.Server = "server";
    w.Logon.Database = "db";
    w.Logon.UserName = "user";
    w.Logon.Password = "pw";
    w.TargetTable = "tbl";
    w.BatchSize = 500;
    w.Driver.AnsiDriver = true;
    w.TargetDirectory = "dir";
    w.TargetFile = "file.txt";
    w.TextLayout.FileEncoding = ftUTF16MSB;
    w.TextLayout.Delimited = true;
    w.TextLayout.Delimiter = ";";
    w.TextLayout.Quote = "'";
    w.Sql.Separator = "GO";
    w.Sql.Before = "before";
    w.Sql.After = "after";
    w.SqlInsert = "insert";
    w.ExcelVersion = Excel2007;
    w.AccessVersion = Access2007;
    w.Logon.Port = 3306;
    w.Logon.LoginRequired = true;
    w.Tls.Mode = 1;
    w.Xml.TableTag = "rows";
    w.Xml.RecordTag = "row";
    w.Tls.CACert = "ca";
    w.Tls.Cert = "cert";
    w.Tls.Key = "key";
    w.Driver.UseUnicode = true;
    w.Logon.TimeOut = 30;
    w.Driver.Compress = true;
    w.Driver.TextMode = true;
    w.Driver.OraConnectAs = ocaSYSOPER;
    w.GoogleSpreadSheetNo = 3;
    w.Service.Client_id = "cid";
    w.Service.Client_Secret = "secret";
    w.Service.Security_Token = "token";
    w.Service.Environment = "env";
    w.Email = "a@b.c";
    w.TableType = ttStoredProcedure;
    w.Driver.BDEDriver = "bde";
    w.Driver.BDEParameters = "a=1,b=2";
    w.Service.BasicAuthentication = true;
    w.Proxy.Port = 8080;
    w.Proxy.Server = "proxy";
    w.Proxy.UserName = "puser";
    w.Proxy.Password = "ppw";
    w.QueueName = "queue";
    w.Service.SOAPInterface = "soapi";
    w.Service.SOAPUrl = "soapu";
    w.EOL = "{LF}";
    w.Xml.HasRootNode = true;
    w.Xml.RootNode = "root";
    return w;
}

} // namespace

TEST(ZelTypes, WriterToReaderConnectionCopiesEveryCounterpart)
{
    const TWriterConnection w = fullWriter();
    const TReaderConnection r = WriterToReaderConnection(w);

    // Filled by hand rather than derived from the writer, so the renamed fields are spelled out:
    // TargetFile becomes SourceFile, TargetDirectory becomes Directory, and EOL becomes
    // LineTerminator.
    TReaderConnection expected;
    expected.Description = "desc";
    expected.SourceFile = "file.txt";
    expected.Directory = "dir";
    expected.Table = "tbl";
    // The one TargetTable fills both Table and Tables.
    expected.Tables = "tbl";
    expected.IsTable = true;
    expected.TextLayout.Delimited = true;
    expected.TextLayout.Quote = "'";
    expected.TextLayout.Delimiter = ";";
    expected.Logon.Server = "server";
    expected.Logon.Database = "db";
    expected.Logon.UserName = "user";
    expected.Logon.Password = "pw";
    expected.TextLayout.FileEncoding = ftUTF16MSB;
    expected.ExcelVersion = Excel2007;
    expected.AccessVersion = Access2007;
    expected.ConnectionType = dsMySql;
    expected.Logon.Port = 3306;
    // Not copied from a writer field: the conversion itself turns on ReadAllTables and
    // ReadAllData, as it does IsTable and Xml.IgnoreTags.
    expected.ReadAllTables = true;
    expected.ReadAllData = true;
    expected.Tls.Mode = 1;
    expected.Xml.TableTag = "rows";
    expected.Xml.RecordTag = "row";
    expected.Driver.UseUnicode = true;
    expected.Logon.LoginRequired = true;
    expected.Sql.Separator = "GO";
    expected.Sql.Before = "before";
    expected.Sql.After = "after";
    expected.Driver.Compress = true;
    expected.Driver.TextMode = true;
    expected.Tls.CACert = "ca";
    expected.Tls.Cert = "cert";
    expected.Tls.Key = "key";
    expected.Logon.TimeOut = 30;
    expected.Driver.OraConnectAs = ocaSYSOPER;
    expected.GoogleSpreadSheetNo = 3;
    expected.Service.Client_id = "cid";
    expected.Service.Client_Secret = "secret";
    expected.Service.Security_Token = "token";
    expected.Email = "a@b.c";
    expected.TableType = ttStoredProcedure;
    expected.Xml.IgnoreTags = true;
    expected.Driver.BDEDriver = "bde";
    expected.Driver.BDEParameters = "a=1,b=2";
    expected.Service.Environment = "env";
    expected.Service.BasicAuthentication = true;
    expected.Proxy.Port = 8080;
    expected.Proxy.Server = "proxy";
    expected.Proxy.UserName = "puser";
    expected.Proxy.Password = "ppw";
    expected.ConnectionID = 7;
    expected.Service.SOAPInterface = "soapi";
    expected.Service.SOAPUrl = "soapu";
    expected.LineTerminator = "{LF}";
    expected.Driver.AnsiDriver = true;
    expected.Xml.HasRootNode = true;
    expected.Xml.RootNode = "root";

    // The whole record at once: QueueName and the other writer-only settings must not leak in.
    EXPECT_TRUE(r == expected);
    // The writer's QueueName is "queue", so an empty one here shows that it was not carried over.
    EXPECT_TRUE(r.QueueName.isEmpty());
}

TEST(ZelTypes, WriterToReaderConnectionKeepsFieldsWithoutCounterpart)
{
    // The second argument is the record that the conversion starts from. Values without a writer
    // counterpart must come through, and QueueName must stay "kept" although the writer has one of
    // its own.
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
    // Days count from 30 December 1899, with the time as the fraction: 18:00 on 1 January 1900 is
    // two days and three quarters, 2.75. Before that day the fraction still counts forward from
    // midnight, so -1.25 is day -1 at 06:00, not 18:00 of the day before.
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
    // The last millisecond of a day is the hardest to bring back: its fraction is not exact in a
    // double, and a small error either way would lose the millisecond or tip into the next day.
    const QDateTime withMs(QDate(2026, 3, 4), QTime(23, 59, 59, 999));
    EXPECT_EQ(QDateTimeFromDateTime(DateTimeFromQDateTime(withMs)), withMs);
    // A value that is no number gives an invalid QDateTime instead of some arbitrary date.
    EXPECT_FALSE(QDateTimeFromDateTime(std::nan("")).isValid());
}
