#pragma once

// The records, enumerations and event types that travel between the reader, the engine, the writers,
// the editor and the script library. Enumeration ordinals are stored as decimal numbers in "OP=" texts
// and package files: never reorder or insert enumerators.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <vector>

class QIODevice;

namespace ferrolin {

// ---------------------------------------------------------------------------------------------------
// Enumerations

// Kind of a data source. Runs in parallel with TDataTargetType: ordinal n is the same kind on both sides.
enum TDataSourceType : int
{
    dsNone,
    dsText,
    dsODBC,
    dsDbf,
    dsAccess,
    dsExcel,
    dsSqlServer,
    dsOracle,
    dsEntered,
    dsMySql,
    dsPostgreSQL,
    dsInterbase,
    dsOleDb,
    dssInsert,
    dsFileSystem,
    dsEmail,
    dsSqLite,
    dsXML,
    dsSqlServerCE,
    dsImap,
    dsHL7,
    dsTwitter,
    dsRSS,
    dsGoogleSpreadsheet,
    dsFTP,
    dsSMTP,
    dsPOP3,
    dsQVX,
    dsEventLog,
    dsSalesForce,
    dsJDBC,
    dsClarion,
    dsBrightPearl,
    dsSugarCRM,
    dsQVD,
    dsBDE,
    dsApplication,
    dsHTTP,
    dsODATA,
    dsSMS,
    dsMQ,
    dsTDE,
    dsSlemma,
    dsActiveDirectory,
    dsJson
};

// Kind of a data target; same ordinals as TDataSourceType.
enum TDataTargetType : int
{
    dtNone,
    dtText,
    dtODBC,
    dtDbf,
    dtAccess,
    dtExcel,
    dtSqlServer,
    dtOracle,
    dtEntered,
    dtMySql,
    dtPostgreSQL,
    dtInterbase,
    dtOleDb,
    dtInsert,
    dtFileSystem,
    dtEmail,
    dtSqLite,
    dtXML,
    dtSqlServerCE,
    dtImap,
    dtHL7,
    dtTwitter,
    dtRSS,
    dtGoogleSpreadsheet,
    dtFTP,
    dtSMTP,
    dtPOP3,
    dtQVX,
    dtEventLog,
    dtSalesForce,
    dtJDBC,
    dtClarion,
    dtBrightPearl,
    dtSugarCRM,
    dtQVD,
    dtBDE,
    dtApplication,
    dtHTTP,
    dtODATA,
    dtSMS,
    dtMQ,
    dtTDE,
    dtSlemma,
    dtActiveDirectory,
    dtJson
};

// What the writer does with a row.
enum TTransformationType : int
{
    ttADD,
    ttADDONLY,
    ttADDUPDATE,
    ttUPDATE,
    ttDELETE
};

// How a target field gets its value.
enum TFieldMapingType : int
{
    fmtNotMapped,
    fmtMappedTo,
    fmtSqlFunction,
    fmtCalculation,
    fmtScript
};

// What happens when a value is null.
enum TIfNull : int
{
    inIgnore,
    inDefault,
    inReject,
    inAbort
};

// What happens when a value cannot be formatted, calculated or validated. oeSetToSysdate and oeDiscard
// only keep their ordinals; nothing produces them.
enum TOnErrorType : int
{
    oeReject,
    oeSetToNull,
    oeSetToDefault,
    oeSetToSysdate,
    oeDiscard,
    oeAbort
};

// Value class of a column, used by the validators and binders of the writers.
enum TZelFieldType : int
{
    zftUnknown,
    zftInteger,
    zftFloat,
    zftString,
    zftWideString,
    zftSmallInt,
    zftTinyInt,
    zftDate,
    zftSmallDateTime,
    zftTimeStamp,
    zftBinary,
    zftTime
};

// Encoding of a text file; ftAuto detects it from the byte-order mark, ftAsci is the 8-bit code page.
enum TZelFileEncoding : int
{
    ftAuto,
    ftAsci,
    ftUTF8,
    ftUTF16LSB,
    ftUTF16MSB,
    ftUTF32LSB,
    ftUTF32MSB
};

enum TTargetTableType : int
{
    ttTable,
    ttStoredProcedure
};

enum TExcelVersion : int
{
    Excel,
    Excel2007
};

enum TAccessVersion : int
{
    Access,
    Access2007
};

// Oracle logon mode.
enum ToraConnectAs : int
{
    ocaNormal,
    ocaSYSDBA,
    ocaSYSOPER
};

// Transformation applied to an XML source before it is read.
enum TXMLTransformationType : int
{
    xttNone,
    xttXSLT,
    xttXQUERY
};

// Category of a catalogue entry of the script language; zeftAll stands for all categories.
enum TZelFunctionType : int
{
    zeftAll,
    zeftString,
    zeftConversion,
    zeftFileSystem,
    zeftNumber,
    zeftDatetime,
    zeftMisc,
    zeftMath,
    zeftVariables,
    zeftTemplates,
    zeftProcedures
};

// Field type of a data set column as the database layers report it (stored-procedure parameters).
enum TFieldType : int
{
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftADT,
    ftArray,
    ftReference,
    ftDataSet,
    ftOraBlob,
    ftOraClob,
    ftVariant,
    ftInterface,
    ftIDispatch,
    ftGuid,
    ftTimeStamp,
    ftFMTBcd,
    ftFixedWideChar,
    ftWideMemo,
    ftOraTimeStamp,
    ftOraInterval,
    ftLongWord,
    ftShortint,
    ftByte,
    ftExtended,
    ftConnection,
    ftParams,
    ftStream,
    ftTimeStampOffset,
    ftObject,
    ftSingle
};

// Number of values of each enumeration, for range checks of ordinals read from text.
template<typename E>
inline constexpr int EnumCount = 0;
template<>
inline constexpr int EnumCount<TDataSourceType> = dsJson + 1;
template<>
inline constexpr int EnumCount<TDataTargetType> = dtJson + 1;
template<>
inline constexpr int EnumCount<TTransformationType> = ttDELETE + 1;
template<>
inline constexpr int EnumCount<TFieldMapingType> = fmtScript + 1;
template<>
inline constexpr int EnumCount<TIfNull> = inAbort + 1;
template<>
inline constexpr int EnumCount<TOnErrorType> = oeAbort + 1;
template<>
inline constexpr int EnumCount<TZelFieldType> = zftTime + 1;
template<>
inline constexpr int EnumCount<TZelFileEncoding> = ftUTF32MSB + 1;
template<>
inline constexpr int EnumCount<TTargetTableType> = ttStoredProcedure + 1;
template<>
inline constexpr int EnumCount<TExcelVersion> = Excel2007 + 1;
template<>
inline constexpr int EnumCount<TAccessVersion> = Access2007 + 1;
template<>
inline constexpr int EnumCount<ToraConnectAs> = ocaSYSOPER + 1;
template<>
inline constexpr int EnumCount<TXMLTransformationType> = xttXQUERY + 1;
template<>
inline constexpr int EnumCount<TZelFunctionType> = zeftProcedures + 1;
template<>
inline constexpr int EnumCount<TFieldType> = ftSingle + 1;

// Converts a stored ordinal into an enumeration value; false (Value unchanged) when out of range.
template<typename E>
bool OrdinalToEnum(qint64 Ordinal, E &Value)
{
    static_assert(EnumCount<E> > 0, "no value count declared for this enumeration");
    if (Ordinal < 0 || Ordinal >= EnumCount<E>)
        return false;
    Value = static_cast<E>(Ordinal);
    return true;
}

// The set of TZelFunctionType, indexed by ordinal.
using TZelFunctionTypes = std::bitset<EnumCount<TZelFunctionType>>;

// ---------------------------------------------------------------------------------------------------
// Date and time

// Days since 1899-12-30; the fraction is the time of day. Before that day the fraction still counts
// forward from midnight (-1.25 is 1899-12-29 06:00).
using TDateTime = double;

// Wall-clock date and time of Value (no time-zone shift).
TDateTime DateTimeFromQDateTime(const QDateTime &Value);
// Wall-clock date and time of Value, rounded to the millisecond, as a QDateTime in UTC (no time-zone
// shift, and valid for every time of day whatever the local zone's daylight-saving rules).
QDateTime QDateTimeFromDateTime(TDateTime Value);

// A date and time as the SQL drivers exchange it.
struct TSQLTimeStamp
{
    quint16 Year = 0;
    quint16 Month = 0;
    quint16 Day = 0;
    quint16 Hour = 0;
    quint16 Minute = 0;
    quint16 Second = 0;
    quint32 Fraction = 0;

