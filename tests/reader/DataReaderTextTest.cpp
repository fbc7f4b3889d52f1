/*
 * Reads files written by the tests, and rows handed over by a host application, and checks the
 * delivered values, flags, warnings and progress. Header lines are skipped, footer lines are held
 * back, quoted values may run over several lines, and faulty content is logged while the read goes
 * on. Values() shows a row as its values joined by a bar, with ~ for null. The long comparison
 * test reads each file twice, on one thread and with a separate reading thread, and demands the
 * same result, so a change to one way of reading has to keep both alike.
 */
#include "ReaderFixture.h"

#include "foundation/ZelSettings.h"

#include <limits>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

class TextFiles : public ReaderTest
{
protected:
    TextFiles() { SetRegionalSettings(TFormatSettings::fixedEnglish()); }

    bool Read(const TReaderConnection &C, int FieldCount)
    {
        Configure(C, FieldCount);
        return Reader.ReadData();
    }
};

TEST_F(TextFiles, HeaderAndFooterLinesAreDropped)
{
    TReaderConnection c = TextSource(WriteFile(QStringLiteral("a.csv"), "h1\r\nh2\r\n3,x\r\n4,y\r\nf\r\n"));
    c.HeaderLines = 2;
    c.FooterLines = 1;
    ASSERT_TRUE(Read(c, 2));
    EXPECT_EQ(Values(), (QStringList{QStringLiteral("3|x"), QStringLiteral("4|y")}));
    EXPECT_EQ(Rows[1].LastFile, 1);
    EXPECT_EQ(Rows[1].Last, 1);
    EXPECT_EQ(Rows[0].LastFile, 0);
    EXPECT_TRUE(Logged(QStringLiteral("Information: Read 2 Line(s)")));
}

TEST_F(TextFiles, EachHeaderFooterCombinationReadsTheSameRows)
{
    // The last line ends in a lone LF and the others in CR LF, so both have to be accepted in one
    // file. The final case sets a limit of 100 that the file never reaches: it must read as if
    // there were no limit, the last flag included.
    const QString file = WriteFile(QStringLiteral("a.csv"), "h\r\n1\r\n2\r\n3\r\nf\n");
    struct Case
    {
        quint32 Header, Footer;
        bool All;
        const char *Expected;
    };
    for (const Case &k :
         {Case{0, 0, true, "h,1,2,3,f"}, Case{1, 0, true, "1,2,3,f"}, Case{0, 1, true, "h,1,2,3"},
          Case{1, 1, true, "1,2,3"}, Case{1, 1, false, "1,2,3"}}) {
        Rows.clear();
        TReaderConnection c = TextSource(file);
        c.HeaderLines = k.Header;
        c.FooterLines = k.Footer;
        c.ReadAllData = k.All;
        c.NoOfRecordsToRead = 100;
        ASSERT_TRUE(Read(c, 1));
        EXPECT_EQ(Values().join(QLatin1Char(',')), QString::fromUtf8(k.Expected)) << k.Header << k.Footer;
        EXPECT_EQ(Rows.back().LastFile, 1) << k.Header << k.Footer;
    }
}

TEST_F(TextFiles, RowLimitStopsAndFlagsTheLastRow)
{
    QByteArray ten;
    for (int i = 1; i <= 10; ++i)
        ten += QByteArray::number(i) + "\r\n";
    TReaderConnection c = TextSource(WriteFile(QStringLiteral("ten.csv"), ten));
    c.ReadAllData = false;
    c.NoOfRecordsToRead = 3;
    ASSERT_TRUE(Read(c, 1));
    ASSERT_EQ(Rows.size(), 3u);
    EXPECT_EQ(Rows[2].LastFile, 1);
    EXPECT_EQ(Rows[1].LastFile, 0);
    // The two lines must follow each other directly. value() returns an empty string past the end
    // of the list, so a missing second line just fails the comparison.
    const qsizetype first = Log.indexOf(QStringLiteral("Information: Read first 3 lines"));
    ASSERT_GE(first, 0);
    EXPECT_EQ(Log.value(first + 1), QStringLiteral("Information: Read 3 Line(s)"));
}

