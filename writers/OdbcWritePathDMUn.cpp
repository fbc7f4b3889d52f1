// The ODBC write path: prepared statements with "?" markers, values validated and bound field by
// field for every row, one transaction per load unless CommitData asks for a commit per statement,
// SQL scripts before and after the rows.

#include "writers/OdbcWritePathDMUn.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsConnectionStrings.h"
#include "foundation/ZelToolsDates.h"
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
    for (const QChar C : Text) {
        if (C.unicode() > 127)
            return false;
    }
    return true;
}

bool IsTextType(int SqlType)
{
    return SqlType == SQL_CHAR || SqlType == SQL_VARCHAR || SqlType == SQL_LONGVARCHAR ||
           SqlType == SQL_WCHAR || SqlType == SQL_WVARCHAR || SqlType == SQL_WLONGVARCHAR;
}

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
    return QDate::isValid(T.Year, T.Month, T.Day) &&
           QTime::isValid(T.Hour, T.Minute, T.Second, int(T.Fraction));
}

// Integer columns reported with a floating-point binding: bound as 64-bit integers, since a double
// holds only 53 bits of them.
bool IsInt64Binding(const TZELFieldDef &F)
{
    return F.ValueType == SQL_C_SBIGINT || ((F.ValueType == SQL_C_DOUBLE || F.ValueType == SQL_BIGINT) &&
                                            F.ValFieldType == zftInteger && F.Scale <= 0);
}

static_assert(sizeof(SQLLEN) == sizeof(qintptr));

// The length or indicator slot of a value, as the ODBC calls take it.
SQLLEN *Indicator(qintptr &Length)
{
    return reinterpret_cast<SQLLEN *>(&Length);
}

template<typename T>
void Store(TValueArea &Area, T Value)
{
    static_assert(sizeof(T) <= sizeof(Area.Bytes));
    std::memcpy(Area.Bytes, &Value, sizeof(T));
}

qint64 IntegerValue(const QString &Text, qint64 Min, qint64 Max)
{
    const qint64 Value = ZelStrToInt64(TrimControls(Text));
    if (Value < Min || Value > Max)
        throw EZelError(QLatin1Char('\'') + Text + QStringLiteral("' is not a valid integer value"));
    return Value;
}

} // namespace

TOdbcWritePathDM::TOdbcWritePathDM()
{
    TODBCFieldDesc Count;
    Count.ODBCDataType = SQL_C_DOUBLE;
    Count.Size = 8;
    Count.Value = QByteArray(8, '\0');
    CountFieldDescs.push_back(Count);
}

void TOdbcWritePathDM::SetFieldsList(TZELFieldDefs &FieldsList, const QString &TableName)
{
    TImporterDM::SetFieldsList(FieldsList, TableName);
    FLoadData = [this] { return ExecuteInsert(); };
}

bool TOdbcWritePathDM::StartLoad(QString &Error)
{
    // Until the statements are prepared, a start that fails leaves nothing to commit.
    FStartFailed = true;
    FTransaction = false;
    return TImporterDM::StartLoad(Error);
}

bool TOdbcWritePathDM::ConnectOdbc(const QString &Source, const QString &User, const QString &Password,
                                   QString &Error)
{
    return OdbcConnect(FHENV, FHDBC, Source, User, Password, Error);
}

void TOdbcWritePathDM::Disconnect()
{
    OdbcDisconnect(FHENV, FHDBC);
    FHENV = nullptr;
    FHDBC = nullptr;
}

void TOdbcWritePathDM::ExecuteScript(QStringList &Sql)
{
    const QString Text = ReplaceScriptVariables(Sql.join(QLatin1Char('\n')));
    Sql = Text.isEmpty() ? QStringList() : Text.split(QLatin1Char('\n'));
    if (Text.isEmpty())
        return;
    const QString Separator = FConnection.SQL_SEPARATOR.trimmed().toUpper();
    QStringList Chunk;
    for (const QString &Line : std::as_const(Sql)) {
        if (Line.trimmed().toUpper() == Separator) {
            ExecuteChunk(Chunk.join(QLatin1Char('\n')));
            Chunk.clear();
        } else {
            Chunk << Line;
        }
    }
    ExecuteChunk(Chunk.join(QLatin1Char('\n')));
}

