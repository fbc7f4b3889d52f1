/*
 * Reads catalogue information through ODBC: servers, databases, tables, procedures, data sources,
 * primary keys, and the columns of tables and parameters of procedures. The functions that need a
 * connection open their own, held in a TCatalogueConnection whose destructor releases it on each
 * return. Results are read by binding buffers to the statement once and then fetching row after
 * row into them. Qualified names are split and joined with the separator the driver reports.
 * Column details come in two passes, a description of an empty select and then the catalogue rows,
 * which overwrite the same records by position.
 */
#include "odbc/ODBCUnCatalogue.h"

#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsIdentifiers.h"
#include "odbc/ODBCUnBulkCopy.h"
#include "odbc/ODBCUnNames.h"
#include "odbc/ODBCUnStatements.h"
#include "odbc/ODBCUnTypeMapping.h"

#include <vector>

namespace ferrolin {

namespace {

// Names up to this many characters arrive whole (identifiers have at most 128).
constexpr int NameChars = 512;
// Defaults and remarks up to this many characters arrive whole.
constexpr int TextChars = 4096;

// The handles of one catalogue operation, released on every way out.
struct TCatalogueConnection
{
    SQLHENV Env = SQL_NULL_HENV;
    SQLHDBC Dbc = SQL_NULL_HDBC;
    SQLHSTMT Stmt = SQL_NULL_HSTMT;

    // The statement belongs to the connection, so it goes first.
    ~TCatalogueConnection()
    {
        FreeStatement();
        OdbcDisconnect(Env, Dbc);
    }
    void FreeStatement()
    {
        // Without a loaded ODBC library there is no function to call, so the handle is just
        // dropped. Resetting it makes a second call do nothing, which matters when
        // OdbcTableColumns has freed the statement before the destructor runs.
        if (Stmt && OdbcLibraryHandle)
            Odbc.SQLFreeHandle(SQL_HANDLE_STMT, Stmt);
        Stmt = SQL_NULL_HSTMT;
    }
    // Overwrites Stmt, so a statement already held has to be freed first or its handle is lost.
    bool AllocStatement(QString &Error)
    {
        if (Odbc.SQLAllocHandle(SQL_HANDLE_STMT, Dbc, &Stmt) != SQL_SUCCESS) {
            Error = OdbcFailureText("The driver could not make a statement:", Dbc, SQL_HANDLE_DBC);
            return false;
        }
        return true;
    }
};

// A bound wide-text result column.
struct TWideColumn
{
    std::vector<SQLWCHAR> Buffer;
    SQLLEN Indicator = 0;

    // One element more than asked for, for the closing zero: 512 characters need 513 elements.
    explicit TWideColumn(int Characters)
        : Buffer(size_t(Characters) + 1, 0)
    {}
    // The driver keeps the addresses of the buffer and of Indicator and writes to them at each
    // fetch. After this call the column must not be moved or resized until the last fetch.
    void Bind(SQLHSTMT Stmt, SQLUSMALLINT Column)
    {
        // The buffer length is in bytes, not characters: 513 elements are 1026 bytes where
        // SQLWCHAR has two.
        Odbc.SQLBindCol(Stmt, Column, SQL_C_WCHAR, Buffer.data(), SQLLEN(Buffer.size() * sizeof(SQLWCHAR)),
                        &Indicator);
    }
    // For a null value the driver sets the indicator and leaves the buffer alone, so the indicator
    // has to be tested before the buffer is read.
    QString Text() const { return Indicator == SQL_NULL_DATA ? QString() : FromSqlW(Buffer.data()); }
    void Clear()
    {
        Buffer[0] = 0;
        Indicator = 0;
    }
};

// A bound 8-bit result column.
struct TAnsiColumn
{
    QByteArray Buffer;
    SQLLEN Indicator = 0;

    explicit TAnsiColumn(int Characters)
        : Buffer(Characters + 1, '\0')
    {}

