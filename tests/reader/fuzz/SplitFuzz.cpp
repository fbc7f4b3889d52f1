// The fuzz harness of the text sources' line splitters (support/FuzzDriver.h), differential: every input is
// split by reader/TextSplitters and by the former splitters (ReferenceSplitters), which must give the
// same values, null flags, value counts, joined lines and joined text. One input: a byte for the
// number of fields (1 + byte % 12); a byte that picks the delimiter and one the quote (as the text
// source chooses its splitter from them: no quote, one character each, or longer ones); a byte of
// flags (bit 0: the joined lines' break is LF instead of CR LF; bit 1: no further lines; bits 2-3:
// what the row holds beforehand; bit 4: the text is Latin-1 instead of UTF-8; bit 5: fixed width,
// with two bytes per field for its start and length after the flags); then the text, whose first
// LF-separated part is the line and the others the lines a quoted value may join.

#include "reader/fuzz/ReferenceSplitters.h"
#include "support/FuzzDriver.h"

#include <QString>
#include <QStringList>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

struct
{
    long long FixedWidth = 0;
    long long Plain = 0;
    long long Quoted = 0;
    // Lines that quoted values joined.
    long long Joined = 0;
} Tally;

constexpr size_t HeaderSize = 4;

const char *const Delimiters[] = {",", ";", "\t", "|", "||", "##", "ab", " ", "\"", "\xC3\xA9", ",,", "\"\""};
const char *const Quotes[] = {"", "\"", "'", "''", "\"\"", "\"", ",", "a"};

// A string that does not own its characters: the splitters must not write into them.
const QChar RawText[] = {u'r', u'a', u'w', u' ', u'v', u'a', u'l', u'u', u'e'};

// What a row holds before a line is split into it: nothing, values of an earlier line in buffers of
// their own, long ones, or a mixture with strings shared with another row and raw ones.
TTrValues RowBefore(int Fields, int Kind, TTrValues &Sharer)
{
    TTrValues row(static_cast<size_t>(Fields));
    for (int i = 0; i < Fields; ++i) {
        TTrValue &v = row[size_t(i)];
        switch (Kind) {
        case 0:
            break;
        case 1:
            v.StrValue = QString(i % 4, QLatin1Char('o'));
            break;
        case 2:
            v.StrValue = QString(40 + i, QLatin1Char('o'));
            break;
        default:
            if (i % 3 == 0)
                v.StrValue = QString::fromRawData(RawText, i % 9 + 1);
            else if (i % 3 == 1)
                v.StrValue = QString(i * 3, QLatin1Char('s'));
            else
                v.StrValue = QStringLiteral("literal");
            break;
        }
        v.ValueIsNull = v.StrValue.isEmpty();
    }
    if (Kind == 3)
        Sharer = row;
    return row;
}

void CheckSameRows(const TTrValues &Got, const TTrValues &Expected)
{
    FuzzCheck(Got.size() == Expected.size(), "the rows have different sizes");
    for (size_t i = 0; i < Got.size(); ++i) {
        FuzzCheck(Got[i].StrValue == Expected[i].StrValue, "a value differs from the former splitter's");
        FuzzCheck(Got[i].ValueIsNull == Expected[i].ValueIsNull,
                  "a null flag differs from the former splitter's");
        FuzzCheck(Got[i].StrValue.isNull() == Expected[i].StrValue.isNull(),
                  "a value is null where the former was empty");
        FuzzCheck(Got[i].ValueIsNull == Got[i].StrValue.isEmpty(),
                  "a value is null without being empty, or the other way");
    }
}

std::vector<QByteArray> Seeds()
{
    // fields, delimiter, quote, flags; then the text.
    const auto seed = [](int Fields, int Delimiter, int Quote, int Flags, const QByteArray &Text) {
        QByteArray s;
        s += char(Fields - 1);
        s += char(Delimiter);
        s += char(Quote);
        s += char(Flags);
        return s + Text;
    };
    return {
        seed(10, 0, 1, 0, "1,1,0.37,-9920.81,Name 1,City 1,C1,note number 1,2011-02-02,2026-01-02"),
        seed(10, 0, 1, 4,
             "123456,999,1000.00,-10000.00,Name 123456,City 100,C976,note number "
             "123456,2025-12-28,2026-12-27"),
        seed(4, 0, 1, 8, "\"Smith, John \"\"JJ\"\"\",\"a\nb\"\"\nc\",x,\"open value"),
        seed(3, 0, 1, 1, "\"a\n\nb\",\"\",\"\"\"\""),
        seed(5, 0, 1, 12, "a,,,\t\x01,b,\"q\"tail,"),
        seed(3, 0, 1, 2, "\"never closed, not even here"),
        seed(2, 1, 2, 0, "'it''s';x;y;z"),
        seed(6, 0, 0, 0, "1,2,3,4,5,6,7,8,"),
        seed(3, 4, 0, 4, "a|||b||c||||||d"),
        seed(3, 5, 3, 0, "''x##y''##z''##''"),
        seed(3, 5, 1, 12, "\"a##b\"##c####\"it\"\"s\"##tail\""),
        seed(4, 10, 0, 16, "a,,b,,,c,,,,d"),
        seed(2, 9, 1, 0,
             "\xC3\xA9l\xC3\xA9"
             "ment\xC3\xA9\"v\xC3\xA9\"\xC3\xA9"),
        seed(3, 2, 1, 24, "x\ty\t\"z\tw\"\t\t"),
        seed(3, 0, 1, 32,
             "\x01\x02\x04\x03\x08\x05"
             "abcdefghijklmnopqrstuvwxyz0123456789"),
        seed(12, 6, 7, 4, "aaabababaxaabbaaaaaababab"),
        seed(8, 0, 1, 4, "a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r,s,t,u,v,w,x,y,z,aaaaaaaaaaaaaaaaaaaaaaaaaaaaa"),
        seed(2, 8, 1, 0, "\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\""),
    };
}

} // namespace

