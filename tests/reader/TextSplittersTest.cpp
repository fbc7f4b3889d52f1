#include "reader/TextSplitters.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace ferrolin;

namespace {

// A row as text: values joined by "|", a null value shown as "~".
std::string Show(const TTrValues &Row)
{
    QStringList parts;
    for (const TTrValue &v : Row) {
        EXPECT_EQ(v.ValueIsNull, v.StrValue.isEmpty()) << "null flag of " << v.StrValue.toStdString();
        parts << (v.ValueIsNull ? QStringLiteral("~") : v.StrValue);
    }
    return parts.join(QLatin1Char('|')).toStdString();
}

// A row that still holds values of an earlier line, so a splitter that forgets a field shows it.
TTrValues DirtyRow(int Fields)
{
    TTrValues row(Fields);
    for (TTrValue &v : row) {
        v.StrValue = QStringLiteral("old");
        v.ValueIsNull = false;
    }
    return row;
}

struct SplitCase
{
    const char *Line;
    const char *Delimiter;
    const char *Quote;
    int Fields;
    const char *Expected;
    TValueCount Values;
};

std::ostream &operator<<(std::ostream &Out, const SplitCase &C)
{
    return Out << "line «" << C.Line << "» delimiter «" << C.Delimiter << "» quote «" << C.Quote << "»";
}

// Runs the splitter that the text source would choose for this delimiter and quote.
TValueCount Split(const SplitCase &C, TTrValues &Row)
{
    const QString line = QString::fromUtf8(C.Line);
    const QString d = QString::fromUtf8(C.Delimiter);
    const QString q = QString::fromUtf8(C.Quote);
    if (q.isEmpty())
        return d.size() == 1 ? SplitSingleDelimiter(line, d.at(0), Row) : SplitMultiDelimiter(line, d, Row);
    if (q.size() == 1 && d.size() == 1) {
        QString text = line;
        return SplitQuotedMultiline(text, q.at(0), d.at(0), Row, {}).Values;
    }
    return SplitQuoted(line, q, d, Row);
}

class DelimitedSplit : public testing::TestWithParam<SplitCase>
{};

TEST_P(DelimitedSplit, FillsEveryField)
{
    const SplitCase &c = GetParam();
    TTrValues row = DirtyRow(c.Fields);
    const TValueCount values = Split(c, row);
    EXPECT_EQ(Show(row), c.Expected);
    EXPECT_EQ(values, c.Values);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DelimitedSplit,
    testing::Values(
        // One delimiter character, no quote.
        SplitCase{"1,2,3", ",", "", 3, "1|2|3", 3}, SplitCase{"1,,3", ",", "", 3, "1|~|3", 3},
        SplitCase{"1,2", ",", "", 3, "1|2|~", 2}, SplitCase{"1,2,3,4", ",", "", 3, "1|2|3", 4},
        SplitCase{"1,2,", ",", "", 3, "1|2|~", 3}, SplitCase{"", ",", "", 3, "~|~|~", 1},
        SplitCase{"1,2,3,", ",", "", 3, "1|2|3", 3}, SplitCase{" a , b ", ",", "", 2, " a | b ", 2},
        // One quote and one delimiter character.
        SplitCase{"'a,b',c", ",", "'", 2, "a,b|c", 2}, SplitCase{"'it''s',x", ",", "'", 2, "it's|x", 2},
        SplitCase{"'',x", ",", "'", 2, "~|x", 2}, SplitCase{"'a' ,b", ",", "'", 3, "a| |b", 3},
        SplitCase{"'a'xy,b", ",", "'", 3, "a|xy|b", 3}, SplitCase{"a,,,b", ",", "'", 4, "a|~|~|b", 4},
        SplitCase{"a,", ",", "'", 3, "a|~|~", 2}, SplitCase{"", ",", "'", 2, "~|~", 0},
        SplitCase{"a,b,c", ",", "'", 2, "a|b", 3}, SplitCase{"a,'x'y", ",", "'", 2, "a|x", 3},
        SplitCase{"a\t\tb", "\t", "\"", 3, "a|~|b", 3},
        // A single character after a closing quote is a value of its own, not dropped.
        SplitCase{"'a'x", ",", "'", 2, "a|x", 2},
        // Delimiter of several characters, no quote.
        SplitCase{"a||b", "||", "", 2, "a|b", 2}, SplitCase{"a|||b", "||", "", 3, "a|~|b", 3},
        SplitCase{"a||b||c", "||", "", 2, "a|b", 3}, SplitCase{"a||", "||", "", 2, "a|~", 2},
        // Quote of two characters.
        SplitCase{"''x;y'';z", ";", "''", 2, "x;y|z", 2}, SplitCase{"''abc", ";", "''", 2, "abc|~", 1},
        SplitCase{"a;b;c", ";", "''", 2, "a|b", 3},
        // One quote character with a delimiter of two.
        SplitCase{"'a##b'##c", "##", "'", 2, "a##b|c", 2},
        SplitCase{"'it''s'##c", "##", "'", 2, "it''s|c", 2}, SplitCase{"a####b", "##", "'", 3, "a|~|b", 3},
        SplitCase{"'abc'", "##", "'", 2, "abc|~", 1},
        // An unclosed quoted value keeps its characters after an inner quote.
        SplitCase{"'ab'c", "##", "'", 1, "ab'c", 1},
        // Lines longer than the splitters' blocks of eight characters: delimiters and quotes at
        // the blocks' edges and beyond them.
        SplitCase{"abcdefgh,ijklmnopqrstuvw,x,yz0123456789", ",", "", 4,
                  "abcdefgh|ijklmnopqrstuvw|x|yz0123456789", 4},
        SplitCase{"1234567,,,,,,,,,,,,,,,,z", ",", "", 3, "1234567|~|~", 4},
        SplitCase{"\"abcdefgh,ijklmnop\"\"q\"\"\",rstuvwxyz0123456,\"\"", ",", "\"", 3,
                  "abcdefgh,ijklmnop\"q\"|rstuvwxyz0123456|~", 3},
        SplitCase{"note number 123456,2025-12-28,2026-12-27\t", ",", "\"", 3,
                  "note number 123456|2025-12-28|2026-12-27\t", 3},
        SplitCase{"alpha beta||gamma delta epsilon|||zeta eta theta iota", "||", "", 4,
                  "alpha beta|gamma delta epsilon|~|zeta eta theta iota", 4},
        SplitCase{"''first value;here'';second value, longer;third", ";", "''", 3,
                  "first value;here|second value, longer|third", 3}));

TEST(FixedWidthSplit, TakesCharactersByPosition)
{
    TFieldMaps fields(2);
    fields[0].StartPos = 1;
    fields[0].EndPos = 3;
    fields[1].StartPos = 4;
    fields[1].EndPos = 6;
    for (TFieldMap &f : fields)
        f.Length = f.EndPos - f.StartPos + 1;
    const std::pair<const char *, const char *> cases[] = {
        {"abcdef", "abc|def"}, {"abcd", "abc|d"}, {"ab", "ab|~"}, {"  x   ", "  x|   "}, {"", "~|~"}};
    for (const auto &[line, expected] : cases) {
        TTrValues row = DirtyRow(2);
        SplitFixedWidth(QString::fromUtf8(line), fields, row);
        EXPECT_EQ(Show(row), expected) << line;
    }
}

TEST(FixedWidthSplit, StartBelowOneKeepsTheLength)
{
    TFieldMaps fields(2);
    fields[0].StartPos = -1;
    fields[0].Length = 3;
    fields[1].StartPos = 5;
    fields[1].Length = 0;
    TTrValues row = DirtyRow(2);
    SplitFixedWidth(u"abcdef", fields, row);
    EXPECT_EQ(Show(row), "abc|~");
}

// The lines that follow a line with an open quoted value, and the line ends before them (CR LF
// when none is given).
struct LineFeed
{
    explicit LineFeed(QStringList Following, QStringList BreaksBefore = {})
        : Lines(std::move(Following))
        , Breaks(std::move(BreaksBefore))
    {}

