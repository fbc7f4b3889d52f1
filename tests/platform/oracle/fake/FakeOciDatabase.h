#pragma once

// The in-memory database behind the fake Oracle client: tables with typed columns, a primary key,
// NOT NULL and length checks as the server makes them, one transaction, stored procedures that
// record their calls, the catalogue views the program asks, and the small part of SQL that the
// program's own statements use (insert, count, update, delete, select, procedure blocks). Values
// are kept as text: numbers without trailing zeros, dates "YYYY-MM-DD HH:MI:SS".

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fakeoci {

using Value = std::optional<std::string>;
using Row = std::vector<Value>;

struct Column
{
    std::string Name;
    std::string DataType; // as the catalogue writes it: VARCHAR2, NUMBER, DATE, TIMESTAMP(3), ...
    unsigned short Code = 1;
    int Length = 0;
    int Precision = 0;
    int Scale = 0;
    bool Nullable = true;
    bool National = false;
    bool PrimaryKey = false;
    std::string Default;
    std::string Comment;
};

struct Table
{
    std::string Owner;
    std::string Name;
    std::vector<Column> Columns;
    std::vector<Row> Rows;
    // The row address of each row, in step with Rows.
    std::vector<std::string> RowIds;
    // A procedure: its arguments are the columns, its calls the rows.
    bool Procedure = false;
    std::string Package;
};

// A failure the server reports.
struct Failure
{
    int Code = 0;
    std::string Message;
};

// What a statement returns.
struct Result
{
    std::vector<Column> Columns;
    std::vector<Row> Rows;
    bool Query = false;
    // RETURNING ... INTO: the variables (upper case, without the colon) and the values they receive.
    std::vector<std::string> ReturnedInto;
    Row Returned;
};

// The values of a statement's variables for one row, by upper-case name without the colon.
using Variables = std::map<std::string, Value>;

class Database
{
public:
    void Reset();
    // "OWNER.NAME(COL TYPE [NOT NULL] [PRIMARY KEY] [DEFAULT 'x'] [COMMENT 'y'], ...)"
    void DefineTable(const std::string &Spec, bool Procedure);
    Table *Find(const std::string &Name, const std::string &User);
    // Every row as its values joined by "|", NULL as "<null>", one line each.
    std::string Dump(const std::string &Name);
    std::optional<Failure> AddRow(const std::string &Name, const std::string &Values);

    // Runs Sql for one row of variable values. User is the logged-on user (tables without an owner
    // belong to it). A failure leaves the data as it was.
    std::optional<Failure> Run(const std::string &Sql, const Variables &Values, const std::string &User,
                               Result &Out);
    // The statement kind, as OCI_ATTR_STMT_TYPE numbers it.
    static unsigned short StatementType(const std::string &Sql);

    // Rows of a direct-path load: checked against the table and appended.
    std::optional<Failure> CheckRow(Table &T, const std::vector<std::string> &ColumnNames, const Row &Values,
                                    Row &Stored);
    void Append(Table &T, Row Stored);

    void Begin();
    void Commit();
    void Rollback();

private:
    std::optional<Failure> Store(const Table &T, const Column &C, const Value &In, Value &Out) const;
    std::optional<Failure> CheckKey(const Table &T, const Row &Candidate, const Row *Except) const;
    // An insert whose RETURNING clause names Returning (columns or ROWID).
    std::optional<Failure> RunInsert(const std::string &Insert, const std::vector<std::string> &Returning,
                                     const Variables &Values, const std::string &User, Result &Out);
    // Appends a row with a new row address.
    void Push(Table &T, Row R);

    std::map<std::string, Table> FTables;
    std::optional<std::map<std::string, Table>> FSnapshot;
    long FRowIds = 0;
};

// Text helpers shared with the client part.
std::string Upper(std::string Text);
std::string Trim(const std::string &Text);
std::string StripQuotes(const std::string &Name);
std::string NumberText(double Value);
std::string Hex(const std::string &Bytes);

} // namespace fakeoci
