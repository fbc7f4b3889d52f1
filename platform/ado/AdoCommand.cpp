/*
 * Runs SQL text with named parameters over one ODBC statement handle. SetCommandText rewrites the
 * text and fills Parameters together with the position map; the caller then sets values, and
 * BindAndExecute follows the map, turns each value into a byte buffer and binds it before
 * executing. The handle is made on first need, kept for repeated executions and dropped when the
 * text changes. Both public execute methods close the cursor before they return, so the same
 * prepared handle can run again.
 */
#include "platform/ado/AdoCommand.h"

#include "foundation/SqlScript.h"
#include "odbc/ODBCUnBinding.h"
#include "odbc/ODBCUnStatements.h"

#include <cstring>

namespace ferrolin {

namespace {

// Copies the memory of Value as it stands, so T must be a plain number or C struct. The copy lets
// the bound buffer outlive a local such as the timestamp struct.
template<typename T>
QByteArray BytesOf(const T &Value)
{
    return QByteArray(reinterpret_cast<const char *>(&Value), sizeof Value);
}

} // namespace

// The setters leave DataType alone. Binding and ValueText pick the value field by DataType, so the
// caller has to set a type that matches the setter used.
void TAdoParameter::SetText(const QString &Value)
{
    IsNull = false;
    Text = Value;
}

void TAdoParameter::SetFloat(double Value)
{
    IsNull = false;
    Float = Value;
}

void TAdoParameter::SetInteger(qint32 Value)
{
    IsNull = false;
    Integer = Value;
}

// The array order is fixed: ValueText and BindAndExecute read the parts by index. Nothing is
// range-checked here.
void TAdoParameter::SetDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second,
                                int Milliseconds)
{
    IsNull = false;
    const int parts[7] = {Year, Month, Day, Hour, Minute, Second, Milliseconds};
    std::copy(std::begin(parts), std::end(parts), std::begin(DateTime));
}

void TAdoParameter::SetBlob(const QByteArray &Value)
{
    IsNull = false;
    Bytes = Value;
}

// NULL wins over the type, and types without a case of their own show Text. A blob shows just its
// size, so three bytes give "(3 bytes)".
QString TAdoParameter::ValueText() const
{
    if (IsNull)
        return QStringLiteral("Null");
    switch (DataType) {
    case TAdoDataType::Float:
        return OdbcFloatText(Float);
    case TAdoDataType::Integer:
        return QString::number(Integer);
    case TAdoDataType::DateTime:
        return OdbcTimestampText(DateTime[0], DateTime[1], DateTime[2], DateTime[3], DateTime[4], DateTime[5],
                                 DateTime[6]);
    case TAdoDataType::Blob:
        return QStringLiteral("(%1 bytes)").arg(Bytes.size());
    default:
        return Text;
    }
}

// Markers named x, y and x give three "?", Names x and y, and Positions 0, 1, 0.
void ParseNamedParameters(const QString &Text, TSqlSyntax Syntax, QString &OdbcText, QStringList &Names,
                          std::vector<int> &Positions)
{
    OdbcText.clear();
    Names.clear();
    Positions.clear();
    // End of the part of Text already written out. The copying relies on the markers coming in
    // ascending order.
    qsizetype copied = 0;
    for (const TSqlMarker &marker : FindSqlMarkers(Text, Syntax)) {
        // A "?" goes to the driver as it stands.
        if (marker.Name.isEmpty())
            continue;
        qsizetype index = Names.indexOf(marker.Name);
        if (index < 0) {
            index = Names.size();
            Names << marker.Name;
        }
        Positions.push_back(int(index));
        OdbcText += QStringView(Text).mid(copied, marker.Start - copied);
        OdbcText += QLatin1Char('?');
        copied = marker.Start + marker.Length;
    }
    // The rest after the last replaced marker; without one this is the whole text.
    OdbcText += QStringView(Text).mid(copied);
}

