/*
 * Stores cells at positions counted from 1, growing rows only as far as they are written, and
 * reads them back at positions counted from 0, so AddValue(1, 1, x) is read by GetValue(0, 0).
 */
#include "foundation/USparseArray.h"

#include "foundation/ZelException.h"

namespace ferrolin {

void TSparseCellArray::AddValue(int Row, int Column, const QString &Value)
{
    if (Row < 1 || Column < 1)
        throw EZelError(QStringLiteral("Cell position out of range: row %1, column %2").arg(Row).arg(Column));
    if (FData.size() < size_t(Row))
        FData.resize(size_t(Row));
    StringArray &cells = FData[size_t(Row - 1)];
    while (cells.size() < Column)
        cells.append(QString());
    cells[Column - 1] = Value;
    FColCount = std::max(FColCount, Column);
}

QString TSparseCellArray::GetValue(int Row, int Column) const
{
    if (Row < 0 || size_t(Row) >= FData.size() || Column < 0 || Column >= FData[size_t(Row)].size())
        return QString();
    return FData[size_t(Row)].at(Column);
}

int TSparseCellArray::RowCount() const
{
    // Scans back from the last row, since a stored row may hold only padding or empty texts.
    for (size_t r = FData.size(); r > 0; --r) {
        for (const QString &cell : FData[r - 1]) {
            if (!cell.isEmpty())
                return int(r);
        }
    }
    return 0;
}

} // namespace ferrolin
