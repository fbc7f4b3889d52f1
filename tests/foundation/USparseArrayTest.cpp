/*
 * Checks that a TSparseCellArray grows to fit the values written into it and reads as empty
 * elsewhere.
 */
#include "foundation/USparseArray.h"

#include "foundation/ZelException.h"

#include <gtest/gtest.h>

using namespace ferrolin;

TEST(TSparseCellArray, GrowsOnDemand)
{
    TSparseCellArray cells;
    EXPECT_EQ(cells.RowCount(), 0);
    // AddValue counts rows and columns from 1 and GetValue from 0, so this cell is read back at
    // (2, 1).
    cells.AddValue(3, 2, QStringLiteral("x"));
    EXPECT_EQ(cells.RowCount(), 3);
    EXPECT_EQ(cells.ColCount(), 2);
    EXPECT_EQ(cells.GetValue(2, 1), QStringLiteral("x"));
    EXPECT_EQ(cells.GetValue(3, 2), QString());
    EXPECT_EQ(cells.GetValue(0, 0), QString());
    EXPECT_EQ(cells.GetValue(-1, 0), QString());

    // An empty value doesn't grow the array: the row count stays 3, not 5.
    cells.AddValue(5, 1, QString());
    EXPECT_EQ(cells.RowCount(), 3);
    cells.AddValue(1, 4, QStringLiteral("y"));
    EXPECT_EQ(cells.ColCount(), 4);
    EXPECT_EQ(cells.GetValue(0, 3), QStringLiteral("y"));
    EXPECT_THROW(cells.AddValue(0, 1, QStringLiteral("z")), EZelError);
}