    void Bind(SQLHSTMT Stmt, SQLUSMALLINT Column)
    {
        // The non-const data() also detaches the array. listObjects copies its columns from one
        // prototype, and those copies share their bytes until this call gives each its own memory.
        Odbc.SQLBindCol(Stmt, Column, SQL_C_CHAR, Buffer.data(), Buffer.size(), &Indicator);
    }
    QString Text() const
    {
        // Building the array from a plain pointer stops at the first zero byte: "dbo" in a buffer
        // of 513 bytes gives 3 bytes, not 513.
        return Indicator == SQL_NULL_DATA ? QString() : AnsiToString(QByteArray(Buffer.constData()));
    }
};

// CType has to match T, SQL_C_SSHORT for SQLSMALLINT and SQL_C_SLONG for SQLINTEGER; the compiler
// does not check it. A null value leaves Value as it was, so readers look at Indicator where null
// matters.
template<typename T>
struct TNumberColumn
{
    T Value = 0;
    SQLLEN Indicator = 0;

    void Bind(SQLHSTMT Stmt, SQLUSMALLINT Column, SQLSMALLINT CType)
    {
        Odbc.SQLBindCol(Stmt, Column, CType, &Value, sizeof Value, &Indicator);
    }
};

// A driver that reports no separator, or fails to answer, gets "."; the error is dropped because
// the fallback covers it.
QString separatorOf(SQLHDBC Dbc)
{
    QString error;
    const QString separator = OdbcGetInfoText(Dbc, SQL_CATALOG_NAME_SEPARATOR, error);
    return separator.trimmed().isEmpty() ? QStringLiteral(".") : separator;
}

QString qualifiedEntry(const QString &Catalog, const QString &Schema, const QString &Name,
                       const QString &Separator)
{
    // A catalog without a schema is left out, so the parts given are ("", "dbo", "Orders") for a
    // two-part entry and ("Sales", "dbo", "Orders") for a three-part one, while ("Sales", "",
    // "Orders") gives the name alone.
    if (Schema.isEmpty())
        return QuoteSpecialName(Name);
    if (Catalog.isEmpty())
        return QuoteSpecialName(Schema) + Separator + QuoteSpecialName(Name);
    return QuoteSpecialName(Catalog) + Separator + QuoteSpecialName(Schema) + Separator +
           QuoteSpecialName(Name);
}

// Tables and procedures share this code because catalog, schema and name are the first three
// result columns of both calls. Column selects wide or 8-bit buffers for the result.
template<typename Column>
bool listObjects(const QString &Dsn, const QString &UserName, const QString &Password, QStringList &List,
                 QString &Error, bool Tables, bool IncludeSystemTables)
{
    List.clear();
    TCatalogueConnection c;
    if (!OdbcConnect(c.Env, c.Dbc, Dsn, UserName, Password, Error)) {
        // Dsn may be a complete connection string: its password stays out of the message.
        Error = QStringLiteral("Failed to connect to DSN: ") + MaskConnectionPasswords(Dsn);
        return false;
    }
    const QString separator = separatorOf(c.Dbc);
    if (!c.AllocStatement(Error))
        return false;
    // Null arguments set no restriction, so the tables come with views and other table types.
    const SQLRETURN rc = Tables ? Odbc.SQLTablesW(c.Stmt, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0)
                                : Odbc.SQLProceduresW(c.Stmt, nullptr, 0, nullptr, 0, nullptr, 0);
    if (rc != SQL_SUCCESS) {
        Error = OdbcFailureText(Tables ? "The list of tables could not be read:"
                                       : "The list of procedures could not be read:",
                                c.Stmt, SQL_HANDLE_STMT);
        return false;
    }
    // Created at full size before binding, since a growing vector would move the buffers the
    // driver writes to. The fourth column, the table type, is bound for tables only.
    std::vector<Column> columns(4, Column(NameChars));
    for (SQLUSMALLINT i = 0; i < (Tables ? 4 : 3); ++i)
        columns[i].Bind(c.Stmt, SQLUSMALLINT(i + 1));
    for (;;) {
        const SQLRETURN fetched = Odbc.SQLFetch(c.Stmt);
        // For tables, a row fetched with a warning, such as a shortened text, still counts; for
        // procedures it ends the list.
        if (!(fetched == SQL_SUCCESS || (Tables && fetched == SQL_SUCCESS_WITH_INFO)))
            break;
        const QString name = columns[2].Text();
        // Applies to tables and procedures alike, wherever in the name "$_" stands.
        if (name.contains(QLatin1String("$_")))
            continue;
        if (Tables && !IncludeSystemTables && columns[3].Text() == QLatin1String("SYSTEM TABLE"))
            continue;
        List.append(qualifiedEntry(columns[0].Text(), columns[1].Text(), name, separator));
    }
    return true;
}

// TStrings.DelimitedText with ";" and the strict-delimiter option off: entries end at ";", at
// blanks and at control characters; double quotes keep a part whole.
QStringList splitDelimitedText(const QString &Text)
{
    QStringList list;
    QString current;
    bool inQuotes = false;
    // Tells an entry that has begun from no entry at all, so that a quoted empty text, "", still
    // yields an empty entry.
    bool pending = false;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar ch = Text.at(i);
        if (inQuotes) {
            if (ch == QLatin1Char('"')) {
                // A doubled quote inside quotes stands for one quote character: "a""b" becomes
                // a"b.
                if (i + 1 < Text.size() && Text.at(i + 1) == QLatin1Char('"')) {
                    current += ch;
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                current += ch;
            }
        } else if (ch == QLatin1Char('"')) {
            inQuotes = true;
            pending = true;
        } else if (ch == QLatin1Char(';') || ch.unicode() <= 32) {
            // A ";" ends an entry even when it is empty, so a;;b gives three entries. Blanks end
            // an entry only if one has begun, so leading blanks add nothing.
            if (pending || !current.isEmpty() || ch == QLatin1Char(';'))
                list.append(current);
            current.clear();
            pending = false;
            // A run of blanks counts as one delimiter, together with a ";" right after it: a, two
            // blanks, then ;b gives a and b, with no empty entry between.
            while (ch != QLatin1Char(';') && i + 1 < Text.size() && Text.at(i + 1).unicode() <= 32)
                ++i;
            if (ch != QLatin1Char(';') && i + 1 < Text.size() && Text.at(i + 1) == QLatin1Char(';'))
                ++i;
        } else {
            current += ch;
            pending = true;
        }
    }
    // The last entry has no delimiter behind it. After a closing ";" nothing is pending, so a;
    // gives just a.
    if (pending || !current.isEmpty())
        list.append(current);
    return list;
}

// The catalogue columns of OdbcTableColumns and OdbcProcedureParams: the positions of the result
// columns with the same meaning.
struct TCatalogueLayout
{
    SQLUSMALLINT Texts[7]; // catalog, schema, object, column name, type name, remarks, default
    SQLUSMALLINT DataType, ColumnSize, BufferLength, DecimalDigits, Nullable;
    // 0 marks a slot the result has no column for.
    SQLUSMALLINT Shorts[3]; // further 16-bit columns
    SQLUSMALLINT Ints[2];   // further 32-bit columns
    SQLUSMALLINT IsNullable;
};

constexpr TCatalogueLayout ColumnsLayout{{1, 2, 3, 4, 6, 12, 13}, 5, 7, 8, 9, 11, {14, 15, 0}, {16, 17}, 18};
// Procedure results have an additional 16-bit column at position 5, so the positions from there on
// move up by one: the data type from 5 to 6, the remarks from 12 to 13.
constexpr TCatalogueLayout ProcedureColumnsLayout{
    {1, 2, 3, 4, 7, 13, 14}, 6, 8, 9, 10, 12, {5, 11, 15}, {17, 18}, 19};

// Reads the rows of a SQLColumnsW or SQLProcedureColumnsW result into FieldDescs.
void readCatalogueRows(SQLHSTMT Stmt, const TCatalogueLayout &Layout, size_t Limit, bool NameParameters,
                       TODBCFieldDescs &FieldDescs)
{
    // The seven columns are complete before the first Bind, because emplace_back may move those
    // already there and with them the indicators the driver would write to.
    std::vector<TWideColumn> texts;
    // Entries 5 and 6, remarks and default, get the long buffers.
    for (int i = 0; i < 7; ++i)
        texts.emplace_back(i >= 5 ? TextChars : NameChars);
    TNumberColumn<SQLSMALLINT> dataType, decimalDigits, nullable;
    TNumberColumn<SQLSMALLINT> shorts[3];
    TNumberColumn<SQLINTEGER> columnSize, bufferLength;
    TNumberColumn<SQLINTEGER> ints[2];
    TWideColumn isNullable(100);
    for (int i = 0; i < 7; ++i)
        texts[size_t(i)].Bind(Stmt, Layout.Texts[i]);
    dataType.Bind(Stmt, Layout.DataType, SQL_C_SSHORT);
    decimalDigits.Bind(Stmt, Layout.DecimalDigits, SQL_C_SSHORT);
    nullable.Bind(Stmt, Layout.Nullable, SQL_C_SSHORT);
    for (int i = 0; i < 3; ++i) {
        // Column 0 is the bookmark column in ODBC, so an unused slot must not be bound.
        if (Layout.Shorts[i])
            shorts[i].Bind(Stmt, Layout.Shorts[i], SQL_C_SSHORT);
    }
    columnSize.Bind(Stmt, Layout.ColumnSize, SQL_C_SLONG);
    bufferLength.Bind(Stmt, Layout.BufferLength, SQL_C_SLONG);
    for (int i = 0; i < 2; ++i)
        ints[i].Bind(Stmt, Layout.Ints[i], SQL_C_SLONG);
    isNullable.Bind(Stmt, Layout.IsNullable);

    size_t k = 0;
    // A Limit of 0 reads to the end. Otherwise the count is tested before the fetch: with a Limit
    // of 3 no fourth row is requested.
    while ((Limit == 0 || k < Limit) && Odbc.SQLFetch(Stmt) == SQL_SUCCESS) {
        ++k;
        // With a Limit equal to the size of the list nothing grows here, and row k overwrites what
        // was described for field k.
        if (FieldDescs.size() < k)
            FieldDescs.resize(k);
        TODBCFieldDesc &d = FieldDescs[k - 1];
        d.FieldNo = qint32(k);
        d.FieldName = texts[3].Text();
        // Parameters can come without a name; the second row would then be called F2.
        if (NameParameters && d.FieldName.isEmpty())
            d.FieldName = QStringLiteral("F") + QString::number(k);
        d.DataType = texts[4].Text().toUpper();
        d.ODBCDataType = dataType.Value;
        // Null numbers become 0. The indicator decides, since the variable itself is not written
        // for a null.
        d.Length = columnSize.Indicator == SQL_NULL_DATA ? 0 : columnSize.Value;
        d.Size = bufferLength.Indicator == SQL_NULL_DATA ? 0 : bufferLength.Value;
        d.Precision = decimalDigits.Indicator == SQL_NULL_DATA ? 0 : decimalDigits.Value;
        // The catalogue's decimal digits fill both fields, replacing a precision described
        // earlier.
        d.Scale = d.Precision;
        d.Mandatory = MandatoryFromNullable(nullable.Value);
        d.Default = texts[6].Text();
        d.Remark = texts[5].Text();
        // The plain ODBC type is set first, so that it does not overwrite what OdbcMapParamTypes
        // does with the record.
        d.ValueType = dataType.Value;
        d.ParamType = dataType.Value;
        OdbcMapParamTypes(dataType.Value, d);
        // Emptied between rows so that no remark, default or number of this row can show up in the
        // next one.
        texts[5].Clear();
        texts[6].Clear();
        columnSize.Value = 0;
        bufferLength.Value = 0;
        decimalDigits.Value = 0;
    }
}

// ODBC catalogue calls read a null pointer as no restriction, but an empty text as objects that
// have no catalog or schema; a part that was not given has to be the former.
SQLWCHAR *nameOrNull(const QString &Name)
{
    return Name.isEmpty() ? nullptr : ToSqlW(Name);
}

SQLSMALLINT lengthOf(const QString &Name)
{
    // Counted in characters, as the wide catalogue calls expect, and 0 for a name passed as null.
    return SQLSMALLINT(Name.size());
}

// Catalog, schema and object from the parts of a qualified name; parts not given keep their
// values.
void assignParts(const QStringList &Parts, QString &Catalog, QString &Schema, QString &Object)
{
    // Parts count from the right: srv.db.dbo.t gives db, dbo and t, and srv is ignored. With dbo.t
    // the catalog keeps its value, and with t alone the schema does too.
    if (Parts.size() >= 3) {
        Catalog = Parts.at(Parts.size() - 3);
        Schema = Parts.at(Parts.size() - 2);
    } else if (Parts.size() == 2) {
        Schema = Parts.at(0);
    }
    if (!Parts.isEmpty())
        Object = Parts.last();
}

} // namespace

QString OdbcGetInfoText(SQLHDBC Dbc, SQLUSMALLINT InfoType, QString &Error)
{
    SQLWCHAR buffer[256] = {0};
    SQLSMALLINT length = 0;
    // The size is in bytes and leaves out the last element, which stays zero and closes the text.
    const SQLRETURN rc = Odbc.SQLGetInfoW(Dbc, InfoType, buffer, sizeof buffer - sizeof(SQLWCHAR), &length);
    if (!OdbcSucceeded(rc)) {
        Error = OdbcFailureText("The driver's details could not be read:", Dbc, SQL_HANDLE_DBC);
        return QString();
    }
    return FromSqlW(buffer);
}

bool ListSqlServers(QStringList &List, QString &Error)
{
    List.clear();
    TCatalogueConnection c;
    if (!OdbcAllocEnvDbc(c.Env, c.Dbc, Error))
        return false;
    // The driver is given nothing but its own name and answers with the attributes it still needs,
    // among them the servers it found. The text is copied because the call takes a non-const
    // pointer.
    QByteArray input = SqlServerDriverText.toLocal8Bit();
    SQLCHAR out[1024] = {0};
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc = Odbc.SQLBrowseConnect(c.Dbc, reinterpret_cast<SQLCHAR *>(input.data()), SQL_NTS, out,
                                               sizeof out, &outLength);
    // SQL_NEED_DATA is the expected answer to an incomplete connection string; it is the one that
    // carries the list.
    if (rc != SQL_SUCCESS && rc != SQL_NEED_DATA) {
        Error = OdbcFailureText("The connection string could not be completed:", c.Dbc, SQL_HANDLE_DBC);
        return false;
    }
    QString text = QString::fromLocal8Bit(reinterpret_cast<const char *>(out));
    // The first list in braces holds the servers: Server={A,B};UID=? is cut to A,B and then split
    // into A and B. The closing brace is looked for after the front is removed, so it belongs to
    // that list. Without braces the whole text is split.
    const qsizetype open = text.indexOf(QLatin1Char('{'));
    if (open >= 0)
        text.remove(0, open + 1);
    const qsizetype close = text.indexOf(QLatin1Char('}'));
    if (close >= 0)
        text.truncate(close);
    // The splitter knows ";" and blanks as delimiters, not the comma.
    text.replace(QLatin1Char(','), QLatin1Char(';'));
    List = splitDelimitedText(text);
    return true;
}

bool ListSqlServerDatabases(const QString &Server, const QString &UserName, const QString &Password,
                            QStringList &List, QString &Error)
{
    List.clear();
    TCatalogueConnection c;
    if (!OdbcAllocEnvDbc(c.Env, c.Dbc, Error))
        return false;
    // No database is named, so the login starts in its default one; the query below names MASTER
    // itself and does not depend on it.
    QString connection =
        SqlServerDriverText + QLatin1Char(';') + OdbcAttribute(QStringLiteral("Server"), Server);
    // The same choice as in BcpConnectionString: trusted only when both values are blank.
    if (UserName.trimmed().isEmpty() && Password.trimmed().isEmpty())
        connection += QStringLiteral(";Trusted_Connection=Yes");
    else
        connection += QLatin1Char(';') + OdbcAttribute(QStringLiteral("UID"), UserName) + QLatin1Char(';') +
                      OdbcAttribute(QStringLiteral("PWD"), Password);
    SQLWCHAR out[1024];
    SQLSMALLINT outLength = 0;
    if (!OdbcSucceeded(Odbc.SQLDriverConnectW(c.Dbc, nullptr, ToSqlW(connection), SQL_NTS, out, 1024,
                                              &outLength, SQL_DRIVER_NOPROMPT))) {
        Error = OdbcFailureText("The driver refused the connection:", c.Dbc, SQL_HANDLE_DBC);
        return false;
    }
    if (!c.AllocStatement(Error))
        return false;
    const QString query = QStringLiteral("select name from MASTER.dbo.sysdatabases order by name");
    if (Odbc.SQLExecDirectW(c.Stmt, ToSqlW(query), SQL_NTS) != SQL_SUCCESS) {
        Error = OdbcStatementFailureText(query, "failed", c.Stmt);
        return false;
    }
    TWideColumn name(NameChars);
    name.Bind(c.Stmt, 1);
    while (Odbc.SQLFetch(c.Stmt) == SQL_SUCCESS)
        List.append(name.Text());
    return true;
}

bool ListSqlServerTables(const QString &Server, const QString &Database, const QString &UserName,
                         const QString &Password, QStringList &List, QString &Error, bool IncludeViews)
{
    TCatalogueConnection c;
    // A failed connect may leave one or both handles allocated; they are in c, whose destructor
    // releases them.
    if (!BcpConnect(UserName, Password, Database, Server, c.Env, c.Dbc, Error))
        return false;
    if (!c.AllocStatement(Error))
        return false;
    // The server builds the finished name, such as [Sales].[dbo].[Orders], and sorts by that whole
    // text.
    const QString query =
        IncludeViews
            ? QStringLiteral("SELECT '['+TABLE_CATALOG + '].[' + TABLE_SCHEMA + '].[' + TABLE_NAME+']' AS "
                             "Expr1 FROM   INFORMATION_SCHEMA.TABLES order by 1")
            : QStringLiteral("SELECT '['+TABLE_CATALOG + '].[' + TABLE_SCHEMA + '].[' + TABLE_NAME+']' AS "
                             "Expr1 FROM   INFORMATION_SCHEMA.TABLES where table_type<>'VIEW' order by 1");
    if (Odbc.SQLExecDirectW(c.Stmt, ToSqlW(query), SQL_NTS) != SQL_SUCCESS) {
        Error = OdbcStatementFailureText(query, "failed", c.Stmt);
        return false;
    }
    // Long enough for three identifiers of 128 characters with brackets and dots: 384 + 8 = 392 of
    // 512.
    TWideColumn name(NameChars);
    name.Bind(c.Stmt, 1);
    while (Odbc.SQLFetch(c.Stmt) == SQL_SUCCESS)
        List.append(name.Text());
    return true;
}

bool OdbcListDataSources(QStringList &List, QString &Error)
{
    List.clear();
    LoadOdbc();
    SQLHENV env = SQL_NULL_HENV;
    if (Odbc.SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env) != SQL_SUCCESS) {
        Error = OdbcFailureText("The ODBC driver manager could not be started:", env, SQL_HANDLE_ENV);
        return false;
    }
    // Listing needs no connection. This null handle lets OdbcDisconnect release the environment,
    // which each return from here on has to do itself, as no TCatalogueConnection is used.
    SQLHDBC noDbc = SQL_NULL_HDBC;
    if (Odbc.SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0) !=
        SQL_SUCCESS) {
        Error = OdbcFailureText("The ODBC driver manager could not be started:", env, SQL_HANDLE_ENV);
        OdbcDisconnect(env, noDbc);
        return false;
    }
    SQLWCHAR name[NameChars + 1];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT descriptionLength = 0;
    SQLRETURN rc = Odbc.SQLDataSourcesW(env, SQL_FETCH_FIRST, name, NameChars, &nameLength, nullptr, 0,
                                        &descriptionLength);
    // The first call has to give a source: an answer that there are none counts as a failure too.
    if (rc != SQL_SUCCESS) {
        Error = OdbcFailureText("The list of data sources could not be read:", env, SQL_HANDLE_ENV);
        OdbcDisconnect(env, noDbc);
        return false;
    }
    // The first name is already in the buffer, so it is stored before the next one is requested.
    do {
        List.append(FromSqlW(name));
        rc = Odbc.SQLDataSourcesW(env, SQL_FETCH_NEXT, name, NameChars, &nameLength, nullptr, 0,
                                  &descriptionLength);
    } while (OdbcSucceeded(rc));
    OdbcDisconnect(env, noDbc);
    return true;
}

