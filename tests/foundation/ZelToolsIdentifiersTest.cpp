/*
 * Checks how SQL names are quoted, split, stripped of brackets and made unique. QuoteSpecialName
 * also depends on a reserved word list shared by the whole program, so tests that replace the list
 * put the old one back. The remaining functions are fed fixed names and, for the quote marks,
 * writer connections. The tables include names that carry quotes, semicolons or SQL comments,
 * which must end up inside one quoted identifier.
 */
#include "foundation/ZelToolsIdentifiers.h"

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

// Installs a small word list for each test and restores the previous one afterwards, so that the
// order in which tests run does not matter.
class ReservedWordsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FSaved = ReservedWordList();
        // The words mix upper and lower case to show that the comparison ignores it, and "key "
        // ends in a blank to show that entries are not trimmed.
        SetReservedWordList({QStringLiteral("select"), QStringLiteral("ORDER"), QStringLiteral("key ")});
    }
    void TearDown() override { SetReservedWordList(FSaved); }

private:
    QStringList FSaved;
};

// Builds a field list in which only FieldName is filled; the other members keep their defaults.
TFieldMaps fieldsNamed(std::initializer_list<const char *> Names)
{
    TFieldMaps fields;
    for (const char *name : Names) {
        TFieldMap f;
        f.FieldName = QString::fromUtf8(name);
        fields.push_back(f);
    }
    return fields;
}

} // namespace

