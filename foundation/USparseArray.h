#pragma once

// A ragged matrix of strings that grows on demand (the spreadsheet source collects a sheet's cells
// in it).

#include "foundation/ZelTypes.h"

#include <QString>

#include <vector>

namespace ferrolin {

class TSparseCellArray
{
public:
    // Stores Value at Row and Column, both counted from 1; EZelError for a position below 1.
    void AddValue(int Row, int Column, const QString &Value);
    // The cell at Row and Column, both counted from 0; empty when there is none.
    QString GetValue(int Row, int Column) const;
    // Rows up to and including the last one holding a non-empty cell.
    int RowCount() const;
    int ColCount() const { return FColCount; }

private:
    int FColCount = 0;
    std::vector<StringArray> FData;
};

} // namespace ferrolin