void TAdoCommand::SetCommandText(const QString &Text, bool ParamCheck)
{
    // The old handle was prepared from the old text and must not be executed for the new one.
    Unprepare();
    FCommandText = Text;
    Parameters.clear();
    if (!ParamCheck) {
        // With an empty position map BindAndExecute binds nothing.
        FOdbcText = Text;
        FPositions.clear();
        return;
    }
    QStringList names;
    // The dialect comes from the connection string, so that has to be set before the command text.
    ParseNamedParameters(Text, OleDbSqlSyntax(FConnection.ConnectionString), FOdbcText, names, FPositions);
    // Parameters takes the order of names, because the position map holds indexes into it;
    // reordering Parameters would bind values to the wrong markers. A new parameter stays NULL
    // until a setter is called.
    for (const QString &name : names) {
        TAdoParameter parameter;
        parameter.Name = name;
        Parameters.push_back(parameter);
    }
}

// The pointer leads into the Parameters vector and is valid until that vector changes, as in the
// next SetCommandText.
TAdoParameter *TAdoCommand::ParamByName(const QString &Name)
{
    for (TAdoParameter &parameter : Parameters) {
        if (parameter.Name.compare(Name, Qt::CaseInsensitive) == 0)
            return &parameter;
    }
    return nullptr;
}

bool TAdoCommand::Prepare(QString &Error)
{
    Unprepare();
    if (!FConnection.Connected()) {
        Error = QStringLiteral("The connection is not open");
        return false;
    }
    return OdbcPrepare(nullptr, FConnection.Handle(), FStmt, FOdbcText, Error);
}

// Can be called without a handle. Call it before the connection closes, since an ODBC disconnect
// also drops the connection's statements.
void TAdoCommand::Unprepare()
{
    if (FStmt)
        Odbc.SQLFreeHandle(SQL_HANDLE_STMT, FStmt);
    FStmt = nullptr;
}

