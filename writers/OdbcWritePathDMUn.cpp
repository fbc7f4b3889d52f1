// The ODBC write path: prepared statements with "?" markers, values validated and bound field by
// field for every row, one transaction per load unless CommitData asks for a commit per statement,
// SQL scripts before and after the rows.

#include "writers/OdbcWritePathDMUn.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsConnectionStrings.h"
#include "foundation/ZelToolsDates.h"
#include "foundation/ZelToolsStrings.h"
#include "odbc/ODBCUnBulkCopy.h"
#include "odbc/ODBCUnCatalogue.h"
#include "odbc/ODBCUnStatements.h"

#include <QDate>
#include <QTime>

#include <sqlext.h>

#include <cstring>
#include <limits>

namespace ferrolin {

namespace {

// Only 7-bit text means the same in every 8-bit code page and in the drivers' own character set.
bool IsAscii(const QString &Text)
{
    for (const QChar c : Text) {
        if (c.unicode() > 127)
            return false;
    }
    return true;
}

// The column types for which an empty string is a value of its own; BindOdbcParameter sends it as
// null for the others.
bool IsTextType(int SqlType)
{
    return SqlType == SQL_CHAR || SqlType == SQL_VARCHAR || SqlType == SQL_LONGVARCHAR ||
           SqlType == SQL_WCHAR || SqlType == SQL_WVARCHAR || SqlType == SQL_WLONGVARCHAR;
}

// Accepts the ODBC 2 and the ODBC 3 code. The C type codes for dates have the same numbers, so the
// test serves ValueType as well as the SQL types; IsTimeStampType works alike.
bool IsDateType(int Type)
{
    return Type == SQL_DATE || Type == SQL_TYPE_DATE;
}

bool IsTimeStampType(int Type)
{
    return Type == SQL_TIMESTAMP || Type == SQL_TYPE_TIMESTAMP;
}

bool IsValidTimeStamp(const TSQLTimeStamp &T)
{
    // QTime takes milliseconds from 0 to 999 as its last argument, so Fraction is in milliseconds
    // here, not in the nanoseconds ODBC uses.
    return QDate::isValid(T.Year, T.Month, T.Day) &&
           QTime::isValid(T.Hour, T.Minute, T.Second, int(T.Fraction));
}

// Integer columns reported with a floating-point binding: bound as 64-bit integers, since a double
// holds only 53 bits of them.
bool IsInt64Binding(const TZELFieldDef &F)
{
    // A scale above 0 keeps the column a double, since an integer would lose the digits after the
    // point.
    return F.ValueType == SQL_C_SBIGINT || ((F.ValueType == SQL_C_DOUBLE || F.ValueType == SQL_BIGINT) &&
                                            F.ValFieldType == zftInteger && F.Scale <= 0);
}

// Indicator casts between the two types; where their sizes differed, the driver would read or
// write past the slot, so the build stops instead.
static_assert(sizeof(SQLLEN) == sizeof(qintptr));

// The length or indicator slot of a value, as the ODBC calls take it.
SQLLEN *Indicator(qintptr &Length)
{
    // The driver keeps this address and reads it when the statement runs, so the variable must
    // live until then.
    return reinterpret_cast<SQLLEN *>(&Length);
}

// Puts the value at the start of the area, where the driver looks for it. Bytes beyond sizeof(T)
// keep what they held, so the C type bound must have the same width as T.
template<typename T>
void Store(TValueArea &Area, T Value)
{
    static_assert(sizeof(T) <= sizeof(Area.Bytes));
    std::memcpy(Area.Bytes, &Value, sizeof(T));
}

// Checks the range in 64 bits before the caller narrows the value: 40000 for a 16-bit column
// throws here instead of wrapping to -25536.
qint64 IntegerValue(const QString &Text, qint64 Min, qint64 Max)
{
    const qint64 value = ZelStrToInt64(TrimControls(Text));
    if (value < Min || value > Max)
        throw EZelError(QLatin1Char('\'') + ValueForLog(Text) +
                        QStringLiteral("' is not a valid integer value"));
    return value;
}

} // namespace

TOdbcWritePathDM::TOdbcWritePathDM()
{
    TODBCFieldDesc count;
    count.ODBCDataType = SQL_C_DOUBLE;
    // Eight bytes hold the one double the count is fetched as. PrepareOdbcStatements binds this
    // buffer once for the load, so it must keep its size and place while the count statement is
    // open.
    count.Size = 8;
    count.Value = QByteArray(8, '\0');
    CountFieldDescs.push_back(count);
}

void TOdbcWritePathDM::SetFieldsList(TZELFieldDefs &FieldsList, const QString &TableName)
{
    TWriterBase::SetFieldsList(FieldsList, TableName);
    // The lambda holds this, so it must not be called once the writer is gone.
    FLoadData = [this] { return ExecuteInsert(); };
}

bool TOdbcWritePathDM::StartLoad(const TWriterLoadSettings &Settings, QString &Error)
{
    // Until the statements are prepared, a start that fails leaves nothing to commit.
    FStartFailed = true;
    FTransaction = false;
    return TWriterBase::StartLoad(Settings, Error);
}

bool TOdbcWritePathDM::ConnectOdbc(const QString &Source, const QString &User, const QString &Password,
                                   QString &Error)
{
    return OdbcConnect(FHENV, FHDBC, Source, User, Password, Error);
}

// Fills the same two handles as ConnectOdbc, so statements, transactions and Disconnect work on
// them in the same way.
bool TOdbcWritePathDM::ConnectBulkCopy(const QString &UserName, const QString &Password,
                                       const QString &Database, const QString &Server, QString &Error)
{
    return BcpConnect(UserName, Password, Database, Server, FHENV, FHDBC, Error);
}

// Copies the catalogue's binding types into the fields and returns the first error, or an empty
// text. When the catalogue could not be read, its error stands and missing columns add none.
QString TOdbcWritePathDM::TakeBindingTypes(TZELFieldDefs &Fields, const TODBCFieldDescs &Descs,
                                           bool Described, const QString &TableName,
                                           const QString &CatalogueError)
{
    const QString prefix =
        QStringLiteral("Cannot get list of fields for table ") + TableName + QStringLiteral(" Error: ");
    QString error = Described ? QString() : prefix + CatalogueError;
    // By name, so a field list in another order than the catalogue's cannot bind a value with
    // another column's type.
    for (TZELFieldDef &f : Fields) {
        auto d = std::find_if(Descs.begin(), Descs.end(),
                              [&](const TODBCFieldDesc &C) { return C.FieldName == f.FieldName; });
        // The exact name goes first: with columns Id and ID, a field ID gets its own type, and
        // only a field such as id falls back to the first match without regard to case.
        if (d == Descs.end())
            d = std::find_if(Descs.begin(), Descs.end(), [&](const TODBCFieldDesc &C) {
                return C.FieldName.compare(f.FieldName, Qt::CaseInsensitive) == 0;
            });
        if (d != Descs.end()) {
            f.Length = d->Length;
            f.ODBCDataType = d->ODBCDataType;
            f.Precision = d->Precision;
            f.ValueType = d->ValueType;
            f.ParamType = d->ParamType;
            f.Size = qint32(d->Size);
        } else if (error.isEmpty() && f.MappingType != fmtNotMapped && f.MappingType != fmtSqlFunction) {
            // Only the first missing column is reported. Fields that are not mapped or are filled
            // by an SQL function may lack one.
            error = prefix + QStringLiteral("the target has no column ") + f.FieldName;
        }
    }
    return error;
}

void TOdbcWritePathDM::Disconnect()
{
    OdbcDisconnect(FHENV, FHDBC);
    // The destructor calls this again after FinishOdbcLoad; cleared handles keep it from passing
    // on ones already released.
    FHENV = nullptr;
    FHDBC = nullptr;
}

// Sends the lines as one text. A failure is thrown as EZelError, the form in which FinishOdbcLoad
// catches the errors of the script after.
void TOdbcWritePathDM::RunScriptChunk(const QStringList &Lines)
{
    QString error;
    if (!OdbcExecSql(FHDBC, Lines.join(QLatin1Char('\n')), error, &FRunningScript))
        throw EZelError(error);
}

bool TOdbcWritePathDM::PrepareOdbcStatements(QString &Error)
{
    // From here on, a failure makes the end of the load roll back and skip the script after.
    FStartFailed = true;
    FTransaction = false;
    if (!FConnection.CommitData && !Load().CommitEveryRow) {
        QString transactionError;
        FTransaction = OdbcStartTransaction(FHDBC, transactionError);
        // The load goes on without a transaction. FTransaction stays false, so the end of the load
        // neither commits nor rolls back.
        if (!FTransaction) {
            GLM.Status = QStringLiteral("Warning");
            GLM.MessageText = QStringLiteral("Every statement takes effect at once: ") + transactionError;
            WriteLogMessage(GLM);
        }
    }
    // Runs inside the transaction, so a roll-back covers it as far as the database can undo it,
    // and ahead of the prepares, so that the statements can use tables the script creates.
    ExecuteSqlBefore();

    // Sets Error and returns false on failure, which ends the && chains below at the first
    // statement that cannot be prepared.
    auto prepare = [&](SQLHSTMT &Stmt, const QString &Sql, const char *Name) {
        QString prepareError;
        if (OdbcPrepare(FHENV, FHDBC, Stmt, Sql, prepareError))
            return true;
        Error =
            QStringLiteral("Prepare ") + QLatin1String(Name) + QStringLiteral(" Failed : ") + prepareError;
        ++FErrors;
        return false;
    };
    // Needs the handle that preparing the count statement creates, so it comes after that in each
    // chain.
    auto bindCount = [&] {
        TODBCFieldDesc &count = CountFieldDescs[0];
        return Odbc.SQLBindCol(FCHSMT, 1, count.ODBCDataType, count.Value.data(), count.Size,
                               Indicator(count.BufferLength)) == SQL_SUCCESS;
    };
    bool prepared = false;
    // Only the statements the operation needs are prepared. ExecuteStatement reports a null handle
    // as not prepared instead of calling the driver with it.
    switch (Transformation()) {
    case ttADD:
        prepared = prepare(FHSMT, FStatements.InsertSQL, "Insert");
        break;
    case ttADDONLY:
        prepared = prepare(FCHSMT, FStatements.CountSQL, "Count") && bindCount() &&
                   prepare(FHSMT, FStatements.InsertSQL, "Insert");
        break;
    case ttADDUPDATE:
        prepared = prepare(FHSMT, FStatements.InsertSQL, "Insert") &&
                   prepare(FUHSMT, FStatements.UpdateSQL, "Update") &&
                   prepare(FCHSMT, FStatements.CountSQL, "Count") && bindCount();
        break;
    case ttUPDATE:
        prepared = prepare(FUHSMT, FStatements.UpdateSQL, "Update");
        break;
    case ttDELETE:
        prepared = prepare(FDHSMT, FStatements.DeleteSQL, "Delete");
        break;
    }
    // bindCount leaves Error empty when it fails, so the reason is fetched from the count
    // statement here.
    if (prepared)
        FStartFailed = false;
    else if (Error.isEmpty())
        Error = QStringLiteral("Prepare Count Failed : ") + OdbcErrorText(FCHSMT, SQL_HANDLE_STMT);
    return prepared;
}

// Binds one field to each statement in which it has a position. The driver gets addresses, not
// copies: PValue, StrValue, AnsiStrValue and BufferLength of the field must stay in place and
// unchanged until the statement has run.
bool TOdbcWritePathDM::BindOdbcParameter(TZELFieldDef &F)
{
    const std::pair<qint32, SQLHSTMT> statements[] = {
        {F.InsertPID, FHSMT}, {F.CountPID, FCHSMT}, {F.DeletePID, FDHSMT}, {F.UpdatePID, FUHSMT}};
    bool validated = false;
    for (const auto &[Position, Stmt] : statements) {
        // A negative position means the statement does not use the field. A field used by none is
        // not validated either.
        if (Position < 0)
            continue;
        if (!validated && !ValidateFieldValue(F))
            return false;
        validated = true;

        SQLSMALLINT cType = F.ValueType;
        SQLSMALLINT sqlType = F.ParamType;
        SQLSMALLINT digits = 0;
        SQLULEN columnSize = SQLULEN(qMax(F.Size, 0));
        if (IsDateType(F.ODBCDataType)) {
            columnSize = 6;
        } else if (IsTimeStampType(F.ODBCDataType)) {
            if (!IsValidTimeStamp(F.TimeStampValue)) {
                columnSize = 20;
            } else if (F.TimeStampValue.Fraction == 0) {
                columnSize = 19;
            } else {
                // A time stamp to the second, as in 2001-02-03 04:05:06, takes 19 characters; the
                // point and three digits of milliseconds make it 23.
                digits = 3;
                columnSize = 23;
            }
        }

        const bool textBinding = F.ODBCDataType == SQL_C_CHAR || F.ODBCDataType == SQL_C_WCHAR;
        const bool dateBinding = IsDateType(F.ValueType) || IsTimeStampType(F.ValueType);
        // Null only for null values: an empty text stays an empty text where the column takes text;
        // an empty number or date has no other form.
        const bool isNull = F.ValueIsNull || (F.StrValue.isEmpty() && !IsTextType(F.ParamType)) ||
                            (dateBinding && IsEmptyTimeStamp(F.TimeStampValue));
        SQLPOINTER buffer = nullptr;
        // Values without a conversion of their own (times, for one) go out as their text, which the
        // driver converts; the value area holds nothing for them.
        bool fromText = textBinding;
        if (isNull) {
            // With this indicator the driver reads no value, so the buffer may stay null. The
            // column size is still kept positive: a Size of 0 goes out as 1.
            F.BufferLength = SQL_NULL_DATA;
            columnSize = F.Size > 0 ? SQLULEN(F.Size) : 1;
        } else {
            try {
                // Each case fills the value area in the layout of the C type it is bound with; a
                // text that cannot be converted throws and rejects the field below.
                switch (F.ValueType) {
                case SQL_C_LONG:
                    F.PValue.AsInteger = qint32(IntegerValue(F.StrValue, std::numeric_limits<qint32>::min(),
                                                             std::numeric_limits<qint32>::max()));
                    break;
                case SQL_C_SHORT:
                    Store(F.PValue, qint16(IntegerValue(F.StrValue, -32768, 32767)));
                    break;
                case SQL_C_TINYINT:
                    // Tiny integers are 0 to 255 for the validator, so they go out unsigned.
                    Store(F.PValue, quint8(IntegerValue(F.StrValue, 0, 255)));
                    // Bound as signed, the byte for 200 would reach the driver as -56.
                    cType = SQL_C_UTINYINT;
                    break;
                case SQL_C_BIT:
                    Store(F.PValue, quint8(IntegerValue(F.StrValue, 0, 255)));
                    break;
                case SQL_C_DATE:
                case SQL_C_TYPE_DATE:
                    F.PValue.AsDate.Year = qint16(F.TimeStampValue.Year);
                    F.PValue.AsDate.Month = F.TimeStampValue.Month;
                    F.PValue.AsDate.Day = F.TimeStampValue.Day;
                    break;
                case SQL_C_TIMESTAMP:
                case SQL_C_TYPE_TIMESTAMP:
                    F.PValue.AsTimeStamp = F.TimeStampValue;
                    // From milliseconds to the nanoseconds of the ODBC structure: 250 becomes
                    // 250000000.
                    F.PValue.AsTimeStamp.Fraction = F.TimeStampValue.Fraction * 1000000;
                    break;
                default:
                    // Tested ahead of the double branch, which would take the same value types:
                    // 9007199254740993 keeps its last digit here, while a double would turn it
                    // into 9007199254740992.
                    if (IsInt64Binding(F)) {
                        F.PValue.AsInt64 = ZelStrToInt64(TrimControls(F.StrValue));
                        cType = SQL_C_SBIGINT;
                        sqlType = SQL_BIGINT;
                        // The largest 64-bit integer, 9223372036854775807, has 19 digits.
                        columnSize = 19;
                    } else if (F.ValueType == SQL_C_DOUBLE || F.ValueType == SQL_BIGINT) {
                        F.PValue.AsFloat = ZelStrToFloat(TrimControls(F.StrValue));
                        cType = SQL_C_DOUBLE;
                    } else {
                        fromText = true;
                    }
                    break;
                }
            } catch (const EZelError &e) {
                F.ErrorMessage = e.message() + QStringLiteral(" Field: ") + F.FieldName +
                                 QStringLiteral(" Value: ") + ValueForLog(F.StrValue) + QLatin1Char(' ') +
                                 OdbcErrorText(Stmt, SQL_HANDLE_STMT);
                return false;
            }
            // For a value type of SQL_C_CHAR the 8-bit text is used only if it is pure ASCII and
            // as long as the original. Müller fails the test because of its ü and takes the UTF-16
            // branch below.
            const bool ansiText = F.ValueType != SQL_C_CHAR ||
                                  (IsAscii(F.StrValue) && F.AnsiStrValue.size() == F.StrValue.size());
            if (F.ODBCDataType == SQL_C_CHAR && ansiText) {
                buffer = F.AnsiStrValue.data();
                F.BufferLength = F.AnsiStrValue.size();
                columnSize = SQLULEN(qMax<qsizetype>(F.AnsiStrValue.size(), 1));
            } else if (fromText) {
                // Text the 8-bit code page cannot carry unchanged goes out as UTF-16.
                buffer = const_cast<ushort *>(F.StrValue.utf16());
                cType = SQL_C_WCHAR;
                // The length is in bytes and the column size in characters: Müller gives 12 and 6.
                // An empty text has length 0 but column size 1.
                F.BufferLength = 2 * F.StrValue.size();
                columnSize = SQLULEN(qMax<qsizetype>(F.StrValue.size(), 1));
            } else {
                buffer = &F.PValue;
                // For C types of fixed length the driver heeds only special values such as
                // SQL_NULL_DATA here. Setting a size replaces the null mark an earlier row may
                // have left.
                F.BufferLength = SQLLEN(columnSize);
            }
        }
        // Positions count from 0 in the field and from 1 in ODBC. The buffer length can be 0
        // because the length of an input value is taken from the indicator.
        const SQLRETURN result =
            Odbc.SQLBindParameter(Stmt, SQLUSMALLINT(Position + 1), SQL_PARAM_INPUT, cType, sqlType,
                                  columnSize, digits, buffer, 0, Indicator(F.BufferLength));
        if (result != SQL_SUCCESS && result != SQL_SUCCESS_WITH_INFO) {
            F.ErrorMessage = QStringLiteral("The value ") + ValueForLog(F.StrValue) +
                             QStringLiteral(" of the field ") + F.FieldName +
                             QStringLiteral(" could not be handed to the driver:") +
                             OdbcErrorText(Stmt, SQL_HANDLE_STMT);
            return false;
        }
    }
    return true;
}

// A driver's information on success is kept as a warning; only a real failure rejects the row and
// marks the load for roll-back.
bool TOdbcWritePathDM::ExecuteStatement(SQLHSTMT Stmt, const char *Name)
{
    // No statement for this operation (the load's start did not prepare it): nothing is written.
    const SQLRETURN result = Stmt ? Odbc.SQLExecute(Stmt) : SQLRETURN(SQL_INVALID_HANDLE);
    // Read before the cursor is closed below, since the next call on the handle discards its
    // diagnostics.
    const QString diagnostics = !Stmt ? NotPrepared()
                                : result == SQL_SUCCESS || result == SQL_NO_DATA
                                    ? QString()
                                    : OdbcErrorText(Stmt, SQL_HANDLE_STMT);
    // A procedure may answer with a result set; it must be closed before the next call.
    if (FConnection.TableType == ttStoredProcedure && Stmt == FHSMT)
        Odbc.SQLFreeStmt(Stmt, SQL_CLOSE);
    // SQL_NO_DATA is how ODBC 3 reports an update or delete that matched no row; it is no failure,
    // and the row count tells it apart.
    if (result == SQL_SUCCESS || result == SQL_NO_DATA)
        return true;
    if (result == SQL_SUCCESS_WITH_INFO) {
        GLM.Status = QStringLiteral("Warning");
        GLM.MessageText = QLatin1String(Name) + QStringLiteral(" succeeded with information:") + diagnostics;
        WriteLogMessage(GLM);
        return true;
    }
    return StatementFailed(Name, diagnostics);
}

bool TOdbcWritePathDM::ExecuteInsert()
{
    // When the key check itself failed, its false does not mean that the key is absent, so no row
    // is inserted on that answer.
    return !TakeKeyCheckFailure() && ExecuteStatement(FHSMT, "Insert");
}

bool TOdbcWritePathDM::UpdateData()
{
    // -1 means unknown. It stays so when the driver counts changed rows instead of matched ones,
    // so a row that already held the new values is not mistaken for a missing one.
    FRowsAffected = -1;
    return !TakeKeyCheckFailure() && ExecuteStatement(FUHSMT, "Update") &&
           (!FUpdateRowCountMatches || CountRowsAffected(FUHSMT));
}

bool TOdbcWritePathDM::DeleteData()
{
    FRowsAffected = -1;
    return ExecuteStatement(FDHSMT, "Delete") && CountRowsAffected(FDHSMT);
}

// A searched update or delete that matched no row succeeds too: the driver's row count tells.
bool TOdbcWritePathDM::CountRowsAffected(SQLHSTMT Stmt)
{
    // A driver that cannot tell the count gives -1 or an error. FRowsAffected is then left as it
    // was, and the statement still counts as done.
    SQLLEN rows = -1;
    if (Odbc.SQLRowCount(Stmt, &rows) == SQL_SUCCESS && rows >= 0)
        FRowsAffected = rows;
    return true;
}

// True if the target holds the key. False means either that it does not or that the check failed;
// KeyCheckFailed marks the second case for the insert or update that follows.
bool TOdbcWritePathDM::CheckUpdateKey()
{
    // Takes away a mark left from an earlier row, which would otherwise stop this row's statement.
    TakeKeyCheckFailure();
    if (!ExecuteStatement(FCHSMT, "Count")) {
        KeyCheckFailed();
        return false;
    }
    QString error;
    const bool fetched = OdbcColumnText(FCHSMT, CountFieldDescs, error);
    // Closed also after a failed fetch: with an open cursor, executing the count for the next row
    // would be refused.
    Odbc.SQLCloseCursor(FCHSMT);
    if (!fetched) {
        KeyCheckFailed();
        return StatementFailed("Count", error.isEmpty() ? QStringLiteral(" no row") : error);
    }
    return CountFieldDescs[0].StrValue.toDouble() > 0;
}

// Undoes a load that was not brought to its end by FinishOdbcLoad, which clears FTransaction.
// Statement handles go before the connection because disconnecting makes them invalid.
TOdbcWritePathDM::~TOdbcWritePathDM()
{
    if (FTransaction && FHDBC) {
        QString ignored;
        OdbcRollback(FHDBC, ignored);
    }
    FreeStatements();
    Disconnect();
}

// Can be called repeatedly, as null handles are skipped and freed ones become null.
void TOdbcWritePathDM::FreeStatements()
{
    for (SQLHSTMT *stmt : {&FHSMT, &FCHSMT, &FUHSMT, &FDHSMT}) {
        if (*stmt)
            Odbc.SQLFreeHandle(SQL_HANDLE_STMT, *stmt);
        *stmt = nullptr;
    }
}

// Ends the load in a fixed order: the script after, then commit or roll-back, so that the script's
// work shares the fate of the rows, and last the release of the handles, which both steps still
// need.
TWriterLoadOutcome TOdbcWritePathDM::FinishOdbcLoad(bool ExecutionAborted)
{
    QString error;
    bool scriptFailed = false;
    // After an abort or a failed start the script after is not run.
    const bool sqlAfterRun = !ExecutionAborted && !FStartFailed;
    if (sqlAfterRun) {
        try {
            ExecuteSqlAfter();
        } catch (const EZelError &e) {
            ++FErrors;
            error = e.message();
            scriptFailed = true;
        }
    }
    // Without a transaction only the script after decides the result here; rows already written
    // stay.
    bool result = !scriptFailed;
    if (FTransaction) {
        // One reason is enough to undo the whole load, including rows that went in without error.
        bool rollBack = ExecutionAborted || Failed || FStartFailed || scriptFailed;
        if (!rollBack && !OdbcCommit(FHDBC, error)) {
            // A commit that failed leaves the transaction open: it is undone, not left to the driver.
            ++FErrors;
            error += QLatin1Char(' ');
            rollBack = true;
        }
        if (rollBack) {
            QString rollbackError;
            if (!OdbcRollback(FHDBC, rollbackError))
                error += rollbackError;
            error += QStringLiteral("Transformation was rolled back");
            FRolledBack = true;
            result = false;
        }
    }
    // Cleared so that the destructor does not roll back a transaction already ended.
    FTransaction = false;
    FStartFailed = false;
    FreeStatements();
    Disconnect();
    // sqlAfterRun says that the script after was started, so it is true for a script that failed
    // as well.
    return LoadOutcome(result, error, sqlAfterRun);
}

// Opens the connection for ExecSql, which uses it until EndSqlScript closes it. No transaction is
// started.
bool TOdbcWritePathDM::StartSqlScript(QString &Error)
{
    if (FConnection.ConnectionType == dtODBC)
        return ConnectOdbc(TargetOdbcSource(), FConnection.Logon.UserName, FConnection.Logon.Password, Error);
    // No user or password is passed apart from the source text, so any logon the driver needs has
    // to be in that text.
    return ConnectOdbc(TargetOdbcSource(), QString(), QString(), Error);
}

bool TOdbcWritePathDM::ExecSql(const QString &Sql, int, QString &ErrorMessage)
{
    return OdbcExecSql(FHDBC, Sql, ErrorMessage, &FRunningScript);
}

bool TOdbcWritePathDM::EndSqlScript(QString &)
{
    Disconnect();
    return true;
}

} // namespace ferrolin