TEST_F(TextFiles, FilesMaskAndFileLimit)
{
    for (const char *name : {"in1.csv", "in2.csv", "in3.csv"})
        WriteFile(QString::fromUtf8(name), QByteArray(name) + "\r\n");
    WriteFile(QStringLiteral("other.txt"), "no\r\n");
    TReaderConnection c = TextSource(Dir + QStringLiteral("/in1.csv"));
    // The mask is applied in the folder of SourceFile and takes the place of its file name. Three
    // of the four files match, and the limit lets two through.
    c.UseFilesMask = true;
    c.FilesMask = QStringLiteral("in*.csv");
    c.ReadAllTables = false;
    c.NoOfTablesToRead = 2;
    ASSERT_TRUE(Read(c, 1));
    EXPECT_EQ(Values(), (QStringList{QStringLiteral("in1.csv"), QStringLiteral("in2.csv")}));
    EXPECT_TRUE(Logged(QStringLiteral("Information: Found: 3 files to read")));
    EXPECT_TRUE(Logged(QStringLiteral("Information: Reading first 2 files")));
    EXPECT_TRUE(Logged(QStringLiteral("Information: Source File: ") + Dir + QStringLiteral("/in2.csv")));
    // The first row of every file, the last row of the last one.
    EXPECT_EQ(Rows[1].FirstFile, 1);
    EXPECT_EQ(Rows[1].First, 0);
    EXPECT_EQ(Rows[0].Last, 0);
    EXPECT_EQ(Rows[1].Last, 1);

    Rows.clear();
    Log.clear();
    // A limit of 0 means no limit, yet the log line keeps its wording and names the 3 files found.
    c.NoOfTablesToRead = 0;
    ASSERT_TRUE(Read(c, 1));
    EXPECT_EQ(Rows.size(), 3u);
    EXPECT_TRUE(Logged(QStringLiteral("Information: Reading first 3 files")));
}

TEST_F(TextFiles, MissingFileFailsTheRead)
{
    const QString missing = Dir + QStringLiteral("/missing.csv");
    EXPECT_FALSE(Read(TextSource(missing), 1));
    EXPECT_TRUE(Logged(QStringLiteral("Error: Could not find any File(s) to read")));
    EXPECT_TRUE(Logged(QStringLiteral("Information: Path: ") + Dir + QLatin1Char('/')));
    EXPECT_TRUE(Logged(QStringLiteral("Information: Mask: missing.csv")));
    // No closing statistics here, unlike a database read that finds no tables, which still logs
    // its zero count.
    EXPECT_FALSE(LoggedStart(QStringLiteral("Information: Read: ")));
}

TEST_F(TextFiles, FileThatCannotBeOpenedIsLoggedAndGivesNoRows)
{
    Configure(TextSource(Dir + QStringLiteral("/gone.csv")), 1);
    // Called directly to get past the file search in ReadData(), which would stop at a missing
    // file with another message.
    Reader.ReadText();
    EXPECT_TRUE(Rows.empty());
    ASSERT_EQ(Log.size(), 1);
    EXPECT_TRUE(Log[0].startsWith(QStringLiteral("Error: Cannot open source file ") + Dir +
                                  QStringLiteral("/gone.csv Or file name is empty  ")));
}

TEST_F(TextFiles, EmptyFileIsReported)
{
    int noData = 0;
    Reader.onNoData = [&](const TTrValues &) { ++noData; };
    // A file of no bytes, and one of its byte-order mark alone.
    for (const QByteArray &bytes : {QByteArray(), QByteArray("\xEF\xBB\xBF")}) {
        Rows.clear();
        Log.clear();
        noData = 0;
        const QString file = WriteFile(QStringLiteral("empty.csv"), bytes);
        ASSERT_TRUE(Read(TextSource(file), 2));
        EXPECT_TRUE(Rows.empty());
        EXPECT_EQ(noData, 1);
        EXPECT_TRUE(Logged(QStringLiteral("Warning: The source file is empty: ") + file)) << bytes.size();
    }
}

