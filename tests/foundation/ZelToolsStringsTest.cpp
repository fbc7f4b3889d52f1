/*
 * Checks the text helpers: splitting with and without quotes, delimiter keywords, wildcard masks,
 * number grouping, shortening of values for the log and the classing of type names. Most tests are
 * tables of input and expected result, run in a loop that prints the input when a row fails. The
 * number test changes the regional settings shared by the program and sets them to fixed English
 * before it ends. Texts with characters beyond ASCII are written as UTF-8 bytes and converted by
 * fromUtf8.
 */
#include "foundation/ZelToolsStrings.h"

#include "foundation/ZelSettings.h"

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

// Builds the expected result from literals. An empty literal becomes an empty element, which is
// not the same as the empty array StringArray().
StringArray list(std::initializer_list<const char *> Items)
{
    StringArray result;
    for (const char *item : Items)
        result.append(QString::fromUtf8(item));
    return result;
}

} // namespace

TEST(ZelToolsStrings, SplitString)
{
    // With a delimiter, the result has one element more than the text has delimiters, so "a,b,"
    // ends in an empty element and "" gives a single empty one. An empty delimiter gives no
    // elements at all, not even the text itself.
    struct Case
    {
        const char *text;
        const char *delimiter;
        StringArray expected;
    } cases[] = {
        {"a,b", ",", list({"a", "b"})},
        {"a,,b", ",", list({"a", "", "b"})},
        {",a", ",", list({"", "a"})},
        {"a,b,", ",", list({"a", "b", ""})},
        {",", ",", list({"", ""})},
        {"", ",", list({""})},
        {"a||b||", "||", list({"a", "b", ""})},
        {"a,b", "", StringArray()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitString(QString::fromUtf8(c.text), QString::fromUtf8(c.delimiter)), c.expected)
            << c.text;
}

TEST(ZelToolsStrings, SplitQuotedString)
{
    // A delimiter inside quotes does not split. A quote closes the element only when a delimiter
    // or the end of the text follows: in "a"b" the middle quote is therefore kept as text. Doubled
    // quotes inside an element stay doubled, and an unclosed quote runs to the end. With an empty
    // quote the text is split plainly.
    struct Case
    {
        const char *text;
        const char *quote;
        StringArray expected;
    } cases[] = {
        {"\"a,b\",c", "\"", list({"a,b", "c"})},
        {"x,\"a,b\"", "\"", list({"x", "a,b"})},
        {"x,\"a,b\",", "\"", list({"x", "a,b", ""})},
        {"\"a\"\"b\",c", "\"", list({"a\"\"b", "c"})},
        {"\"a\"b\"", "\"", list({"a\"b\""})},
        {"\"open", "\"", list({"open"})},
        {"a,b", " \" ", list({"a", "b"})},
        {"a,b", "", list({"a", "b"})},
        {"", "\"", list({""})},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(
            SplitQuotedString(QString::fromUtf8(c.text), QStringLiteral(","), QString::fromUtf8(c.quote)),
            c.expected)
            << c.text;
    }
    EXPECT_EQ(SplitQuotedString(QStringLiteral("a"), QString(), QStringLiteral("\"")), StringArray());
}

TEST(ZelToolsStrings, SplitStringExAndCount)
{
    // A blank as quote means no quoting, so the comma inside the quotes splits and both halves
    // keep their quote character. The next check passes a real quote for contrast.
    EXPECT_EQ(SplitStringEx(QStringLiteral("\"a,b\",c"), QStringLiteral(","), QStringLiteral(" ")),
              list({"\"a", "b\"", "c"}));
    EXPECT_EQ(SplitStringEx(QStringLiteral("\"a,b\",c"), QStringLiteral(","), QStringLiteral("\"")),
              list({"a,b", "c"}));
    // The result has exactly the requested number of elements: missing ones are filled up with
    // empty strings, surplus ones are dropped, and a count of 0 gives an empty array. Callers can
    // thus index up to the count without checking the size.
    EXPECT_EQ(SplitStringCount(QStringLiteral("dbo.Orders"), QStringLiteral("."), QStringLiteral("\""), 3),
              list({"dbo", "Orders", ""}));
    EXPECT_EQ(SplitStringCount(QStringLiteral("a.b.c.d"), QStringLiteral("."), QString(), 2),
              list({"a", "b"}));
    EXPECT_EQ(SplitStringCount(QStringLiteral("a"), QStringLiteral("."), QString(), 0), StringArray());
}

TEST(ZelToolsStrings, DelimiterFromKeyword)
{
    // Keywords must match exactly: "TAB " is listed with its trailing blank, whereas "tab" is
    // taken as three literal characters. An empty keyword means a blank. Text that is no keyword
    // is returned as 8-bit characters, so the two UTF-8 bytes of the section sign become the
    // single byte a7.
    struct Case
    {
        const char *keyword;
        QByteArray expected;
    } cases[] = {
        {"TAB ", "\t"}, {"tab", "tab"}, {"SPACE", " "}, {"", " "},    {"CR+LF", "\r\n"},    {"CR", "\r"},
        {"LF", "\n"},   {";", ";"},     {"\t", "\t"},   {"||", "||"}, {"\xc2\xa7", "\xa7"}, // the section
                                                                                            // sign in the
                                                                                            // 8-bit code page
    };
    for (const Case &c : cases)
        EXPECT_EQ(DelimiterFromKeyword(QString::fromUtf8(c.keyword)), c.expected) << c.keyword;
}

TEST(ZelToolsStrings, WildcardMatch)
{
    // The mask has to cover the whole text, so "ab" does not match "abc". "?" stands for exactly
    // one character, "*" for any number including none. In "m*iss*ppi" the first "*" takes nothing
    // and the second takes "issi", leaving "ppi" for the end. Ignoring case also works beyond
    // ASCII, as the rows with an umlaut show.
    struct Case
    {
        const char *text;
        const char *mask;
        Qt::CaseSensitivity sensitivity;
        bool matches;
    } cases[] = {
        {"", "", Qt::CaseSensitive, true},
        {"", "*", Qt::CaseSensitive, true},
        {"", "?", Qt::CaseSensitive, false},
        {"abc", "a?c", Qt::CaseSensitive, true},
        {"ac", "a?c", Qt::CaseSensitive, false},
        {"abc", "ab", Qt::CaseSensitive, false},
        {"ab", "a*b*", Qt::CaseSensitive, true},
        {"ba", "a*", Qt::CaseSensitive, false},
        {"mississippi", "m*iss*ppi", Qt::CaseSensitive, true},
        {"mississippi", "m*iss*x", Qt::CaseSensitive, false},
        // A "*" in the mask stays a wildcard where the text holds one.
        {"*yx", "*x", Qt::CaseSensitive, true},
        {"a*b", "a?b", Qt::CaseSensitive, true},
        {"ORDERS", "ORD*", Qt::CaseSensitive, true},
        {"orders", "ORD*", Qt::CaseSensitive, false},
        {"orders", "ORD*", Qt::CaseInsensitive, true},
        {"\xc3\x84rger.TXT", "\xc3\xa4*.txt", Qt::CaseInsensitive, true},
        {"\xc3\x84rger.TXT", "\xc3\xa4*.txt", Qt::CaseSensitive, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WildcardMatch(QString::fromUtf8(c.text), QString::fromUtf8(c.mask), c.sensitivity),
                  c.matches)
            << c.text << " " << c.mask << " " << c.sensitivity;
}

TEST(ZelToolsStrings, FormatCountGroupsThousandsRegionally)
{
    // Starts from the fixed English settings, so the expected commas do not depend on the
    // machine's locale.
    TFormatSettings settings = TFormatSettings::fixedEnglish();
    SetRegionalSettings(settings);
    // The sign must not count as a digit: -999 has three digits and gets no separator, while -1234
    // gets one.
    const std::pair<qint64, const char *> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {-1234, "-1,234"}, {-999, "-999"}};
    for (const auto &[Value, Text] : cases)
        EXPECT_EQ(FormatCount(Value), QString::fromLatin1(Text)) << Value;
    // The changed separator is handed over through SetRegionalSettings again before FormatCount is
    // expected to use it.
    settings.ThousandSeparator = QLatin1Char('.');
    SetRegionalSettings(settings);
    EXPECT_EQ(FormatCount(12345678), QStringLiteral("12.345.678"));
    SetRegionalSettings(TFormatSettings::fixedEnglish());
}

TEST(ZelToolsStrings, ValueForLogCutsLongValues)
{
    // 300 is the longest value kept whole. One character more is cut back to 300, and the note
    // gives the full length, 301.
    const QString exact(300, QLatin1Char('a'));
    EXPECT_EQ(ValueForLog(QStringLiteral("short")), QStringLiteral("short"));
    EXPECT_EQ(ValueForLog(exact), exact);
    EXPECT_EQ(ValueForLog(exact + QLatin1Char('b')), exact + QStringLiteral("... (301 characters)"));
    // A character outside the basic plane is not cut in half.
    const QString pair =
        QString(299, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x98\x80") + QLatin1Char('z');
    // The text is 299 + 2 + 1 = 302 UTF-16 units long. A cut at 300 would fall between the two
    // halves of the pair, so it moves back to 299; the note still counts units, not visible
    // characters.
    EXPECT_EQ(ValueForLog(pair), QString(299, QLatin1Char('a')) + QStringLiteral("... (302 characters)"));
}

TEST(ZelToolsStrings, TypeNameClassAndBlobNames)
{
    // Names are matched in upper case only, so "varchar" and "int" end at the fallback zftString,
    // as does the empty name. INTERVAL is also a string and is not mistaken for an INT type.
    // TIMESTAMP and SMALLDATETIME have types of their own, but DATETIME2 and DATETIMEOFFSET both
    // come out as zftDate.
    struct Case
    {
        const char *name;
        TZelFieldType type;
    } cases[] = {
        {"VARCHAR", zftString},
        {"NVARCHAR", zftWideString},
        {"XML", zftWideString},
        {"NUMERIC", zftFloat},
        {"BIGINT", zftInteger},
        {"SMALLINT", zftSmallInt},
        {"BIT", zftTinyInt},
        {"TIMESTAMP", zftTimeStamp},
        {"SMALLDATETIME", zftSmallDateTime},
        {"DATETIME2", zftDate},
        {"DATETIMEOFFSET", zftDate},
        {"TIME", zftTime},
        {"DURATION", zftTime},
        {"D", zftDate},
        {"INTERVAL", zftString},
        {"varchar", zftString},
        {"int", zftString},
        {"", zftString},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TypeNameClass(QString::fromUtf8(c.name)), c.type) << c.name;

    // Blob names are case-sensitive too: BYTEA is recognised, bytea is not. The length is part of
    // the name in VARBINARY(MAX).
    EXPECT_TRUE(IsBlobTypeName(QStringLiteral("VARBINARY(MAX)")));
    EXPECT_TRUE(IsBlobTypeName(QStringLiteral("BYTEA")));
    EXPECT_FALSE(IsBlobTypeName(QStringLiteral("bytea")));
    EXPECT_FALSE(IsBlobTypeName(QStringLiteral("VARCHAR")));
    // The suffix begins with a blank, so it can be appended directly to another text.
    EXPECT_EQ(PlatformSuffix(), QStringLiteral(" (64bit)"));
}
