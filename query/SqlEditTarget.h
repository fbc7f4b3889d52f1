#pragma once

// Where the rows of a result can be written back to: the one table its statement selects from,
// which result column is which column of that table, and the columns that key a row (the table's
// primary key from the catalogue, or Oracle's row address). A result without a known key is read
// only, and Reason says why.

#include "query/SqlConnection.h"

#include <QString>

#include <vector>

namespace ferrolin {

struct TSqlEditTarget
{
    bool Editable = false;
    QString Reason;
    // The table as the connection's SQL names it; empty when the rows are no one table's.
    QString Table;
    // Per result column: its column name in the table (as the server keeps it), empty for a value
    // of no column; whether the database fills it; whether it is Oracle's row address.
    std::vector<QString> TableColumn;
    std::vector<bool> AutoIncrement;
    int RowIdColumn = -1;
    // The result columns that key a row.
    std::vector<int> KeyColumns;
};

// Reads the target of a result: its statement, its columns, and the connection's catalogue. Runs on
// the connection's thread (it may ask the catalogue).
TSqlEditTarget DescribeEditTarget(TSqlConnection &Session, const QString &Sql,
                                  const std::vector<TDbColumn> &Columns);

} // namespace ferrolin
