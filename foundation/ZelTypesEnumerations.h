#pragma once

// The enumerations shared by the reader, the engine, the writers, the editor and the script library,
// their value counts and ordinal checks. Ordinals are stored as decimal numbers in "OP=" texts and
// package files: never reorder or insert enumerators.

#include <QtGlobal>

#include <array>
#include <bitset>

namespace ferrolin {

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

// A table of one entry per value of E, in the order of the values: a missing or an extra entry does
// not compile. EnumTable<TIfNull, const char *>({"Ignore", ...}).
template<typename E, typename T, size_t N>
constexpr std::array<T, N> EnumTable(const T (&Entries)[N])
{
    static_assert(EnumCount<E> > 0, "no value count declared for this enumeration");
    static_assert(N == size_t(EnumCount<E>), "the table has not one entry per value of the enumeration");
    return std::to_array(Entries);
}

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

} // namespace ferrolin
