// The statement history: kept from one start to the next, a repeated statement once, the steps
// back and forth, and the saved file that holds the statements as they ran.
#include "query/SqlHistory.h"

#include "support/QStringPrinter.h"
#include "support/TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

TEST(SqlHistory, StatementsSurviveARestartAndARepeatIsKeptOnce)
{
    const QString file = test::makeTempDir() + QStringLiteral("/history/SqlHistory.json");
    const QString multiLine = QStringLiteral("select 'é', 'GO'\n  from t -- a comment\nwhere a = ';'");
    {
        TSqlHistory history(file);
        EXPECT_EQ(history.Current(), -1);
        history.Add(QStringLiteral("select 1"));
        history.Add(QStringLiteral("select 1"));
        history.Add(multiLine);
        history.Add(QStringLiteral("  "));
        EXPECT_EQ(history.Entries(), (QStringList{"select 1", multiLine}));
    }
    TSqlHistory history(file);
    EXPECT_EQ(history.Entries(), (QStringList{"select 1", multiLine}));
    EXPECT_EQ(history.Current(), 1);
    QString sql;
    EXPECT_TRUE(history.Previous(sql));
    EXPECT_EQ(sql, QStringLiteral("select 1"));
    EXPECT_FALSE(history.Previous(sql));
    // Standing on the first entry, running it again records nothing.
    history.Add(QStringLiteral("select 1"));
    EXPECT_EQ(history.Entries().size(), 2);
    EXPECT_TRUE(history.Next(sql));
    EXPECT_EQ(sql, multiLine);
    EXPECT_FALSE(history.Next(sql));

    // The saved file holds the statements unchanged, with nothing between them.
    const QString saved = test::makeTempDir() + QStringLiteral("/saved.sql");
    history.SaveToFile(saved);
    QFile in(saved);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), QStringLiteral("select 1").toUtf8() + multiLine.toUtf8());

    history.Clear();
    EXPECT_TRUE(TSqlHistory(file).Entries().isEmpty());
}

} // namespace
} // namespace ferrolin