TEST_F(TextFiles, HeaderAndFooterCountsBeyondTheFileSkipEveryLine)
{
    // Counts written as large unsigned numbers (the largest one too) mean every line.
    const QString file = WriteFile(QStringLiteral("a.csv"), "1\r\n2\r\n3\r\n");
    for (const bool header : {true, false}) {
        // 2147483648 is the first value that turns negative in a signed 32-bit number, and
        // 4294967295 wraps to 0 when 1 is added. Either slip would let lines through; 100 covers
        // the plain case of a count above the 3 lines.
        for (const quint32 count : {100u, 2147483648u, 4294967295u}) {
            Rows.clear();
            TReaderConnection c = TextSource(file);
            (header ? c.HeaderLines : c.FooterLines) = count;
            ASSERT_TRUE(Read(c, 1));
            EXPECT_TRUE(Rows.empty()) << header << " " << count;
        }
    }
}

TEST_F(TextFiles, QuotedValuesOverSeveralLines)
{
    const QString file = WriteFile(QStringLiteral("q.csv"), "1,'line one\r\nline two',z\r\n2,'it''s',\r\n");
    ASSERT_TRUE(Read(TextSource(file, QStringLiteral(","), QStringLiteral("'")), 3));
    EXPECT_EQ(Values(),
              (QStringList{QStringLiteral("1|line one\r\nline two|z"), QStringLiteral("2|it's|~")}));
    EXPECT_EQ(Rows[1].LastFile, 1);
}

TEST_F(TextFiles, QuotedValueKeepsTheLineBreaksOfTheFile)
{
    // The 1 MiB read buffer ends between the CR and the LF inside the value.
    const QByteArray longValue(1048576 - 4, 'x');
    struct Case
    {
        const char *Name;
        QByteArray Bytes;
        const char *Terminator;
        QString Value;
    };
    // A value has to come back with the line breaks the file holds. In the doubled-quotes case the
    // first line ends in two quotes that mean one quote character; taking the second as the
    // closing one would cut the value at the break. In the boundary case 3 bytes come before the
    // value's 1,048,572 letters, so the CR is byte 1,048,576, the last of the buffer, and the LF
    // opens the next one.
    const Case cases[] = {
        {"LF file", "1,'a\nb',z\n2,x,y\n", "{CR}+{LF},{LF}", QStringLiteral("a\nb")},
        {"CR LF file", "1,'a\r\nb',z\r\n2,x,y\r\n", "{CR}+{LF},{LF}", QStringLiteral("a\r\nb")},
        {"mixed file, three lines", "1,'a\r\nb\nc',z\n2,x,y\r\n", "{CR}+{LF},{LF}",
         QStringLiteral("a\r\nb\nc")},
        {"LF CR terminator", "1,'a\n\rb',z\n\r2,x,y\n\r", "{LF}+{CR}", QStringLiteral("a\n\rb")},
        {"CR file", "1,'a\rb',z\r2,x,y\r", "{CR}", QStringLiteral("a\rb")},
        {"lone CR inside a line", "1,'a\rb\r\nc',z\r\n2,x,y\r\n", "{CR}+{LF}", QStringLiteral("a\rb\r\nc")},
        {"doubled quotes at the break", "1,'it''\n''s',z\n2,x,y\n", "{LF}", QStringLiteral("it'\n's")},
        {"buffer boundary inside the value", "1,'" + longValue + "\r\nb',z\r\n2,x,y\r\n", "{CR}+{LF},{LF}",
         QString::fromLatin1(longValue) + QStringLiteral("\r\nb")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Rows.clear();
        TReaderConnection source =
            TextSource(WriteFile(QStringLiteral("q.csv"), c.Bytes), QStringLiteral(","), QStringLiteral("'"));
        source.LineTerminator = QString::fromLatin1(c.Terminator);
        ASSERT_TRUE(Read(source, 3));
        EXPECT_EQ(Values(), (QStringList{QStringLiteral("1|") + c.Value + QStringLiteral("|z"),
                                         QStringLiteral("2|x|y")}));
    }
}

TEST_F(TextFiles, QuoteNotClosedBeforeTheEndRejectsItsRow)
{
    const QString rejected = Dir + QStringLiteral("/rejected.tab");
    struct Case
    {
        QByteArray Bytes;
        quint32 FooterLines;
        QStringList Delivered;
        int OpenLine;
        QByteArray Written;
    };
    const Case cases[] = {
        {"1,a\r\n2,'open\r\nrest\r\n", 0, {QStringLiteral("1|a")}, 2, "'2,''open\r\nrest'\r\n"},
        {"1,'open", 0, {}, 1, "'1,''open'\r\n"},
        // The footer ends the data; as a line is joined before it is known to be a footer line, the
        // first footer line is part of the rejected text.
        {"1,a\r\n2,'open\r\nrest\r\nfooter\r\nend\r\n",
         2,
         {QStringLiteral("1|a")},
         2,
         "'2,''open\r\nrest\r\nfooter'\r\n"},
    };
    int badRecords = 0;
    Reader.onBadRecord = [&badRecords] { ++badRecords; };
    Reader.SetWriteRejected(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Bytes.constData());
        Rows.clear();
        Log.clear();
        badRecords = 0;
        QFile::remove(rejected);
        Reader.SetRejectedFile(rejected);
        const QString file = WriteFile(QStringLiteral("q.csv"), c.Bytes);
        TReaderConnection source = TextSource(file, QStringLiteral(","), QStringLiteral("'"));
        source.FooterLines = c.FooterLines;
        source.RQuote = QStringLiteral("'");
        source.RDelimiter = QStringLiteral("TAB");
        ASSERT_TRUE(Read(source, 2));
        EXPECT_EQ(Values(), c.Delivered);
        EXPECT_EQ(badRecords, 1);
        // The rejected row has a record number too: after one delivered row it is 2, and the line
        // count in the log includes it.
        const QString number = QString::number(c.Delivered.size() + 1);
        EXPECT_TRUE(Logged(QStringLiteral("Error: Record/Line:") + number +
                           QStringLiteral(" Record Rejected: the quoted value that starts in line %1 is not "
                                          "closed before the end of the data: ")
                               .arg(c.OpenLine) +
                           file));
        EXPECT_TRUE(Logged(QStringLiteral("Information: Read ") + number + QStringLiteral(" Line(s)")));
        EXPECT_TRUE(Logged(QStringLiteral("Information: Rejected: 1 Record(s)")));
        QFile written(rejected);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), c.Written);
    }
}

