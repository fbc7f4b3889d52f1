// The fuzz harness of the text lines read ahead (support/FuzzDriver.h), differential: a file is read
// by TTextReadAhead on a thread of its own and by the caller in turn, and by a plain reference of the
// reading loop (the file reader line by line, header and footer lines skipped, the rest split, the
// following lines of an open quoted value taken as the splitter asks); all three must give the same
// lines with the same state, flags, texts and values, and the same failure. The caller may stop
// taking lines early: the reading thread must then end without any of them.
// One input: a byte of the split (by byte % 5: fixed width, one delimiter, one quote, several
// delimiter characters, quotes of two) and the header lines (bits 3-4); a byte of the footer lines
// (bits 0-1), the encoding (bit 2: UTF-8, else by the mark) and the buffer size (bit 3: 7 bytes, else
// 4 KiB); a byte of the fields (1 + byte % 6); a byte of the line the caller stops after (0: none);
// then the file's bytes.

#include "foundation/ZelException.h"
#include "foundation/ZelFileReader.h"
#include "reader/TextReadAhead.h"
#include "support/FuzzDriver.h"

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

struct
{
    long long Lines = 0;
    long long Threaded = 0;
    long long Stopped = 0;
    long long Failed = 0;
} Tally;

constexpr size_t HeaderSize = 4;

QString FilePath;

void Start()
{
    FilePath = StartFuzzInputs("fuzz_text_read_ahead") + QStringLiteral("/input.txt");
}

// A line as the caller sees it, its row copied out.
struct TSeen
{
    TTextFileState State;
    TValueCount Values = 0;
    int LinesJoined = 0;
    bool Skipped = false, Unterminated = false, Last = false;
    QString Text;
    QStringList Row;
    QString Failure;
};

bool Same(const TSeen &A, const TSeen &B)
{
    return A.State.Position == B.State.Position && A.State.Line == B.State.Line &&
           A.State.LineEnd == B.State.LineEnd && A.State.FirstInvalidLine == B.State.FirstInvalidLine &&
           A.Values == B.Values && A.LinesJoined == B.LinesJoined && A.Skipped == B.Skipped &&
           A.Unterminated == B.Unterminated && A.Last == B.Last && A.Text == B.Text && A.Row == B.Row &&
           A.Failure == B.Failure;
}

QStringList RowOf(const TTrValues &Row)
{
    QStringList values;
    for (const TTrValue &v : Row)
        values << (v.ValueIsNull ? QStringLiteral("~") : QStringLiteral("=") + v.StrValue);
    return values;
}

struct TInput
{
    TTextSplitting Splitting;
    int Header = 0, Footer = 0, Fields = 1, Buffer = 4096;
    TZelFileEncoding Encoding = ftAuto;
};

std::unique_ptr<TzelFileReader> OpenFile(const TInput &In)
{
    auto file = std::make_unique<TzelFileReader>(FilePath, In.Buffer);
    file->SetHeaderLines(In.Header);
    file->SetFooterLines(In.Footer);
    file->Encoding = In.Encoding;
    file->SetLineTerminator(QStringLiteral("{CR}+{LF},{LF}"));
    file->StartReading();
    return file;
}

TTrValues EmptyRow(int Fields)
{
    TTrValues row(static_cast<size_t>(Fields));
    for (int i = 0; i < Fields; ++i)
        row[size_t(i)].FieldID = i + 1;
    return row;
}

// The reading loop the lines must match, read line by line.
std::vector<TSeen> Reference(const TInput &In)
{
    std::vector<TSeen> lines;
    std::unique_ptr<TzelFileReader> opened;
    try {
        opened = OpenFile(In);
    } catch (const EZelError &) {
        return lines;
    }
    TzelFileReader &file = *opened;
    TTrValues row = EmptyRow(In.Fields);
    const TTextSplitting &s = In.Splitting;
    for (;;) {
        TSeen seen;
        try {
            if (file.Eof())
                break;
            file.ReadLine(seen.Text);
            seen.Last = file.IsLastLine();
            seen.Skipped = file.IsHeaderLine() || file.IsFooterLine();
            if (!seen.Skipped) {
                switch (s.Kind) {
                case TTextSplit::FixedWidth:
                    SplitFixedWidth(seen.Text, s.Fields, row);
                    seen.Values = TValueCount(row.size());
                    break;
                case TTextSplit::SingleDelimiter:
                    seen.Values = SplitSingleDelimiter(seen.Text, s.Delimiter.at(0), row);
                    break;
                case TTextSplit::SingleQuote: {
                    const TNextLine next = [&file, &seen](QString &Line, QStringView &Break) {
                        if (file.Eof() || file.IsFooterLine())
                            return false;
                        Break = file.LineEndText();
                        file.ReadLine(Line);
                        seen.Last = seen.Last || file.IsLastLine();
                        return true;
                    };
                    const TMultilineSplit split =
                        SplitQuotedMultiline(seen.Text, s.Quote.at(0), s.Delimiter.at(0), row, next);
                    seen.Values = split.Values;
                    seen.LinesJoined = split.LinesJoined;
                    seen.Unterminated = split.Unterminated;
                    break;
                }
                case TTextSplit::MultiDelimiter:
                    seen.Values = SplitMultiDelimiter(seen.Text, s.Delimiter, row);
                    break;
                case TTextSplit::Quoted:
                    seen.Values = SplitQuoted(seen.Text, s.Quote, s.Delimiter, row);
                    break;
                }
                seen.Row = RowOf(row);
            }
            seen.State = TTextFileState::Of(file);
        } catch (const EZelError &e) {
            seen = TSeen();
            seen.Failure = e.message();
            lines.push_back(seen);
            break;
        }
        lines.push_back(seen);
    }
    return lines;
}

