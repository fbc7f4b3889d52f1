#include "reader/TextSplitters.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace ferrolin;

namespace {

// A row as text: values joined by "|", a null value shown as "~".
std::string Show(const TTrValues &Row)
{
    QStringList Parts;
    for (const TTrValue &V : Row) {
        EXPECT_EQ(V.ValueIsNull, V.StrValue.isEmpty()) << "null flag of " << V.StrValue.toStdString();
        Parts << (V.ValueIsNull ? QStringLiteral("~") : V.StrValue);
    }
    return Parts.join(QLatin1Char('|')).toStdString();
}

// A row that still holds values of an earlier line, so a splitter that forgets a field shows it.
TTrValues DirtyRow(int Fields)
{
    TTrValues Row(Fields);
    for (TTrValue &V : Row) {
        V.StrValue = QStringLiteral("old");
        V.ValueIsNull = false;
    }
    return Row;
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
    const QString Line = QString::fromUtf8(C.Line);
    const QString D = QString::fromUtf8(C.Delimiter);
    const QString Q = QString::fromUtf8(C.Quote);
    if (Q.isEmpty())
        return D.size() == 1 ? SplitSingleDelimiter(Line, D.at(0), Row) : SplitMultiDelimiter(Line, D, Row);
    if (Q.size() == 1 && D.size() == 1) {
        QString Text = Line;
        return SplitQuotedMultiline(Text, Q.at(0), D.at(0), Row, {}).Values;
    }
    return SplitQuoted(Line, Q, D, Row);
}

class DelimitedSplit : public testing::TestWithParam<SplitCase>
{};

TEST_P(DelimitedSplit, FillsEveryField)
{
    const SplitCase &C = GetParam();
    TTrValues Row = DirtyRow(C.Fields);
    const TValueCount Values = Split(C, Row);
    EXPECT_EQ(Show(Row), C.Expected);
    EXPECT_EQ(Values, C.Values);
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
        SplitCase{"'ab'c", "##", "'", 1, "ab'c", 1}));

TEST(FixedWidthSplit, TakesCharactersByPosition)
{
    TFieldMaps Fields(2);
    Fields[0].StartPos = 1;
    Fields[0].EndPos = 3;
    Fields[1].StartPos = 4;
    Fields[1].EndPos = 6;
    for (TFieldMap &F : Fields)
        F.Length = F.EndPos - F.StartPos + 1;
    const std::pair<const char *, const char *> Cases[] = {
        {"abcdef", "abc|def"}, {"abcd", "abc|d"}, {"ab", "ab|~"}, {"  x   ", "  x|   "}, {"", "~|~"}};
    for (const auto &[Line, Expected] : Cases) {
        TTrValues Row = DirtyRow(2);
        SplitFixedWidth(QString::fromUtf8(Line), Fields, Row);
        EXPECT_EQ(Show(Row), Expected) << Line;
    }
}

TEST(FixedWidthSplit, StartBelowOneKeepsTheLength)
{
    TFieldMaps Fields(2);
    Fields[0].StartPos = -1;
    Fields[0].Length = 3;
    Fields[1].StartPos = 5;
    Fields[1].Length = 0;
    TTrValues Row = DirtyRow(2);
    SplitFixedWidth(u"abcdef", Fields, Row);
    EXPECT_EQ(Show(Row), "abc|~");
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
    LineFeed Feed({QStringLiteral("line two',z"), QStringLiteral("next,row")});
    QString Line = QStringLiteral("'line one");
    TTrValues Row = DirtyRow(2);
    const TMultilineSplit R = SplitQuotedMultiline(Line, u'\'', u',', Row, Feed.Next());
    EXPECT_EQ(Show(Row), "line one\r\nline two|z");
    EXPECT_EQ(R.LinesJoined, 1);
    EXPECT_FALSE(R.Unterminated);
    EXPECT_EQ(Feed.Lines, QStringList{QStringLiteral("next,row")});
    EXPECT_EQ(Line, QStringLiteral("'line one\r\nline two',z"));
}

TEST(MultilineSplit, KeepsValuesBeforeTheJoinedOneAndEachLineEnd)
{
    LineFeed Feed({QString(), QStringLiteral("c'',d'")}, {QStringLiteral("\n"), QStringLiteral("\r")});
    QString Line = QStringLiteral("a,'b");
    TTrValues Row = DirtyRow(3);
    SplitQuotedMultiline(Line, u'\'', u',', Row, Feed.Next());
    EXPECT_EQ(Show(Row), "a|b\n\rc',d|~");
    // The record's whole text, the values before the open one included.
    EXPECT_EQ(Line, QStringLiteral("a,'b\n\rc'',d'"));
}

TEST(MultilineSplit, ValueOpenedAtTheEndOfALineContinues)
{
    // A lone opening quote, and a doubled quote at the end of a line, leave the value open.
    LineFeed Feed({QStringLiteral("x''"), QStringLiteral("y',z")});
    QString Line = QStringLiteral("a,'");
    TTrValues Row = DirtyRow(3);
    SplitQuotedMultiline(Line, u'\'', u',', Row, Feed.Next());
    EXPECT_EQ(Show(Row), "a|\r\nx'\r\ny|z");
}

TEST(MultilineSplit, UnterminatedValueRunsToTheEnd)
{
    LineFeed Feed({QStringLiteral("more")});
    QString Line = QStringLiteral("1,'open");
    TTrValues Row = DirtyRow(3);
    const TMultilineSplit R = SplitQuotedMultiline(Line, u'\'', u',', Row, Feed.Next());
    EXPECT_EQ(Show(Row), "1|open\r\nmore|~");
    EXPECT_TRUE(R.Unterminated);
    EXPECT_EQ(R.LinesJoined, 1);
    EXPECT_EQ(Feed.Asked, 2);
}

TEST(Splitters, ReuseTheRowsStrings)
{
    TTrValues Row = DirtyRow(3);
    SplitSingleDelimiter(u"aaaaaaaa,bbbbbbbb,cccccccc", u',', Row);
    const QChar *Before = Row[1].StrValue.constData();
    SplitSingleDelimiter(u"x,y,z", u',', Row);
    EXPECT_EQ(Row[1].StrValue.constData(), Before);
    EXPECT_EQ(Show(Row), "x|y|z");
}

TEST(Splitters, RowWithoutFieldsStaysEmpty)
{
    TTrValues Row;
    QString Line = QStringLiteral("'a',b");
    EXPECT_EQ(SplitSingleDelimiter(u"a,b", u',', Row), 0);
    EXPECT_EQ(SplitMultiDelimiter(u"a||b", u"||", Row), 0);
    EXPECT_EQ(SplitQuoted(u"a;b", u"''", u";", Row), 0);
    EXPECT_EQ(SplitQuotedMultiline(Line, u'\'', u',', Row, {}).Values, 0);
    EXPECT_TRUE(Row.empty());
}

} // namespace