TEST_F(ReservedWordsFixture, QuoteSpecialNameQuotesSpecialCharactersAndReservedWords)
{
    // A name is quoted for a special character or for being in the word list, and quotes inside it
    // are doubled: a"b becomes "a""b". Letters beyond ASCII, digits, "_" and "#" do not cause
    // quoting, but ".", "$" and "-" do, so a qualified name such as dbo.T is quoted as one piece.
    struct Case
    {
        const char *name;
        const char *expected;
    } cases[] = {
        {"Customers", "Customers"},
        {"my table", "\"my table\""},
        {"a-b", "\"a-b\""},
        {"dbo.T", "\"dbo.T\""},
        {"SYS$X", "\"SYS$X\""},
        {"Select", "\"Select\""},
        {"order", "\"order\""},
        {"key", "key"}, // the list holds "key " with its trailing blank
        {"key ", "\"key \""},
        {"x\"; drop table t; --", "\"x\"\"; drop table t; --\""},
        // Without a blank a name with statement characters is still quoted, its quote doubled.
        {"t;DROP/**/TABLE/**/x", "\"t;DROP/**/TABLE/**/x\""},
        {"a\"b", "\"a\"\"b\""},
        {"x'y", "\"x'y\""},
        {"n(1)", "\"n(1)\""},
        {"#tmp", "#tmp"},
        {"Straße_1", "Straße_1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QuoteSpecialName(QString::fromUtf8(c.name)), QString::fromUtf8(c.expected)) << c.name;
}

TEST(ZelToolsIdentifiers, WithoutWordListOnlyTheCharacterRuleApplies)
{
    // This test runs without the fixture, so it has to save and restore the list itself. The
    // EXPECT checks do not leave the function on failure, so the restoring line is still reached.
    const QStringList saved = ReservedWordList();
    SetReservedWordList({});
    EXPECT_EQ(QuoteSpecialName(QStringLiteral("select")), QStringLiteral("select"));
    EXPECT_FALSE(IsSqlReservedWord(QStringLiteral("select")));
    SetReservedWordList(saved);
}

TEST(ZelToolsIdentifiers, QuoteMixedCaseName)
{
    // An upper-case letter alone is reason enough to quote, presented here by Orders against
    // orders.
    EXPECT_EQ(QuoteMixedCaseName(QStringLiteral("orders")), QStringLiteral("orders"));
    EXPECT_EQ(QuoteMixedCaseName(QStringLiteral("Orders")), QStringLiteral("\"Orders\""));
    EXPECT_EQ(QuoteMixedCaseName(QStringLiteral("my orders")), QStringLiteral("\"my orders\""));
    EXPECT_EQ(QuoteMixedCaseName(QStringLiteral("A\"B")), QStringLiteral("\"A\"\"B\""));
    // All lower case, yet holding a quote or ";": quoted all the same.
    EXPECT_EQ(QuoteMixedCaseName(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
    EXPECT_EQ(QuoteMixedCaseName(QStringLiteral("t;delete/**/from/**/x")),
              QStringLiteral("\"t;delete/**/from/**/x\""));
    // Unlike in QuoteSpecialName, a dot or "$" does not cause quoting here, so public.orders keeps
    // its two parts.
    EXPECT_EQ(QuoteMixedCaseName(QStringLiteral("public.orders")), QStringLiteral("public.orders"));
    EXPECT_EQ(QuoteMixedCaseName(QStringLiteral("a$b")), QStringLiteral("a$b"));
}

TEST(ZelToolsIdentifiers, QuoteIdentifierDoublesTheClosingQuote)
{
    // Only the closing mark could end the identifier early, so only that one is doubled: a]b turns
    // into [a]]b], while the "[" in a[b stays single.
    EXPECT_EQ(QuoteIdentifier(QStringLiteral("a]b"), QStringLiteral("["), QStringLiteral("]")),
              QStringLiteral("[a]]b]"));
    EXPECT_EQ(QuoteIdentifier(QStringLiteral("a[b"), QStringLiteral("["), QStringLiteral("]")),
              QStringLiteral("[a[b]"));
    EXPECT_EQ(QuoteIdentifier(QStringLiteral("a`b"), QStringLiteral("`"), QStringLiteral("`")),
              QStringLiteral("`a``b`"));
    EXPECT_EQ(QuoteIdentifier(QStringLiteral("a\"b"), QStringLiteral("\""), QStringLiteral("\"")),
              QStringLiteral("\"a\"\"b\""));
}

TEST(ZelToolsIdentifiers, PlainIdentifiers)
{
    // The first character may be a letter, "_", "#" or "@"; digits and "$" appear only later in
    // the name, which is why 2nd fails below. The empty name is not plain either.
    for (const char *plain : {"orders", "_x", "Order_2", "#temp", "@v", "a$b", "Größe"})
        EXPECT_TRUE(IsPlainIdentifier(QString::fromUtf8(plain))) << plain;
    for (const char *quoted : {"", "2nd", "a b", "a;b", "a\"b", "a.b", "a-b", "[a]"})
        EXPECT_FALSE(IsPlainIdentifier(QString::fromUtf8(quoted))) << quoted;
}

TEST(ZelToolsIdentifiers, QualifiedNamesSplitOutsideQuotes)
{
    // Written keeps a part as it stood in the text, Name is the part without its quotes and with
    // doubled closing quotes reduced to one. A quote counts only at the start of a part, so
    // my"t.x[1] still splits at the dot. An unclosed "[" swallows the rest, separator included,
    // and text after a closing quote stays in the same part. With an empty separator nothing is
    // split.
    const struct
    {
        const char *Name;
        const char *Separator;
        QStringList Written;
        QStringList Names;
    } cases[] = {
        {"dbo.Orders", ".", {"dbo", "Orders"}, {"dbo", "Orders"}},
        {"[dbo].[Order.Lines]", ".", {"[dbo]", "[Order.Lines]"}, {"dbo", "Order.Lines"}},
        {"db.\"my \"\"odd\"\" table\"", ".", {"db", "\"my \"\"odd\"\" table\""}, {"db", "my \"odd\" table"}},
        {"`a``b`", "", {"`a``b`"}, {"a`b"}},
        {"\"a\" ; drop", ".", {"\"a\" ; drop"}, {"a ; drop"}},
        {"cat::tab", "::", {"cat", "tab"}, {"cat", "tab"}},
        {"[unclosed.x", ".", {"[unclosed.x"}, {"unclosed.x"}},
        {"my\"t.x[1]", ".", {"my\"t", "x[1]"}, {"my\"t", "x[1]"}},
    };
    for (const auto &c : cases) {
        // The parts are gathered into two lists, so a wrong number of parts fails the comparison
        // as well as a wrong text.
        QStringList written, names;
        for (const TNamePart &part :
             ScanQualifiedName(QString::fromUtf8(c.Name), QString::fromUtf8(c.Separator))) {
            written << part.Written;
            names << part.Name;
        }
        EXPECT_EQ(written, c.Written) << c.Name;
        EXPECT_EQ(names, c.Names) << c.Name;
    }
}

TEST(ZelToolsIdentifiers, IdentifierQuotesPerTarget)
{
    // For dtOleDb and dtODBC the server text decides: Jet, ACE and SQL Server lead to brackets,
    // MySql to backticks, and a text that gives no hint, such as DSN=pg, to double quotes. The
    // other types in the table are tested with an empty server text. A native dtSqlServer target
    // gets double quotes, although SQL Server reached through ODBC gets brackets.
    struct Case
    {
        TDataTargetType type;
        const char *server;
        const char *start;
        const char *end;
    } cases[] = {
        {dtAccess, "", "[", "]"},
        {dtSqlServerCE, "", "[", "]"},
        {dtMySql, "", "`", "`"},
        {dtPostgreSQL, "", "\"", "\""},
        {dtOleDb, "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb", "[", "]"},
        {dtOleDb, "Provider=Microsoft.ACE.OLEDB.12.0", "[", "]"},
        {dtODBC, "Driver={SQL Server};Server=s", "[", "]"},
        {dtODBC, "Driver={Oracle in OraClient11g}", "\"", "\""},
        {dtODBC, "DSN=sales;Driver=MySql ODBC", "`", "`"},
        {dtODBC, "DSN=pg", "\"", "\""},
        {dtSqlServer, "", "\"", "\""},
        {dtOracle, "", "\"", "\""},
        {dtSqLite, "", "\"", "\""},
    };
    for (const Case &c : cases) {
        TWriterConnection w;
        w.ConnectionType = c.type;
        w.Logon.Server = QString::fromUtf8(c.server);
        EXPECT_EQ(IdentifierStartQuote(w), QString::fromUtf8(c.start)) << c.type << " " << c.server;
        EXPECT_EQ(IdentifierEndQuote(w), QString::fromUtf8(c.end)) << c.type << " " << c.server;
    }
}

TEST(ZelToolsIdentifiers, StripBrackets)
{
    EXPECT_EQ(StripBrackets(QStringLiteral("[Name]")), QStringLiteral("Name"));
    EXPECT_EQ(StripBrackets(QStringLiteral("Name]")), QStringLiteral("Name"));
    EXPECT_EQ(StripBrackets(QStringLiteral("[Name")), QStringLiteral("Name"));
    // One bracket is removed at each end, and a missing partner does not prevent it, as the two
    // cases above show.
    EXPECT_EQ(StripBrackets(QStringLiteral("[[Name]]")), QStringLiteral("[Name]"));
    EXPECT_EQ(StripBrackets(QString()), QString());
}

TEST(ZelToolsIdentifiers, MakeUniqueColumnName)
{
    // The index is the position of the column being named, and only fields before it count as
    // taken. [ID] at index 2 clashes with index 0 and gets the one-based position as suffix,
    // inside the bracket: [ID_3]. At index 0 nothing comes before, so the same name stays.
    const TFieldMaps fields = fieldsNamed({"[ID]", "NAME", "X"});
    EXPECT_EQ(MakeUniqueColumnName(fields, 2, QStringLiteral("[ID]")), QStringLiteral("[ID_3]"));
    EXPECT_EQ(MakeUniqueColumnName(fields, 2, QStringLiteral("NAME")), QStringLiteral("NAME_3"));
    EXPECT_EQ(MakeUniqueColumnName(fields, 2, QStringLiteral("X")), QStringLiteral("X"));
    EXPECT_EQ(MakeUniqueColumnName(fields, 2, QStringLiteral("id")), QStringLiteral("id"));
    EXPECT_EQ(MakeUniqueColumnName(fields, 0, QStringLiteral("[ID]")), QStringLiteral("[ID]"));
    EXPECT_EQ(MakeUniqueColumnName(fields, 2, QString()), QString());
}

TEST(ZelToolsIdentifiers, MakeUniqueColumnNameNeverRepeatsAName)
{
    // As the reader names its columns: each unique name is stored back before the next.
    TFieldMaps fields = fieldsNamed({"[A]", "[A_3]", "[A]", "[A_3]", "[A]"});
    // Storing the result back is essential, since later columns must be compared with the names
    // already given out. Index 2 would become [A_3], which index 1 holds, so the number moves on
    // to [A_4]. Index 3 repeats [A_3] and becomes [A_3_4]; index 4 becomes [A_5].
    for (int i = 0; i < int(fields.size()); ++i)
        fields[i].FieldName = MakeUniqueColumnName(fields, i, fields[i].FieldName);
    QStringList names;
    for (const TFieldMap &f : fields)
        names.append(f.FieldName);
    EXPECT_EQ(names, (QStringList{"[A]", "[A_3]", "[A_4]", "[A_3_4]", "[A_5]"}));
}