TEST_F(TextFiles, TerminatorThatNeverOccursIsReported)
{
    struct Case
    {
        QByteArray Bytes;
        const char *Terminator;
        const char *Named; // empty: no warning
    };
    // The order inside a terminator matters: {LF}+{CR} does not occur in h CR LF a CR LF, where
    // each CR comes first. Without a match the whole file is a single line, which HeaderLines = 1
    // then drops, so the warning explains why no rows arrive.
    const Case cases[] = {
        {"h\ra\rb\r", "{CR}+{LF}", "{CR}+{LF}"},
        {"h\ra\rb", "{CR}+{LF},{LF}", "{CR}+{LF},{LF}"},
        {"h\na\n", "", "\"\" (the NUL byte)"},
        {"h\r\na\r\n", "{LF}+{CR}", "{LF}+{CR}"},
        // A file of one line without a line end, and files whose terminator occurs.
        {"h,a", "{CR}+{LF}", ""},
        {"h\r\na\r\n", "{CR}+{LF}", ""},
        {"h\r\n", "{CR}+{LF}", ""},
        {"h\0a\nb\0", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Bytes.toHex().constData());
        Log.clear();
        const QString file = WriteFile(QStringLiteral("t.csv"), c.Bytes);
        TReaderConnection source = TextSource(file);
        source.LineTerminator = QString::fromLatin1(c.Terminator);
        source.HeaderLines = 1;
        ASSERT_TRUE(Read(source, 1));
        const QString warning = QStringLiteral("Warning: The first line of ") + file +
                                QStringLiteral(" runs to the end of the file: the line terminator ") +
                                QString::fromUtf8(c.Named) + QStringLiteral(" does not occur in it");
        EXPECT_EQ(Logged(warning), *c.Named != 0) << Log.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(LoggedStart(QStringLiteral("Warning: The first line of")), *c.Named != 0);
    }
}