    QStringList Lines;
    QStringList Breaks;
    int Asked = 0;
    QString Break;

    TNextLine Next()
    {
        return [this](QString &Line, QStringView &BreakBefore) {
            ++Asked;
            if (Lines.isEmpty())
                return false;
            Line = Lines.takeFirst();
            Break = Breaks.isEmpty() ? QStringLiteral("\r\n") : Breaks.takeFirst();
            BreakBefore = Break;
            return true;
        };
    }
};

TEST(MultilineSplit, JoinsLinesOfAnOpenQuotedValue)
{
    LineFeed feed({QStringLiteral("line two',z"), QStringLiteral("next,row")});
    QString line = QStringLiteral("'line one");
    TTrValues row = DirtyRow(2);
    const TMultilineSplit r = SplitQuotedMultiline(line, u'\'', u',', row, feed.Next());
    EXPECT_EQ(Show(row), "line one\r\nline two|z");
    EXPECT_EQ(r.LinesJoined, 1);
    EXPECT_FALSE(r.Unterminated);
    EXPECT_EQ(feed.Lines, QStringList{QStringLiteral("next,row")});
    EXPECT_EQ(line, QStringLiteral("'line one\r\nline two',z"));
}

TEST(MultilineSplit, KeepsValuesBeforeTheJoinedOneAndEachLineEnd)
{
    LineFeed feed({QString(), QStringLiteral("c'',d'")}, {QStringLiteral("\n"), QStringLiteral("\r")});
    QString line = QStringLiteral("a,'b");
    TTrValues row = DirtyRow(3);
    SplitQuotedMultiline(line, u'\'', u',', row, feed.Next());
    EXPECT_EQ(Show(row), "a|b\n\rc',d|~");
    // The record's whole text, the values before the open one included.
    EXPECT_EQ(line, QStringLiteral("a,'b\n\rc'',d'"));
}

TEST(MultilineSplit, ValueOpenedAtTheEndOfALineContinues)
{
    // A lone opening quote, and a doubled quote at the end of a line, leave the value open.
    LineFeed feed({QStringLiteral("x''"), QStringLiteral("y',z")});
    QString line = QStringLiteral("a,'");
    TTrValues row = DirtyRow(3);
    SplitQuotedMultiline(line, u'\'', u',', row, feed.Next());
    EXPECT_EQ(Show(row), "a|\r\nx'\r\ny|z");
}

TEST(MultilineSplit, UnterminatedValueRunsToTheEnd)
{
    LineFeed feed({QStringLiteral("more")});
    QString line = QStringLiteral("1,'open");
    TTrValues row = DirtyRow(3);
    const TMultilineSplit r = SplitQuotedMultiline(line, u'\'', u',', row, feed.Next());
    EXPECT_EQ(Show(row), "1|open\r\nmore|~");
    EXPECT_TRUE(r.Unterminated);
    EXPECT_EQ(r.LinesJoined, 1);
    EXPECT_EQ(feed.Asked, 2);
}

TEST(Splitters, ReuseTheRowsStrings)
{
    TTrValues row = DirtyRow(3);
    SplitSingleDelimiter(u"aaaaaaaa,bbbbbbbb,cccccccc", u',', row);
    const QChar *before = row[1].StrValue.constData();
    SplitSingleDelimiter(u"x,y,z", u',', row);
    EXPECT_EQ(row[1].StrValue.constData(), before);
    EXPECT_EQ(Show(row), "x|y|z");
}

TEST(Splitters, RowWithoutFieldsStaysEmpty)
{
    TTrValues row;
    QString line = QStringLiteral("'a',b");
    EXPECT_EQ(SplitSingleDelimiter(u"a,b", u',', row), 0);
    EXPECT_EQ(SplitMultiDelimiter(u"a||b", u"||", row), 0);
    EXPECT_EQ(SplitQuoted(u"a;b", u"''", u";", row), 0);
    EXPECT_EQ(SplitQuotedMultiline(line, u'\'', u',', row, {}).Values, 0);
    EXPECT_TRUE(row.empty());
}

} // namespace
