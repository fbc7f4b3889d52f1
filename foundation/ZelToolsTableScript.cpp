/*
 * Builds the text of a CREATE TABLE statement from a table name and a list of column descriptions.
 * CreateTableStatement writes one line per column, joining the quoted name from columnName with
 * the type from typeText. typeText asks the dialect which family of type names applies and, unless
 * that is plain CHAR, sorts the source type with classOf and leaves precision and scale to
 * exactNumber. The text stays a QString until the 8-bit conversion at the very end.
 */
#include "foundation/ZelToolsTableScript.h"

#include "foundation/DbDialect.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsIdentifiers.h"

#include <QSet>

namespace ferrolin {

namespace {

// Source type names reduced to the classes that typeText switches on; tcNone stands for a name
// that classOf does not recognise.
enum TypeClass
{
    tcNone,
    tcFixedChar,
    tcVarChar,
    tcFixedNChar,
    tcVarNChar,
    tcBytes,
    tcLongText,
    tcLongNText,
    tcExactNumber,
    tcApproxNumber,
    tcInteger,
    tcBigInt,
    tcSmallInt,
    tcDateTime
};

// Apart from dates, a name must equal a table entry completely and in the same case: VARCHAR gives
// tcVarChar, VARCHAR(20) gives tcNone.
TypeClass classOf(const QString &DataType)
{
    struct Group
    {
        TypeClass type;
        QSet<QString> names;
    };
    static const Group groups[] = {
        {tcFixedChar, {"C", "CHAR", "FIXEDCHAR", "CHARACTER"}},
        {tcVarChar, {"CHAR VARYNG", "CHARACTER VARYNG", "VARCHAR2", "VARCHAR"}},
        {tcFixedNChar, {"NATIONAL CHARACTER", "NATIONAL CHAR", "NCHAR"}},
        {tcVarNChar,
         {"NVARCHAR", "NATIONAL CHARACTER VARYNG", "NATIONAL CHAR VARYNG", "NVARCHAR2", "WIDESTRING"}},
        {tcBytes,
         {"BINARY", "RAW", "VARBINARY", "BINARY VARYNG", "BLOB", "MEDIUMBLOB", "TINYBLOB", "LONGBLOB",
          "BLOB BINARY"}},
        {tcLongText, {"CBLOB", "MEMO", "TEXT", "LONGTEXT"}},
        {tcLongNText, {"NTEXT", "NCLOB"}},
        {tcExactNumber,
         {"NUMBER", "N", "DECIMAL", "NUMERIC", "MONEY", "CURRENCY", "DEC", "SMALLMONEY", "BCD", "FMTBCD"}},
        {tcApproxNumber, {"FLOAT", "REAL", "DOUBLE PRECISION", "DOUBLE"}},
        {tcInteger, {"INTEGER", "INT", "INT32", "WORD"}},
        {tcBigInt, {"INT64", "BIGINT"}},
        {tcSmallInt, {"SMALLINT", "TINYINT", "BIT"}},
    };
    // No name stands in two groups, so their order does not affect the result; keep it so when
    // adding names.
    for (const Group &group : groups) {
        if (group.names.contains(DataType))
            return group.type;
    }
    // Date types are matched by substring, which also catches forms such as TIMESTAMP(6). "D" has
    // to be compared whole, since a substring test would claim names like ROWID.
    if (DataType.contains(QLatin1String("TIMESTAMP")) || DataType.contains(QLatin1String("SMALLDATETIME")) ||
        DataType.contains(QLatin1String("DATE")) || DataType == QLatin1String("D") ||
        DataType.contains(QLatin1String("TIME")))
        return tcDateTime;
    return tcNone;
}

// Exact numbers keep their digits and scale: the column's size is the precision (query columns report
// it in Length) and Scale the decimal digits. Without a usable precision Oracle takes NUMBER as it is
// and SQL Server a FLOAT, which at least keeps the magnitude and the fraction.
QString exactNumber(const TODBCFieldDesc &Column, bool Oracle)
{
    const int precision = Column.Length;
    if (precision < 1 || precision > 38)
        return Oracle ? QStringLiteral("NUMBER") : QStringLiteral("FLOAT");
    // The scale is forced into 0 to precision: Length 10 with Scale 12 gives (10,10), and Scale -2
    // gives (10,0). The range check above guarantees a precision of at least 1, so the clamp
    // bounds are in order.
    const int scale = std::clamp(Column.Scale, 0, precision);
    return QStringLiteral("%1(%2,%3)")
        .arg(Oracle ? QStringLiteral("NUMBER") : QStringLiteral("NUMERIC"))
        .arg(precision)
        .arg(scale);
}

QString typeText(const TODBCFieldDesc &Column, TDataSourceType Dialect)
{
    const QString length = QString::number(Column.Length);
    const TScriptTypes types = DbDialectOf(Dialect).ScriptTypes;
    const bool oracle = types == TScriptTypes::Oracle;
    // Decided before the source type is looked at, so such a dialect gets CHAR even for numbers
    // and dates. Past this point, whatever is not Oracle gets the SQL Server names.
    if (types == TScriptTypes::Char)
        return QStringLiteral("CHAR(") + length + QLatin1Char(')');
    switch (classOf(Column.DataType)) {
    case tcVarChar:
        return QStringLiteral("VARCHAR(") + length + QLatin1Char(')');
    case tcFixedNChar:
        return QStringLiteral("NCHAR(") + length + QLatin1Char(')');
    case tcVarNChar:
        return QStringLiteral("NVARCHAR(") + length + QLatin1Char(')');
    case tcBytes:
        return oracle ? QStringLiteral("BLOB") : QStringLiteral("IMAGE");
    case tcLongText:
        return oracle ? QStringLiteral("CLOB") : QStringLiteral("TEXT");
    case tcLongNText:
        return oracle ? QStringLiteral("NCLOB") : QStringLiteral("NTEXT");
    case tcExactNumber:
        return exactNumber(Column, oracle);
    case tcApproxNumber:
        return QStringLiteral("FLOAT");
    case tcInteger:
    case tcSmallInt:
        return QStringLiteral("INTEGER");
    case tcBigInt:
        // The largest signed 64-bit value, 9223372036854775807, has 19 digits.
        return oracle ? QStringLiteral("NUMBER(19)") : QStringLiteral("BIGINT");
    case tcDateTime:
        return oracle ? QStringLiteral("DATE") : QStringLiteral("DATETIME");
    // Fixed-length text and unrecognised types share the CHAR(length) fallback below the switch.
    case tcFixedChar:
    case tcNone:
        break;
    }
    return QStringLiteral("CHAR(") + length + QLatin1Char(')');
}

// Column names arrive as the reader made them ("[ID]"); the brackets go and the name is quoted for
// the dialect, so a name from a source file cannot end its quotes early. A kind whose quotes are
// told by its connection text gets the standard ones.
QString columnName(const QString &FieldName, TDataSourceType Dialect)
{
    return DbDialectOf(Dialect).QuotedName(StripBrackets(FieldName));
}

bool isBlankOrControl(QChar C)
{
    return C.unicode() <= ' ';
}

} // namespace

QByteArray CreateTableStatement(const QByteArray &TableName, const TODBCFieldDescs &Columns,
                                TDataSourceType Dialect)
{
    static const QString crlf = QStringLiteral("\r\n");
    QString script = QStringLiteral("create table ") + AnsiToString(TableName) + QStringLiteral(" (") + crlf;
    for (const TODBCFieldDesc &column : Columns)
        script += columnName(column.FieldName, Dialect) + QLatin1Char(' ') + typeText(column, Dialect) +
                  QLatin1Char(',') + crlf;
    // Trimming must come before the closing bracket is set: each column line ends in a comma and
    // CR LF, so only after the line break is cut is the comma the last character. "ID INTEGER,"
    // plus CR LF thus ends as "ID INTEGER)".
    qsizetype start = 0;
    qsizetype end = script.size();
    while (start < end && isBlankOrControl(script.at(start)))
        ++start;
    while (end > start && isBlankOrControl(script.at(end - 1)))
        --end;
    script = script.mid(start, end - start);
    if (!script.isEmpty())
        script[script.size() - 1] = QLatin1Char(')');
    return StringToAnsi(script);
}

} // namespace ferrolin
