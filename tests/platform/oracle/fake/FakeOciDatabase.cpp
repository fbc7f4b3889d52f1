/*
 * Imitates an Oracle database in memory and answers SQL by looking for a few fixed statement
 * shapes instead of parsing the language. DefineTable turns a textual spec into a table or
 * procedure in FTables, and Run finds that entry through Find, brings values into stored form with
 * Store and then reads or changes the rows. Begin copies all of FTables before the first change,
 * so Rollback can put the copy back and Commit need only drop it. Errors come back as an Oracle
 * code with its message, and an empty optional means success.
 */
#include "FakeOciDatabase.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace fakeoci {

std::string Upper(std::string Text)
{
    // The cast is needed because toupper is undefined for negative values, which is what bytes
    // above 127 become where char is signed.
    for (char &c : Text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return Text;
}

static std::string Lower(std::string Text)
{
    for (char &c : Text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return Text;
}

// Moves both ends inward until they meet a character that is not blank. A text of blanks only ends
// with first equal to last and gives an empty text.
std::string Trim(const std::string &Text)
{
    size_t first = 0;
    size_t last = Text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(Text[first])))
        ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(Text[last - 1])))
        --last;
    return Text.substr(first, last - first);
}

// Follows Oracle's naming rule: my_col becomes MY_COL, while "My Col" in double quotes loses the
// quotes but keeps its case and its blank. Column names are compared after this step, so both
// sides must have gone through it.
std::string StripQuotes(const std::string &Name)
{
    const std::string t = Trim(Name);
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"')
        return t.substr(1, t.size() - 2);
    return Upper(t);
}

// Gives one text per number, since stored values are compared as texts. Whole numbers below 1e15
// are written without point or exponent, so 5.0 gives 5. The others get 15 significant digits,
// which hides binary noise: 0.1 + 0.2 gives 0.3.
std::string NumberText(double Value)
{
    char buffer[64];
    if (std::fabs(Value) < 1e15 && Value == std::floor(Value))
        std::snprintf(buffer, sizeof buffer, "%.0f", Value);
    else
        std::snprintf(buffer, sizeof buffer, "%.15g", Value);
    return buffer;
}

