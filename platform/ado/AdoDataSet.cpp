/*
 * Runs a query on an open connection and steps through its rows once, forward. Open makes the
 * statement, lets the ODBC layer describe the columns in FFields, derives a parallel list of field
 * definitions and fetches the first row. Next overwrites the values in FFields, so a caller must
 * copy what it wants to keep. Close releases the statement and empties both lists, after which no
 * field may be read until the next Open.
 */
#include "platform/ado/AdoDataSet.h"

#include "foundation/ZelException.h"
#include "odbc/ODBCUnStatements.h"

namespace ferrolin {

QString AdoFieldClassName(qint16 SqlType, qint32 Precision)
{
    switch (SqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
        return QStringLiteral("STRING");
    case SQL_WCHAR:
    case SQL_WVARCHAR:
        return QStringLiteral("WIDESTRING");
    case SQL_LONGVARCHAR:
        return QStringLiteral("MEMO");
    case SQL_WLONGVARCHAR:
        return QStringLiteral("WIDEMEMO");
    case SQL_INTEGER:
        return QStringLiteral("INTEGER");
    case SQL_SMALLINT:
        return QStringLiteral("SMALLINT");
    case SQL_TINYINT:
        return QStringLiteral("BYTE");
    case SQL_BIT:
        return QStringLiteral("BOOLEAN");
    case SQL_BIGINT:
        return QStringLiteral("LARGEINT");
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        // 18 digits still give "BCD", 19 give "FMTBCD".
        return Precision > 18 ? QStringLiteral("FMTBCD") : QStringLiteral("BCD");
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
        return QStringLiteral("FLOAT");
    // Date and time types are accepted under their ODBC 2 and ODBC 3 codes.
    case SQL_DATE:
    case SQL_TYPE_DATE:
        return QStringLiteral("DATE");
    case SQL_TIME:
    case SQL_TYPE_TIME:
        return QStringLiteral("TIME");
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP:
        return QStringLiteral("DATETIME");
    case SQL_BINARY:
        return QStringLiteral("BYTES");
    case SQL_VARBINARY:
        return QStringLiteral("VARBYTES");
    case SQL_LONGVARBINARY:
        return QStringLiteral("BLOB");
    case SQL_GUID:
        return QStringLiteral("GUID");
    // Driver-specific types and the unknown type 0 end here.
    default:
        return QStringLiteral("VARIANT");
    }
}

bool TAdoDataSet::Open(QString &Error)
{
    Close();
    if (!FConnection.Connected()) {
        Error = QStringLiteral("The connection is not open");
        return false;
    }
    if (Odbc.SQLAllocHandle(SQL_HANDLE_STMT, FConnection.Handle(), &FStmt) != SQL_SUCCESS) {
        Error = QStringLiteral("The driver could not make a statement:") +
                OdbcErrorText(FConnection.Handle(), SQL_HANDLE_DBC);
        FStmt = nullptr;
        return false;
    }
    // Close after a failure frees the handle, so Active() is false, and drops any columns already
    // described.
    if (!OdbcRunQuery(FStmt, CommandText, FFields, Error, false, dsOleDb, CommandTimeout)) {
        Close();
        return false;
    }
    for (size_t i = 0; i < FFields.size(); ++i) {
        // The attribute calls are not checked; one that fails leaves its 0, and type 0 becomes
        // "VARIANT".
        SQLLEN type = 0;
        SQLLEN precision = 0;
        SQLLEN scale = 0;
        const auto column = SQLUSMALLINT(i + 1);
        Odbc.SQLColAttributeW(FStmt, column, SQL_DESC_CONCISE_TYPE, nullptr, 0, nullptr, &type);
        Odbc.SQLColAttributeW(FStmt, column, SQL_DESC_PRECISION, nullptr, 0, nullptr, &precision);
        Odbc.SQLColAttributeW(FStmt, column, SQL_DESC_SCALE, nullptr, 0, nullptr, &scale);
        TAdoFieldDef def;
        def.Name = FFields[i].FieldName;
        def.ClassName = AdoFieldClassName(qint16(type), qint32(precision));
        def.Required = FFields[i].Mandatory;
        // A NUMERIC(12,2) column gets Precision 12 and Size 2. Memos and blobs match neither
        // branch and keep Size 0.
        if (type == SQL_NUMERIC || type == SQL_DECIMAL) {
            def.Precision = qint32(precision);
            def.Size = qint32(scale);
        } else if (def.ClassName.contains(QLatin1String("STRING")) ||
                   def.ClassName.contains(QLatin1String("BYTES")) || def.ClassName == QLatin1String("GUID")) {
            def.Size = FFields[i].Length;
        }
        FFieldDefs.push_back(def);
    }
    // Next can set the flag but never clears it, so it is cleared first. An empty result sets it
    // again at once; a first fetch that fails raises from here.
    FEof = false;
    Next();
    return true;
}

void TAdoDataSet::Next()
{
    QString error;
    if (!OdbcColumnText(FStmt, FFields, error)) {
        // Set before the error is raised, so a loop on Eof also ends after a failure. No error
        // text means the rows are simply used up.
        FEof = true;
        if (!error.isEmpty())
            throw EZelError(error);
    }
}

void TAdoDataSet::Close()
{
    if (FStmt) {
        Odbc.SQLFreeStmt(FStmt, SQL_CLOSE);
        Odbc.SQLFreeHandle(SQL_HANDLE_STMT, FStmt);
    }
    FStmt = nullptr;
    FFields.clear();
    FFieldDefs.clear();
    // A closed data set reads as being at its end.
    FEof = true;
}

} // namespace ferrolin
