/*
 * Maps the SQL type a driver reports to the C type used for fetching, the C type of the held value
 * and the SQL type of the parameter, adjusting Size where needed. Character types need Size set on
 * entry, 0 meaning unbounded; a repeated call would add the terminator room again.
 */
#include "odbc/ODBCUnTypeMapping.h"

#include <sqlext.h>
#include <sqlucode.h>

namespace ferrolin {

void OdbcMapParamTypes(SQLSMALLINT SqlType, TODBCFieldDesc &Desc)
{
    auto set = [&Desc](SQLSMALLINT Fetch, SQLSMALLINT Value, SQLSMALLINT Param) {
        Desc.ODBCDataType = Fetch;
        Desc.ValueType = Value;
        Desc.ParamType = Param;
    };
    switch (SqlType) {
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_BIGINT:
        set(SQL_C_WCHAR, SQL_C_WCHAR, SqlType);
        break;
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
        set(SQL_C_DOUBLE, SQL_C_DOUBLE, SQL_DOUBLE);
        Desc.Size = 8;
        break;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        set(SQL_C_CHAR, SQL_C_BINARY, SQL_LONGVARBINARY);
        Desc.Size = 0;
        break;
    case SQL_LONGVARCHAR:
        set(SQL_C_CHAR, SQL_C_CHAR, SQL_LONGVARCHAR);
        Desc.Size = 0;
        break;
    case SQL_WLONGVARCHAR:
        set(SQL_C_WCHAR, SQL_C_WCHAR, SQL_WLONGVARCHAR);
        Desc.Size = 0;
        break;
    case SQL_GUID:
        set(SQL_C_CHAR, SQL_C_CHAR, SQL_GUID);
        break;
    case SQL_CHAR:
    case SQL_VARCHAR:
        // A bounded text whose Size differs from Length goes wide with Size unchanged. Otherwise
        // one byte is added for the terminator: 20 becomes 21, while 0 stays 0.
        if (Desc.Size != 0 && Desc.Size != Desc.Length) {
            set(SQL_C_WCHAR, SQL_C_WCHAR, SQL_C_WCHAR);
        } else {
            set(SQL_C_CHAR, SQL_C_CHAR, Desc.Size == 0 ? SQLSMALLINT(SQL_LONGVARCHAR) : SqlType);
            if (Desc.Size > 0)
                Desc.Size += 1;
        }
        break;
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case -152: // SQL_SS_XML
        set(SQL_C_WCHAR, SQL_C_WCHAR, Desc.Size == 0 ? SQLSMALLINT(SQL_WLONGVARCHAR) : SqlType);
        // Room for the two-byte wide terminator: 40 becomes 42.
        if (Desc.Size > 0)
            Desc.Size += 2;
        break;
    default:
        break;
    }
}

} // namespace ferrolin
