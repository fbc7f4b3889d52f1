/*
 * Checks a list of key and value strings that is looked up by hash. The tests fill a
 * TkqHashStrings through SetValueOf, Add, AddSorted or SpeedyAdd and read it back by key or by
 * index. They cover the case setting, growth of the capacity, hash order, replacement of variables
 * in a text and wildcard search. A test builds its own list, so no state passes between tests.
 * Within a test the order matters: the case setting comes before the first key, and reserved
 * capacity before SpeedyAdd.
 */
#include "foundation/kqHashStrings.h"

#include "foundation/ZelException.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace ferrolin;

TEST(TkqHashStrings, KeysFollowTheCaseSetting)
{
    TkqHashStrings list;
    list.SetValueOf(QStringLiteral("Total"), QStringLiteral("1"));
    EXPECT_EQ(list.GetValueOf(QStringLiteral("TOTAL")), QStringLiteral("1"));
    list.SetValueOf(QStringLiteral("total"), QStringLiteral("2"));
    // "total" overwrites the entry stored as "Total" instead of adding a second one, so the count
    // stays at 1.
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetValueOf(QStringLiteral("Total")), QStringLiteral("2"));
    // The list already holds a key that was stored ignoring case, so the switch must be refused
    // and the flag must stay as it was.
    EXPECT_THROW(list.SetCaseSensitive(true), EZelError);
    EXPECT_FALSE(list.CaseSensitive());

    TkqHashStrings strict;
    strict.SetCaseSensitive(true);
    strict.SetValueOf(QStringLiteral("Total"), QStringLiteral("1"));
    EXPECT_EQ(strict.GetValueOf(QStringLiteral("TOTAL")), QString());
    EXPECT_EQ(strict.GetValueOf(QStringLiteral("Total")), QStringLiteral("1"));
    // Keys beyond ASCII are stored as UTF-8 and found again.
    strict.SetValueOf(QStringLiteral("Stra\u00dfe"), QStringLiteral("\u20ac"));
    EXPECT_EQ(strict.GetValueOf(QStringLiteral("Stra\u00dfe")), QStringLiteral("\u20ac"));
}

TEST(TkqHashStrings, CapacityGrowsByATenth)
{
    TkqHashStrings list;
    std::vector<int> capacities;
    for (int i = 0; i < 11; ++i) {
        list.Add(QStringLiteral("k%1").arg(i));
        capacities.push_back(list.Capacity());
    }
    // The numbers fit the old capacity plus a tenth of it, rounded down, plus one: 9 + 0 + 1 = 10,
    // then 10 + 1 + 1 = 12.
    EXPECT_EQ(capacities, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}));
    EXPECT_FALSE(list.Sorted());
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
}

TEST(TkqHashStrings, IndexOfRemoveAndSortedInsertion)
{
    TkqHashStrings list;
    for (int i = 0; i < 200; ++i)
        list.AddSorted(QStringLiteral("key%1").arg(i));
    EXPECT_TRUE(list.Sorted());
    // The order is by hash value, not by key text, and two keys may share a hash, hence "less or
    // equal".
    for (int i = 1; i < list.Count(); ++i)
        ASSERT_LE(list.Items(i - 1)->HashValue, list.Items(i)->HashValue);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(QString::fromUtf8(list.Items(list.IndexOf(QStringLiteral("KEY%1").arg(i)))->Key),
                  QStringLiteral("key%1").arg(i));
    // Which key stands at index 5 depends on the hashes, so it is read from the list. Remove must
    // then report that same index.
    const QString fifth = QString::fromUtf8(list.Items(5)->Key);
    EXPECT_EQ(list.Remove(fifth), 5);
    EXPECT_EQ(list.Count(), 199);
    EXPECT_EQ(list.IndexOf(fifth), -1);
    EXPECT_EQ(list.Remove(QStringLiteral("absent")), -1);
    EXPECT_EQ(list.Items(-1), nullptr);
    EXPECT_EQ(list.Items(199), nullptr);
}

TEST(TkqHashStrings, SpeedyAddNeedsReservedCapacity)
{
    TkqHashStrings list;
    list.SetCapacity(2);
    list.SpeedyAdd("a");
    list.SpeedyAdd("b");
    // SpeedyAdd does not grow the list: two places were reserved, so the third key throws.
    EXPECT_THROW(list.SpeedyAdd("c"), EZelError);
    const int index = list.IndexOf(QStringLiteral("B"));
    ASSERT_GE(index, 0);
    EXPECT_EQ(list.Items(index)->Key, QByteArray("b"));
}

TEST(TkqHashStrings, ReplaceVariables)
{
    TkqHashStrings vars;
    vars.SetValueOf(QStringLiteral("{DIR}"), QStringLiteral("/data"));
    vars.SetValueOf(QStringLiteral(":Year"), QStringLiteral("2026"));
    struct Case
    {
        const char *text;
        const char *expected;
    } cases[] = {
        {"{DIR}/in_:YEAR.csv", "/data/in_2026.csv"},
        {"{dir}/{Dir}", "/data//data"},
        {"DIR Year", "DIR Year"},
        {"", ""},
    };
    // The braces and the colon belong to the keys. "{DIR}/in_:YEAR.csv" finds both keys whatever
    // their case, while "DIR Year" holds neither and comes back unchanged.
    for (const Case &c : cases)
        EXPECT_EQ(vars.ReplaceVariables(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST(TkqHashStrings, SearchMarksWildcardMatches)
{
    TkqHashStrings list;
    for (const char *key : {"ORDER_ID", "order_date", "CUSTOMER", "ORDERS"})
        list.Add(QString::fromUtf8(key));
    list.Search(QStringLiteral("order*"), false);
    QStringList selected;
    for (int i = 0; i < list.Count(); ++i) {
        if (list.Items(i)->Selected)
            selected.append(QString::fromUtf8(list.Items(i)->Key));
    }
    EXPECT_EQ(selected, (QStringList{"ORDER_ID", "order_date", "ORDERS"}));
    EXPECT_EQ(list.FoundValueIndex(), 0);

    // "?" stands for exactly one character, so ORDERS at index 3 matches and ORDER_ID does not.
    // Entry 0 was marked by the search before, which shows that a new search drops old marks.
    list.Search(QStringLiteral("ORDER?"), true);
    EXPECT_EQ(list.FoundValueIndex(), 3);
    EXPECT_FALSE(list.Items(0)->Selected);
    list.Search(QStringLiteral("*_*E"), false);
    EXPECT_EQ(list.FoundValueIndex(), 1);
    list.Search(QStringLiteral("x*"), false);
    EXPECT_EQ(list.FoundValueIndex(), -1);
    list.UnMark();
    EXPECT_FALSE(list.Items(3)->Selected);

    EXPECT_THROW(list.Search(QString(), false), EZelError);
    // One empty key in the list is enough to make a search throw, even with a pattern that is
    // valid by itself.
    list.Add(QString());
    EXPECT_THROW(list.Search(QStringLiteral("*"), false), EZelError);
}