std::vector<TSeen> ReadAhead(const TInput &In, bool OwnThread, size_t StopAfter)
{
    std::vector<TSeen> lines;
    std::unique_ptr<TzelFileReader> file;
    try {
        file = OpenFile(In);
    } catch (const EZelError &) {
        return lines;
    }
    TTrValues row = EmptyRow(In.Fields);
    TTextReadAhead ahead(*file, In.Splitting, row, OwnThread);
    while (StopAfter == 0 || lines.size() < StopAfter) {
        const TTextLine *line = ahead.Next();
        if (!line)
            break;
        TSeen seen;
        if (line->Error) {
            try {
                std::rethrow_exception(line->Error);
            } catch (const EZelError &e) {
                seen.Failure = e.message();
            }
            lines.push_back(seen);
            break;
        }
        seen.State = line->State;
        seen.Values = line->Skipped ? 0 : line->Values;
        seen.LinesJoined = line->LinesJoined;
        seen.Skipped = line->Skipped;
        seen.Unterminated = line->Unterminated;
        seen.Last = line->Last;
        seen.Text = line->Text;
        if (!line->Skipped) {
            line->CopyRowTo(row);
            seen.Row = RowOf(row);
        }
        ahead.Release();
        lines.push_back(seen);
    }
    return lines;
}

std::vector<QByteArray> Seeds()
{
    const auto seed = [](int Split, int File, int Fields, int Stop, const QByteArray &Bytes) {
        return QByteArray(1, char(Split)) + char(File) + char(Fields) + char(Stop) + Bytes;
    };
    return {
        seed(1, 4, 2, 0, "a,b\r\nc,d\r\ne\r\n"),
        seed(2 | 8, 4 | 1, 2, 0, "h\r\n1,\"two\r\nlines\"\r\n2,\"it\"\"s\"\r\n3,\"open\r\nf\r\n"),
        seed(3, 4 | 8, 3, 2, "a||b||c\nd|e\n\xC3\x28\n"),
        seed(4, 4, 2, 0, "\"\"a\"\",b\r\n\"\"c,d\"\",e\r\n"),
        seed(0, 0, 4, 0,
             QByteArray("\xFF\xFE"
                        "a\0b\0\r\0\n\0c\0",
                        12)),
    };
}

} // namespace

const TFuzzHarness ferrolin::test::FuzzHarness{
    .Name = "fuzz_text_read_ahead",
    .Busy = "the text lines read ahead",
    .Seeds = &Seeds,
    .Start = &Start,
    .Counts = {{"lines", &Tally.Lines},
               {"files read on a thread", &Tally.Threaded},
               {"reads stopped early", &Tally.Stopped},
               {"reads that failed", &Tally.Failed}},
    .Checks = "gave other lines than reading them in turn or the reference"};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    if (Size < HeaderSize)
        return 0;
    TInput in;
    static const TTextSplit kinds[] = {TTextSplit::FixedWidth, TTextSplit::SingleDelimiter,
                                       TTextSplit::SingleQuote, TTextSplit::MultiDelimiter,
                                       TTextSplit::Quoted};
    in.Splitting.Kind = kinds[(Data[0] & 7) % 5];
    in.Splitting.Delimiter =
        in.Splitting.Kind == TTextSplit::MultiDelimiter ? QStringLiteral("||") : QStringLiteral(",");
    if (in.Splitting.Kind == TTextSplit::MultiDelimiter && (Data[0] & 0x20))
        in.Splitting.Delimiter = QStringLiteral("|");
    in.Splitting.Quote =
        in.Splitting.Kind == TTextSplit::Quoted ? QStringLiteral("\"\"") : QStringLiteral("\"");
    in.Header = (Data[0] >> 3) & 3;
    in.Footer = Data[1] & 3;
    in.Encoding = Data[1] & 4 ? ftUTF8 : ftAuto;
    in.Buffer = Data[1] & 8 ? 7 : 4096;
    in.Fields = 1 + Data[2] % 6;
    for (int i = 0; i < in.Fields; ++i) {
        TFieldMap field;
        field.StartPos = 1 + i * 3 - (Data[2] >> 7);
        field.EndPos = field.StartPos + 2;
        field.Length = (Data[2] & 0x40) && i == 1 ? 0 : 3;
        in.Splitting.Fields.push_back(field);
    }
    const size_t stopAfter = Data[3];
    WriteFuzzInput(FilePath, QByteArrayView(reinterpret_cast<const char *>(Data + HeaderSize),
                                            qsizetype(Size - HeaderSize)));

    std::vector<TSeen> expected = Reference(in);
    const std::vector<TSeen> inTurn = ReadAhead(in, false, 0);
    const std::vector<TSeen> threaded = ReadAhead(in, true, 0);
    FuzzCheck(inTurn.size() == expected.size() && threaded.size() == expected.size(),
              "a read gave another number of lines than the reference");
    for (size_t i = 0; i < expected.size(); ++i) {
        FuzzCheck(Same(inTurn[i], expected[i]), "a line read in turn differs from the reference's");
        FuzzCheck(Same(threaded[i], expected[i]), "a line read on the thread differs from the reference's");
    }
    if (stopAfter > 0) {
        const std::vector<TSeen> stopped = ReadAhead(in, true, stopAfter);
        FuzzCheck(stopped.size() == std::min(stopAfter, expected.size()), "a stopped read gave other lines");
        ++Tally.Stopped;
    }
    Tally.Lines += qsizetype(expected.size());
    ++Tally.Threaded;
    if (!expected.empty() && !expected.back().Failure.isEmpty())
        ++Tally.Failed;
    return 0;
}
