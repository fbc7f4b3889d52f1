// A stand-in for the ODBC driver manager, exporting the ODBC names, for what no real driver here
// produces: a missing entry point (built once without SQLSetPos), values of unknown total length
// (SQL_NO_TOTAL) read in pieces, an invalid date, ordered diagnostic records, and a record of the
// connection attributes through which FreeTDS takes its bulk-copy calls.
//
// Statements choose the result by their text: "select long" (a 3,000,000-character wide long value
// and a NULL one), "select baddate" (a date of month 13 and an all-zero timestamp), "select fail"
// (two diagnostic records), "select rows" (1,234 rows of one INTEGER column, NULL every tenth row,
// fetched in blocks as the statement attributes ask). A connection text holding "FailSilently" is
// refused without a diagnostic record. The test side reads the call log through
// fake_odbc_log().
//
// For the SQL Server writer it also keeps one described table (fake_odbc_set_table): its columns
// answer "select * from NAME where 1=2" and SQLColumnsW; prepared statements run with their bound
// parameters written into the log (a parameter "fail" makes the execution fail); and the bulk-copy
// attributes of FreeTDS log the bytes of every bound column at each row sent.
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "../../support/Utf16Text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum class Kind
{
    Env,
    Dbc,
    Stmt
};

// One diagnostic record: a five-character SQLSTATE and its message, both plain ASCII because widen
// copies byte by byte.
struct Diag
{
    std::string State;
    std::string Message;
};

// Describes a column of a result or of the table set by the test. Type and Size are handed out as
// they stand by SQLDescribeColW.
struct Column
{
    std::string Name;
    SQLSMALLINT Type;
    SQLULEN Size;
    std::string TypeName;
};

// What SQLBindCol was given. The addresses are borrowed: SQLFetch writes through them later, so
// the caller's buffers must live until then.
struct BoundColumn
{
    SQLSMALLINT CType = 0;
    SQLPOINTER Value = nullptr;
    SQLLEN Capacity = 0;
    SQLLEN *Indicator = nullptr;
};

// What SQLBindParameter was given. The value is not copied but read at each SQLExecute, so a
// caller can change the buffer and execute again.
struct Parameter
{
    SQLSMALLINT CType = 0;
    SQLPOINTER Value = nullptr;
    SQLLEN *Indicator = nullptr;
};

// One structure serves for environments, connections and statements, so cast works on whatever
// handle a function gets. SQLAllocHandle creates it and SQLFreeHandle deletes it.
struct Handle
{
    Kind kind;
    std::vector<Diag> diags;
    // Statements only.
    std::vector<Column> columns;
    // Names the current result. SQLExecDirectW, SQLColumnsW and SQLExecute set it; SQLFetch and
    // SQLGetData choose their answer by it.
    std::string scenario;
    // Counts down the results that have a single row. The "rows" and "columns" results go by
    // nextRow instead.
    int rowsLeft = 0;
    // Characters of the long value already handed out, which is where the next SQLGetData goes on.
    size_t longOffset = 0;
    // Set once the NULL of the second long column has been delivered to a real read.
    bool nullDone = false;
    // The first four bound addresses, used by the "rows" and "baddate" results. boundColumns keeps
    // up to 20 columns together with their types.
    SQLPOINTER bound[4] = {};
    SQLLEN *boundIndicator[4] = {};
    BoundColumn boundColumns[20];
    std::vector<Parameter> parameters;
    std::string prepared;
    // Row-wise block fetch.
    SQLULEN arraySize = 1;
    // The distance in bytes from one row to the next in the caller's buffer, with row-wise
    // binding.
    SQLULEN bindType = 0;
    SQLULEN *rowsFetched = nullptr;
    // The next row to deliver, counted from 1.
    int nextRow = 1;
};

// Shared by all handles in the process, with one line per logged call. It grows until
// fake_odbc_reset clears it.
std::string callLog;
std::vector<std::string> drivers = {"SQLite3", "FreeTDS"};
int failAttribute = 0;
// With 0, every use of failAttribute is refused; with n, only its nth use.
int failAttributeCall = 0;
// Uses per attribute number, which is also the index. Numbers from 2000 upwards are not counted.
std::vector<int> attributeCalls(2000, 0);
// The described table: its name and columns.
std::string tableName;
std::vector<Column> tableColumns;
// The bulk-copy bindings by table column: address, prefix width, type.
struct BcpBinding
{
    // Borrowed like the other bindings: the buffer is read afresh for each row sent, so it must
    // stay valid until the last one.
    const unsigned char *Address = nullptr;
    int PrefixLength = 0;
    int Type = 0;
};
// Kept sorted by column number, so a logged row does not depend on the order in which the columns
// were bound.
std::vector<std::pair<int, BcpBinding>> bcpBindings;
constexpr size_t LongLength = 3000000;