    bool operator==(const TSQLTimeStamp &) const = default;
};

// ---------------------------------------------------------------------------------------------------
// Plain arrays

using StringArray = QStringList;
using TCArray = QByteArray;

// ---------------------------------------------------------------------------------------------------
// Reader configuration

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

// ---------------------------------------------------------------------------------------------------
// Writer configuration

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

// ---------------------------------------------------------------------------------------------------
// Rows and source fields

// One cell of a row; StrValue is empty when ValueIsNull.
struct TTrValue
{
    qint32 FieldID = 0;
    QString FieldName;
    QString StrValue;
    bool ValueIsNull = false;

    bool operator==(const TTrValue &) const = default;
};

using TTrValues = std::vector<TTrValue>;
using TTrValuesA = std::vector<TTrValues>;

// One entry of the source field list; StartPos and EndPos are 1-based and inclusive.
struct TFieldMap
{
    QString FieldName;
    QString Value;
    qint32 StartPos = 0;
    qint32 EndPos = 0;
    qint32 Length = 0;
    bool Visible = false;

    bool operator==(const TFieldMap &) const = default;
};

using TFieldMaps = std::vector<TFieldMap>;

// ---------------------------------------------------------------------------------------------------
// Target fields

// State of the general date parser for one mask letter.
struct TDTItem
{
    QString StrValue;
    quint16 value = 0;
    quint8 digits = 0;
    bool parsed = false;
};

// One item per mask letter Y, M, D, H, N, S, F, T.
using DItems = std::array<TDTItem, 8>;

// One letter of a compiled date mask: the letter's number and its position in the mask from 0.
struct TDateFRecord
{
    qint32 Index = 0;
    qint32 ChacterIndex = 0;
};

using TDateFRecords = std::vector<TDateFRecord>;

struct TSQLDate
{
    qint16 Year = 0;
    quint16 Month = 0;
    quint16 Day = 0;
};

// The converted current value that the ODBC write path binds, by the field's ValueType.
union TValueArea
{
    qint32 AsInteger;
    qint64 AsInt64;
    double AsFloat;
    TSQLDate AsDate;
    TSQLTimeStamp AsTimeStamp;
    quint8 Bytes[24];
};
static_assert(sizeof(TValueArea) == 24);

// One target column or stored-procedure parameter with its mapping and current value.
struct TZELFieldDef
{
    TValueArea PValue = {};
    TDateFRecords DR;
    std::array<qint32, 8> DI = {};
    DItems Items;
    // Offsets into the writer's bound row buffer (the buffer may move when it grows): the 32-bit and
    // the 64-bit length slot of this field and the data bytes after each; -1 when not bound there.
    qint64 BindLength32 = -1;
    qint64 BindLength32S = -1;
    qint64 BindLength64 = -1;
    qint64 BindLength64S = -1;
    QVariant VarValue;
    TSQLTimeStamp TimeStampValue;
    // ODBC length or indicator of the bound value; -1 is null.
    qintptr BufferLength = 0;
    qint16 ODBCDataType = 0;
    qint32 FieldNo = 0;
    qint32 ArrayID = 0;
    qint32 Length = 0;
    qint32 Scale = 0;
    // Index of the MappedTo field in the source field list; -1 when none matches.
    qint32 MappedToId = -1;
    qint32 tag1 = 0;
    qint32 Precision = 0;
    qint32 Size = 0;
    // Position of the field's parameter in each generated statement; -1 when it takes no part.
    qint32 InsertPID = -1;
    qint32 UpdatePID = -1;
    qint32 DeletePID = -1;
    qint32 CountPID = -1;
    QString FieldName;
    QString DataType;
    QString StrValue;
    // Index in the field list of the field whose StrValue holds this field's current value; -1 none.
    qint32 PStrValue = -1;
    QString MappedTo;
    QString Expression;
    QString Format;
    QString DBDefault;
    QString Remark;
    QString Default;
    QString ErrorMessage;
    // The value in the configured 8-bit code page.
    QByteArray AnsiStrValue;
    qint16 ValueType = 0;
    qint16 ParamType = 0;
    TZelFieldType ValFieldType = zftUnknown;
    TZelFieldType FieldType = zftUnknown;
    TIfNull IfNull = inIgnore;
    TOnErrorType IfError = oeReject;
    TFieldMapingType MappingType = fmtNotMapped;
    bool PK = false;
    bool Key = false;
    bool Mandatory = false;
    bool QuoteValue = false;
    bool ValueIsNull = false;
    bool IsBlob = false;
    bool IsDate = false;
};

using TZELFieldDefs = std::vector<TZELFieldDef>;
// A writer's index of its field list by ArrayID; valid while that list is not resized.
using PZELFieldDef = TZELFieldDef *;
using TPZELFieldDefs = std::vector<PZELFieldDef>;

// ---------------------------------------------------------------------------------------------------
// Log and progress

struct TLogMessage
{
    QString Status;
    QString ObjectName;
    QString ObjectType;
    QString FunctionName;
    QString FunctionType;
    qint32 FieldNo = 0;
    QString FieldName;
    QString DataType;
    QString ValueBefore;
    QString ValueAfter;
    QString ExecutionResultType;
    QString ActionTaken;
    QString MessageText;

