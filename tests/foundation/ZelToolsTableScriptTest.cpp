/*
 * Checks the exact text of the CREATE TABLE scripts that CreateTableStatement writes for several
 * database kinds. The column helper builds the field records, and typeOf cuts the type text of a
 * single column out of a script, so one table of cases can cover the dialects. The last test turns
 * to the column names and how each kind quotes and escapes them. Comparisons are byte for byte, so
 * line breaks and spacing count too.
 */
#include "foundation/ZelToolsTableScript.h"

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

TODBCFieldDesc column(const char *Name, const char *Type, int Length = 0, int Scale = 0)
{
    // Length fills Precision as well, so column("c", "NUMERIC", 10, 2) describes ten digits with
    // two decimals in both fields.
    TODBCFieldDesc d;
    d.FieldName = QString::fromUtf8(Name);
    d.DataType = QString::fromUtf8(Type);
    d.Length = Length;
    d.Precision = Length;
    d.Scale = Scale;
    return d;
}

// The type text of one column in a dialect: the script's middle line without name and comma.
std::string typeOf(const TODBCFieldDesc &Column, TDataSourceType Dialect)
{
    // With one column the script is "create table T (\r\n[c] DATE)", two lines when split at the
    // LF. The text after the first space of the second line is "DATE)", and dropping its last
    // character, the closing parenthesis, leaves "DATE". The column name must hold no space.
    const QByteArray script = CreateTableStatement("T", {Column}, Dialect);
    const QList<QByteArray> lines = script.split('\n');
    EXPECT_EQ(lines.size(), 2);
    const QByteArray line = lines.value(1);
    return line.mid(line.indexOf(' ') + 1).chopped(1).toStdString();
}

} // namespace

TEST(ZelToolsTableScript, ScriptOfTwoColumns)
{
    const QByteArray script =
        CreateTableStatement("TableName", {column("A", "INTEGER"), column("B", "VARCHAR", 20)}, dsSqlServer);
    EXPECT_EQ(script, QByteArray("create table TableName (\r\n[A] INTEGER,\r\n[B] VARCHAR(20))"));
    EXPECT_EQ(CreateTableStatement("TableName", {}, dsSqlServer), QByteArray("create table TableName )"));
}

TEST(ZelToolsTableScript, TypeTextsPerDialect)
{
    struct Case
    {
        TODBCFieldDesc column;
        const char *oracle;
        const char *sqlServer;
    } cases[] = {
        {column("c", "DATETIME"), "DATE", "DATETIME"},
        {column("c", "SMALLDATETIME"), "DATE", "DATETIME"},
        {column("c", "XML", 40), "CHAR(40)", "CHAR(40)"},
        {column("c", "CHAR", 3), "CHAR(3)", "CHAR(3)"},
        {column("c", "NVARCHAR2", 10), "NVARCHAR(10)", "NVARCHAR(10)"},
        {column("c", "BLOB"), "BLOB", "IMAGE"},
        {column("c", "NTEXT"), "NCLOB", "NTEXT"},
        {column("c", "MEMO"), "CLOB", "TEXT"},
        // Length and scale both survive: NUMERIC(10,2) stays NUMERIC(10,2).
        {column("c", "NUMERIC", 10, 2), "NUMBER(10,2)", "NUMERIC(10,2)"},
        {column("c", "DECIMAL", 18, 0), "NUMBER(18,0)", "NUMERIC(18,0)"},
        {column("c", "NUMBER", 0, 0), "NUMBER", "FLOAT"},
        {column("c", "DOUBLE", 15, 0), "FLOAT", "FLOAT"},
        {column("c", "BIGINT", 19), "NUMBER(19)", "BIGINT"},
        {column("c", "INT64", 19), "NUMBER(19)", "BIGINT"},
        {column("c", "BIT", 1), "INTEGER", "INTEGER"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(typeOf(c.column, dsOracle), c.oracle) << c.column.DataType.toStdString();
        EXPECT_EQ(typeOf(c.column, dsSqlServer), c.sqlServer) << c.column.DataType.toStdString();
        // Each case falls back to CHAR with the column's length here, whatever its type: BIGINT of
        // length 19 gives CHAR(19), and DATETIME gives CHAR(0).
        EXPECT_EQ(typeOf(c.column, dsPostgreSQL), "CHAR(" + std::to_string(c.column.Length) + ")");
    }
}

TEST(ZelToolsTableScript, ColumnNamesStayInsideTheirQuotes)
{
    // A name already in brackets, one holding a closing bracket, and one whose double quote would
    // end an Oracle name early and smuggle in a second column.
    const TODBCFieldDescs columns = {column("[ID]", "INTEGER"), column("a]b", "INTEGER"),
                                     column("x\" INTEGER, y", "INTEGER")};
    EXPECT_EQ(
        CreateTableStatement("T", columns, dsSqlServer),
        QByteArray("create table T (\r\n[ID] INTEGER,\r\n[a]]b] INTEGER,\r\n[x\" INTEGER, y] INTEGER)"));
    // Oracle doubles only the double quote; the bracket in a]b is an ordinary character here. The
    // outer brackets of [ID] are dropped before quoting.
    EXPECT_EQ(
        CreateTableStatement("T", columns, dsOracle),
        QByteArray(
            "create table T (\r\n\"ID\" INTEGER,\r\n\"a]b\" INTEGER,\r\n\"x\"\" INTEGER, y\" INTEGER)"));
    // Each kind's own quotes; a kind whose quotes its connection text tells gets the standard ones.
    const TODBCFieldDescs tick = {column("a`b", "INTEGER")};
    EXPECT_EQ(CreateTableStatement("T", tick, dsMySql), QByteArray("create table T (\r\n`a``b` CHAR(0))"));
    EXPECT_EQ(CreateTableStatement("T", columns, dsAccess).split('\n').value(2),
              QByteArray("[a]]b] CHAR(0),\r"));
    EXPECT_EQ(CreateTableStatement("T", tick, dsOleDb), QByteArray("create table T (\r\n\"a`b\" CHAR(0))"));
}