void logLine(const std::string &Line)
{
    callLog += Line + "\n";
}

// Turns wide text into a plain string. With SQL_NTS it stops at the zero, otherwise after Length
// characters. A character from 128 upwards becomes '?', so "ü" is logged as "?", and a null
// pointer gives an empty string.
std::string narrow(const SQLWCHAR *Text, SQLINTEGER Length)
{
    std::string s;
    if (!Text)
        return s;
    for (SQLINTEGER i = 0; Length == SQL_NTS ? Text[i] != 0 : i < Length; ++i)
        s += char(Text[i] < 128 ? Text[i] : '?');
    return s;
}

// Copies at most Capacity - 1 characters and adds the zero. Length receives the full length even
// when the text was cut, which is how ODBC lets a caller notice the cut. Capacity counts
// characters, not bytes, so callers with a byte count halve it first.
void widen(const std::string &Text, SQLWCHAR *Target, SQLSMALLINT Capacity, SQLSMALLINT *Length)
{
    size_t n = 0;
    if (Target && Capacity > 0) {
        for (; n < Text.size() && n + 1 < size_t(Capacity); ++n)
            Target[n] = SQLWCHAR(Text[n]);
        Target[n] = 0;
    }
    if (Length)
        *Length = SQLSMALLINT(Text.size());
}

Handle *cast(SQLHANDLE H)
{
    return static_cast<Handle *>(H);
}

// Addresses differ from run to run, so the log only tells whether a pointer was given.
const char *pointerText(const void *P)
{
    return P ? "set" : "null";
}

// Length is in bytes, as ODBC indicators are, not in characters.
std::string utf8(const unsigned char *Bytes, size_t Length)
{
    return ferrolin::test::Utf16ToUtf8(Bytes, Length);
}

// Writes two digits per byte, the high half first: the byte 47 becomes "2F".
std::string hex(const unsigned char *Bytes, size_t Length)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < Length; ++i) {
        out += digits[Bytes[i] >> 4];
        out += digits[Bytes[i] & 15];
    }
    return out;
}

// "BcpRow COLUMN=TYPE:LENGTH:VALUE ...": what the server would receive for the row, read from the
// bound buffers as the client reads them (the length prefix, then that many bytes).
std::string bcpRow()
{
    std::string line = "BcpRow";
    for (const auto &[column, b] : bcpBindings) {
        long long length = 0;
        // A prefix of 4 bytes is read as an int, any other as 8 bytes. memcpy is used because the
        // bound address need not be aligned for either type.
        if (b.PrefixLength == 4) {
            int v = 0;
            std::memcpy(&v, b.Address, 4);
            length = v;
        } else {
            std::memcpy(&length, b.Address, 8);
        }
        line += " " + std::to_string(column) + "=" + std::to_string(b.Type) + ":";
        // A negative length means NULL. No data is read then, and the loop goes on with the next
        // column.
        if (length < 0) {
            line += "NULL";
            continue;
        }
        // The data follows its length prefix directly.
        const unsigned char *data = b.Address + b.PrefixLength;
        line += std::to_string(length) + ":";
        // The type number decides the form in the log: UTF-16 turned into UTF-8, the bytes as
        // characters, or hexadecimal for the remaining types.
        if (b.Type == 239 || b.Type == 99 || b.Type == 231)
            line += utf8(data, size_t(length));
        else if (b.Type == 47 || b.Type == 35)
            line += std::string(reinterpret_cast<const char *>(data), size_t(length));
        else
            line += hex(data, size_t(length));
    }
    return line;
}

// A bound parameter's value as text.
std::string parameterText(const Parameter &P)
{
    // NULL is tested first, because the value buffer need not hold anything meaningful in that
    // case.
    if (P.Indicator && *P.Indicator == SQL_NULL_DATA)
        return "NULL";
    switch (P.CType) {
    case SQL_C_WCHAR:
        // The indicator gives the length in bytes. Without an indicator the length counts as 0 and
        // the text is empty.
        return utf8(static_cast<const unsigned char *>(P.Value), size_t(P.Indicator ? *P.Indicator : 0));
    case SQL_C_CHAR:
        return std::string(static_cast<const char *>(P.Value), size_t(P.Indicator ? *P.Indicator : 0));
    case SQL_C_LONG:
        return std::to_string(*static_cast<const SQLINTEGER *>(P.Value));
    case SQL_C_SBIGINT:
        return std::to_string(*static_cast<const long long *>(P.Value));
    case SQL_C_SHORT:
        return std::to_string(*static_cast<const SQLSMALLINT *>(P.Value));
    case SQL_C_DOUBLE: {
        char buffer[64];
        // %g keeps six significant digits, so 0.1234567 is logged as 0.123457.
        std::snprintf(buffer, sizeof buffer, "%g", *static_cast<const double *>(P.Value));
        return buffer;
    }
    case SQL_C_TYPE_TIMESTAMP:
    case SQL_C_TIMESTAMP: {
        const auto *t = static_cast<const SQL_TIMESTAMP_STRUCT *>(P.Value);
        char buffer[64];
        // The fraction is in nanoseconds and padded to nine digits: 123 milliseconds appear as
        // .123000000.
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%09u", t->year, t->month, t->day,
                      t->hour, t->minute, t->second, t->fraction);
        return buffer;
    }
    // A type not handled above shows up in the log with its number instead of stopping the run.
    default:
        return "?" + std::to_string(P.CType);
    }
}

} // namespace

