/*
 * Checks how OdbcMapParamTypes turns a reported SQL type, a byte size and a character length into
 * the types for fetching, for values and for parameters, and into a new buffer size. One table
 * holds inputs and expected results, and one loop runs each entry through a fresh descriptor.
 */
#include "odbc/ODBCUnTypeMapping.h"

#include <gtest/gtest.h>

#include <sqlext.h>

namespace ferrolin::test {
namespace {

TEST(ODBCTypeMapping, ParameterTypesByReportedType)
{
    struct Case
    {
        SQLSMALLINT Sql;
        qintptr Size;
        qint32 Length;
        SQLSMALLINT Fetch, Value, Param;
        qintptr NewSize;
    };
    // A VARCHAR whose size equals its length stays narrow and gains one terminator byte, 10 to 11.
    // With 40 bytes for 10 characters it becomes wide and keeps its size. A wide one gains two
    // bytes, 20 to 22.
    const Case cases[] = {
        {SQL_DECIMAL, 22, 20, SQL_C_WCHAR, SQL_C_WCHAR, SQL_DECIMAL, 22},
        {SQL_BIGINT, 8, 19, SQL_C_WCHAR, SQL_C_WCHAR, SQL_BIGINT, 8},
        {SQL_DOUBLE, 8, 15, SQL_C_DOUBLE, SQL_C_DOUBLE, SQL_DOUBLE, 8},
        {SQL_VARBINARY, 10, 10, SQL_C_CHAR, SQL_C_BINARY, SQL_LONGVARBINARY, 0},
        {SQL_VARCHAR, 10, 10, SQL_C_CHAR, SQL_C_CHAR, SQL_VARCHAR, 11},
        {SQL_VARCHAR, 0, 0, SQL_C_CHAR, SQL_C_CHAR, SQL_LONGVARCHAR, 0},
        {SQL_VARCHAR, 40, 10, SQL_C_WCHAR, SQL_C_WCHAR, SQL_C_WCHAR, 40},
        {SQL_WVARCHAR, 20, 10, SQL_C_WCHAR, SQL_C_WCHAR, SQL_WVARCHAR, 22},
        {SQL_WVARCHAR, 0, 0, SQL_C_WCHAR, SQL_C_WCHAR, SQL_WLONGVARCHAR, 0},
        {SQL_INTEGER, 4, 10, SQL_INTEGER, SQL_INTEGER, SQL_INTEGER, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Sql << " size " << c.Size);
        TODBCFieldDesc d;
        // All three types start as the reported one, as the SQL_INTEGER entry expects them to
        // remain.
        d.ODBCDataType = d.ValueType = d.ParamType = c.Sql;
        d.Size = c.Size;
        d.Length = c.Length;
        OdbcMapParamTypes(c.Sql, d);
        EXPECT_EQ(d.ODBCDataType, c.Fetch);
        EXPECT_EQ(d.ValueType, c.Value);
        EXPECT_EQ(d.ParamType, c.Param);
        EXPECT_EQ(d.Size, c.NewSize);
    }
}

} // namespace
} // namespace ferrolin::test