bool TAdoCommand::BindAndExecute(QString &Error)
{
    if (!FStmt && !Prepare(Error))
        return false;
    // The attribute is an integer passed in a pointer argument, and it must be set before the
    // execution it limits.
    if (CommandTimeout > 0)
        Odbc.SQLSetStmtAttrW(FStmt, SQL_ATTR_QUERY_TIMEOUT,
                             reinterpret_cast<SQLPOINTER>(SQLULEN(CommandTimeout)), 0);
    // SQLBindParameter keeps the addresses of buffer and indicator until SQLExecute reads them.
    // FBound therefore gets its full size before the loop; growing it inside would move the
    // indicators already bound.
    FBound.assign(FPositions.size(), TBound());
    for (size_t k = 0; k < FPositions.size(); ++k) {
        const TAdoParameter &p = Parameters[size_t(FPositions[k])];
        TBound &bound = FBound[k];
        // These defaults serve the text case, which also takes parameters of unknown type.
        SQLSMALLINT cType = SQL_C_WCHAR;
        SQLSMALLINT sqlType = SQL_WVARCHAR;
        SQLULEN columnSize = 1;
        SQLSMALLINT digits = 0;
        switch (p.DataType) {
        case TAdoDataType::Float:
            cType = SQL_C_DOUBLE;
            sqlType = SQL_DOUBLE;
            columnSize = 15;
            bound.Data = BytesOf(p.Float);
            break;
        case TAdoDataType::Integer:
            cType = SQL_C_LONG;
            sqlType = SQL_INTEGER;
            columnSize = 10;
            bound.Data = BytesOf(p.Integer);
            break;
        case TAdoDataType::DateTime: {
            SQL_TIMESTAMP_STRUCT ts{};
            ts.year = SQLSMALLINT(p.DateTime[0]);
            ts.month = SQLUSMALLINT(p.DateTime[1]);
            ts.day = SQLUSMALLINT(p.DateTime[2]);
            ts.hour = SQLUSMALLINT(p.DateTime[3]);
            ts.minute = SQLUSMALLINT(p.DateTime[4]);
            ts.second = SQLUSMALLINT(p.DateTime[5]);
            // ODBC counts the fraction in billionths of a second: 250 milliseconds become
            // 250000000.
            ts.fraction = SQLUINTEGER(p.DateTime[6]) * 1000000u;
            cType = SQL_C_TYPE_TIMESTAMP;
            sqlType = SQL_TYPE_TIMESTAMP;
            // "YYYY-MM-DD HH:MM:SS.mmm" has 23 characters, three of them decimals.
            columnSize = 23;
            digits = 3;
            bound.Data = BytesOf(ts);
            break;
        }
        case TAdoDataType::Blob:
            cType = SQL_C_BINARY;
            sqlType = SQL_LONGVARBINARY;
            bound.Data = p.Bytes;
            columnSize = SQLULEN(std::max<qsizetype>(p.Bytes.size(), 1));
            break;
        default:
            // The buffer counts bytes, the column size characters: "abc" gives 6 and 3. An empty
            // text still declares a size of 1.
            bound.Data = QByteArray(reinterpret_cast<const char *>(p.Text.utf16()), p.Text.size() * 2);
            columnSize = SQLULEN(std::max<qsizetype>(p.Text.size(), 1));
            break;
        }
        // Taken before the padding below, so an empty value is sent with length 0 and not 2. NULL
        // overrides whatever the value field holds.
        bound.Indicator = p.IsNull ? SQL_NULL_DATA : SQLLEN(bound.Data.size());
        // A zero-length value still needs a buffer to point at.
        if (bound.Data.isEmpty())
            bound.Data = QByteArray(2, '\0');
        // ODBC numbers parameters from 1. The non-const data() also detaches a blob from the
        // parameter's shared bytes, so the driver gets the address of a private buffer.
        const SQLRETURN result =
            Odbc.SQLBindParameter(FStmt, SQLUSMALLINT(k + 1), SQL_PARAM_INPUT, cType, sqlType, columnSize,
                                  digits, bound.Data.data(), bound.Data.size(), &bound.Indicator);
        if (!OdbcSucceeded(result)) {
            Error = QStringLiteral("The value of the parameter ") + p.Name +
                    QStringLiteral(" could not be handed to the driver:") +
                    OdbcErrorText(FStmt, SQL_HANDLE_STMT);
            return false;
        }
    }
    const SQLRETURN result = Odbc.SQLExecute(FStmt);
    // SQL_NO_DATA is what an update or delete that matched no row returns, so it counts as
    // success.
    if (result == SQL_SUCCESS || result == SQL_SUCCESS_WITH_INFO || result == SQL_NO_DATA)
        return true;
    Error = OdbcErrorText(FStmt, SQL_HANDLE_STMT);
    if (Error.isEmpty())
        Error = QStringLiteral(" the statement failed without a message from the driver");
    return false;
}

bool TAdoCommand::Execute(QString &Error)
{
    const bool ok = BindAndExecute(Error);
    // The handle is null when preparing failed. SQL_CLOSE drops the cursor but keeps the prepared
    // statement.
    if (FStmt)
        Odbc.SQLFreeStmt(FStmt, SQL_CLOSE);
    return ok;
}

// A NULL value and a missing row both give 0 with success; false is left for a failed execution,
// fetch or conversion.
bool TAdoCommand::ExecuteScalar(qint64 &Value, QString &Error)
{
    Value = 0;
    if (!BindAndExecute(Error)) {
        if (FStmt)
            Odbc.SQLFreeStmt(FStmt, SQL_CLOSE);
        return false;
    }
    bool ok = true;
    const SQLRETURN fetched = Odbc.SQLFetch(FStmt);
    if (OdbcSucceeded(fetched)) {
        SQLBIGINT number = 0;
        SQLLEN indicator = 0;
        if (OdbcSucceeded(Odbc.SQLGetData(FStmt, 1, SQL_C_SBIGINT, &number, sizeof number, &indicator))) {
            Value = indicator == SQL_NULL_DATA ? 0 : number;
        } else {
            Error = OdbcErrorText(FStmt, SQL_HANDLE_STMT);
            ok = false;
        }
    } else if (fetched != SQL_NO_DATA) {
        Error = OdbcErrorText(FStmt, SQL_HANDLE_STMT);
        ok = false;
    }
    Odbc.SQLFreeStmt(FStmt, SQL_CLOSE);
    return ok;
}

} // namespace ferrolin
