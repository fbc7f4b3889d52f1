/*
 * Checks how a qualified database name is split into parts and how the parts are quoted again.
 * SplitQualifiedName takes quotes and brackets off, and its result goes straight into
 * QuoteQualifiedName, so the table covers both directions.
 */
#include "odbc/ODBCUnNames.h"

#include <gtest/gtest.h>

namespace ferrolin::test {
namespace {

TEST(ODBCNames, QualifiedNamesSplitAndQuotePerPart)
{
    struct Case
    {
        const char *Name;
        QStringList Parts;
        const char *Quoted;
    };
    // A dot inside brackets or quotes does not split, and a doubled quote stands for one. In my"t
    // the quote comes mid-name, so it is an ordinary character and is doubled on output. Text that
    // looks like SQL stays a single quoted name.
    const Case cases[] = {
        {"dbo.Orders", {QStringLiteral("dbo"), QStringLiteral("Orders")}, "\"dbo\".\"Orders\""},
        {"[dbo].[Order.Lines]",
         {QStringLiteral("dbo"), QStringLiteral("Order.Lines")},
         "\"dbo\".\"Order.Lines\""},
        {"db.\"my \"\"odd\"\" table\"",
         {QStringLiteral("db"), QStringLiteral("my \"odd\" table")},
         "\"db\".\"my \"\"odd\"\" table\""},
        {"a; DROP TABLE b", {QStringLiteral("a; DROP TABLE b")}, "\"a; DROP TABLE b\""},
        {"my\"t", {QStringLiteral("my\"t")}, "\"my\"\"t\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const QStringList parts = SplitQualifiedName(QLatin1String(c.Name), QStringLiteral("."));
        EXPECT_EQ(parts, c.Parts);
        QString quoted, error;
        ASSERT_TRUE(QuoteQualifiedName(parts, QStringLiteral("."), QStringLiteral("\""), quoted, error));
        EXPECT_EQ(quoted, QString::fromUtf8(c.Quoted));
    }
    // A blank as the quote is how ODBC reports that a driver has none. plain_name then passes
    // unquoted, while "x y" must be refused.
    QString quoted, error;
    EXPECT_TRUE(QuoteQualifiedName({QStringLiteral("plain_name")}, QStringLiteral("."), QStringLiteral(" "),
                                   quoted, error));
    EXPECT_EQ(quoted, QStringLiteral("plain_name"));
    EXPECT_FALSE(
        QuoteQualifiedName({QStringLiteral("x y")}, QStringLiteral("."), QStringLiteral(" "), quoted, error))
        << "without an identifier quote only plain names pass";
    EXPECT_EQ(RemoveAllBrackets(QStringLiteral("[a].[b]")), QStringLiteral("a.b"));
}

} // namespace
} // namespace ferrolin::test
