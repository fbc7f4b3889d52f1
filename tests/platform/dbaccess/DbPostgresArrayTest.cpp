// A parameter's values of a batch as one PostgreSQL array, without a server: the text form with its
// quoting, and the binary form only where every value is of the element's own kind.
#include "platform/dbaccess/DbPostgresArray.h"

#include <gtest/gtest.h>

namespace ferrolin::test {
namespace {

using TValue = TDbRowBatch::TValue;

std::deque<TDbRowBatch::TRow> RowsOf(const std::vector<TValue> &Values)
{
    std::deque<TDbRowBatch::TRow> rows;
    for (const TValue &v : Values)
        rows.push_back({qint64(rows.size() + 1), {v}});
    return rows;
}

TValue Int(qint64 V)
{
    TValue v;
    v.Kind = TValue::TKind::Int;
    v.Int = V;
    return v;
}

TValue Text(const char *Utf8, TValue::TKind Kind = TValue::TKind::Text)
{
    TValue v;
    v.Kind = Kind;
    v.Bytes = QByteArray(Utf8);
    return v;
}

TEST(PgArray, TextFormQuotesTextsAndWritesBytesInHex)
{
    QByteArray a;
    AppendPgTextArray(a, RowsOf({Text("a\"b\\c"), TValue(), Int(-12), Text("\x01\xff", TValue::TKind::Blob)}),
                      0);
    EXPECT_EQ(a, QByteArray(R"({"a\"b\\c",NULL,-12,"\\x01ff"})"));
}

TEST(PgArray, BinaryFormOnlyWhenEveryValueIsOfTheElementsKind)
{
    QByteArray a;
    // 70,000 does not fit a smallint: the column goes as text.
    EXPECT_FALSE(AppendPgBinaryArray(a, RowsOf({Int(1), Int(70000)}), 0, TPgElement::Int2, PgType::Int2));
    EXPECT_TRUE(a.isEmpty());
    EXPECT_FALSE(AppendPgBinaryArray(a, RowsOf({Int(1)}), 0, TPgElement::None, 0));
    EXPECT_FALSE(AppendPgBinaryArray(a, RowsOf({Text("1")}), 0, TPgElement::Int4, PgType::Int4));

    ASSERT_TRUE(AppendPgBinaryArray(a, RowsOf({Int(258), TValue()}), 0, TPgElement::Int4, PgType::Int4));
    // One dimension, with nulls, int4 elements, two of them from 1; 258 in four bytes, then a null.
    const QByteArray expected = QByteArray::fromHex("00000001"
                                                    "00000001"
                                                    "00000017"
                                                    "00000002"
                                                    "00000001"
                                                    "00000004"
                                                    "00000102"
                                                    "ffffffff");
    EXPECT_EQ(a.toHex(), expected.toHex());
    EXPECT_EQ(PgElementOf(PgType::Varchar), TPgElement::Text);
    EXPECT_EQ(PgElementOf(1700), TPgElement::None);
}

} // namespace
} // namespace ferrolin::test