bool OdbcListTables(const QString &Dsn, const QString &UserName, const QString &Password, QStringList &List,
                    QString &Error, bool IncludeSystemTables)
{
    return listObjects<TWideColumn>(Dsn, UserName, Password, List, Error, true, IncludeSystemTables);
}

// The catalogue call stays the wide one; just the result texts are requested as 8-bit characters.
bool OdbcListTablesAnsi(const QString &Dsn, const QString &UserName, const QString &Password,
                        QStringList &List, QString &Error, bool IncludeSystemTables)
{
    return listObjects<TAnsiColumn>(Dsn, UserName, Password, List, Error, true, IncludeSystemTables);
}

// The last argument, for system tables, has no effect on procedures.
bool OdbcListProcedures(const QString &Dsn, const QString &UserName, const QString &Password,
                        QStringList &List, QString &Error)
{
    return listObjects<TWideColumn>(Dsn, UserName, Password, List, Error, false, false);
}

bool OdbcPrimaryKeys(const QString &Dsn, const QString &UserName, const QString &Password,
                     const QString &TableName, QStringList &List, QString &Error)
{
    List.clear();
    TCatalogueConnection c;
    if (!OdbcConnect(c.Env, c.Dbc, Dsn, UserName, Password, Error))
        return false;
    // The schema and catalog of a qualified name go to the catalogue too: without them a driver
    // looks only in the default schema.
    QString catalog, schema, table;
    assignParts(SplitQualifiedName(TableName, separatorOf(c.Dbc)), catalog, schema, table);
    if (!c.AllocStatement(Error))
        return false;
    // The table name is mandatory for this call, so unlike catalog and schema it is not turned
    // into null.
    if (Odbc.SQLPrimaryKeysW(c.Stmt, nameOrNull(catalog), lengthOf(catalog), nameOrNull(schema),
                             lengthOf(schema), ToSqlW(table), lengthOf(table)) != SQL_SUCCESS) {
        Error = OdbcFailureText("The primary key could not be read:", c.Stmt, SQL_HANDLE_STMT);
        return false;
    }
    TWideColumn column(NameChars);
    column.Bind(c.Stmt, 4);
    // Result column 4 is the column name. The names are stored in upper case, so a comparison with
    // them must allow for that.
    while (Odbc.SQLFetch(c.Stmt) == SQL_SUCCESS)
        List.append(column.Text().toUpper());
    return true;
}

