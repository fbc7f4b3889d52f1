/*
 * Opens a bulk-copy enabled SQL Server connection and handles the start, the options and the end
 * of a load. Load calls go through the function table Bcp; the adapters in the unnamed namespace
 * give the FreeTDS connection attributes the same signatures and return values, so the load
 * functions need no branch per library. The order is BcpConnect, BcpInit, the options, the rows,
 * then BcpDone: BcpInit loads the functions that BcpDone unloads. Failures come back as false with
 * the driver's message in Error.
 */
#include "odbc/ODBCUnBulkCopy.h"

#include "foundation/ZelSettings.h"

#include <QStringList>

namespace ferrolin {

const QString FreeTdsBulkCopyName = QStringLiteral("FreeTDS");

namespace {

// FreeTDS 1.3 (Debian 12) takes the bulk-copy calls as connection attributes, each with a
// parameter block, as its odbcss.h declares them.
constexpr SQLINTEGER TdsBcpInitA = 1500;
constexpr SQLINTEGER TdsBcpControl = 1501;
constexpr SQLINTEGER TdsBcpSendRow = 1503;
constexpr SQLINTEGER TdsBcpBatch = 1504;
constexpr SQLINTEGER TdsBcpDone = 1505;
constexpr SQLINTEGER TdsBcpBind = 1506;
// FreeTDS numbers the hints option after its db-library.
constexpr int TdsBcpHints = 6;

// The driver gets an untyped pointer to this block, so the order and types of the fields are the
// contract: swapping two of them may still compile but would hand over wrong values. The same
// holds for the blocks below.
struct TdsInitParams
{
    const void *Table;
    const void *DataFile;
    const void *ErrorFile;
    int Direction;
};
struct TdsControlParams
{
    int Field;
    void *Value;
};
// The one block that carries a result back: the driver writes the row count into Rows.
struct TdsRowsParams
{
    int Rows;
};
struct TdsBindParams
{
    const unsigned char *VarAddr;
    int PrefixLen;
    int VarLen;
    const unsigned char *Terminator;
    int TermLen;
    int VarType;
    int TableColumn;
};

// SQL_IS_POINTER marks the value as a plain pointer, not a text or a number. The blocks are locals
// of the calling functions and end with them.
bool tdsCall(SQLHDBC Dbc, SQLINTEGER Attribute, void *Params)
{
    return OdbcSucceeded(Odbc.SQLSetConnectAttrW(Dbc, Attribute, Params, SQL_IS_POINTER));
}

// The unnamed parameters keep the signature of bcp_initA, whose slot this function fills. Success
// becomes 1 because callers compare the result with BCP_FAIL.
RETCODE tdsInit(SQLHDBC Dbc, const char *Table, const char *, const char *, int Direction)
{
    // FreeTDS refuses any data-file or load-error file name.
    TdsInitParams params{Table, nullptr, nullptr, Direction};
    return tdsCall(Dbc, TdsBcpInitA, &params) ? 1 : BCP_FAIL;
}

RETCODE tdsControl(SQLHDBC Dbc, int Option, void *Value)
{
    // Just the hints option is renumbered, to 6; others such as BCPKEEPIDENTITY pass through
    // unchanged.
    TdsControlParams params{Option == BCPHINTS ? TdsBcpHints : Option, Value};
    return tdsCall(Dbc, TdsBcpControl, &params) ? 1 : BCP_FAIL;
}

RETCODE tdsBind(SQLHDBC Dbc, const unsigned char *VarAddr, int PrefixLen, int VarLen,
                const unsigned char *Terminator, int TermLen, int VarType, int TableColumn)
{
    TdsBindParams params{VarAddr, PrefixLen, VarLen, Terminator, TermLen, VarType, TableColumn};
    return tdsCall(Dbc, TdsBcpBind, &params) ? 1 : BCP_FAIL;
}

RETCODE tdsSendRow(SQLHDBC Dbc)
{
    return tdsCall(Dbc, TdsBcpSendRow, nullptr) ? 1 : BCP_FAIL;
}

int tdsBatch(SQLHDBC Dbc)
{
    // The count starts at -1, so a call that succeeds without filling it in still reports failure,
    // the value BcpDone tests for in the same pattern.
    TdsRowsParams params{-1};
    return tdsCall(Dbc, TdsBcpBatch, &params) ? params.Rows : -1;
}

int tdsDone(SQLHDBC Dbc)
{
    TdsRowsParams params{-1};
    return tdsCall(Dbc, TdsBcpDone, &params) ? params.Rows : -1;
}

// Prefix opens the failure message. Error is written on failure alone, so an earlier text survives
// a successful call.
bool control(SQLHDBC Dbc, int Option, void *Value, const char *Prefix, QString &Error)
{
    if (Bcp.bcp_control(Dbc, Option, Value) == BCP_FAIL) {
        Error = OdbcFailureText(Prefix, Dbc, SQL_HANDLE_DBC);
        return false;
    }
    return true;
}

// The option value travels in the pointer itself: it points at no memory and must not be
// dereferenced.
void *allBitsSet()
{
    return reinterpret_cast<void *>(intptr_t(-1));
}

} // namespace

const TBcpEntryPoints &FreeTdsBcpEntryPoints()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const TBcpEntryPoints entryPoints = [] {
        TBcpEntryPoints e;
        e.bcp_batch = tdsBatch;
        e.bcp_bind = tdsBind;
        e.bcp_control = tdsControl;
        e.bcp_done = tdsDone;
        e.bcp_initA = tdsInit;
        e.bcp_sendrow = tdsSendRow;
        e.TakesFiles = false;
        return e;
    }();
    return entryPoints;
}

