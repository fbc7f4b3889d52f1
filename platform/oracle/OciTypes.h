/*
 * Gives the run-time bound client library its types, so that a table of function pointers can be
 * called like ordinary functions. The signatures follow one pattern: handles go in, a sword result
 * comes back, and details of a failure are left in the OCIError handle passed along. Attributes
 * travel through void pointers, so the compiler cannot check that a variable has the width its
 * attribute needs. Nor does a linker compare these signatures and numbers with the library: a
 * wrong one builds and fails only when called.
 */
#pragma once

// The part of the Oracle Call Interface that this program calls, written from its published
// reference: the scalar types, the opaque handles, the constants and the signatures of the entry
// points. Nothing here links to the client library; OciBinding looks the entry points up at run time.

#include <cstddef>
#include <cstdint>

namespace ferrolin::oci {

using sword = int;
using ub1 = unsigned char;
using sb1 = signed char;
using ub2 = unsigned short;
using sb2 = short;
using ub4 = unsigned int;
using sb4 = int;
using oraub8 = unsigned long long;
using boolean = int;
using OraText = unsigned char;

// Handles and descriptors: opaque to the caller.
struct OCIEnv;
// Holds the diagnostics of the last failed call made with it. Read them through OCIErrorGet before
// the next call with the same handle can replace them.
struct OCIError;
// The service context ties a server and a session together; statements, transactions and LOB calls
// run on it.
struct OCISvcCtx;
// Has to be attached with OCIServerAttach before a session can begin on it.
struct OCIServer;
struct OCISession;
// Obtained from OCIStmtPrepare2 and given back with OCIStmtRelease, not with OCIHandleFree.
struct OCIStmt;
// Filled in by OCIBindByName; OCIBindDynamic then takes it to attach the callbacks.
struct OCIBind;
struct OCIDefine;
// A descriptor, not a handle: the direct-path loader releases it with OCIDescriptorFree.
struct OCIParam;
struct OCISnapshot;
// Refers to a LOB without containing its data, which moves through OCILobRead2 and OCILobWrite2.
struct OCILobLocator;
// Parent of the column array and the stream, which the loader allocates from it and frees before
// it.
struct OCIDirPathCtx;
// Takes the field values by row and column before they are converted.
struct OCIDirPathColArray;
// Receives the converted rows and is what OCIDirPathLoadStream sends.
struct OCIDirPathStream;

// Results.
constexpr sword OCI_SUCCESS = 0;
// The call worked but left a diagnostic. A comparison with OCI_SUCCESS alone does not let it
// through.
constexpr sword OCI_SUCCESS_WITH_INFO = 1;
constexpr sword OCI_NEED_DATA = 99;
// The end of a fetch rather than a failure. It is positive, so a test for negative results misses
// it.
constexpr sword OCI_NO_DATA = 100;
constexpr sword OCI_ERROR = -1;
// The handle itself was not accepted, so there may be no diagnostic record to read from it.
constexpr sword OCI_INVALID_HANDLE = -2;
// From the stream conversion: the stream is full and rows remain. A dynamic bind's callback also
// returns it to let the call go on.
constexpr sword OCI_CONTINUE = -24200;

// Modes.
constexpr ub4 OCI_DEFAULT = 0x00;
// Belongs to the creation of the environment and is needed when several threads use it.
constexpr ub4 OCI_THREADED = 0x01;
// The modes below share bit values because each belongs to certain calls: 0x02 means this in
// OCISessionBegin, but OCI_FETCH_NEXT in OCIStmtFetch2.
constexpr ub4 OCI_SYSDBA = 0x02;
constexpr ub4 OCI_SYSOPER = 0x04;
// Makes OCIStmtExecute describe the select list without running the query.
constexpr ub4 OCI_DESCRIBE_ONLY = 0x10;
// Lets an array statement go on past failing rows; OCI_ATTR_NUM_DML_ERRORS and
// OCI_ATTR_DML_ROW_OFFSET then tell how many failed and which.
constexpr ub4 OCI_BATCH_ERRORS = 0x80;
// Log in with the user name and password set on the session handle.
constexpr ub4 OCI_CRED_RDBMS = 1;
// Log in with credentials from outside the database, without a password on the session handle.
constexpr ub4 OCI_CRED_EXT = 2;
constexpr ub4 OCI_NTV_SYNTAX = 1;
// A ub2, unlike the other modes, to match the Orientation parameter of OCIStmtFetch2.
constexpr ub2 OCI_FETCH_NEXT = 0x02;
// Bind mode: the values come from the bind's callbacks (OCIBindDynamic), as RETURNING ... INTO needs.
constexpr ub4 OCI_DATA_AT_EXEC = 0x02;

// Handle types.
constexpr ub4 OCI_HTYPE_ENV = 1;
// The type given when a handle is freed has to be the one it was allocated with.
constexpr ub4 OCI_HTYPE_ERROR = 2;
constexpr ub4 OCI_HTYPE_SVCCTX = 3;
constexpr ub4 OCI_HTYPE_STMT = 4;
constexpr ub4 OCI_HTYPE_BIND = 5;
constexpr ub4 OCI_HTYPE_SERVER = 8;
constexpr ub4 OCI_HTYPE_SESSION = 9;
constexpr ub4 OCI_HTYPE_DIRPATH_CTX = 14;
constexpr ub4 OCI_HTYPE_DIRPATH_COLUMN_ARRAY = 15;
constexpr ub4 OCI_HTYPE_DIRPATH_STREAM = 16;

// Descriptor types.
constexpr ub4 OCI_DTYPE_LOB = 50;
constexpr ub4 OCI_DTYPE_PARAM = 53;

// Attributes.
constexpr ub4 OCI_ATTR_DATA_SIZE = 1;
// The loader passes this one as a ub2 and the data size as a ub4; the width belongs to the
// attribute.
constexpr ub4 OCI_ATTR_DATA_TYPE = 2;
constexpr ub4 OCI_ATTR_NAME = 4;
constexpr ub4 OCI_ATTR_PRECISION = 5;
constexpr ub4 OCI_ATTR_SCALE = 6;
constexpr ub4 OCI_ATTR_IS_NULL = 7;
// Numbers repeat between kinds of handle: 6 is the server on a service context and the scale on a
// column descriptor. The target type passed along settles which is meant.
constexpr ub4 OCI_ATTR_SERVER = 6;
constexpr ub4 OCI_ATTR_SESSION = 7;
// On the direct-path column array this is the number of rows the last conversion handled, not the
// array's capacity.
constexpr ub4 OCI_ATTR_ROW_COUNT = 9;
constexpr ub4 OCI_ATTR_SCHEMA_NAME = 9;
constexpr ub4 OCI_ATTR_PARAM_COUNT = 18;
constexpr ub4 OCI_ATTR_USERNAME = 22;
constexpr ub4 OCI_ATTR_PASSWORD = 23;
constexpr ub4 OCI_ATTR_STMT_TYPE = 24;
constexpr ub4 OCI_ATTR_ROWS_RETURNED = 42;
// The loader sets it to OCI_UTF16ID on columns whose data is UTF-16.
constexpr ub4 OCI_ATTR_CHARSET_ID = 31;
constexpr ub4 OCI_ATTR_CHARSET_FORM = 32;
constexpr ub4 OCI_ATTR_NUM_DML_ERRORS = 73;
constexpr ub4 OCI_ATTR_DML_ROW_OFFSET = 74;
// Set on the direct-path context it is the default for the load; set on a column it applies to
// that column.
constexpr ub4 OCI_ATTR_DATEFORMAT = 75;
constexpr ub4 OCI_ATTR_BUF_SIZE = 77;
// The capacity of a column array, which limits the rows of one batch.
constexpr ub4 OCI_ATTR_NUM_ROWS = 81;
// Has to be set on the direct-path context before OCI_ATTR_LIST_COLUMNS is read.
constexpr ub4 OCI_ATTR_NUM_COLS = 102;
constexpr ub4 OCI_ATTR_LIST_COLUMNS = 103;
constexpr ub4 OCI_ATTR_ROWS_FETCHED = 197;
constexpr ub4 OCI_ATTR_CHAR_SIZE = 286;

// Statement types (OCI_ATTR_STMT_TYPE).
constexpr ub2 OCI_STMT_SELECT = 1;

// External data types.
constexpr ub2 SQLT_CHR = 1;
constexpr ub2 SQLT_NUM = 2;
// The width comes from the size given with it; the loader's default columns use four bytes.
constexpr ub2 SQLT_INT = 3;
constexpr ub2 SQLT_FLT = 4;
// Ends at a null byte, whereas SQLT_CHR takes its length from a separate value.
constexpr ub2 SQLT_STR = 5;
constexpr ub2 SQLT_LNG = 8;
constexpr ub2 SQLT_RID = 11;
constexpr ub2 SQLT_DAT = 12;
constexpr ub2 SQLT_BIN = 23;
constexpr ub2 SQLT_LBI = 24;
// Long text with its length in the first four bytes of the buffer; SQLT_LVB is the same for binary
// data.
constexpr ub2 SQLT_LVC = 94;
constexpr ub2 SQLT_LVB = 95;
constexpr ub2 SQLT_AFC = 96;
constexpr ub2 SQLT_AVC = 97;
constexpr ub2 SQLT_IBFLOAT = 100;
constexpr ub2 SQLT_IBDOUBLE = 101;
constexpr ub2 SQLT_RDD = 104;
constexpr ub2 SQLT_NTY = 108;
constexpr ub2 SQLT_REF = 110;
constexpr ub2 SQLT_CLOB = 112;
constexpr ub2 SQLT_BLOB = 113;
constexpr ub2 SQLT_BFILE = 114;
constexpr ub2 SQLT_RSET = 116;
constexpr ub2 SQLT_TIMESTAMP = 187;
constexpr ub2 SQLT_TIMESTAMP_TZ = 188;
constexpr ub2 SQLT_INTERVAL_YM = 189;
constexpr ub2 SQLT_INTERVAL_DS = 190;
constexpr ub2 SQLT_TIMESTAMP_LTZ = 232;
constexpr ub2 SQLT_BOOLEAN = 252;
// The types a describe reports for the datetime and interval columns and for universal row ids.
constexpr ub2 DescribedTimestamp = 180;
// These differ from the external types above: a describe reports 181 for the column that is bound
// or fetched as SQLT_TIMESTAMP_TZ, 188. Comparing a described type with the SQLT constant would
// not match.
constexpr ub2 DescribedTimestampTz = 181;
constexpr ub2 DescribedIntervalYm = 182;
constexpr ub2 DescribedIntervalDs = 183;
constexpr ub2 DescribedUrowid = 208;
constexpr ub2 DescribedTimestampLtz = 231;

// Character sets and forms.
constexpr ub2 AL32UTF8 = 873;
// Marks buffers as UTF-16 whatever character set the environment was created with.
constexpr ub2 OCI_UTF16ID = 1000;
constexpr ub1 SQLCS_IMPLICIT = 1;
// Selects the national character set, as for NCHAR and NCLOB data; SQLCS_IMPLICIT selects the
// database's own.
constexpr ub1 SQLCS_NCHAR = 2;

// Temporary LOBs.
constexpr ub1 OCI_TEMP_BLOB = 1;
constexpr ub1 OCI_TEMP_CLOB = 2;
// A temporary LOB of this duration lives until the session ends unless OCILobFreeTemporary
// releases it earlier.
constexpr ub2 OCI_DURATION_SESSION = 10;
// The whole value is passed in a single call, so no callback is needed.
constexpr ub1 OCI_ONE_PIECE = 0;

// Direct path column array entries.
constexpr ub1 OCI_DIRPATH_COL_COMPLETE = 0;
// Marks a field as null, whatever its data pointer and length say.
constexpr ub1 OCI_DIRPATH_COL_NULL = 1;

// The entry points, as the reference declares them.
using OCIEnvNlsCreate_t = sword (*)(OCIEnv **Env, ub4 Mode, void *Context, void *(*Alloc)(void *, size_t),
                                    void *(*Realloc)(void *, void *, size_t), void (*Free)(void *, void *),
                                    size_t Extra, void **UserMemory, ub2 Charset, ub2 NCharset);
using OCIHandleAlloc_t = sword (*)(const void *Parent, void **Handle, ub4 Type, size_t Extra,
                                   void **UserMemory);
using OCIHandleFree_t = sword (*)(void *Handle, ub4 Type);
using OCIErrorGet_t = sword (*)(void *Handle, ub4 RecordNo, OraText *SqlState, sb4 *ErrorCode,
                                OraText *Buffer, ub4 BufferSize, ub4 Type);
using OCIAttrSet_t = sword (*)(void *Target, ub4 TargetType, void *Attribute, ub4 Size, ub4 AttributeType,
                               OCIError *Err);
using OCIAttrGet_t = sword (*)(const void *Target, ub4 TargetType, void *Attribute, ub4 *Size,
                               ub4 AttributeType, OCIError *Err);
using OCIParamGet_t = sword (*)(const void *Handle, ub4 HandleType, OCIError *Err, void **Param,
                                ub4 Position);
using OCIDescriptorAlloc_t = sword (*)(const void *Parent, void **Descriptor, ub4 Type, size_t Extra,
                                       void **UserMemory);
using OCIDescriptorFree_t = sword (*)(void *Descriptor, ub4 Type);
using OCIServerAttach_t = sword (*)(OCIServer *Server, OCIError *Err, const OraText *Database, sb4 Length,
                                    ub4 Mode);
using OCIServerDetach_t = sword (*)(OCIServer *Server, OCIError *Err, ub4 Mode);
using OCISessionBegin_t = sword (*)(OCISvcCtx *Service, OCIError *Err, OCISession *Session, ub4 Credentials,
                                    ub4 Mode);
using OCISessionEnd_t = sword (*)(OCISvcCtx *Service, OCIError *Err, OCISession *Session, ub4 Mode);
using OCITransCommit_t = sword (*)(OCISvcCtx *Service, OCIError *Err, ub4 Flags);
using OCITransRollback_t = sword (*)(OCISvcCtx *Service, OCIError *Err, ub4 Flags);
using OCIStmtPrepare2_t = sword (*)(OCISvcCtx *Service, OCIStmt **Stmt, OCIError *Err, const OraText *Text,
                                    ub4 Length, const OraText *Key, ub4 KeyLength, ub4 Language, ub4 Mode);
using OCIStmtRelease_t = sword (*)(OCIStmt *Stmt, OCIError *Err, const OraText *Key, ub4 KeyLength, ub4 Mode);
using OCIStmtExecute_t = sword (*)(OCISvcCtx *Service, OCIStmt *Stmt, OCIError *Err, ub4 Iterations,
                                   ub4 RowOffset, const OCISnapshot *SnapIn, OCISnapshot *SnapOut, ub4 Mode);
using OCIStmtFetch2_t = sword (*)(OCIStmt *Stmt, OCIError *Err, ub4 Rows, ub2 Orientation, sb4 Offset,
                                  ub4 Mode);
using OCIBindByName_t = sword (*)(OCIStmt *Stmt, OCIBind **Bind, OCIError *Err, const OraText *Placeholder,
                                  sb4 PlaceholderLength, void *Value, sb4 ValueSize, ub2 DataType,
                                  void *Indicators, ub2 *Lengths, ub2 *ReturnCodes, ub4 MaxArrayLength,
                                  ub4 *CurrentElements, ub4 Mode);
// The callbacks of a dynamic bind: the value going in, and where a returned value is put.
using OCICallbackInBind = sb4 (*)(void *Context, OCIBind *Bind, ub4 Iteration, ub4 Index, void **Buffer,
                                  ub4 *Length, ub1 *Piece, void **Indicator);
using OCICallbackOutBind = sb4 (*)(void *Context, OCIBind *Bind, ub4 Iteration, ub4 Index, void **Buffer,
                                   ub4 **Length, ub1 *Piece, void **Indicator, ub2 **ReturnCode);
using OCIBindDynamic_t = sword (*)(OCIBind *Bind, OCIError *Err, void *InContext,
                                   OCICallbackInBind InCallback, void *OutContext,
                                   OCICallbackOutBind OutCallback);
// Breaks off the call running on the service context (from another thread).
using OCIBreak_t = sword (*)(void *Handle, OCIError *Err);
using OCIDefineByPos_t = sword (*)(OCIStmt *Stmt, OCIDefine **Define, OCIError *Err, ub4 Position,
                                   void *Value, sb4 ValueSize, ub2 DataType, void *Indicators, ub2 *Lengths,
                                   ub2 *ReturnCodes, ub4 Mode);
using OCILobCreateTemporary_t = sword (*)(OCISvcCtx *Service, OCIError *Err, OCILobLocator *Locator,
                                          ub2 Charset, ub1 CharsetForm, ub1 LobType, boolean Cache,
                                          ub2 Duration);
using OCILobFreeTemporary_t = sword (*)(OCISvcCtx *Service, OCIError *Err, OCILobLocator *Locator);
using OCILobWrite2_t = sword (*)(OCISvcCtx *Service, OCIError *Err, OCILobLocator *Locator,
                                 oraub8 *ByteAmount, oraub8 *CharAmount, oraub8 Offset, void *Buffer,
                                 oraub8 BufferLength, ub1 Piece, void *Context, void *Callback, ub2 Charset,
                                 ub1 CharsetForm);
using OCILobRead2_t = sword (*)(OCISvcCtx *Service, OCIError *Err, OCILobLocator *Locator, oraub8 *ByteAmount,
                                oraub8 *CharAmount, oraub8 Offset, void *Buffer, oraub8 BufferLength,
                                ub1 Piece, void *Context, void *Callback, ub2 Charset, ub1 CharsetForm);
using OCILobGetLength2_t = sword (*)(OCISvcCtx *Service, OCIError *Err, OCILobLocator *Locator,
                                     oraub8 *Length);
using OCIDirPathPrepare_t = sword (*)(OCIDirPathCtx *Context, OCISvcCtx *Service, OCIError *Err);
using OCIDirPathColArrayEntrySet_t = sword (*)(OCIDirPathColArray *Columns, OCIError *Err, ub4 Row,
                                               ub2 Column, ub1 *Data, ub4 Length, ub1 Flag);
using OCIDirPathColArrayToStream_t = sword (*)(OCIDirPathColArray *Columns, const OCIDirPathCtx *Context,
                                               OCIDirPathStream *Stream, OCIError *Err, ub4 RowCount,
                                               ub4 RowOffset);
using OCIDirPathLoadStream_t = sword (*)(OCIDirPathCtx *Context, OCIDirPathStream *Stream, OCIError *Err);
using OCIDirPathColArrayReset_t = sword (*)(OCIDirPathColArray *Columns, OCIError *Err);
using OCIDirPathStreamReset_t = sword (*)(OCIDirPathStream *Stream, OCIError *Err);
using OCIDirPathFinish_t = sword (*)(OCIDirPathCtx *Context, OCIError *Err);
using OCIDirPathAbort_t = sword (*)(OCIDirPathCtx *Context, OCIError *Err);

} // namespace ferrolin::oci