bool OdbcTableColumns(const QString &ServerOrDsn, const QString &Database, const QString &UserName,
                      const QString &Password, const QString &TableName, TODBCFieldDescs &FieldDescs,
                      QString &Error)
{
    TCatalogueConnection c;
    if (!OdbcConnectStmt(ServerOrDsn, Database, UserName, Password, c.Env, c.Dbc, c.Stmt, Error))
        return false;
    const QString separator = separatorOf(c.Dbc);
    const QStringList parts = SplitQualifiedName(TableName, separator);
    // Receives an error that is not passed on: if the quote character cannot be read, the empty
    // text goes to QuoteQualifiedName.
    QString quoteError;
    const QString identifierQuote = OdbcGetInfoText(c.Dbc, SQL_IDENTIFIER_QUOTE_CHAR, quoteError);
    QString quotedName;
    if (!QuoteQualifiedName(parts, separator, identifierQuote, quotedName, Error))
        return false;
    // The condition is false for any row, so the statement delivers the column descriptions
    // without data.
    const QString query = QStringLiteral("select * from ") + quotedName + QStringLiteral(" where 1=2");
    if (Odbc.SQLExecDirectW(c.Stmt, ToSqlW(query), SQL_NTS) != SQL_SUCCESS) {
        Error = OdbcStatementFailureText(query, "failed", c.Stmt);
        return false;
    }
    SQLLEN count = 0;
    // The count describes the whole result; the column number 1 is just a placeholder for this
    // field.
    if (Odbc.SQLColAttributeW(c.Stmt, 1, SQL_DESC_COUNT, nullptr, 0, nullptr, &count) != SQL_SUCCESS) {
        Error = OdbcFailureText("The columns of the result could not be described:", c.Stmt, SQL_HANDLE_STMT);
        return false;
    }
    // The base-table names are optional: drivers that do not report them (PostgreSQL's) leave them
    // to the parts of the name.
    SQLWCHAR catalog[NameChars + 1] = {0}, schema[NameChars + 1] = {0}, table[NameChars + 1] = {0};
    // This call takes its buffer length in bytes, unlike the catalogue calls above, which count
    // characters.
    const SQLSMALLINT nameBytes = SQLSMALLINT(NameChars * sizeof(SQLWCHAR));
    SQLSMALLINT length = 0;
    for (auto [field, buffer] :
         {std::pair{SQL_DESC_CATALOG_NAME, catalog}, std::pair{SQL_DESC_SCHEMA_NAME, schema},
          std::pair{SQL_DESC_TABLE_NAME, table}}) {
        // A name that did not arrive whole is dropped rather than used shortened. All three are
        // asked of the first column.
        if (Odbc.SQLColAttributeW(c.Stmt, 1, SQLUSMALLINT(field), buffer, nameBytes, &length, nullptr) !=
            SQL_SUCCESS)
            buffer[0] = 0;
    }
    // Replaces what the caller's list held, one fresh record per result column.
    FieldDescs.assign(size_t(qMax<SQLLEN>(count, 0)), TODBCFieldDesc());
    for (size_t k = 0; k < FieldDescs.size(); ++k) {
        if (!OdbcDescribeColumn(c.Stmt, SQLUSMALLINT(k + 1), FieldDescs[k], Error))
            return false;
    }
    // The descriptions had to be read before this point, as they end with the statement. The
    // catalogue call gets a new one, and AllocStatement would otherwise overwrite this handle.
    c.FreeStatement();

    QString catalogName = FromSqlW(catalog);
    QString schemaName = FromSqlW(schema);
    QString tableName = FromSqlW(table);
    // The table name decides whether the given name is used. For dbo.t with nothing reported,
    // schema and table become dbo and t, and the empty catalog goes to the driver as null.
    if (tableName.isEmpty())
        assignParts(parts, catalogName, schemaName, tableName);
    if (!c.AllocStatement(Error))
        return false;
    if (Odbc.SQLColumnsW(c.Stmt, nameOrNull(catalogName), lengthOf(catalogName), nameOrNull(schemaName),
                         lengthOf(schemaName), nameOrNull(tableName), lengthOf(tableName), nullptr,
                         0) != SQL_SUCCESS) {
        Error = OdbcFailureText("The columns could not be read:", c.Stmt, SQL_HANDLE_STMT);
        return false;
    }
    // ODBC orders these rows by column position within a table, so they line up with the described
    // fields; the limit keeps further rows from adding records.
    readCatalogueRows(c.Stmt, ColumnsLayout, FieldDescs.size(), false, FieldDescs);
    return true;
}

