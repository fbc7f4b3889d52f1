/*
 * Checks which nullable codes make a column mandatory and when a field value counts as null.
 */
#include "foundation/ZelODBCFieldDesc.h"

#include <gtest/gtest.h>

using namespace ferrolin;

TEST(ZelODBCFieldDesc, OnlyNullableColumnsAreOptional)
{
    EXPECT_FALSE(MandatoryFromNullable(1));
    EXPECT_TRUE(MandatoryFromNullable(0));
    EXPECT_TRUE(MandatoryFromNullable(2)); // SQL_NULLABLE_UNKNOWN
}

TEST(ZelODBCFieldDesc, NullIndicatorWinsOverText)
{
    TODBCFieldDesc d;
    d.StrValue = QStringLiteral("stale");
    // Minus one is SQL_NULL_DATA; zero is an empty text, not null.
    d.BufferLength = -1;
    EXPECT_TRUE(d.IsNull());
    d.BufferLength = 0;
    EXPECT_FALSE(d.IsNull());
}