std::string Hex(const std::string &Bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // Reading the bytes as unsigned keeps both digit indexes within 0 to 15; a negative char would
    // index before the table. The byte 31 gives 1F.
    for (unsigned char c : Bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

namespace {

Failure Fail(int Code, const std::string &Message)
{
    return Failure{Code, Message};
}

// Splits at Separator outside quotes and parentheses.
std::vector<std::string> SplitTop(const std::string &Text, const std::string &Separator, bool IgnoreCase)
{
    std::vector<std::string> parts;
    int depth = 0;
    char quote = 0;
    size_t start = 0;
    // The lowered copies serve only for comparing. Lower changes bytes one for one, so a position
    // found in haystack is valid in Text, and the parts keep their original case.
    const std::string haystack = IgnoreCase ? Lower(Text) : Text;
    const std::string needle = IgnoreCase ? Lower(Separator) : Separator;
    for (size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        // Inside quotes only the same quote character ends the stretch. A doubled quote closes and
        // reopens at once, so 'it''s, x' is still not split at its comma.
        if (quote) {
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (depth == 0 && haystack.compare(i, needle.size(), needle) == 0) {
            parts.push_back(Text.substr(start, i - start));
            start = i + needle.size();
            // The loop's own ++i then lands on the first character after the separator. For "A,B"
            // the match at 1 sets start to 2 and i to 1, and the next round looks at B.
            i = start - 1;
        }
    }
    // The last part is added even when it is empty, so the result has at least one element and
    // callers may use front() and back(). An empty text gives one empty part.
    parts.push_back(Text.substr(start));
    return parts;
}

// Accepts YYYY-MM-DD with month 1 to 12 and day 1 to 31, or with WithTime the same followed by a
// blank and HH:MM:SS. With time, text after the 19th character is let through, which leaves room
// for fractions of a second; a caller that wants none must check the size itself.
bool IsDateText(const std::string &T, bool WithTime)
{
    auto digits = [&](size_t From, size_t Count) {
        for (size_t i = From; i < From + Count; ++i) {
            if (i >= T.size() || !std::isdigit(static_cast<unsigned char>(T[i])))
                return false;
        }
        return true;
    };
    // The size test has to come before T[4] and T[7] are read. The digits helper checks its own
    // bounds, so it may run first.
    if (!digits(0, 4) || T.size() < 10 || T[4] != '-' || !digits(5, 2) || T[7] != '-' || !digits(8, 2))
        return false;
    const int month = std::atoi(T.substr(5, 2).c_str());
    const int day = std::atoi(T.substr(8, 2).c_str());
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    if (!WithTime)
        return T.size() == 10;
    return T.size() >= 19 && T[10] == ' ' && digits(11, 2) && T[13] == ':' && digits(14, 2) && T[16] == ':' &&
           digits(17, 2);
}

// Counts characters by skipping continuation bytes, those whose top two bits are 10. An "é" stored
// as two bytes counts as 1.
size_t Utf8Length(const std::string &Text)
{
    size_t n = 0;
    for (unsigned char c : Text)
        n += (c & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

// Describes a column of a query result, not of a stored table. A NUMBER gets length 22 whatever
// Length says, and a type other than NUMBER or LONG gets code 1, so a caller needing another code
// must set it afterwards.
Column MakeColumn(const std::string &Name, const std::string &Type, int Length)
{
    Column c;
    c.Name = Name;
    c.DataType = Type;
    c.Code = Type == "NUMBER" ? 2 : Type == "LONG" ? 8 : 1;
    c.Length = Type == "NUMBER" ? 22 : Length;
    return c;
}

// MY TAB becomes "MY TAB" in double quotes and ORDERS stays as it is. The procedure list and the
// argument lookup in Run both build names this way, so a listed name can be passed back unchanged.
std::string QuoteIfBlank(const std::string &Name)
{
    return Name.find(' ') == std::string::npos ? Name : "\"" + Name + "\"";
}

} // namespace

// Also drops a pending snapshot, so a later Rollback cannot bring old tables back, and restarts
// the row addresses at 1.
void Database::Reset()
{
    FTables.clear();
    FSnapshot.reset();
    FRowIds = 0;
}

// Adds the row and its address together: entry i of RowIds belongs to entry i of Rows, and code
// that removes rows has to keep the two lists in step. The counter serves all tables and is not
// wound back by Rollback, so an address is not handed out again before Reset.
void Database::Push(Table &T, Row R)
{
    // Eighteen characters, as Oracle's extended row addresses are.
    std::string id = std::to_string(++FRowIds);
    // Six fixed letters plus the number padded with A to twelve places: 42 gives AAAFAK, ten times
    // A, then 42.
    id = "AAAFAK" + std::string(12 - id.size(), 'A') + id;
    T.Rows.push_back(std::move(R));
    T.RowIds.push_back(id);
}

// Reads a spec such as "scott.orders (id NUMBER(10) PRIMARY KEY, note VARCHAR2(20))". Three dotted
// parts name owner, package and procedure. For a procedure the columns are its parameters. The
// spec must contain both parentheses and is otherwise not checked.
void Database::DefineTable(const std::string &Spec, bool Procedure)
{
    const size_t open = Spec.find('(');
    const std::string name = Trim(Spec.substr(0, open));
    // Searching for the last parenthesis keeps those of the column types inside the body.
    const std::string body = Spec.substr(open + 1, Spec.rfind(')') - open - 1);
    Table t;
    t.Procedure = Procedure;
    const std::vector<std::string> parts = SplitTop(name, ".", false);
    t.Owner = Upper(parts.front());
    t.Name = Upper(parts.back());
    if (parts.size() == 3)
        t.Package = Upper(parts[1]);
    // SplitTop leaves the comma in NUMBER(10,2) and commas within quoted defaults alone, so each
    // item is one whole column.
    for (const std::string &item : SplitTop(body, ",", false)) {
        std::string text = Trim(item);
        Column c;
        // A quoted name may hold blanks.
        if (!text.empty() && text.front() == '"') {
            const size_t close = text.find('"', 1);
            c.Name = text.substr(1, close - 1);
            text = text.substr(close + 1);
        }
        std::istringstream words(text);
        std::string type;
        // Still empty only when the name was not quoted; then it is the first word and is folded
        // to upper case.
        if (c.Name.empty()) {
            words >> c.Name;
            c.Name = StripQuotes(c.Name);
        }
        // The type is read up to the next blank, so NUMBER(10,2) must be written without one. The
        // scan below then yields 10 and 2; with a single argument, as in NUMBER(5), b stays 0.
        words >> type;
        std::string base = Upper(type.substr(0, type.find('(')));
        int a = 0;
        int b = 0;
        const bool hasArgs = type.find('(') != std::string::npos;
        if (hasArgs)
            std::sscanf(type.c_str() + type.find('(') + 1, "%d,%d", &a, &b);
        std::string word;
        std::vector<std::string> rest;
        while (words >> word)
            rest.push_back(word);
        // This type has two words, so the second must be taken out of the rest before the options
        // are read.
        if (base == "LONG" && !rest.empty() && Upper(rest.front()) == "RAW") {
            base = "LONG RAW";
            rest.erase(rest.begin());
        }
        c.DataType = base;
        if (base == "VARCHAR2" || base == "NVARCHAR2" || base == "CHAR" || base == "NCHAR") {
            c.Code = base.back() == '2' ? 1 : 96;
            c.Length = a;
            // National columns have their length counted in characters by Store, the others in
            // bytes.
            c.National = base.front() == 'N';
        } else if (base == "NUMBER" || base == "INTEGER") {
            c.DataType = "NUMBER";
            c.Code = 2;
            c.Length = 22;
            c.Precision = base == "INTEGER" ? 0 : a;
            // Scale -127 marks a NUMBER declared without arguments, and precision 0 means no
            // limit. NUMBER(10,2) gives 10 and 2, NUMBER(5) gives 5 and 0, plain NUMBER gives 0
            // and -127. Store skips its size check without a precision, and the catalogue answers
            // show both marks as NULL.
            c.Scale = base == "INTEGER" ? 0 : hasArgs ? b : -127;
        } else if (base == "FLOAT") {
            c.Code = 2;
            c.Length = 22;
            c.Precision = 126;
            // The negative scale keeps Store from deriving a size limit from the precision of 126.
            c.Scale = -127;
        } else if (base == "DATE") {
            c.Code = 12;
            c.Length = 7;
        } else if (base == "TIMESTAMP") {
            c.Code = 180;
            c.Length = 11;
            // Without an argument the scale is 6, and the type name is rebuilt to carry it, so
            // TIMESTAMP is listed as TIMESTAMP(6).
            c.Scale = hasArgs ? a : 6;
            c.DataType = "TIMESTAMP(" + std::to_string(c.Scale) + ")";
        } else if (base == "CLOB" || base == "NCLOB") {
            c.Code = 112;
            c.Length = 4000;
            c.National = base == "NCLOB";
        } else if (base == "BLOB") {
            c.Code = 113;
            c.Length = 4000;
        } else if (base == "LONG") {
            c.Code = 8;
        } else if (base == "LONG RAW") {
            c.Code = 24;
        } else if (base == "RAW") {
            c.Code = 23;
            c.Length = a;
        } else if (base == "BINARY_DOUBLE") {
            c.Code = 101;
            c.Length = 8;
        }
        for (size_t i = 0; i < rest.size(); ++i) {
            const std::string w = Upper(rest[i]);
            if (w == "NOT" && i + 1 < rest.size() && Upper(rest[i + 1]) == "NULL") {
                c.Nullable = false;
                ++i;
            } else if (w == "PRIMARY") {
                c.PrimaryKey = true;
                // A key column refuses NULL even without NOT NULL in the spec. The step after it
                // skips the word KEY.
                c.Nullable = false;
                ++i;
            } else if ((w == "DEFAULT" || w == "COMMENT") && i + 1 < rest.size()) {
                // The words were split at blanks, so a quoted text is joined again until a word
                // ends in a quote: 'in and stock' become 'in stock', and the outer quotes are then
                // cut off. A run of blanks shrinks to one. The text must be in single quotes and
                // closed within the same item.
                std::string text = rest[++i];
                while (text.size() < 2 || text.back() != '\'')
                    text += " " + rest[++i];
                (w == "DEFAULT" ? c.Default : c.Comment) = text.substr(1, text.size() - 2);
            }
        }
        t.Columns.push_back(c);
    }
    // The key is OWNER.NAME, or OWNER.PACKAGE.NAME for a packaged procedure. Defining the same key
    // again replaces the entry together with its rows.
    FTables[t.Owner + "." + (t.Package.empty() ? "" : t.Package + ".") + t.Name] = t;
}

// Builds the same dotted key as DefineTable and puts User in front when the name has no owner:
// orders asked by scott becomes SCOTT.ORDERS. The pointer leads into FTables, so it must not be
// kept across Rollback or Reset. Begin only copies the map and leaves it valid.
Table *Database::Find(const std::string &Name, const std::string &User)
{
    std::vector<std::string> parts = SplitTop(Trim(Name), ".", false);
    std::string key;
    for (const std::string &p : parts)
        key += (key.empty() ? "" : ".") + StripQuotes(p);
    if (parts.size() == 1)
        key = Upper(User) + "." + key;
    auto it = FTables.find(key);
    return it == FTables.end() ? nullptr : &it->second;
}

// Writes one line per row with the cells joined by a bar, the form AddRow takes for a single row.
// No user is given to Find, so the name must include its owner. An unknown table gives a marker
// text, not a failure.
std::string Database::Dump(const std::string &Name)
{
    std::string out;
    Table *t = Find(Name, "");
    if (!t)
        return "<no table " + Name + ">";
    for (const Row &r : t->Rows) {
        for (size_t i = 0; i < r.size(); ++i)
            out += (i ? "|" : "") + (r[i] ? *r[i] : std::string("<null>"));
        out += "\n";
    }
    return out;
}

// Puts a row in directly, without Store, CheckKey or Begin. Values must therefore already be in
// stored form: a DATE needs "2024-01-02 00:00:00", or a where clause on it will not match. The
// name must include the owner.
std::optional<Failure> Database::AddRow(const std::string &Name, const std::string &Values)
{
    Table *t = Find(Name, "");
    if (!t)
        return Fail(942, "table or view does not exist");
    Row row;
    for (const std::string &v : SplitTop(Values, "|", false))
        // Oracle keeps no empty texts: they are NULL.
        row.push_back(v == "<null>" || v.empty() ? Value() : Value(v));
    // Cells left out at the end become NULL and surplus ones are dropped, so the row is as wide as
    // the table, which the code indexing rows by column relies on.
    row.resize(t->Columns.size());
    Push(*t, row);
    return std::nullopt;
}

// Only the first call in a transaction takes the copy. A second copy would already contain earlier
// changes, and Rollback would then undo just the last ones. It must be called before the tables
// are touched.
void Database::Begin()
{
    if (!FSnapshot)
        FSnapshot = FTables;
}

// The changes are already in FTables, so dropping the copy is all it takes to make them final.
void Database::Commit()
{
    FSnapshot.reset();
}

// Without a snapshot nothing has changed since the last commit as far as Begin knows, so the
// tables stay as they are.
void Database::Rollback()
{
    if (FSnapshot)
        FTables = *FSnapshot;
    FSnapshot.reset();
}

// Turns a value into the text a column would hold, or reports why it cannot. Inserts, updates and
// procedure arguments go through it, and so do where values, so that both sides of a comparison
// have the same form.
std::optional<Failure> Database::Store(const Table &T, const Column &C, const Value &In, Value &Out) const
{
    Out = In;
    // Oracle treats an empty text as NULL, so both end here and fail only on a column that refuses
    // NULL.
    if (!In || In->empty()) {
        Out.reset();
        if (!C.Nullable)
            return Fail(1400, "cannot insert NULL into (\"" + T.Owner + "\".\"" + T.Name + "\".\"" + C.Name +
                                  "\")");
        return std::nullopt;
    }
    const std::string &v = *In;
    switch (C.Code) {
    case 2:
    case 100:
    case 101: {
        char *end = nullptr;
        const double d = std::strtod(v.c_str(), &end);
        // Fails when no number was read at all or when something other than blanks follows it: "12
        // " passes, "12a" does not.
        if (end == v.c_str() || Trim(end) != "")
            return Fail(1722, "invalid number");
        // NUMBER(5,2) leaves 5 - 2 = 3 digits before the point, so the limit is 1000: 999.99
        // passes and 1000 fails.
        if (C.Precision > 0 && C.Scale >= 0 && std::fabs(d) >= std::pow(10.0, C.Precision - C.Scale))
            return Fail(1438, "value larger than specified precision allowed for this column");
        // Rounds to the scale and rewrites the text: with scale 2, 2.718 becomes 271.8, then 272,
        // then 2.72. "1.50" and "1.5" both end as 1.5, so keys and conditions can compare texts.
        Out = NumberText(C.Scale > 0 ? std::round(d * std::pow(10.0, C.Scale)) / std::pow(10.0, C.Scale) : d);
        return std::nullopt;
    }
    case 12:
        // A bare date gets midnight, so all dates stored here have 19 characters. The size test
        // below turns away fractions of a second, which IsDateText would let pass.
        if (IsDateText(v, false))
            Out = v + " 00:00:00";
        else if (!IsDateText(v, true) || v.size() != 19)
            return Fail(1861, "literal does not match format string");
        return std::nullopt;
    case 180:
        if (!IsDateText(v, true))
            return Fail(1861, "literal does not match format string");
        return std::nullopt;
    case 1:
    case 96: {
        // An "é" of two bytes is too long for VARCHAR2(1) but fits NVARCHAR2(1). A column length
        // of 0 sets no limit.
        const size_t length = C.National ? Utf8Length(v) : v.size();
        if (C.Length > 0 && length > size_t(C.Length))
            return Fail(12899, "value too large for column \"" + T.Owner + "\".\"" + T.Name + "\".\"" +
                                   C.Name + "\" (actual: " + std::to_string(length) +
                                   ", maximum: " + std::to_string(C.Length) + ")");
        return std::nullopt;
    }
    // Large objects, raw and long columns take the text as it is, without a length check.
    default:
        return std::nullopt;
    }
}

// Looks for a row that agrees with Candidate in all key columns; a table without a key accepts
// anything. Candidate must have gone through Store, as the comparison is by text. Except is
// compared by address, so it has to point at a row inside T.Rows to be left out.
std::optional<Failure> Database::CheckKey(const Table &T, const Row &Candidate, const Row *Except) const
{
    std::vector<size_t> key;
    for (size_t i = 0; i < T.Columns.size(); ++i) {
        if (T.Columns[i].PrimaryKey)
            key.push_back(i);
    }
    if (key.empty())
        return std::nullopt;
    for (const Row &r : T.Rows) {
        if (&r == Except)
            continue;
        bool same = true;
        for (size_t i : key)
            same = same && r[i] == Candidate[i];
        if (same)
            return Fail(1, "unique constraint (" + T.Owner + ".PK_" + T.Name + ") violated");
    }
    return std::nullopt;
}

// Builds a full row in column order without changing T. Columns that are not named get NULL, not
// their default, and so fail if they refuse NULL. Names must match the stored spelling exactly,
// Values must be as long as ColumnNames, and for a repeated name the last value wins.
std::optional<Failure> Database::CheckRow(Table &T, const std::vector<std::string> &ColumnNames,
                                          const Row &Values, Row &Stored)
{
    Stored.assign(T.Columns.size(), Value());
    for (size_t i = 0; i < T.Columns.size(); ++i) {
        const Column &c = T.Columns[i];
        Value given;
        for (size_t k = 0; k < ColumnNames.size(); ++k) {
            if (ColumnNames[k] == c.Name)
                given = Values[k];
        }
        if (auto f = Store(T, c, given, Stored[i]))
            return f;
    }
    return std::nullopt;
}

// Neither checks the row nor calls Begin: the caller does both, the latter if Rollback is to undo
// the row.
void Database::Append(Table &T, Row Stored)
{
    Push(T, std::move(Stored));
}

// Looks only at the start of the text, ignoring case and leading blanks. A query may also begin
// with "with"; whatever fits none of the words, such as truncate, gives 5.
unsigned short Database::StatementType(const std::string &Sql)
{
    const std::string s = Lower(Trim(Sql));
    auto starts = [&](const char *Word) { return s.rfind(Word, 0) == 0; };
    if (starts("select") || starts("with"))
        return 1;
    if (starts("update"))
        return 2;
    if (starts("delete"))
        return 3;
    if (starts("insert"))
        return 4;
    if (starts("begin") || starts("declare"))
        return 8;
    return 5;
}

// Tries the statement shapes in order, and that order matters: catalogue queries and count(*) are
// selects too and must be caught before the general select. Keywords are found in the lowered copy
// and the pieces cut from the original at the same offsets. Keys in Values are upper case without
// the colon.
std::optional<Failure> Database::Run(const std::string &Sql, const Variables &Values, const std::string &User,
                                     Result &Out)
{
    Out = Result();
    const std::string sql = Trim(Sql);
    const std::string lower = Lower(sql);

    // Shared by the helpers below. They return a NULL, false, null pointer or -1 and leave the
    // reason here, so a branch must look at it before it changes a table.
    std::optional<Failure> failure;
    // Turns one expression into a value: ":id" is looked up as ID, quoted text loses its quotes,
    // and anything else, such as 5, is passed on as written for Store to judge.
    auto eval = [&](const std::string &Expression) -> Value {
        const std::string e = Trim(Expression);
        const std::string l = Lower(e);
        if (!e.empty() && e[0] == ':') {
            auto it = Values.find(Upper(e.substr(1)));
            if (it == Values.end()) {
                failure = Fail(1008, "not all variables bound");
                return Value();
            }
            return it->second;
        }
        if (l == "null")
            return Value();
        // A fixed moment, so rows stored with sysdate read the same on each run.
        if (l == "sysdate")
            return std::string("2024-01-02 03:04:05");
        if (e.size() >= 2 && e.front() == '\'' && e.back() == '\'')
            return e.substr(1, e.size() - 2);
        return e;
    };
    // "COL=expr AND ..." against a row; false on the first condition that does not hold.
    auto matches = [&](const Table &T, const std::string &Where, const Row &R, const std::string &RowId) {
        // An empty clause splits into one empty condition, which is skipped, so it matches each
        // row. The update branch relies on this when it has no where.
        for (const std::string &condition : SplitTop(Where, " and ", true)) {
            const std::string c = Trim(condition);
            if (c.empty() || c == "1=1")
                continue;
            // A select with such a condition still returns its column descriptions, only without
            // rows.
            if (c == "1=2" || c == "1=0")
                return false;
            const size_t eq = c.find('=');
            const std::string column = StripQuotes(c.substr(0, eq));
            // The row address is not among the table's columns, so it must be handled before the
            // name lookup, which would report it as unknown.
            if (Upper(column) == "ROWID") {
                const Value wanted = eval(c.substr(eq + 1));
                if (!wanted || *wanted != RowId)
                    return false;
                continue;
            }
            size_t index = T.Columns.size();
            for (size_t i = 0; i < T.Columns.size(); ++i) {
                if (T.Columns[i].Name == column)
                    index = i;
            }
            if (index == T.Columns.size()) {
                failure = Fail(904, "\"" + column + "\": invalid identifier");
                return false;
            }
            Value stored;
            // Only the converted value matters here, not the returned failure. A condition
            // D='2024-01-02' on a DATE becomes "2024-01-02 00:00:00" and can equal the stored
            // text. NULL on either side does not match, as in SQL.
            Store(T, T.Columns[index], eval(c.substr(eq + 1)), stored);
            if (!stored || !R[index] || *stored != *R[index])
                return false;
        }
        return true;
    };
    // Resolves a name for statements that work on rows. Procedures share the same map, so they are
    // refused here and reported like an unknown table.
    auto table = [&](const std::string &Name) -> Table * {
        Table *t = Find(Name, User);
        if (!t || t->Procedure)
            failure = Fail(942, "table or view does not exist");
        return t && !t->Procedure ? t : nullptr;
    };
    auto columnIndex = [&](const Table &T, const std::string &Name) -> int {
        for (size_t i = 0; i < T.Columns.size(); ++i) {
            if (T.Columns[i].Name == StripQuotes(Name))
                return int(i);
        }
        failure = Fail(904, "\"" + StripQuotes(Name) + "\": invalid identifier");
        return -1;
    };

    // The catalogue views. The workbench asks each column with its place in the primary key.
    if (lower.find("all_tab_columns") != std::string::npos && Values.count("OWNER") && Values.count("NAME")) {
        Out.Query = true;
        Out.Columns = {MakeColumn("COLUMN_NAME", "VARCHAR2", 128), MakeColumn("KEYS", "NUMBER", 22)};
        // OWNER and NAME are joined as they come, so they must already be spelled as in the key.
        // An unknown table gives a query without rows, not a failure. This form has to be tested
        // before the plain all_tab_columns query further down, whose text it also contains.
        auto it = FTables.find(Values.at("OWNER").value_or("") + "." + Values.at("NAME").value_or(""));
        if (it == FTables.end() || it->second.Procedure)
            return std::nullopt;
        for (const Column &c : it->second.Columns)
            Out.Rows.push_back({c.Name, std::string(c.PrimaryKey ? "1" : "0")});
        return std::nullopt;
    }
    if (lower.find("all_cons_columns") != std::string::npos) {
        Out.Query = true;
        Out.Columns = {MakeColumn("COLUMN_NAME", "VARCHAR2", 128)};
        const std::string tb = Values.count("TB") ? Values.at("TB").value_or("") : "";
        for (auto &[key, t] : FTables) {
            // TB may be a bare table name belonging to the current user or a full OWNER.NAME key.
            if (t.Procedure || !((t.Owner == Upper(User) && t.Name == tb) || key == tb))
                continue;
            for (const Column &c : t.Columns) {
                if (c.PrimaryKey)
                    Out.Rows.push_back({c.Name});
            }
        }
        return std::nullopt;
    }
    if (lower.find("all_tab_columns") != std::string::npos) {
        Out.Query = true;
        Out.Columns = {MakeColumn("TABLE_NAME", "VARCHAR2", 128), MakeColumn("COLUMN_NAME", "VARCHAR2", 128),
                       MakeColumn("DATA_TYPE", "VARCHAR2", 128),  MakeColumn("DATA_LENGTH", "NUMBER", 22),
                       MakeColumn("DATA_SCALE", "NUMBER", 22),    MakeColumn("COLUMN_ID", "NUMBER", 22),
                       MakeColumn("NULLABLE", "VARCHAR2", 1),     MakeColumn("DATA_DEFAULT", "LONG", 0),
                       MakeColumn("COMMENTS", "VARCHAR2", 4000)};
        const std::string tb = Values.count("TB") ? Values.at("TB").value_or("") : "";
        // Here TB has to be the full key; a bare name finds nothing and gives no rows.
        auto it = FTables.find(tb);
        if (it == FTables.end() || it->second.Procedure)
            return std::nullopt;
        int position = 0;
        for (const Column &c : it->second.Columns) {
            const bool number = c.DataType == "NUMBER";
            // For a number DATA_LENGTH carries the precision: NUMBER(10,2) gives 10 and 2, plain
            // NUMBER gives NULL for both, and VARCHAR2(30) gives 30 with a NULL scale.
            Out.Rows.push_back({it->second.Name, c.Name, c.DataType,
                                number ? (c.Precision ? Value(std::to_string(c.Precision)) : Value())
                                       : Value(std::to_string(c.Length)),
                                number && c.Scale > -127 ? Value(std::to_string(c.Scale)) : Value(),
                                std::to_string(++position), std::string(c.Nullable ? "Y" : "N"),
                                c.Default.empty() ? Value() : Value(c.Default),
                                c.Comment.empty() ? Value() : Value(c.Comment)});
        }
        return std::nullopt;
    }
    if (lower.find("all_arguments") != std::string::npos) {
        Out.Query = true;
        Out.Columns = {MakeColumn("ARGUMENT_NAME", "VARCHAR2", 128), MakeColumn("DATA_TYPE", "VARCHAR2", 128),
                       MakeColumn("DATA_LENGTH", "NUMBER", 22), MakeColumn("DATA_SCALE", "NUMBER", 22),
                       MakeColumn("POSITION", "NUMBER", 22)};
        const std::string pn = Values.count("PN") ? Values.at("PN").value_or("") : "";
        for (auto &[key, t] : FTables) {
            // Rebuilt in the form the all_procedures answer uses, because PN is compared with it
            // exactly.
            const std::string qualified = QuoteIfBlank(t.Owner) + "." +
                                          (t.Package.empty() ? "" : QuoteIfBlank(t.Package) + ".") +
                                          QuoteIfBlank(t.Name);
            if (!t.Procedure || qualified != pn)
                continue;
            int position = 0;
            for (const Column &c : t.Columns) {
                const bool number = c.DataType == "NUMBER";
                Out.Rows.push_back({c.Name, c.DataType,
                                    number ? (c.Precision ? Value(std::to_string(c.Precision)) : Value())
                                           : Value(std::to_string(c.Length)),
                                    number && c.Scale > -127 ? Value(std::to_string(c.Scale)) : Value(),
                                    std::to_string(++position)});
            }
        }
        return std::nullopt;
    }
    if (lower.find("all_procedures") != std::string::npos) {
        Out.Query = true;
        Out.Columns = {MakeColumn("NAME", "VARCHAR2", 386)};
        for (auto &[key, t] : FTables) {
            if (t.Procedure && t.Owner == Upper(User))
                Out.Rows.push_back({QuoteIfBlank(t.Owner) + "." +
                                    (t.Package.empty() ? "" : QuoteIfBlank(t.Package) + ".") +
                                    QuoteIfBlank(t.Name)});
        }
        return std::nullopt;
    }
    if (lower.find("all_tables") != std::string::npos) {
        Out.Query = true;
        Out.Columns = {MakeColumn("NAME", "VARCHAR2", 257)};
        for (auto &[key, t] : FTables) {
            if (!t.Procedure && t.Owner == Upper(User))
                Out.Rows.push_back({QuoteIfBlank(t.Owner) + "." + QuoteIfBlank(t.Name)});
        }
        return std::nullopt;
    }

    // insert into T (A,B) values (x,y)
    if (lower.rfind("insert into ", 0) == 0) {
        // insert ... returning A, B into :X, :Y
        std::vector<std::string> returning;
        const size_t ret = lower.rfind(" returning ");
        if (ret != std::string::npos) {
            const size_t into = lower.find(" into ", ret);
            if (into == std::string::npos)
                return Fail(925, "missing INTO keyword");
            // 11 is the length of " returning " and 6 that of " into ". For "returning ID into :X"
            // this leaves ID as the column and X as the variable, the colon being cut off. The two
            // lists are paired by position, hence the size check.
            returning = SplitTop(sql.substr(ret + 11, into - ret - 11), ",", false);
            for (const std::string &v : SplitTop(sql.substr(into + 6), ",", false))
                Out.ReturnedInto.push_back(Upper(Trim(v).substr(1)));
            if (returning.size() != Out.ReturnedInto.size())
                return Fail(913, "too many values");
            // Passes on only the text before the clause, so the nested Run takes the plain insert
            // path below.
            return RunInsert(sql.substr(0, ret), returning, Values, User, Out);
        }
        // The first pair of parentheses holds the column names, so an insert must list them. The
        // values run to the last parenthesis, which keeps nested calls whole.
        const size_t open = sql.find('(');
        const size_t close = sql.find(')', open);
        const size_t values = lower.find("values", close);
        const size_t vopen = sql.find('(', values);
        const size_t vclose = sql.rfind(')');
        Table *t = table(sql.substr(12, open - 12));
        if (!t)
            return failure;
        const std::vector<std::string> names = SplitTop(sql.substr(open + 1, close - open - 1), ",", false);
        const std::vector<std::string> items =
            SplitTop(sql.substr(vopen + 1, vclose - vopen - 1), ",", false);
        if (names.size() != items.size())
            return Fail(913, "too many values");
        Row given(t->Columns.size());
        // Tells a column left out from one given as null: only the former takes its default, while
        // an explicit null stays NULL.
        std::vector<bool> named(t->Columns.size(), false);
        for (size_t i = 0; i < names.size(); ++i) {
            const int index = columnIndex(*t, names[i]);
            if (index < 0)
                return failure;
            given[size_t(index)] = eval(items[i]);
            named[size_t(index)] = true;
        }
        if (failure)
            return failure;
        Row stored(t->Columns.size());
        for (size_t i = 0; i < t->Columns.size(); ++i) {
            Value in = given[i];
            if (!named[i] && !t->Columns[i].Default.empty())
                in = t->Columns[i].Default;
            if (auto f = Store(*t, t->Columns[i], in, stored[i]))
                return f;
        }
        // The key is checked on converted values, so 1.0 collides with a stored 1. Begin comes
        // last, so a refused insert opens no transaction.
        if (auto f = CheckKey(*t, stored, nullptr))
            return f;
        Begin();
        Push(*t, stored);
        return std::nullopt;
    }

    // select count(*) as rec_count from ...
    if (lower.rfind("select count(*) as rec_count from ", 0) == 0) {
        Out.Query = true;
        Out.Columns = {MakeColumn("REC_COUNT", "NUMBER", 22)};
        std::string rest = Trim(sql.substr(34));
        // A query in parentheses is run by Run itself and its result rows are counted. Text after
        // the last parenthesis, such as an alias, is ignored.
        if (!rest.empty() && rest.front() == '(') {
            Result inner;
            if (auto f = Run(rest.substr(1, rest.rfind(')') - 1), Values, User, inner))
                return f;
            Out.Rows.push_back({std::to_string(inner.Rows.size())});
            return std::nullopt;
        }
        const size_t where = Lower(rest).find(" where ");
        Table *t = table(rest.substr(0, where));
        if (!t)
            return failure;
        size_t count = 0;
        for (size_t i = 0; i < t->Rows.size(); ++i) {
            if (where == std::string::npos || matches(*t, rest.substr(where + 7), t->Rows[i], t->RowIds[i]))
                ++count;
            if (failure)
                return failure;
        }
        Out.Rows.push_back({std::to_string(count)});
        return std::nullopt;
    }

    // update T SET A=x, B=y Where K=z
    if (lower.rfind("update ", 0) == 0) {
        const size_t set = lower.find(" set ");
        const size_t where = lower.find(" where ");
        Table *t = table(sql.substr(7, set - 7));
        if (!t)
            return failure;
        std::vector<std::pair<int, Value>> assignments;
        // Without a where clause the computed length is far too large, and substr simply stops at
        // the end of the text.
        for (const std::string &item : SplitTop(sql.substr(set + 5, where - set - 5), ",", false)) {
            const size_t eq = item.find('=');
            const int index = columnIndex(*t, item.substr(0, eq));
            if (index < 0)
                return failure;
            assignments.push_back({index, eval(item.substr(eq + 1))});
        }
        // Works on a copy, so a value refused at the third row leaves the first two untouched in
        // the table. The order does not change, so RowIds still fits.
        std::vector<Row> rows = t->Rows;
        for (size_t i = 0; i < rows.size(); ++i) {
            Row &r = rows[i];
            if (!matches(*t, where == std::string::npos ? "" : sql.substr(where + 7), r, t->RowIds[i])) {
                if (failure)
                    return failure;
                continue;
            }
            for (auto &[index, value] : assignments) {
                if (auto f = Store(*t, t->Columns[size_t(index)], value, r[size_t(index)]))
                    return f;
            }
        }
        if (failure)
            return failure;
        Begin();
        t->Rows = rows;
        return std::nullopt;
    }

    // delete from T where K=z
    if (lower.rfind("delete from ", 0) == 0) {
        const size_t where = lower.find(" where ");
        Table *t = table(sql.substr(12, where == std::string::npos ? std::string::npos : where - 12));
        if (!t)
            return failure;
        std::vector<Row> kept;
        std::vector<std::string> keptIds;
        for (size_t i = 0; i < t->Rows.size(); ++i) {
            // Keeps the rows the condition does not match, together with their addresses; without
            // a where clause nothing is kept. An error in the condition also counts as no match,
            // so failure must be checked before the lists are replaced.
            if (where != std::string::npos && !matches(*t, sql.substr(where + 7), t->Rows[i], t->RowIds[i])) {
                kept.push_back(t->Rows[i]);
                keptIds.push_back(t->RowIds[i]);
            }
        }
        if (failure)
            return failure;
        Begin();
        t->Rows = kept;
        t->RowIds = keptIds;
        return std::nullopt;
    }

    // select * | columns from T [where ...]
    if (lower.rfind("select ", 0) == 0) {
        const size_t from = lower.find(" from ");
        // In "select from T" the word is found at 6, below 7, so the column list is missing. This
        // test must precede the substr, where from - 7 would wrap around.
        if (from == std::string::npos || from < 7 || Trim(sql.substr(7, from - 7)).empty())
            return Fail(936, "missing expression");
        std::string rest = Trim(sql.substr(from + 6));
        const size_t where = Lower(rest).find(" where ");
        Table *t = table(rest.substr(0, where));
        if (!t)
            return failure;
        // Column indexes; -1 is the row address.
        std::vector<int> picked;
        for (const std::string &item : SplitTop(Trim(sql.substr(7, from - 7)), ",", false)) {
            const std::string name = Trim(item);
            // Both * and a prefixed form such as t.* stand for all columns in table order.
            if (name == "*" || (name.size() > 2 && name.compare(name.size() - 2, 2, ".*") == 0)) {
                for (size_t i = 0; i < t->Columns.size(); ++i)
                    picked.push_back(int(i));
            } else if (Upper(name) == "ROWID") {
                picked.push_back(-1);
            } else {
                const int index = columnIndex(*t, name);
                if (index < 0)
                    return failure;
                picked.push_back(index);
            }
        }
        Out.Query = true;
        // The columns are described before rows are read, so a query that finds nothing still
        // tells its shape.
        for (int i : picked) {
            Column rowId = MakeColumn("ROWID", "ROWID", 10);
            rowId.Code = 69;
            Out.Columns.push_back(i < 0 ? rowId : t->Columns[size_t(i)]);
        }
        for (size_t k = 0; k < t->Rows.size(); ++k) {
            const Row &r = t->Rows[k];
            if (where != std::string::npos && !matches(*t, rest.substr(where + 7), r, t->RowIds[k]))
                continue;
            Row out;
            for (int i : picked)
                out.push_back(i < 0 ? Value(t->RowIds[k]) : r[size_t(i)]);
            Out.Rows.push_back(out);
        }
        // Empty unless a condition failed to evaluate during the loop.
        return failure;
    }

    // begin NAME ( args ) ; end;
    if (lower.rfind("begin ", 0) == 0) {
        const size_t open = sql.find('(');
        const size_t close = sql.rfind(')');
        const std::string name = Trim(sql.substr(6, open - 6));
        Table *p = Find(name, User);
        if (!p || !p->Procedure)
            return Fail(6550, "line 1, column 7:\nPLS-00201: identifier '" + name + "' must be declared");
        std::vector<std::string> args = SplitTop(sql.substr(open + 1, close - open - 1), ",", false);
        // "P()" splits into one empty part, which must count as no argument, or a procedure
        // without parameters could not be called.
        if (args.size() == 1 && Trim(args.front()).empty())
            args.clear();
        if (args.size() != p->Columns.size())
            return Fail(6550,
                        "line 1, column 7:\nPLS-00306: wrong number or types of arguments in call to '" +
                            p->Name + "'");
        Row call(args.size());
        for (size_t i = 0; i < args.size(); ++i) {
            // Arguments go by position and obey the parameter's type like a column value, so a
            // call can fail with the same codes as an insert.
            const Value v = eval(args[i]);
            if (auto f = Store(*p, p->Columns[i], v, call[i]))
                return f;
        }
        if (failure)
            return failure;
        Begin();
        // A call does nothing but leave its arguments as a row of the procedure, which Dump can
        // show. It gets no row address; none is needed, since the table helper refuses procedures.
        p->Rows.push_back(call);
        return std::nullopt;
    }

    // Anything else (scripts): "truncate table T" empties T; other texts only run.
    if (lower.rfind("truncate table ", 0) == 0) {
        Table *t = table(sql.substr(15));
        if (!t)
            return failure;
        t->Rows.clear();
        t->RowIds.clear();
        // As in Oracle, truncating commits: earlier pending changes become final too, and Rollback
        // cannot bring the rows back.
        Commit();
    }
    return std::nullopt;
}

// Runs the plain insert, then reads the wanted columns from the last row, which is the new one
// because Push adds at the end. The values are those stored, after defaults and rounding.
std::optional<Failure> Database::RunInsert(const std::string &Insert,
                                           const std::vector<std::string> &Returning, const Variables &Values,
                                           const std::string &User, Result &Out)
{
    // A result of its own is needed because Run clears the one it is given, which would wipe the
    // ReturnedInto names already in Out.
    Result inserted;
    if (auto f = Run(Insert, Values, User, inserted))
        return f;
    Table *t = Find(Trim(Trim(Insert).substr(12, Trim(Insert).find('(') - 12)), User);
    if (!t || t->Rows.empty())
        return Fail(942, "table or view does not exist");
    for (const std::string &item : Returning) {
        const std::string name = StripQuotes(Trim(item));
        if (Upper(name) == "ROWID") {
            Out.Returned.push_back(t->RowIds.back());
            continue;
        }
        size_t index = t->Columns.size();
        for (size_t i = 0; i < t->Columns.size(); ++i) {
            if (t->Columns[i].Name == name)
                index = i;
        }
        if (index == t->Columns.size())
            return Fail(904, "\"" + name + "\": invalid identifier");
        // Filled in the order of Returning, so each value stands at the same position as its
        // variable in ReturnedInto.
        Out.Returned.push_back(t->Rows.back()[index]);
    }
    return std::nullopt;
}

} // namespace fakeoci