bool OdbcProcedureParams(const QString &ServerOrDsn, const QString &Database, const QString &UserName,
                         const QString &Password, const QString &ProcedureName, TODBCFieldDescs &FieldDescs,
                         QString &Error)
{
    TCatalogueConnection c;
    if (!OdbcConnectStmt(ServerOrDsn, Database, UserName, Password, c.Env, c.Dbc, c.Stmt, Error))
        return false;
    const QString separator = separatorOf(c.Dbc);
    QString catalogName, schemaName, procedureName;
    assignParts(SplitQualifiedName(ProcedureName, separator), catalogName, schemaName, procedureName);
    // OdbcConnectStmt has already made the statement, and nothing else has used it, so it serves
    // this call directly.
    if (Odbc.SQLProcedureColumnsW(c.Stmt, nameOrNull(catalogName), lengthOf(catalogName),
                                  nameOrNull(schemaName), lengthOf(schemaName), nameOrNull(procedureName),
                                  lengthOf(procedureName), nullptr, 0) != SQL_SUCCESS) {
        Error =
            OdbcFailureText("The parameters of the procedure could not be read:", c.Stmt, SQL_HANDLE_STMT);
        return false;
    }
    // There is no described list to match here, so all rows are read and parameters without a name
    // get one.
    readCatalogueRows(c.Stmt, ProcedureColumnsLayout, 0, true, FieldDescs);
    return true;
}

} // namespace ferrolin
