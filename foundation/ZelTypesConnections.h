#pragma once

// The reader and writer configurations that a package stores, and the step from one to the other.

#include "foundation/ZelTypesEnumerations.h"

#include <QString>

namespace ferrolin {

// The parts that reader and writer configurations share, each copied as one.

// How a connection logs on to its server or database.
struct TConnectionLogon
{
    QString Server;
    QString Database;
    QString UserName;
    QString Password;
    qint32 Port = 0;
    bool LoginRequired = false;
    qint32 TimeOut = 0;

    bool operator==(const TConnectionLogon &) const = default;
};

// The TLS mode of a connection (0 none; the sources say what 1 to 4 mean) and its certificate files.
struct TConnectionTls
{
    qint32 Mode = 0;
    QString CACert;
    QString Cert;
    QString Key;

    bool operator==(const TConnectionTls &) const = default;
};

struct TConnectionProxy
{
    QString Server;
    qint32 Port = 0;
    QString UserName;
    QString Password;

    bool operator==(const TConnectionProxy &) const = default;
};

// What a web service asks of its client besides the logon.
struct TServiceCredentials
{
    QString Client_id;
    QString Client_Secret;
    QString Security_Token;
    QString Environment;
    bool BasicAuthentication = false;
    QString SOAPInterface;
    QString SOAPUrl;

    bool operator==(const TServiceCredentials &) const = default;
};

// How a database driver is loaded and talked to.
struct TDriverOptions
{
    bool AnsiDriver = false;
    bool UseUnicode = false;
    bool Compress = false;
    bool TextMode = false;
    ToraConnectAs OraConnectAs = ocaNormal;
    QString BDEDriver;
    QString BDEParameters;

    bool operator==(const TDriverOptions &) const = default;
};

// How the lines of a text file are cut into fields.
struct TTextLayout
{
    TZelFileEncoding FileEncoding = ftAuto;
    bool Delimited = false;
    QString Delimiter;
    QString Quote;

    bool operator==(const TTextLayout &) const = default;
};

// The statements run before and after the rows, and what separates them.
struct TSqlScripts
{
    QString Separator;
    QString Before;
    QString After;

    bool operator==(const TSqlScripts &) const = default;
};

// Which tags of an XML document hold the tables and the records.
struct TXmlLayout
{
    QString TableTag;
    QString RecordTag;
    bool IgnoreTags = false;
    bool HasRootNode = false;
    QString RootNode;

    bool operator==(const TXmlLayout &) const = default;
};

struct TReaderConnection
{
    QString Description;
    qint32 ConnectionID = 0;
    qint32 ReaderID = 0;
    TDataSourceType ConnectionType = dsNone;
    TConnectionLogon Logon;
    TConnectionTls Tls;
    TConnectionProxy Proxy;
    TServiceCredentials Service;
    TDriverOptions Driver;
    TTextLayout TextLayout;
    TSqlScripts Sql;
    TXmlLayout Xml;
    bool UseTablesMask = false;
    QString TablesMask;
    bool UseFilesMask = false;
    QString FilesMask;
    QString SourceFile;
    QString Directory;
    bool SearchInSubdirectories = false;
    bool ReadFileContent = false;
    QString LineTerminator;
    quint32 HeaderLines = 0;
    quint32 FooterLines = 0;
    QString OdbcDsnName;
    bool IsTable = false;
    QString Table;
    QString Tables;
    QString SelectStatement;
    bool ShowSystemTables = false;
    bool DisableBulkFetch = false;
    bool CountRecords = false;
    bool CrossTable = false;
    quint32 FirstField = 0;
    quint32 Blocks = 0;
    quint32 BlockLength = 0;
    QString RejectedFile;
    QString RDelimiter;
    QString RQuote;
    bool RIncludeReaderName = false;
    TExcelVersion ExcelVersion = Excel;
    TAccessVersion AccessVersion = Access;
    qint32 DataPort = 0;
    qint32 DataPortFrom = 0;
    qint32 DataPortTo = 0;
    bool ReadAllTables = false;
    bool ReadAllData = false;
    quint32 NoOfTablesToRead = 0;
    quint32 NoOfRecordsToRead = 0;
    TXMLTransformationType XMLTransformationType = xttNone;
    QString XMLTransformation;
    bool Passive = false;
    bool KeepAlive = false;
    bool UseHostCommand = false;
    bool AutoLogin = false;
    // Filled by the reader while it reads; not part of a stored configuration.
    QString SourceFileCreationDate;
    // Bytes; 64-bit, as files past 2 GiB are common sources.
    qint64 SourceFileSize = 0;
    qint32 RecordNo = 0;
    qint32 FirstRecord = 0;
    qint32 LastRecord = 0;
    qint32 FirstRecordFile = 0;
    qint32 LastRecordFile = 0;
    qint32 GoogleSpreadSheetNo = 0;
    bool UseQueryAll = false;
    QString Email;
    QString SearchString;
    QString ResponseFile;
    QString TransformationName;
    QString PackageName;
    TTargetTableType TableType = ttTable;
    bool AskForPassword = false;
    QString QueueName;
    qint32 ADSource = 0;
    bool ADUseMask = false;
    QString ADMask;
    bool ReduceMemory = false;

    bool operator==(const TReaderConnection &) const = default;
};

struct TWriterConnection
{
    QString Description;
    qint32 ConnectionID = 0;
    TDataTargetType ConnectionType = dtNone;
    TTransformationType TransformationType = ttADD;
    TConnectionLogon Logon;
    TConnectionTls Tls;
    TConnectionProxy Proxy;
    TServiceCredentials Service;
    TDriverOptions Driver;
    TTextLayout TextLayout;
    TSqlScripts Sql;
    TXmlLayout Xml;
    QString TargetTable;
    bool USEDpl = false;
    bool CommitData = false;
    bool FireTriggers = false;
    bool KeepIdentity = false;
    bool KeepNulls = false;
    bool CheckConstraints = false;
    qint32 BatchSize = 0;
    QString TargetDirectory;
    QString TargetFile;
    bool CreateHeader = false;
    bool NoEndOfLine = false;
    bool Overwrite = false;
    bool UseUserDefinedSQL = false;
    QString SqlInsert;
    QString SqlUpdate;
    QString SqlDelete;
    QString SqlCount;
    TExcelVersion ExcelVersion = Excel;
    TAccessVersion AccessVersion = Access;
    QString Header;
    QString Footer;
    bool AddHeader = false;
    bool AddFooter = false;
    bool SendAsHTML = false;
    qint32 ClearArea = 0;
    qint32 InsertFrom = 0;
    QString Area;
    QString TopCell;
    qint32 GoogleSpreadSheetNo = 0;
    bool UseBulkAPI = false;
    QString Email;
    TTargetTableType TableType = ttTable;
    QString QueueName;
    QString EOL;

    bool operator==(const TWriterConnection &) const = default;
};

// The reader configuration that reader-side services (connection set-up, table lists, SQL editor) use
// for a writer's target. Fields the writer has no counterpart for keep what Reader held.
TReaderConnection WriterToReaderConnection(const TWriterConnection &Writer,
                                           TReaderConnection Reader = TReaderConnection());

} // namespace ferrolin