extern "C" {

// The pointer leads into the log's own buffer, so it must be copied before the next logged call or
// reset, either of which can invalidate it.
const char *fake_odbc_log()
{
    return callLog.c_str();
}

// Puts the settings shared by the process back to their start values. Handles are left alone,
// since they belong to whoever allocated them. Tables, drivers and failures for a test must be set
// after this call.
void fake_odbc_reset()
{
    callLog.clear();
    drivers = {"SQLite3", "FreeTDS"};
    failAttribute = 0;
    failAttributeCall = 0;
    std::fill(attributeCalls.begin(), attributeCalls.end(), 0);
    tableName.clear();
    tableColumns.clear();
    bcpBindings.clear();
}

// Only the Call-th use (from 1) of Attribute fails.
void fake_odbc_fail_attribute_call(int Attribute, int Call)
{
    // Uses are counted from the last reset, not from this call, because attributeCalls is left as
    // it is.
    failAttribute = Attribute;
    failAttributeCall = Call;
}

// Spec: "NAME:SQLTYPE:SIZE:TYPENAME,..." for the table Name.
void fake_odbc_set_table(const char *Name, const char *Spec)
{
    tableName = Name;
    tableColumns.clear();
    std::string spec = Spec;
    size_t start = 0;
    // Takes one item per turn. After the last one, end is the length of the text, so start moves
    // past it and the loop ends.
    while (start < spec.size()) {
        size_t end = spec.find(',', start);
        if (end == std::string::npos)
            end = spec.size();
        // For "ID:4:10:int" the colons are at 2, 4 and 7, which gives the name "ID", type 4, size
        // 10 and type name "int". A comma cannot be part of a type name, since it ends the item.
        const std::string item = spec.substr(start, end - start);
        const size_t a = item.find(':');
        const size_t b = item.find(':', a + 1);
        const size_t c = item.find(':', b + 1);
        // The type and size must be numbers, as std::stoi and std::stoul throw on anything else.
        tableColumns.push_back({item.substr(0, a), SQLSMALLINT(std::stoi(item.substr(a + 1, b - a - 1))),
                                SQLULEN(std::stoul(item.substr(b + 1, c - b - 1))), item.substr(c + 1)});
        start = end + 1;
    }
}

void fake_odbc_set_drivers(const char *const *Names, int Count)
{
    // The names are copied, so the caller's array may go away after the call.
    drivers.assign(Names, Names + Count);
}

void fake_odbc_fail_attribute(int Attribute)
{
    // The call number is left alone, so each use fails only while that number is 0, as it is after
    // a reset.
    failAttribute = Attribute;
}

// Ignores the parent handle. The caller owns the new handle until it passes it to SQLFreeHandle.
SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT Type, SQLHANDLE, SQLHANDLE *Out)
{
    auto *handle = new Handle();
    // Any type other than environment or connection is treated as a statement.
    handle->kind = Type == SQL_HANDLE_ENV ? Kind::Env : Type == SQL_HANDLE_DBC ? Kind::Dbc : Kind::Stmt;
    *Out = handle;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER)
{
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT, SQLHANDLE H)
{
    delete cast(H);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLBrowseConnect(SQLHDBC, SQLCHAR *In, SQLSMALLINT, SQLCHAR *Out, SQLSMALLINT Capacity,
                                   SQLSMALLINT *Length)
{
    logLine(std::string("BrowseConnect ") + reinterpret_cast<const char *>(In));
    // The server list stands in braces, and one name has a blank and quotes, so whoever splits it
    // must handle both.
    const char answer[] = "SERVER:Server={alpha,beta,\"gamma delta\"};UID:Login ID=?;PWD:Password=?";
    std::strncpy(reinterpret_cast<char *>(Out), answer, size_t(Capacity));
    *Length = SQLSMALLINT(std::strlen(answer));
    // This is the normal answer while browsing: more attributes are wanted, and the output text
    // lists them.
    return SQL_NEED_DATA;
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC)
{
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetConnectAttrW(SQLHDBC H, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER)
{
    std::string line = "SetConnectAttr " + std::to_string(Attribute);
    // The caller passes these structures through a bare pointer, so the fields here must match the
    // caller's in order and type.
    struct Init
    {
        const char *Table;
        const void *DataFile;
        const void *ErrorFile;
        int Direction;
    };
    struct Control
    {
        int Field;
        void *Value;
    };
    struct Bind
    {
        const unsigned char *VarAddr;
        int PrefixLen;
        int VarLen;
        const unsigned char *Terminator;
        int TermLen;
        int VarType;
        int TableColumn;
    };
    struct Rows
    {
        int Rows;
    };
    switch (Attribute) {
    case 1500: {
        const auto *p = static_cast<const Init *>(Value);
        line += std::string(" table=") + p->Table + " datafile=" + pointerText(p->DataFile) +
                " errorfile=" + pointerText(p->ErrorFile) + " direction=" + std::to_string(p->Direction);
        break;
    }
    case 1501: {
        const auto *p = static_cast<const Control *>(Value);
        line += " field=" + std::to_string(p->Field);
        line += p->Field == 6 ? std::string(" hint=") + static_cast<const char *>(p->Value)
                              : std::string(" value=") + (p->Value ? "true" : "false");
        break;
    }
    case 1504:
    case 1505:
        // Writes a fixed count back into the caller's structure, where a test can recognise it.
        static_cast<Rows *>(Value)->Rows = 42;
        break;
    case 1506: {
        const auto *p = static_cast<const Bind *>(Value);
        line += " prefix=" + std::to_string(p->PrefixLen) + " column=" + std::to_string(p->TableColumn);
        // Binding a column a second time replaces its entry, so each column appears once in a
        // logged row.
        bool replaced = false;
        for (auto &[column, binding] : bcpBindings) {
            if (column == p->TableColumn) {
                binding = {p->VarAddr, p->PrefixLen, p->VarType};
                replaced = true;
            }
        }
        if (!replaced)
            bcpBindings.push_back({p->TableColumn, {p->VarAddr, p->PrefixLen, p->VarType}});
        std::sort(bcpBindings.begin(), bcpBindings.end(),
                  [](const auto &A, const auto &B) { return A.first < B.first; });
        break;
    }
    default:
        // Other attributes carry a number in the pointer itself, so the pointer is printed as a
        // number and not followed.
        line += " value=" + std::to_string(reinterpret_cast<SQLULEN>(Value));
        break;
    }
    // The line is written before the failure check below, so a refused call appears in the log
    // too.
    logLine(line);
    // A new start forgets the columns bound for the table before it.
    if (Attribute == 1500)
        bcpBindings.clear();
    // The bound buffers are read at this moment, so the log shows the values as they are when the
    // row is sent.
    if (Attribute == 1503)
        logLine(bcpRow());
    // A number outside the counted range gets 0 here, so it can be made to fail on every use but
    // not on a chosen one.
    const int call =
        Attribute >= 0 && Attribute < int(attributeCalls.size()) ? ++attributeCalls[size_t(Attribute)] : 0;
    // With a call number of 2, the first use passes, the second is refused and the third passes
    // again.
    if (Attribute == failAttribute && (failAttributeCall == 0 || call == failAttributeCall)) {
        cast(H)->diags = {{"HY000", "refused"}};
        return SQL_ERROR;
    }
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLDataSourcesW(SQLHENV, SQLUSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLSMALLINT *, SQLWCHAR *,
                                  SQLSMALLINT, SQLSMALLINT *)
{
    return SQL_NO_DATA;
}

// Accepts any data source and login. The log names the source and the user but not the password.
SQLRETURN SQL_API SQLConnectW(SQLHDBC, SQLWCHAR *Dsn, SQLSMALLINT DsnLength, SQLWCHAR *User,
                              SQLSMALLINT UserLength, SQLWCHAR *, SQLSMALLINT)
{
    logLine("Connect " + narrow(Dsn, DsnLength) + " user=" + narrow(User, UserLength));
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLTablesW(SQLHSTMT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *,
                             SQLSMALLINT, SQLWCHAR *, SQLSMALLINT)
{
    return SQL_ERROR;
}

SQLRETURN SQL_API SQLProceduresW(SQLHSTMT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *,
                                 SQLSMALLINT)
{
    return SQL_ERROR;
}

SQLRETURN SQL_API SQLBindCol(SQLHSTMT H, SQLUSMALLINT Column, SQLSMALLINT CType, SQLPOINTER Value,
                             SQLLEN Capacity, SQLLEN *Indicator)
{
    // Nothing is written to the buffers here; SQLFetch does that. Columns above 20 are accepted
    // and then ignored.
    if (Column >= 1 && Column <= 4) {
        cast(H)->bound[Column - 1] = Value;
        cast(H)->boundIndicator[Column - 1] = Indicator;
    }
    if (Column >= 1 && Column <= 20)
        cast(H)->boundColumns[Column - 1] = {CType, Value, Capacity, Indicator};
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT S)
{
    Handle *h = cast(S);
    // Fills up to arraySize rows in one call. Column 1 must be bound together with an indicator.
    if (h->scenario == "rows") {
        SQLULEN n = 0;
        for (; n < h->arraySize && h->nextRow <= 1234; ++n, ++h->nextRow) {
            // Row n lies n * bindType bytes after the first, for the value and its indicator
            // alike. A block of 500 ends at offset 499 * bindType.
            char *value = static_cast<char *>(h->bound[0]) + n * h->bindType;
            char *indicator = reinterpret_cast<char *>(h->boundIndicator[0]) + n * h->bindType;
            const SQLINTEGER v = h->nextRow;
            // Rows 10, 20 and so on are NULL. The number is still written to the value buffer, so
            // a reader that ignores the indicator would show it.
            const SQLLEN length = h->nextRow % 10 == 0 ? SQL_NULL_DATA : SQLLEN(sizeof v);
            std::memcpy(value, &v, sizeof v);
            std::memcpy(indicator, &length, sizeof length);
        }
        logLine("Fetch " + std::to_string(n));
        // The count is also set to 0 at the end, so no count of the previous block remains.
        if (h->rowsFetched)
            *h->rowsFetched = n;
        return n == 0 ? SQL_NO_DATA : SQL_SUCCESS;
    }
    if (h->scenario == "columns") {
        // Each column of the described table is one row of this result.
        if (h->nextRow > int(tableColumns.size()))
            return SQL_NO_DATA;
        const Column &c = tableColumns[size_t(h->nextRow - 1)];
        ++h->nextRow;
        // Serves whichever columns the caller has bound, by the numbering of the SQLColumns
        // result: 4 is the column name, 5 the data type, 6 the type name, 7 and 8 the sizes and 11
        // whether NULL is allowed.
        for (int k = 0; k < 20; ++k) {
            BoundColumn &b = h->boundColumns[k];
            if (!b.Value)
                continue;
            const int column = k + 1;
            if (b.CType == SQL_C_WCHAR) {
                const std::string text = column == 4 ? c.Name : column == 6 ? c.TypeName : std::string();
                // The bound capacity is in bytes, while widen takes characters.
                widen(text, static_cast<SQLWCHAR *>(b.Value), SQLSMALLINT(b.Capacity / 2), nullptr);
                if (b.Indicator)
                    *b.Indicator = SQLLEN(text.size() * 2);
            } else if (b.CType == SQL_C_SSHORT || b.CType == SQL_C_SHORT) {
                const SQLSMALLINT v = column == 5 ? c.Type : column == 11 ? SQL_NULLABLE : 0;
                std::memcpy(b.Value, &v, sizeof v);
            } else {
                // Any other C type is served as a 4-byte integer, with 0 for columns that have no
                // value here.
                const SQLINTEGER v = column == 7 || column == 8 ? SQLINTEGER(c.Size) : 0;
                std::memcpy(b.Value, &v, sizeof v);
            }
        }
        return SQL_SUCCESS;
    }
    if (h->rowsLeft <= 0)
        return SQL_NO_DATA;
    --h->rowsLeft;
    // The count is written as an 8-byte double whatever type was bound, so the buffer must have
    // room for it.
    if (h->scenario == "count" && h->boundColumns[0].Value) {
        const double zero = 0;
        std::memcpy(h->boundColumns[0].Value, &zero, sizeof zero);
        if (h->boundColumns[0].Indicator)
            *h->boundColumns[0].Indicator = sizeof zero;
    }
    if (h->scenario == "baddate") {
        // Month 13 and day 45 lie outside the calendar but fit the fields of the structure, so
        // nothing stops them on the way to the caller.
        const SQL_DATE_STRUCT date{2023, 13, 45};
        const SQL_TIMESTAMP_STRUCT stamp{0, 0, 0, 0, 0, 0, 0};
        if (h->bound[0]) {
            std::memcpy(h->bound[0], &date, sizeof date);
            *h->boundIndicator[0] = sizeof date;
        }
        if (h->bound[1]) {
            std::memcpy(h->bound[1], &stamp, sizeof stamp);
            *h->boundIndicator[1] = sizeof stamp;
        }
    }
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLDriverConnectW(SQLHDBC, SQLHWND, SQLWCHAR *In, SQLSMALLINT InLength, SQLWCHAR *,
                                    SQLSMALLINT, SQLSMALLINT *, SQLUSMALLINT)
{
    const std::string text = narrow(In, InLength);
    logLine("DriverConnect " + text);
    // A driver that refuses without saying why.
    return text.find("FailSilently") == std::string::npos ? SQL_SUCCESS : SQL_ERROR;
}

// Picks the result by comparing the whole text, so even a change of case or an extra blank leads
// to the failure branch. Only "exec " is matched as a beginning.
SQLRETURN SQL_API SQLExecDirectW(SQLHSTMT S, SQLWCHAR *Text, SQLINTEGER Length)
{
    Handle *h = cast(S);
    const std::string sql = narrow(Text, Length);
    logLine("ExecDirect " + sql);
    // A new statement on the same handle starts the long value from its beginning.
    h->longOffset = 0;
    h->nullDone = false;
    if (sql == "select long") {
        h->scenario = "long";
        // A size of 0 says that the length is unknown, which leaves SQLGetData as the way to read
        // the column.
        h->columns = {{"DOC", SQL_WLONGVARCHAR, 0, "ntext"}, {"NOTE", SQL_WLONGVARCHAR, 0, "ntext"}};
    } else if (sql == "select baddate") {
        h->scenario = "baddate";
        h->columns = {{"D", SQL_TYPE_DATE, 10, "date"}, {"T", SQL_TYPE_TIMESTAMP, 23, "datetime"}};
    } else if (sql == "select rows") {
        h->scenario = "rows";
        h->columns = {{"N", SQL_INTEGER, 10, "integer"}};
    } else if (!tableName.empty() && sql == "select * from " + tableName + " where 1=2") {
        h->scenario = "describe";
        h->columns = tableColumns;
    } else if (sql.rfind("exec ", 0) == 0) {
        h->scenario = "script";
    } else {
        // Any text not matched above ends here, "select fail" included. The blanks around the
        // second message are part of it, so a caller sees them unless it trims.
        h->diags = {{"42000", "first problem"}, {"HY000", " second problem "}};
        return SQL_ERROR;
    }
    // Does not affect "select rows", whose end is found by nextRow.
    h->rowsLeft = 1;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetDiagRecW(SQLSMALLINT, SQLHANDLE H, SQLSMALLINT Record, SQLWCHAR *State,
                                 SQLINTEGER *Native, SQLWCHAR *Message, SQLSMALLINT Capacity,
                                 SQLSMALLINT *Length)
{
    if (!H)
        return SQL_INVALID_HANDLE;
    const Handle *h = cast(H);
    // Records count from 1, and a caller asks for one after the other until this answer. They stay
    // on the handle until another failure replaces them.
    if (Record < 1 || size_t(Record) > h->diags.size())
        return SQL_NO_DATA;
    const Diag &d = h->diags[size_t(Record - 1)];
    // Six characters: the five of the SQLSTATE and the zero.
    widen(d.State, State, 6, nullptr);
    widen(d.Message, Message, Capacity, Length);
    *Native = 0;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLColAttributeW(SQLHSTMT S, SQLUSMALLINT Column, SQLUSMALLINT Field, SQLPOINTER Text,
                                   SQLSMALLINT Capacity, SQLSMALLINT *Length, SQLLEN *Number)
{
    const Handle *h = cast(S);
    if (Field == SQL_DESC_COUNT) {
        *Number = SQLLEN(h->columns.size());
        return SQL_SUCCESS;
    }
    // The result belongs to no named table, so these names are empty and the call still succeeds.
    if (Field == SQL_DESC_CATALOG_NAME || Field == SQL_DESC_SCHEMA_NAME || Field == SQL_DESC_TABLE_NAME) {
        // ODBC gives the capacity of this function in bytes, hence the division.
        widen(std::string(), static_cast<SQLWCHAR *>(Text), SQLSMALLINT(Capacity / 2), Length);
        return SQL_SUCCESS;
    }
    if (Field == SQL_DESC_TYPE_NAME) {
        widen(h->columns[Column - 1].TypeName, static_cast<SQLWCHAR *>(Text), SQLSMALLINT(Capacity / 2),
              Length);
        return SQL_SUCCESS;
    }
    return SQL_ERROR;
}

SQLRETURN SQL_API SQLGetData(SQLHSTMT S, SQLUSMALLINT Column, SQLSMALLINT, SQLPOINTER Value, SQLLEN Capacity,
                             SQLLEN *Indicator)
{
    Handle *h = cast(S);
    // Logged before any check, so the log holds every attempt with the capacity offered, also
    // those that bring no data.
    logLine("GetData " + std::to_string(Column) + " capacity=" + std::to_string(Capacity));
    if (h->scenario != "long")
        return SQL_ERROR;
    // A probe without capacity learns of the NULL but does not use it up, so the read that follows
    // gets it again. Only after a read with capacity does the column answer SQL_NO_DATA.
    if (Column == 2) {
        if (h->nullDone)
            return SQL_NO_DATA;
        *Indicator = SQL_NULL_DATA;
        h->nullDone = Capacity > 0;
        return SQL_SUCCESS;
    }
    if (h->longOffset >= LongLength)
        return SQL_NO_DATA;
    // Fewer than 4 bytes cannot hold one character and the zero. The caller learns that there is
    // data of unknown length, and the position does not move.
    if (Capacity < 4) {
        *Indicator = SQL_NO_TOTAL;
        return SQL_SUCCESS_WITH_INFO;
    }
    // Bytes become 2-byte characters, less one for the zero: 2,097,154 bytes leave room for
    // 1,048,576.
    const size_t room = size_t(Capacity) / 2 - 1;
    const size_t count = std::min(room, LongLength - h->longOffset);
    auto *target = static_cast<SQLWCHAR *>(Value);
    // The letters run on across pieces: a second piece starting at offset 1,048,576 begins with
    // 'w', as the remainder by 26 is 22.
    for (size_t i = 0; i < count; ++i)
        target[i] = SQLWCHAR('a' + (h->longOffset + i) % 26);
    target[count] = 0;
    h->longOffset += count;
    // While characters are left, the total stays unknown. The last piece reports its own bytes
    // only: 902,848 characters give 1,805,696.
    if (h->longOffset < LongLength) {
        *Indicator = SQL_NO_TOTAL;
        return SQL_SUCCESS_WITH_INFO;
    }
    *Indicator = SQLLEN(count * 2);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT)
{
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLPrimaryKeysW(SQLHSTMT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *,
                                  SQLSMALLINT)
{
    return SQL_ERROR;
}

SQLRETURN SQL_API SQLForeignKeysW(SQLHSTMT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *,
                                  SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *,
                                  SQLSMALLINT)
{
    return SQL_ERROR;
}

SQLRETURN SQL_API SQLPrepareW(SQLHSTMT S, SQLWCHAR *Text, SQLINTEGER Length)
{
    Handle *h = cast(S);
    h->prepared = narrow(Text, Length);
    // Bindings made before the prepare are dropped, so the order must be prepare, bind, execute.
    h->parameters.clear();
    logLine("Prepare " + h->prepared);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLExecute(SQLHSTMT S)
{
    Handle *h = cast(S);
    std::string line = "Execute " + h->prepared;
    bool fail = false;
    // Writes the values as "[1|NULL|abc]" after the statement. All of them are logged even when
    // one asks for failure, so the log shows the complete refused row.
    for (size_t i = 0; i < h->parameters.size(); ++i) {
        const std::string text = parameterText(h->parameters[i]);
        fail = fail || text == "fail";
        line += (i ? "|" : " [") + text;
    }
    logLine(line + (h->parameters.empty() ? "" : "]"));
    if (fail) {
        // The record goes on the statement handle, so the caller must ask for diagnostics there.
        h->diags = {{"23000", "refused value"}};
        return SQL_ERROR;
    }
    // A count finds no row: its one row holds 0.
    if (h->prepared.rfind("select count(*)", 0) == 0) {
        // The text must begin with exactly this in lower case. Other prepared statements leave the
        // current result untouched.
        h->scenario = "count";
        h->rowsLeft = 1;
    }
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLBindParameter(SQLHSTMT S, SQLUSMALLINT Number, SQLSMALLINT, SQLSMALLINT CType,
                                   SQLSMALLINT, SQLULEN, SQLSMALLINT, SQLPOINTER Value, SQLLEN,
                                   SQLLEN *Indicator)
{
    Handle *h = cast(S);
    // Parameters may be bound in any order. One that is skipped stays empty and is logged as "?0".
    if (h->parameters.size() < Number)
        h->parameters.resize(Number);
    h->parameters[Number - 1] = {CType, Value, Indicator};
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT, SQLUSMALLINT)
{
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLDescribeColW(SQLHSTMT S, SQLUSMALLINT Column, SQLWCHAR *Name, SQLSMALLINT Capacity,
                                  SQLSMALLINT *NameLength, SQLSMALLINT *Type, SQLULEN *Size,
                                  SQLSMALLINT *Digits, SQLSMALLINT *Nullable)
{
    // Columns count from 1, and the number must lie within the current result. The leading :: is
    // needed because the parameter hides the type of the same name.
    const ::Column &c = cast(S)->columns[Column - 1];
    widen(c.Name, Name, Capacity, NameLength);
    *Type = c.Type;
    *Size = c.Size;
    *Digits = 0;
    *Nullable = SQL_NULLABLE;
    return SQL_SUCCESS;
}

// Fails on every call, so rows can be had only through SQLFetch.
SQLRETURN SQL_API SQLFetchScroll(SQLHSTMT, SQLSMALLINT, SQLLEN)
{
    return SQL_ERROR;
}

SQLRETURN SQL_API SQLSetStmtAttrW(SQLHSTMT S, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER)
{
    Handle *h = cast(S);
    // The size and the bind type arrive as numbers inside the pointer, while the third is a real
    // address that SQLFetch writes to. Other attributes are accepted and dropped.
    if (Attribute == SQL_ATTR_ROW_ARRAY_SIZE)
        h->arraySize = reinterpret_cast<SQLULEN>(Value);
    else if (Attribute == SQL_ATTR_ROW_BIND_TYPE)
        h->bindType = reinterpret_cast<SQLULEN>(Value);
    else if (Attribute == SQL_ATTR_ROWS_FETCHED_PTR)
        h->rowsFetched = static_cast<SQLULEN *>(Value);
    return SQL_SUCCESS;
}

#ifndef FAKE_ODBC_WITHOUT_SETPOS
// Defining FAKE_ODBC_WITHOUT_SETPOS leaves this symbol out of the library. Where it exists, it
// refuses each call.
SQLRETURN SQL_API SQLSetPos(SQLHSTMT, SQLSETPOSIROW, SQLUSMALLINT, SQLUSMALLINT)
{
    return SQL_ERROR;
}
#endif

SQLRETURN SQL_API SQLEndTran(SQLSMALLINT, SQLHANDLE, SQLSMALLINT Completion)
{
    // Anything but a commit is logged as a rollback. Nothing is undone, because the fake stores no
    // rows.
    logLine(Completion == SQL_COMMIT ? "EndTran commit" : "EndTran rollback");
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLParamData(SQLHSTMT, SQLPOINTER *)
{
    return SQL_ERROR;
}

SQLRETURN SQL_API SQLPutData(SQLHSTMT, SQLPOINTER, SQLLEN)
{
    return SQL_ERROR;
}

SQLRETURN SQL_API SQLColumnsW(SQLHSTMT S, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *Table,
                              SQLSMALLINT TableLength, SQLWCHAR *, SQLSMALLINT)
{
    Handle *h = cast(S);
    // The catalogue asks for the last part of a qualified name.
    const std::string table = tableName.substr(tableName.rfind('.') + 1);
    // Only the last part of the name is compared: for the table "dbo.items" a request for "items"
    // matches. A name without a dot is compared whole, because rfind then gives npos and adding 1
    // makes it 0.
    if (tableName.empty() || narrow(Table, TableLength) != table)
        return SQL_ERROR;
    h->scenario = "columns";
    // Starts the column list from the beginning, so the same handle can ask again.
    h->nextRow = 1;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLProcedureColumnsW(SQLHSTMT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *,
                                       SQLSMALLINT, SQLWCHAR *, SQLSMALLINT)
{
    return SQL_ERROR;
}

SQLRETURN SQL_API SQLDriversW(SQLHENV E, SQLUSMALLINT Direction, SQLWCHAR *Description, SQLSMALLINT Capacity,
                              SQLSMALLINT *Length, SQLWCHAR *, SQLSMALLINT, SQLSMALLINT *)
{
    // The position is shared by all environments, so a listing has to begin with SQL_FETCH_FIRST
    // and two cannot run side by side.
    static size_t next = 0;
    if (Direction == SQL_FETCH_FIRST)
        next = 0;
    if (next >= drivers.size()) {
        // An empty list leaves a diagnostic record on the first call, whereas the normal end of a
        // listing leaves none.
        if (Direction == SQL_FETCH_FIRST)
            cast(E)->diags = {{"HY000", "no drivers"}};
        return SQL_NO_DATA;
    }
    widen(drivers[next++], Description, Capacity, Length);
    return SQL_SUCCESS;
}

// A statement has one result, so a loop over further results ends at once.
SQLRETURN SQL_API SQLMoreResults(SQLHSTMT)
{
    return SQL_NO_DATA;
}

SQLRETURN SQL_API SQLGetInfoW(SQLHDBC, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT *)
{
    return SQL_ERROR;
}

// Gives no number of affected rows, so a caller has to manage without it.
SQLRETURN SQL_API SQLRowCount(SQLHSTMT, SQLLEN *)
{
    return SQL_ERROR;
}

} // extern "C"
