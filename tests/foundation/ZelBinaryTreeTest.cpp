/*
 * Checks that TZelBinaryTree numbers strings in the order they are added and finds them again by
 * text. Strings go in through AddStringToTree, which makes them searchable at once, or through
 * AddStringToArray, which leaves them out of searches until RebuildTree runs.
 */
#include "foundation/ZelBinaryTree.h"

#include <gtest/gtest.h>

using namespace ferrolin;

TEST(TZelBinaryTree, IdsFollowFirstOccurrence)
{
    TZelBinaryTree tree;
    EXPECT_EQ(tree.AddStringToTree(QStringLiteral("b")), 0);
    EXPECT_EQ(tree.AddStringToTree(QStringLiteral("a")), 1);
    // A repeated string gets a new ID of its own, but IndexOf goes on giving the first one.
    EXPECT_EQ(tree.AddStringToTree(QStringLiteral("b")), 2);
    EXPECT_EQ(tree.IndexOf(QStringLiteral("b")), 0);
    EXPECT_EQ(tree.IndexOf(QStringLiteral("B")), -1);
    EXPECT_EQ(tree.Count(), 3);
    EXPECT_EQ(tree.data[2].ID, 2);

    EXPECT_EQ(tree.AddStringToArray(QStringLiteral("c")), 3);
    // The flag tells that the array holds a string the tree doesn't know yet.
    EXPECT_TRUE(tree.TreeNeedsRebilding());
    EXPECT_EQ(tree.IndexOf(QStringLiteral("c")), -1);
    tree.RebuildTree();
    EXPECT_EQ(tree.IndexOf(QStringLiteral("c")), 3);
    EXPECT_EQ(tree.IndexOf(QStringLiteral("b")), 0);

    tree.ResetDATA();
    EXPECT_EQ(tree.Count(), 0);
    EXPECT_FALSE(tree.TreeNeedsRebilding());
    EXPECT_EQ(tree.IndexOf(QStringLiteral("a")), -1);
    EXPECT_EQ(tree.AddStringToTree(QStringLiteral("a")), 0);
}

TEST(TZelBinaryTree, SortedInputAsTheSymbolTableUsesIt)
{
    // The QVD writer's pattern over sorted values: look up, add when absent.
    TZelBinaryTree tree;
    for (int i = 0; i < 200000; ++i) {
        // Each value comes twice, so i = 6 adds "00000003" and i = 7 finds it. The leading zeros
        // make text order follow number order; such ascending input would turn a tree without
        // balancing into one long chain.
        const QString value = QStringLiteral("%1").arg(i / 2, 8, 10, QLatin1Char('0'));
        int id = tree.IndexOf(value);
        if (id < 0)
            id = tree.AddStringToTree(value);
        ASSERT_EQ(id, i / 2);
    }
    EXPECT_EQ(tree.Count(), 100000);
}
