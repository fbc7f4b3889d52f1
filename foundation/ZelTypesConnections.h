#pragma once

// The reader and writer configurations that a package stores, and the step from one to the other.

#include "foundation/ZelTypesEnumerations.h"

#include <QString>

namespace ferrolin {

struct TReaderConnection
{
    QString Description;
    qint32 ConnectionID = 0;
    qint32 ReaderID = 0;
    TDataSourceType ConnectionType = dsNone;
    bool UseTablesMask = false;
    QString TablesMask;
    bool UseFilesMask = false;
    QString FilesMask;
    QString SourceFile;
    QString Directory;
    bool SearchInSubdirectories = false;
    bool ReadFileContent = false;
    TZelFileEncoding FileEncoding = ftAuto;
    bool Delimited = false;
    QString Delimiter;
    QString LineTerminator;
    QString Quote;
    quint32 HeaderLines = 0;
    quint32 FooterLines = 0;
    QString OdbcDsnName;
    QString Server;
    QString DataBase;
    QString UserName;
    QString Password;
    bool IsTable = false;
    QString Table;
    QString Tables;
    QString SelectStatement;
    bool ShowSystemTables = false;
    bool DisableBulkFetch = false;
    bool AnsiDriver = false;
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
    QString SQL_SEPARATOR;
    QString SqlBefore;
    QString SqlAfter;
    qint32 Port = 0;
    qint32 DataPort = 0;
    qint32 DataPortFrom = 0;
    qint32 DataPortTo = 0;
    bool ReadAllTables = false;
    bool ReadAllData = false;
    quint32 NoOfTablesToRead = 0;
    quint32 NoOfRecordsToRead = 0;
    qint32 TLS = 0;
    qint32 TimeOut = 0;
    QString XMLTableTag;
    QString XMLRecordTag;
    TXMLTransformationType XMLTransformationType = xttNone;
    QString XMLTransformation;
    bool XMLIgnoreTags = false;
    QString SSLCACert;
    QString SSLCert;
    QString SSLKey;
    bool LoginRequired = false;
    bool Passive = false;
    bool KeepAlive = false;
    bool UseHostCommand = false;
    bool AutoLogin = false;
    bool UseUnicode = false;
    bool Compress = false;
    bool TextMode = false;
    // Filled by the reader while it reads; not part of a stored configuration.
    QString SourceFileCreationDate;
    // Bytes; 64-bit, as files past 2 GiB are common sources.
    qint64 SourceFileSize = 0;
    qint32 RecordNo = 0;
    qint32 FirstRecord = 0;
    qint32 LastRecord = 0;
    qint32 FirstRecordFile = 0;
    qint32 LastRecordFile = 0;
    ToraConnectAs OraConnectAs = ocaNormal;
    qint32 GoogleSpreadSheetNo = 0;
    QString Client_id;
    QString Client_Secret;
    QString Security_Token;
    QString Environment;
    bool UseQueryAll = false;
    QString Email;
    QString SearchString;
    QString ResponseFile;
    QString TransformationName;
    QString PackageName;
    TTargetTableType TableType = ttTable;
    QString BDEDriver;
    QString BDEParameters;
    bool AskForPassword = false;
    bool BasicAuthentication = false;
    qint32 ProxyPort = 0;
    QString ProxyServer;
    QString ProxyUserName;
    QString ProxyPassword;
    QString QueueName;
    qint32 ADSource = 0;
    bool ADUseMask = false;
    QString ADMask;
    bool ReduceMemory = false;
    QString SOAPInterface;
    QString SOAPUrl;
    bool HasRootNode = false;
    QString RootNode;

    bool operator==(const TReaderConnection &) const = default;
};

struct TWriterConnection
{
    QString Description;
    qint32 ConnectionID = 0;
    TDataTargetType ConnectionType = dtNone;
    TTransformationType TransformationType = ttADD;
    QString ServerName;
    QString Database;
    QString UserName;
    QString Password;
    QString TargetTable;
    bool USEDpl = false;
    bool CommitData = false;
    bool FireTriggers = false;
    bool KeepIdentity = false;
    bool KeepNulls = false;
    bool CheckConstraints = false;
    qint32 BatchSize = 0;
    bool AnsiDriver = false;
    QString TargetDirectory;
    QString TargetFile;
    bool CreateHeader = false;
    TZelFileEncoding FileEncoding = ftAuto;
    bool Delimited = false;
    QString Delimiter;
    QString Quote;
    bool NoEndOfLine = false;
    bool Overwrite = false;
    QString SQL_SEPARATOR;
    QString SqlBefore;
    QString SqlAfter;
    bool UseUserDefinedSQL = false;
    QString SqlInsert;
    QString SqlUpdate;
    QString SqlDelete;
    QString SqlCount;
    TExcelVersion ExcelVersion = Excel;
    TAccessVersion AccessVersion = Access;
    qint32 Port = 0;
    QString Header;
    QString Footer;
    bool AddHeader = false;
    bool AddFooter = false;
    bool LoginRequired = false;
    bool SendAsHTML = false;
    qint32 TLS = 0;
    qint32 ClearArea = 0;
    qint32 InsertFrom = 0;
    QString Area;
    QString TopCell;
    QString XMLTableTag;
    QString XMLRecordTag;
    bool XMLIgnoreTags = false;
    QString SSLCACert;
    QString SSLCert;
    QString SSLKey;
    bool UseUnicode = false;
    qint32 TimeOut = 0;
    bool Compress = false;
    bool TextMode = false;
    ToraConnectAs OraConnectAs = ocaNormal;
    qint32 GoogleSpreadSheetNo = 0;
    QString Client_id;
    QString Client_Secret;
    QString Security_Token;
    QString Environment;
    bool UseBulkAPI = false;
    QString Email;
    TTargetTableType TableType = ttTable;
    QString BDEDriver;
    QString BDEParameters;
    bool BasicAuthentication = false;
    qint32 ProxyPort = 0;
    QString ProxyServer;
    QString ProxyUserName;
    QString ProxyPassword;
    QString QueueName;
    QString SOAPInterface;
    QString SOAPUrl;
    QString EOL;
    bool HasRootNode = false;
    QString RootNode;

    bool operator==(const TWriterConnection &) const = default;
};

// The reader configuration that reader-side services (connection set-up, table lists, SQL editor) use
// for a writer's target. Fields the writer has no counterpart for keep what Reader held.
TReaderConnection WriterToReaderConnection(const TWriterConnection &Writer,
                                           TReaderConnection Reader = TReaderConnection());

} // namespace ferrolin