// A blank chunk (two separator lines in a row, a script that starts with one) is not sent.
void TOdbcWritePathDM::ExecuteChunk(const QString &Chunk)
{
    if (Chunk.trimmed().isEmpty())
        return;
    QString Error;
    if (!OdbcExecSql(FHDBC, Chunk, Error))
        throw EZelError(Error);
}

bool TOdbcWritePathDM::PrepareOdbcStatements(QString &Error)
{
    // From here on, a failure makes the end of the load roll back and skip the script after.
    FStartFailed = true;
    FTransaction = false;
    if (!FConnection.CommitData) {
        QString TransactionError;
        FTransaction = OdbcStartTransaction(FHDBC, TransactionError);
        if (!FTransaction) {
            GLM.Status = QStringLiteral("Warning");
            GLM.MessageText = QStringLiteral("Every statement takes effect at once: ") + TransactionError;
            WriteLogMessage(GLM);
        }
    }
    ExecuteScript(SqlBefore);

    auto Prepare = [&](SQLHSTMT &Stmt, const QString &Sql, const char *Name) {
        QString PrepareError;
        if (OdbcPrepare(FHENV, FHDBC, Stmt, Sql, PrepareError))
            return true;
        Error =
            QStringLiteral("Prepare ") + QLatin1String(Name) + QStringLiteral(" Failed : ") + PrepareError;
        ++Errors;
        return false;
    };
    auto BindCount = [&] {
        TODBCFieldDesc &Count = CountFieldDescs[0];
        return Odbc.SQLBindCol(FCHSMT, 1, Count.ODBCDataType, Count.Value.data(), Count.Size,
                               Indicator(Count.BufferLength)) == SQL_SUCCESS;
    };
    bool Prepared = false;
    switch (FConnection.TransformationType) {
    case ttADD:
        Prepared = Prepare(FHSMT, InsertSQL, "Insert");
        break;
    case ttADDONLY:
        Prepared = Prepare(FCHSMT, CountSQL, "Count") && BindCount() && Prepare(FHSMT, InsertSQL, "Insert");
        break;
    case ttADDUPDATE:
        Prepared = Prepare(FHSMT, InsertSQL, "Insert") && Prepare(FUHSMT, UpdateSQL, "Update") &&
                   Prepare(FCHSMT, CountSQL, "Count") && BindCount();
        break;
    case ttUPDATE:
        Prepared = Prepare(FUHSMT, UpdateSQL, "Update");
        break;
    case ttDELETE:
        Prepared = Prepare(FDHSMT, DeleteSQL, "Delete");
        break;
    }
    if (Prepared)
        FStartFailed = false;
    else if (Error.isEmpty())
        Error = QStringLiteral("Prepare Count Failed : ") + OdbcErrorText(FCHSMT, SQL_HANDLE_STMT);
    return Prepared;
}

