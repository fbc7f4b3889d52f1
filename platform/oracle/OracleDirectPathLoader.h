#pragma once

// Oracle's direct-path load into one table: rows are formatted on the client into a column array
// and sent in blocks, without SQL insert statements. A block is a number of rows up to MaxRows;
// a row the client cannot convert, or the rows of a stream the server refuses, come back from Load
// with their row numbers, and the load goes on.
//
// SetData hands the client the address of a value, not a copy: the value must stay unchanged until
// its row has been loaded.

#include "platform/oracle/OciTypes.h"

#include <QString>

#include <vector>

namespace ferrolin {

class TOracleSession;

enum TDplDataType
{
    dpString,
    dpInteger,
    dpFloat,
    dpBinary
};

struct TDplColumn
{
    QString Name;
    TDplDataType DataType = dpString;
    // Bytes a value of the column may take.
    int DataSize = 0;
    // The format of date and timestamp texts; empty: the loader's DateFormat.
    QString DateFormat;
    // Text of the column comes as UTF-16 instead of the client character set (UTF-8).
    bool Utf16 = false;
};

// A row of a block that did not reach the table.
struct TDplRowError
{
    int Row = 0;
    int ErrorCode = 0;
    QString Message;
};

class TOracleDirectPathLoader
{
public:
    explicit TOracleDirectPathLoader(TOracleSession &Session);
    // An unfinished load is aborted: nothing of it is kept.
    ~TOracleDirectPathLoader();
    TOracleDirectPathLoader(const TOracleDirectPathLoader &) = delete;
    TOracleDirectPathLoader &operator=(const TOracleDirectPathLoader &) = delete;

    // "TABLE" or "OWNER.TABLE"; unquoted names are the upper-case names of the catalogue.
    QString TableName;
    QString DateFormat = QStringLiteral("YYYY-MM-DD HH24:MI:SS");
    std::vector<TDplColumn> Columns;

    // Fills Columns with the table's columns: integers (NUMBER up to 9 digits without a scale)
    // and floating-point numbers as numbers, LONG RAW and BLOB as bytes, everything else as text.
    void GetDefaultColumns();
    // The column of that name, compared without regard to case; null when there is none.
    TDplColumn *ColumnByName(const QString &Name);
    int ColumnIndex(const QString &Name) const;

    // Starts the load with Columns. EOracleError when the server refuses.
    void Prepare();
    bool Prepared() const { return FContext != nullptr; }
    // Rows one block holds (after Prepare).
    int MaxRows() const { return FMaxRows; }
    // The value of Column in Row: Size bytes at Data; a null Data with Size 0 is NULL.
    void SetData(int Row, int Column, const void *Data, int Size);
    // Loads rows 0 to RowCount - 1 of the column array; returns the rows that did not reach the
    // table. EOracleError when the load itself fails.
    std::vector<TDplRowError> Load(int RowCount);
    // Ends the load and keeps its rows.
    void Finish();
    // Ends the load and discards its rows.
    void Abort();

private:
    void Release();

    TOracleSession &FSession;
    oci::OCIDirPathCtx *FContext = nullptr;
    oci::OCIDirPathColArray *FColumnArray = nullptr;
    oci::OCIDirPathStream *FStream = nullptr;
    int FMaxRows = 0;
    quint64 FGeneration = 0;
};

} // namespace ferrolin