TEST_F(TextFiles, InvalidUtf8IsReportedOncePerFile)
{
    struct Case
    {
        QByteArray Bytes;
        TZelFileEncoding Encoding;
        int FirstLine; // 0: no warning
    };
    const Case cases[] = {
        {"ok\r\nM\xFCller\r\nbad\xC3\r\n", ftUTF8, 2},
        {"\xFF\r\nok\r\n", ftUTF8, 1},
        {"\xEF\xBB\xBFok\r\nok\r\n\xE2\x82\r\n", ftAuto, 3},
        {"M\xC3\xBCller\r\n", ftUTF8, 0},
        // The 8-bit code page has no invalid bytes.
        {"M\xFCller\r\n", ftAsci, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Bytes.toHex().constData());
        Log.clear();
        const QString file = WriteFile(QStringLiteral("u.csv"), c.Bytes);
        TReaderConnection source = TextSource(file);
        source.TextLayout.FileEncoding = c.Encoding;
        ASSERT_TRUE(Read(source, 1));
        const QStringList warnings = Log.filter(QStringLiteral("not valid UTF-8"));
        if (c.FirstLine == 0) {
            EXPECT_TRUE(warnings.isEmpty());
            continue;
        }
        EXPECT_EQ(warnings,
                  QStringList{QStringLiteral("Warning: ") + file +
                              QStringLiteral(" holds bytes that are not valid UTF-8, the first in line "
                                             "%1; they were read as the replacement character U+FFFD")
                                  .arg(c.FirstLine)});
    }
    // Rows is not cleared between the cases, so index 1 is still the second line of the first
    // file. The byte FC became U+FFFD and the letters around it survived.
    EXPECT_EQ(Rows[1].Values, QStringList{QStringLiteral("M\uFFFDller")});
}

TEST_F(TextFiles, LinesWithFewerOrMoreValuesAreReportedOnce)
{
    const QString file =
        WriteFile(QStringLiteral("n.csv"), "1,2,3\r\n1,2\r\n\r\n1,2,3,4\r\n1\r\n1,2,3,4,5\r\n");
    ASSERT_TRUE(Read(TextSource(file), 3));
    EXPECT_EQ(Rows.size(), 6u);
    EXPECT_EQ(Values()[3], QStringLiteral("1|2|3"));
    EXPECT_TRUE(
        Logged(QStringLiteral("Warning: 2 line(s) held fewer values than the 3 source fields, the first in "
                              "line 2; the missing values are null")));
    EXPECT_TRUE(
        Logged(QStringLiteral("Warning: 2 line(s) held more values than the 3 source fields, the first in "
                              "line 4; the extra values were dropped")));
}

TEST_F(TextFiles, FixedWidthAndEncodings)
{
    // The literal is split because a hex escape takes in every hex digit that follows: without the
    // break, abc would become part of the last escape.
    const QString file = WriteFile(QStringLiteral("f.txt"), "\xEF\xBB\xBF"
                                                            "abcM\xC3\xBCller\r\nxy\r\n");
    TReaderConnection c = TextSource(file);
    c.TextLayout.Delimited = false;
    c.TextLayout.FileEncoding = ftAuto;
    // Positions start at 1, include both ends and count characters: 4 to 9 is six characters,
    // though the name there takes seven bytes. The line xy is too short for the second field,
    // which becomes null.
    TFieldMaps f = Fields(2);
    f[0].StartPos = 1;
    f[0].EndPos = 3;
    f[1].StartPos = 4;
    f[1].EndPos = 9;
    Reader.SetConnection(c);
    Reader.SetSourceFields(f);
    ASSERT_TRUE(Reader.ReadData());
    EXPECT_EQ(Values(), (QStringList{QStringLiteral("abc|M\u00fcller"), QStringLiteral("xy|~")}));
    EXPECT_EQ(Reader.FieldDescs[1].Length, 6);
    EXPECT_EQ(Reader.FieldDescs[1].DataType, QStringLiteral("WIDESTRING"));
}

TEST_F(TextFiles, ProgressPositionIsAScaleOfTheFile)
{
    QByteArray lines;
    for (int i = 0; i < 1000; ++i)
        lines += "0123456789\r\n";
    std::vector<qint64> positions;
    Reader.onProgress = [&](TStatusInfo &S, bool &) {
        EXPECT_EQ(S.Max, 10000);
        positions.push_back(S.Position);
    };
    ASSERT_TRUE(Read(TextSource(WriteFile(QStringLiteral("p.csv"), lines)), 1));
    // Each line has 12 bytes, 12,000 in all. The report at row 600 stands at 7,200 bytes, which is
    // 6,000 on the scale of 10,000; the closing report stands at the end.
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_EQ(positions[0], 6000);
    EXPECT_EQ(positions[1], 10000);
    // A text row is not the last because the row count reaches the scale.
    EXPECT_EQ(Reader.StatusInfo().Source, Dir + QStringLiteral("/p.csv"));
}