    bool operator==(const TLogMessage &) const = default;
};

struct TStatusInfo
{
    bool CurrentObject = false;
    QString Source;
    QString Target;
    QString Started;
    QString OperationType;
    QString TimeL;
    QString Time;
    QString RecSec;
    QString Records;
    QString Inserted;
    QString Updated;
    QString Deleted;
    QString Rejected;
    QString Filtered;
    QString Errors;
    qint64 Max = 0;
    qint64 Position = 0;

    bool operator==(const TStatusInfo &) const = default;
};

// One entry of the script language's catalogue.
struct TZelFunction
{
    QString Name;
    QString Example;
    QString Description;
    TZelFunctionType FunctionType = zeftAll;
};

// ---------------------------------------------------------------------------------------------------
// Event types; every holder tests for emptiness before a call.

using TWriteToLog = std::function<void(const TLogMessage &LogMessage)>;
using TSetOutPuts = std::function<void(const TTrValues &Outputs, bool Rejected)>;
using TSetData = std::function<void(const TTrValues &Value)>;
using TSetDataEvent = std::function<void(const TTrValues &Value)>;
using TSetDataAEvent = std::function<void(const TTrValues &Value, bool &Abort)>;
using TProgresEvent = std::function<void(TStatusInfo &Value, bool &StopLoad)>;
using TPreviewEvent =
    std::function<void(const TZELFieldDefs &Data, bool &StopLoad, bool Rejected, qint32 RecNo, qint32 Step)>;
using TOnChangeProperties = std::function<void()>;
using TOnReplaceVariables = std::function<QString(const QString &Value)>;
using TOnGetVariable = std::function<QString(const QString &VariableName)>;
using TOnSetVariable = std::function<void(const QString &VariableName, const QString &VariableValue)>;
using TGetRConnection = std::function<void(TReaderConnection &Connection)>;
using TGetWConnection = std::function<void(TWriterConnection &Connection)>;
using TWriteData = std::function<void(const QString &Data)>;
using TWriteDataRow = std::function<void()>;
using TRejectRecord = std::function<void()>;
using TLoadData = std::function<bool()>;
using TValidateField = std::function<bool(TZELFieldDef &F)>;
using TValidateFields = std::vector<TValidateField>;
using TSaveToDbEvent = std::function<void(const QStringList &Script)>;
using TSaveToStreamEvent = std::function<void(QIODevice &Stream)>;
// The date parser chosen for a field's mask: a plain routine.
using TFormatStrToDate2 = void (*)(QString &str, TZELFieldDef &TF);

} // namespace ferrolin