QString BcpConnectionString(const QString &UserName, const QString &Password, const QString &Database,
                            const QString &Server)
{
    QString s = SqlServerDriverText + QLatin1Char(';') + OdbcAttribute(QStringLiteral("Server"), Server);
    // The trusted form needs both values blank: a user name with an empty password still takes the
    // login form. Trimming serves the test; the values themselves are passed on with their blanks.
    if (UserName.trimmed().isEmpty() && Password.trimmed().isEmpty())
        return s + QLatin1Char(';') + OdbcAttribute(QStringLiteral("Database"), Database) +
               QStringLiteral(";Trusted_Connection=Yes");
    return s + QLatin1Char(';') + OdbcAttribute(QStringLiteral("UID"), UserName) + QLatin1Char(';') +
           OdbcAttribute(QStringLiteral("PWD"), Password) + QLatin1Char(';') +
           OdbcAttribute(QStringLiteral("DATABASE"), Database) + QLatin1Char(';');
}

// Handles made before a failure stay in Env and Dbc, so the caller releases them on either result;
// ListSqlServerTables leaves that to its TCatalogueConnection.
bool BcpConnect(const QString &UserName, const QString &Password, const QString &Database,
                const QString &Server, SQLHENV &Env, SQLHDBC &Dbc, QString &Error)
{
    LoadOdbc();
    if (Odbc.SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &Env) != SQL_SUCCESS) {
        Error = OdbcFailureText("The ODBC driver manager could not be started:", Env, SQL_HANDLE_ENV);
        return false;
    }
    // ODBC requires the version before a connection handle can be allocated from the environment.
    if (!OdbcSucceeded(
            Odbc.SQLSetEnvAttr(Env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0))) {
        Error = OdbcFailureText("The ODBC driver manager could not be started:", Env, SQL_HANDLE_ENV);
        return false;
    }
    if (!OdbcSucceeded(Odbc.SQLSetEnvAttr(Env, SQL_ATTR_CONNECTION_POOLING,
                                          reinterpret_cast<SQLPOINTER>(SQL_CP_OFF), 0))) {
        Error = OdbcFailureText("The ODBC driver manager could not be started:", Env, SQL_HANDLE_ENV);
        return false;
    }
    if (Odbc.SQLAllocHandle(SQL_HANDLE_DBC, Env, &Dbc) != SQL_SUCCESS) {
        Error = OdbcFailureText("The ODBC driver manager could not make a connection:", Env, SQL_HANDLE_ENV);
        return false;
    }
    // Must come before the connect: the driver takes this attribute for a connection not yet open.
    if (Odbc.SQLSetConnectAttrW(Dbc, SQL_COPT_SS_BCP, reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_BCP_ON)),
                                SQL_IS_UINTEGER) != SQL_SUCCESS) {
        Error = OdbcFailureText("Bulk copy could not be switched on:", Dbc, SQL_HANDLE_DBC);
        return false;
    }
    const QString connection = BcpConnectionString(UserName, Password, Database, Server);
    SQLWCHAR out[1024];
    SQLSMALLINT outLength = 0;
    if (!OdbcSucceeded(Odbc.SQLDriverConnectW(Dbc, nullptr, ToSqlW(connection), SQL_NTS, out, 1024,
                                              &outLength, SQL_DRIVER_NOPROMPT))) {
        Error = OdbcFailureText("The driver refused the connection:", Dbc, SQL_HANDLE_DBC);
        return false;
    }
    return true;
}

