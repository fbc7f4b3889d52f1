// The row store keeps rows' values for later: every row kept is read back as it was, across blocks,
// after older blocks were given up and taken again for new rows, and after the store was cleared.
#include "engine/ZelRowStore.h"

#include <gtest/gtest.h>

#include <deque>
#include <utility>

namespace ferrolin::test {
namespace {

TTrValues RowOf(int Number)
{
    TTrValues row(size_t(Number % 4 + 1));
    for (size_t i = 0; i < row.size(); ++i) {
        row[i].StrValue = QString::number(Number * 7 + int(i)).repeated(int(i) + 1);
        row[i].ValueIsNull = (Number + int(i)) % 5 == 0;
    }
    if (Number % 9 == 0)
        row.back().StrValue.clear();
    // Now and then a value longer than a block.
    if (Number % 500 == 250)
        row.front().StrValue = QString(70000, QChar(u'é'));
    return row;
}

void ExpectKept(const std::deque<std::pair<int, TZelRowStore::TRef>> &Kept)
{
    TTrValues read;
    for (const auto &[number, ref] : Kept) {
        TZelRowStore::Read(ref, read);
        const TTrValues row = RowOf(number);
        ASSERT_EQ(read.size(), row.size()) << number;
        for (size_t i = 0; i < row.size(); ++i) {
            EXPECT_EQ(read[i].StrValue, row[i].StrValue) << number << ' ' << i;
            EXPECT_EQ(read[i].ValueIsNull, row[i].ValueIsNull) << number << ' ' << i;
        }
    }
}

TEST(ZelRowStore, KeptRowsReadBackAcrossBlocksReleasesAndClears)
{
    TZelRowStore store;
    std::deque<std::pair<int, TZelRowStore::TRef>> kept;
    int number = 0;
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < 3000; ++i, ++number)
            kept.emplace_back(number, store.Add(RowOf(number)));
        ExpectKept(kept);
        // The oldest rows are given up, and with them the blocks that hold only them.
        while (kept.size() > 1000)
            kept.pop_front();
        store.ReleaseBefore(kept.front().second);
        ExpectKept(kept);
        if (round == 3) {
            store.Clear();
            kept.clear();
        }
    }
}

} // namespace
} // namespace ferrolin::test