// What a read of a text file showed: the rows with their flags, the log, the progress positions,
// the rejected-records file, the rows the reader rejected itself and a failure that ended it.
struct TextRead
{
    std::vector<SeenRow> Rows;
    QStringList Log;
    std::vector<qint64> Positions;
    QByteArray Rejected;
    int BadRecords = 0;
    QString Failure;
};

// Each row's values and flags as one line.
QStringList Described(const std::vector<SeenRow> &Rows)
{
    QStringList lines;
    // The four digits are First, Last, FirstFile and LastFile, so the first of several rows in a
    // file shows 1010 after its values.
    for (const SeenRow &r : Rows)
        lines << r.Values.join(QLatin1Char('|')) +
                     QStringLiteral(" %1%2%3%4 ").arg(r.First).arg(r.Last).arg(r.FirstFile).arg(r.LastFile) +
                     r.File;
    return lines;
}

TEST_F(TextFiles, AReadingThreadDeliversWhatReadingLineByLineDoes)
{
    // Files far larger than the ring of lines the reading thread fills, so that it wraps many times
    // and waits for room; each read once by the delivering thread itself and once with a reading
    // thread of its own, which must not differ in anything the consumer sees.
    QByteArray plain, quoted, invalid, longLines, utf16 = "\xFF\xFE";
    // Every fifth line of plain has two values instead of three. Every seventh row of quoted
    // covers three lines of the file, so its 5,000 rows take 5,000 + 2 x 714 = 6,428 lines. Only
    // row 4000 of invalid holds a broken byte.
    for (int i = 1; i <= 5000; ++i) {
        plain +=
            "id" + QByteArray::number(i) + ",name " + QByteArray::number(i) + (i % 5 ? ",x\r\n" : "\r\n");
        quoted += QByteArray::number(i) + (i % 7 ? ",\"a \"\"q\"\" b\"," : ",\"over\r\nthree\nlines\",") +
                  QByteArray(i % 13, 'z') + "\r\n";
        invalid += QByteArray::number(i) + (i == 4000 ? ",bad\xC3\r\n" : ",ok\r\n");
    }
    for (int i = 1; i <= 40; ++i)
        longLines += QByteArray::number(i) + ",\"" + QByteArray(i % 4 ? 3000 : 300000, 'L') + "\",end\r\n";
    // Little-endian UTF-16: each ASCII character is followed by a zero byte, after the FF FE mark
    // the array starts with.
    for (int i = 1; i <= 3000; ++i)
        for (const char c : QByteArray::number(i) + ",u\r\n")
            utf16 += QByteArray(1, c) + QByteArray(1, '\0');
    struct Case
    {
        const char *Name;
        QByteArray Bytes;
        size_t Rows;
        const char *Quote = "";
        const char *Delimiter = ",";
        quint32 Header = 0, Footer = 0;
        qint64 Limit = 0; // 0: all rows
        int Fields = 3;
        TZelFileEncoding Encoding = ftUTF8;
        bool FixedWidth = false;
        bool Reject = false;
        qint64 StopAt = 0;     // the consumer stops the read at the progress report after this row
        const char *Logs = ""; // a part of a line the log holds
        const char *NotLogs = "";
        int BadRecords = 0;
        qint64 FailAt = 0; // the consumer raises an error at this row
        const char *Fails = "";
    };
    // The first case drops 2 + 3 of 5,000 lines, giving 4,995 rows; of the 1,000 short lines only
    // the last falls in the footer, which leaves 999. The unclosed quote starts right after the
    // 6,428 lines of quoted. With a quote of two characters no lines are joined, so 6,428 lines
    // less one footer line give 6,427 rows. The stop is wanted from row 1,000 on but waits for the
    // next report, at 1,200.
    const Case cases[] = {
        {.Name = "header, footer, lines with fewer values",
         .Bytes = plain,
         .Rows = 4995,
         .Header = 2,
         .Footer = 3,
         .Logs = "999 line(s) held fewer values than the 3 source fields, the first in line 5;"},
        {.Name = "quotes doubled and over lines, rows rejected",
         .Bytes = quoted,
         .Rows = 4999,
         .Quote = "\"",
         .Header = 1,
         .Reject = true},
        {.Name = "quote not closed before the end",
         .Bytes = quoted + "5001,\"open\r\nrest\r\n",
         .Rows = 5000,
         .Quote = "\"",
         .Logs = "the quoted value that starts in line 6429 is not closed",
         .BadRecords = 1},
        {.Name = "quote of two characters", .Bytes = quoted, .Rows = 6427, .Quote = "\"\"", .Footer = 1},
        {.Name = "delimiter of two characters", .Bytes = plain, .Rows = 5000, .Delimiter = "e ", .Fields = 2},
        {.Name = "fixed width", .Bytes = plain, .Rows = 5000, .Fields = 2, .FixedWidth = true},
        {.Name = "row limit",
         .Bytes = plain,
         .Rows = 1234,
         .Header = 1,
         .Limit = 1234,
         .Logs = "Read first 1,234 lines"},
        {.Name = "invalid UTF-8 before the row limit",
         .Bytes = invalid,
         .Rows = 4500,
         .Limit = 4500,
         .Fields = 2,
         .Logs = "not valid UTF-8, the first in line 4000"},
        {.Name = "invalid UTF-8 past the row limit",
         .Bytes = invalid,
         .Rows = 3999,
         .Limit = 3999,
         .Fields = 2,
         .NotLogs = "not valid UTF-8"},
        {.Name = "lines longer than the ring holds", .Bytes = longLines, .Rows = 40, .Quote = "\""},
        {.Name = "stopped at a progress report", .Bytes = plain, .Rows = 1200, .StopAt = 1000},
        {.Name = "UTF-16", .Bytes = utf16, .Rows = 3000, .Fields = 2, .Encoding = ftAuto},
        {.Name = "the consumer fails",
         .Bytes = plain,
         .Rows = 2500,
         .FailAt = 2500,
         .Fails = "the target went away"},
    };
    const QString rejected = Dir + QStringLiteral("/rejected.tab");
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Name);
        const QString file = WriteFile(QStringLiteral("read.csv"), k.Bytes);
        // A copy of the fixture's handler, which the wrapper calls and the end of the loop puts
        // back. Otherwise the next round would wrap this wrapper, whose references to k and record
        // belong to a round that is over.
        const TSetDataEvent record = Reader.onSetData;
        Reader.onSetData = [&](const TTrValues &Row) {
            // The row is recorded before the error, so a failure at 2,500 leaves 2,500 rows. Rows
            // then holds at least one row, so the default FailAt of 0 never matches.
            record(Row);
            if (qint64(Rows.size()) == k.FailAt)
                throw EZelError(QStringLiteral("the target went away"));
        };
        // Runs the case once from a clean start and gathers what came out. ThreadFrom is a
        // threshold: 0 gives the file a reading thread, the largest qint64 keeps the whole read on
        // the delivering thread. The handlers set inside refer to this call's own seen, so each
        // call has to set them anew.
        const auto read = [&](qint64 ThreadFrom) {
            TextRead seen;
            Rows.clear();
            Log.clear();
            QFile::remove(rejected);
            RejectAll = k.Reject;
            Reader.TextThreadFrom = ThreadFrom;
            Reader.SetWriteRejected(true);
            Reader.SetRejectedFile(rejected);
            Reader.onBadRecord = [&seen] { ++seen.BadRecords; };
            Reader.onProgress = [&](TStatusInfo &S, bool &Stop) {
                seen.Positions.push_back(S.Position);
                Stop = k.StopAt > 0 && qint64(Rows.size()) >= k.StopAt;
            };
            TReaderConnection c =
                TextSource(file, QString::fromUtf8(k.Delimiter), QString::fromUtf8(k.Quote));
            c.HeaderLines = k.Header;
            c.FooterLines = k.Footer;
            c.ReadAllData = k.Limit == 0;
            c.NoOfRecordsToRead = quint32(k.Limit);
            c.TextLayout.FileEncoding = k.Encoding;
            c.TextLayout.Delimited = !k.FixedWidth;
            c.RQuote = QStringLiteral("'");
            TFieldMaps fields = Fields(k.Fields);
            for (int f = 0; f < k.Fields; ++f) {
                fields[f].StartPos = 1 + f * 4;
                fields[f].EndPos = 4 + f * 4;
            }
            Reader.SetConnection(c);
            Reader.SetSourceFields(fields);
            // The error is kept as text, so that the rows, the log and the rejected file up to
            // that point can be compared as well.
            try {
                Reader.ReadData();
            } catch (const EZelError &e) {
                seen.Failure = e.message();
            }
            seen.Rows = Rows;
            seen.Log = Log;
            QFile written(rejected);
            // Without a rejected row the file is not created again after its removal above;
            // opening fails and Rejected stays empty.
            if (written.open(QIODevice::ReadOnly))
                seen.Rejected = written.readAll();
            return seen;
        };
        const TextRead inTurn = read(std::numeric_limits<qint64>::max());
        const TextRead ahead = read(0);
        // The read on one thread is also held against fixed numbers, so a mistake that both ways
        // share is noticed too.
        EXPECT_EQ(inTurn.Rows.size(), k.Rows);
        EXPECT_EQ(Described(ahead.Rows), Described(inTurn.Rows));
        EXPECT_EQ(ahead.Log, inTurn.Log);
        EXPECT_EQ(ahead.Positions, inTurn.Positions);
        EXPECT_EQ(ahead.Rejected, inTurn.Rejected);
        EXPECT_EQ(ahead.BadRecords, inTurn.BadRecords);
        EXPECT_EQ(ahead.Failure, inTurn.Failure);
        EXPECT_EQ(inTurn.Rejected.isEmpty(), !k.Reject && k.BadRecords == 0);
        EXPECT_EQ(inTurn.BadRecords, k.BadRecords);
        EXPECT_EQ(inTurn.Failure, QString::fromUtf8(k.Fails));
        const QString all = ahead.Log.join(QLatin1Char('\n'));
        if (*k.Logs) {
            EXPECT_TRUE(all.contains(QString::fromUtf8(k.Logs))) << all.toStdString();
        }
        if (*k.NotLogs) {
            EXPECT_FALSE(all.contains(QString::fromUtf8(k.NotLogs))) << all.toStdString();
        }
        Reader.onSetData = record;
    }
}