bool BcpInit(SQLHDBC Dbc, const QString &TableName, const QString &ErrorFile, QString &Error,
             QString &Warning)
{
    LoadBcp();
    // bcp_initA takes narrow text. The arrays are named locals so that their bytes outlive the
    // call.
    const QByteArray table = StringToAnsi(TableName);
    const QByteArray errorFile = StringToAnsi(ErrorFile);
    if (Bcp.bcp_initA(Dbc, table.constData(), "", errorFile.constData(), DB_IN) == BCP_FAIL) {
        Error = OdbcFailureText("Bulk copy could not start:", Dbc, SQL_HANDLE_DBC);
        return false;
    }
    // Lacking an error file does not fail the load. Warning is not cleared here, so the caller
    // passes it in empty.
    if (!Bcp.TakesFiles && !ErrorFile.isEmpty())
        Warning = QStringLiteral("The bulk copy of %1 writes no load-error file (%2)")
                      .arg(BulkCopyLibraryName, ErrorFile);
    return true;
}

bool SetKeepIdentity(SQLHDBC Dbc, QString &Error)
{
    // Keeps the identity values of the sent rows instead of letting the server number them.
    return control(Dbc, BCPKEEPIDENTITY, allBitsSet(),
                   "Bulk copy could not keep the identity values:", Error);
}

QString BcpHints(bool FireTriggers, bool KeepNulls, bool CheckConstraints)
{
    // Triggers and constraints without nulls, for example, give "FIRE_TRIGGERS,
    // CHECK_CONSTRAINTS".
    QStringList hints;
    if (FireTriggers)
        hints << QStringLiteral("FIRE_TRIGGERS");
    if (KeepNulls)
        hints << QStringLiteral("KEEP_NULLS");
    if (CheckConstraints)
        hints << QStringLiteral("CHECK_CONSTRAINTS");
    return hints.join(QStringLiteral(", "));
}

bool SetBcpHints(SQLHDBC Dbc, const QString &Hints, QString &Error)
{
    // A writable copy, since the option value is passed as a non-const pointer.
    QByteArray hints = Hints.toLatin1();
    return control(Dbc, BCPHINTS, hints.data(), "Bulk copy could not take its hints:", Error);
}

bool BcpDone(SQLHDBC Dbc, QString &Error)
{
    const int rows = Bcp.bcp_done(Dbc);
    bool ok = true;
    if (rows == -1) {
        // The message has to be fetched before UnloadBcp below. A count of 0 rows is a success; -1
        // alone means failure.
        Error = OdbcFailureText("Bulk copy could not finish:", Dbc, SQL_HANDLE_DBC);
        ok = false;
    }
    UnloadBcp();
    return ok;
}

} // namespace ferrolin