bool TOdbcWritePathDM::BindOdbcParameter(TZELFieldDef &F)
{
    const std::pair<qint32, SQLHSTMT> Statements[] = {
        {F.InsertPID, FHSMT}, {F.CountPID, FCHSMT}, {F.DeletePID, FDHSMT}, {F.UpdatePID, FUHSMT}};
    bool Validated = false;
    for (const auto &[Position, Stmt] : Statements) {
        if (Position < 0)
            continue;
        if (!Validated && !FValidationFunctions.at(F.ArrayID)(F))
            return false;
        Validated = true;

        SQLSMALLINT CType = F.ValueType;
        SQLSMALLINT SqlType = F.ParamType;
        SQLSMALLINT Digits = 0;
        SQLULEN ColumnSize = SQLULEN(qMax(F.Size, 0));
        if (IsDateType(F.ODBCDataType)) {
            ColumnSize = 6;
        } else if (IsTimeStampType(F.ODBCDataType)) {
            if (!IsValidTimeStamp(F.TimeStampValue)) {
                ColumnSize = 20;
            } else if (F.TimeStampValue.Fraction == 0) {
                ColumnSize = 19;
            } else {
                Digits = 3;
                ColumnSize = 23;
            }
        }

        const bool TextBinding = F.ODBCDataType == SQL_C_CHAR || F.ODBCDataType == SQL_C_WCHAR;
        const bool DateBinding = IsDateType(F.ValueType) || IsTimeStampType(F.ValueType);
        // Null only for null values: an empty text stays an empty text where the column takes text;
        // an empty number or date has no other form.
        const bool IsNull = F.ValueIsNull || (F.StrValue.isEmpty() && !IsTextType(F.ParamType)) ||
                            (DateBinding && IsEmptyTimeStamp(F.TimeStampValue));
        SQLPOINTER Buffer = nullptr;
        // Values without a conversion of their own (times, for one) go out as their text, which the
        // driver converts; the value area holds nothing for them.
        bool FromText = TextBinding;
        if (IsNull) {
            F.BufferLength = SQL_NULL_DATA;
            ColumnSize = F.Size > 0 ? SQLULEN(F.Size) : 1;
        } else {
            try {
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
                    CType = SQL_C_UTINYINT;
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
                    F.PValue.AsTimeStamp.Fraction = F.TimeStampValue.Fraction * 1000000;
                    break;
                default:
                    if (IsInt64Binding(F)) {
                        F.PValue.AsInt64 = ZelStrToInt64(TrimControls(F.StrValue));
                        CType = SQL_C_SBIGINT;
                        SqlType = SQL_BIGINT;
                        ColumnSize = 19;
                    } else if (F.ValueType == SQL_C_DOUBLE || F.ValueType == SQL_BIGINT) {
                        F.PValue.AsFloat = ZelStrToFloat(TrimControls(F.StrValue));
                        CType = SQL_C_DOUBLE;
                    } else {
                        FromText = true;
                    }
                    break;
                }
            } catch (const EZelError &E) {
                F.ErrorMessage = E.message() + QStringLiteral(" Field: ") + F.FieldName +
                                 QStringLiteral(" Value: ") + F.StrValue + QLatin1Char(' ') +
                                 OdbcErrorText(Stmt, SQL_HANDLE_STMT);
                return false;
            }
            const bool AnsiText = F.ValueType != SQL_C_CHAR ||
                                  (IsAscii(F.StrValue) && F.AnsiStrValue.size() == F.StrValue.size());
            if (F.ODBCDataType == SQL_C_CHAR && AnsiText) {
                Buffer = F.AnsiStrValue.data();
                F.BufferLength = F.AnsiStrValue.size();
                ColumnSize = SQLULEN(qMax<qsizetype>(F.AnsiStrValue.size(), 1));
            } else if (FromText) {
                // Text the 8-bit code page cannot carry unchanged goes out as UTF-16.
                Buffer = const_cast<ushort *>(F.StrValue.utf16());
                CType = SQL_C_WCHAR;
                F.BufferLength = 2 * F.StrValue.size();
                ColumnSize = SQLULEN(qMax<qsizetype>(F.StrValue.size(), 1));
            } else {
                Buffer = &F.PValue;
                F.BufferLength = SQLLEN(ColumnSize);
            }
        }
        const SQLRETURN Result =
            Odbc.SQLBindParameter(Stmt, SQLUSMALLINT(Position + 1), SQL_PARAM_INPUT, CType, SqlType,
                                  ColumnSize, Digits, Buffer, 0, Indicator(F.BufferLength));
        if (Result != SQL_SUCCESS && Result != SQL_SUCCESS_WITH_INFO) {
            F.ErrorMessage = QStringLiteral("SQLBindParameter Failed for Field ") + F.FieldName +
                             QStringLiteral(" Value:") + F.StrValue + QLatin1Char(' ') +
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
    const SQLRETURN Result = Stmt ? Odbc.SQLExecute(Stmt) : SQLRETURN(SQL_INVALID_HANDLE);
    const QString Diagnostics = !Stmt ? NotPrepared()
                                : Result == SQL_SUCCESS || Result == SQL_NO_DATA
                                    ? QString()
                                    : OdbcErrorText(Stmt, SQL_HANDLE_STMT);
    // A procedure may answer with a result set; it must be closed before the next call.
    if (FConnection.TableType == ttStoredProcedure && Stmt == FHSMT)
        Odbc.SQLFreeStmt(Stmt, SQL_CLOSE);
    if (Result == SQL_SUCCESS || Result == SQL_NO_DATA)
        return true;
    if (Result == SQL_SUCCESS_WITH_INFO) {
        GLM.Status = QStringLiteral("Warning");
        GLM.MessageText = QLatin1String(Name) + QStringLiteral(" succeeded with information:") + Diagnostics;
        WriteLogMessage(GLM);
        return true;
    }
    return StatementFailed(Name, Diagnostics);
}

bool TOdbcWritePathDM::ExecuteInsert()
{
    return !TakeKeyCheckFailure() && ExecuteStatement(FHSMT, "Insert");
}

bool TOdbcWritePathDM::UpdateData()
{
    return !TakeKeyCheckFailure() && ExecuteStatement(FUHSMT, "Update");
}

bool TOdbcWritePathDM::DeleteData()
{
    return ExecuteStatement(FDHSMT, "Delete");
}

bool TOdbcWritePathDM::CheckUpdateKey()
{
    TakeKeyCheckFailure();
    if (!ExecuteStatement(FCHSMT, "Count")) {
        KeyCheckFailed();
        return false;
    }
    QString Error;
    const bool Fetched = OdbcColumnText(FCHSMT, CountFieldDescs, Error);
    Odbc.SQLCloseCursor(FCHSMT);
    if (!Fetched) {
        KeyCheckFailed();
        return StatementFailed("Count", Error.isEmpty() ? QStringLiteral(" no row") : Error);
    }
    return CountFieldDescs[0].StrValue.toDouble() > 0;
}

void TOdbcWritePathDM::FreeStatements()
{
    for (SQLHSTMT *Stmt : {&FHSMT, &FCHSMT, &FUHSMT, &FDHSMT}) {
        if (*Stmt)
            Odbc.SQLFreeHandle(SQL_HANDLE_STMT, *Stmt);
        *Stmt = nullptr;
    }
}

bool TOdbcWritePathDM::FinishOdbcLoad(QString &Error)
{
    bool ScriptFailed = false;
    // After an abort or a failed start the script after is neither run nor logged.
    if (ExecutionAborted || FStartFailed) {
        SqlAfter.clear();
    } else {
        try {
            ExecuteScript(SqlAfter);
        } catch (const EZelError &E) {
            ++Errors;
            Error = E.message();
            ScriptFailed = true;
        }
    }
    bool Result = !ScriptFailed;
    if (FTransaction) {
        if (!ExecutionAborted && !Failed && !FStartFailed && !ScriptFailed) {
            Result = OdbcCommit(FHDBC, Error);
            Errors += Result ? 0 : 1;
        } else {
            QString RollbackError;
            if (!OdbcRollback(FHDBC, RollbackError))
                Error += RollbackError;
            Error += QStringLiteral("Transformation was rolled back");
            Result = false;
        }
    }
    FTransaction = false;
    FStartFailed = false;
    FreeStatements();
    Disconnect();
    return Result;
}

bool TOdbcWritePathDM::StartSqlScript(QString &Error)
{
    if (FConnection.ConnectionType == dtODBC)
        return ConnectOdbc(FConnection.ServerName, FConnection.UserName, FConnection.Password, Error);
    return ConnectOdbc(WriterOdbcConnectionString(FConnection), QString(), QString(), Error);
}

bool TOdbcWritePathDM::ExecSql(const QString &Sql, QString &ErrorMessage)
{
    return OdbcExecSql(FHDBC, Sql, ErrorMessage);
}

bool TOdbcWritePathDM::EndSqlScript(QString &)
{
    Disconnect();
    return true;
}

} // namespace ferrolin