const TFuzzHarness ferrolin::test::FuzzHarness{
    .Name = "fuzz_splitters",
    .Busy = "the splitters",
    .Seeds = &Seeds,
    .Counts = {{"fixed width", &Tally.FixedWidth},
               {"without quotes", &Tally.Plain},
               {"with quotes", &Tally.Quoted},
               {"lines joined by quoted values", &Tally.Joined}},
    .Checks = "gave other values, null flags, counts or joined text than the former splitters"};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    if (Size < HeaderSize)
        return 0;
    const int fields = 1 + Data[0] % 12;
    const QString delimiter = QString::fromUtf8(Delimiters[Data[1] % std::size(Delimiters)]);
    const QString quote = QString::fromUtf8(Quotes[Data[2] % std::size(Quotes)]);
    const uint8_t flags = Data[3];
    const QStringView lineBreak = flags & 1 ? QStringView(u"\n") : QStringView(u"\r\n");
    const bool withNextLines = !(flags & 2);
    const int rowKind = (flags >> 2) & 3;
    const bool fixedWidth = flags & 32;

    size_t at = HeaderSize;
    TFieldMaps maps(static_cast<size_t>(fields));
    if (fixedWidth) {
        for (TFieldMap &f : maps) {
            f.StartPos = at < Size ? int(Data[at++] % 40) - 2 : 1;
            f.Length = at < Size ? int(Data[at++] % 24) - 3 : 1;
        }
    }
    const QByteArray bytes(reinterpret_cast<const char *>(Data + at), qsizetype(Size - at));
    const QString text = flags & 16 ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
    const QStringList lines = text.split(QLatin1Char('\n'));

    TTrValues sharedNew;
    TTrValues sharedOld;
    TTrValues rowNew = RowBefore(fields, rowKind, sharedNew);
    TTrValues rowOld = RowBefore(fields, rowKind, sharedOld);
    const QString &line = lines.first();

    if (fixedWidth) {
        ++Tally.FixedWidth;
        SplitFixedWidth(line, maps, rowNew);
        reference::SplitFixedWidth(line, maps, rowOld);
    } else if (quote.isEmpty()) {
        ++Tally.Plain;
        const TValueCount got = delimiter.size() == 1 ? SplitSingleDelimiter(line, delimiter.at(0), rowNew)
                                                      : SplitMultiDelimiter(line, delimiter, rowNew);
        const TValueCount expected = delimiter.size() == 1
                                         ? reference::SplitSingleDelimiter(line, delimiter.at(0), rowOld)
                                         : reference::SplitMultiDelimiter(line, delimiter, rowOld);
        FuzzCheck(got == expected, "the count of values differs from the former splitter's");
    } else if (quote.size() == 1 && delimiter.size() == 1) {
        ++Tally.Quoted;
        // Each splitter takes the following lines from a list of its own.
        const auto nextLines = [&lines, lineBreak](qsizetype &Next) {
            return [&lines, &Next, lineBreak](QString &Line, QStringView &Break) {
                if (Next >= lines.size())
                    return false;
                Line = lines[Next++];
                Break = lineBreak;
                return true;
            };
        };
        qsizetype nextNew = 1;
        qsizetype nextOld = 1;
        const TNextLine none;
        QString textNew = line;
        QString textOld = line;
        const TMultilineSplit got = SplitQuotedMultiline(textNew, quote.at(0), delimiter.at(0), rowNew,
                                                         withNextLines ? nextLines(nextNew) : none);
        const TMultilineSplit expected = reference::SplitQuotedMultiline(
            textOld, quote.at(0), delimiter.at(0), rowOld, withNextLines ? nextLines(nextOld) : none);
        FuzzCheck(got.Values == expected.Values, "the count of values differs from the former splitter's");
        FuzzCheck(got.LinesJoined == expected.LinesJoined,
                  "the joined lines differ from the former splitter's");
        FuzzCheck(got.Unterminated == expected.Unterminated,
                  "an open quoted value is told apart from the former");
        FuzzCheck(textNew == textOld, "the joined text differs from the former splitter's");
        FuzzCheck(nextNew == nextOld, "the lines taken differ from the former splitter's");
        Tally.Joined += got.LinesJoined;
    } else {
        ++Tally.Quoted;
        const TValueCount got = SplitQuoted(line, quote, delimiter, rowNew);
        const TValueCount expected = reference::SplitQuoted(line, quote, delimiter, rowOld);
        FuzzCheck(got == expected, "the count of values differs from the former splitter's");
    }
    CheckSameRows(rowNew, rowOld);
    // The strings that another row shares, and raw ones, keep their characters.
    if (rowKind == 3) {
        TTrValues unused;
        CheckSameRows(sharedNew, RowBefore(fields, rowKind, unused));
    }
    return 0;
}