class HostRows : public ReaderTest
{
protected:
    HostRows()
    {
        TReaderConnection c;
        c.ConnectionType = dsApplication;
        c.ReadAllData = true;
        Configure(c, 2);
    }
};

TEST_F(HostRows, TabSeparatedLinesWithQuotes)
{
    // Lines may end in LF or CR LF, and double quotes keep a tab inside a value. The test sets
    // neither delimiter nor quote: the reader makes the delimiter a tab by itself.
    Reader.SetApplicationSourceData(QStringLiteral("a\tb\n\"c\td\"\te\r\n"));
    ASSERT_TRUE(Reader.ReadData());
    EXPECT_EQ(Values(), (QStringList{QStringLiteral("a|b"), QStringLiteral("c\td|e")}));
    EXPECT_EQ(Rows[1].LastFile, 1);
    EXPECT_EQ(Reader.Connection().TextLayout.Delimiter, QStringLiteral("\t"));
    EXPECT_TRUE(Logged(QStringLiteral("Information: Read 2 Line(s)")));
}

TEST_F(HostRows, NoDataGivesNoRowsInARun)
{
    ASSERT_TRUE(Reader.ReadData());
    EXPECT_TRUE(Rows.empty());
    EXPECT_TRUE(Logged(QStringLiteral("Warning: The host application handed over no rows")));

    // Only with SampleRows does missing data give a made-up row, with text in the first field and
    // null in the second; otherwise the read warns and stays empty.
    Reader.SampleRows = true;
    ASSERT_TRUE(Reader.ReadData());
    EXPECT_EQ(Values(), QStringList{QStringLiteral("Sample data...|~")});
}

} // namespace
