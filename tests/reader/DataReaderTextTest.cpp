#include "ReaderFixture.h"

#include "foundation/ZelSettings.h"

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
    TReaderConnection C = TextSource(WriteFile(QStringLiteral("a.csv"), "h1\r\nh2\r\n3,x\r\n4,y\r\nf\r\n"));
    C.HeaderLines = 2;
    C.FooterLines = 1;
    ASSERT_TRUE(Read(C, 2));
    EXPECT_EQ(Values(), (QStringList{QStringLiteral("3|x"), QStringLiteral("4|y")}));
    EXPECT_EQ(Rows[1].LastFile, 1);
    EXPECT_EQ(Rows[1].Last, 1);
    EXPECT_EQ(Rows[0].LastFile, 0);
    EXPECT_TRUE(Logged(QStringLiteral("Information: Read 2 Line(s)")));
}

TEST_F(TextFiles, EachHeaderFooterCombinationReadsTheSameRows)
{
    const QString File = WriteFile(QStringLiteral("a.csv"), "h\r\n1\r\n2\r\n3\r\nf\n");
    struct Case
    {
        quint32 Header, Footer;
        bool All;
        const char *Expected;
    };
    for (const Case &K :
         {Case{0, 0, true, "h,1,2,3,f"}, Case{1, 0, true, "1,2,3,f"}, Case{0, 1, true, "h,1,2,3"},
          Case{1, 1, true, "1,2,3"}, Case{1, 1, false, "1,2,3"}}) {
        Rows.clear();
        TReaderConnection C = TextSource(File);
        C.HeaderLines = K.Header;
        C.FooterLines = K.Footer;
        C.ReadAllData = K.All;
        C.NoOfRecordsToRead = 100;
        ASSERT_TRUE(Read(C, 1));
        EXPECT_EQ(Values().join(QLatin1Char(',')), QString::fromUtf8(K.Expected)) << K.Header << K.Footer;
        EXPECT_EQ(Rows.back().LastFile, 1) << K.Header << K.Footer;
    }
}

TEST_F(TextFiles, RowLimitStopsAndFlagsTheLastRow)
{
    QByteArray Ten;
    for (int i = 1; i <= 10; ++i)
        Ten += QByteArray::number(i) + "\r\n";
    TReaderConnection C = TextSource(WriteFile(QStringLiteral("ten.csv"), Ten));
    C.ReadAllData = false;
    C.NoOfRecordsToRead = 3;
    ASSERT_TRUE(Read(C, 1));
    ASSERT_EQ(Rows.size(), 3u);
    EXPECT_EQ(Rows[2].LastFile, 1);
    EXPECT_EQ(Rows[1].LastFile, 0);
    const qsizetype First = Log.indexOf(QStringLiteral("Information: Read first 3 lines"));
    ASSERT_GE(First, 0);
    EXPECT_EQ(Log.value(First + 1), QStringLiteral("Information: Read 3 Line(s)"));
}

TEST_F(TextFiles, FilesMaskAndFileLimit)
{
    for (const char *Name : {"in1.csv", "in2.csv", "in3.csv"})
        WriteFile(QString::fromUtf8(Name), QByteArray(Name) + "\r\n");
    WriteFile(QStringLiteral("other.txt"), "no\r\n");
    TReaderConnection C = TextSource(Dir + QStringLiteral("/in1.csv"));
    C.UseFilesMask = true;
    C.FilesMask = QStringLiteral("in*.csv");
    C.ReadAllTables = false;
    C.NoOfTablesToRead = 2;
    ASSERT_TRUE(Read(C, 1));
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
    C.NoOfTablesToRead = 0;
    ASSERT_TRUE(Read(C, 1));
    EXPECT_EQ(Rows.size(), 3u);
    EXPECT_TRUE(Logged(QStringLiteral("Information: Reading first 3 files")));
}

TEST_F(TextFiles, MissingFileFailsTheRead)
{
    const QString Missing = Dir + QStringLiteral("/missing.csv");
    EXPECT_FALSE(Read(TextSource(Missing), 1));
    EXPECT_TRUE(Logged(QStringLiteral("Error: Could not find any File(s) to read")));
    EXPECT_TRUE(Logged(QStringLiteral("Information: Path: ") + Dir + QLatin1Char('/')));
    EXPECT_TRUE(Logged(QStringLiteral("Information: Mask: missing.csv")));
    EXPECT_FALSE(LoggedStart(QStringLiteral("Information: Read: ")));
}

TEST_F(TextFiles, FileThatCannotBeOpenedIsLoggedAndGivesNoRows)
{
    Configure(TextSource(Dir + QStringLiteral("/gone.csv")), 1);
    Reader.ReadText();
    EXPECT_TRUE(Rows.empty());
    ASSERT_EQ(Log.size(), 1);
    EXPECT_TRUE(Log[0].startsWith(QStringLiteral("Error: Cannot open source file ") + Dir +
                                  QStringLiteral("/gone.csv Or file name is empty  ")));
}

TEST_F(TextFiles, EmptyFileIsReported)
{
    int NoData = 0;
    Reader.onNoData = [&](const TTrValues &) { ++NoData; };
    // A file of no bytes, and one of its byte-order mark alone.
    for (const QByteArray &Bytes : {QByteArray(), QByteArray("\xEF\xBB\xBF")}) {
        Rows.clear();
        Log.clear();
        NoData = 0;
        const QString File = WriteFile(QStringLiteral("empty.csv"), Bytes);
        ASSERT_TRUE(Read(TextSource(File), 2));
        EXPECT_TRUE(Rows.empty());
        EXPECT_EQ(NoData, 1);
        EXPECT_TRUE(Logged(QStringLiteral("Warning: The source file is empty: ") + File)) << Bytes.size();
    }
}

TEST_F(TextFiles, HeaderAndFooterCountsBeyondTheFileSkipEveryLine)
{
    // Counts written as large unsigned numbers (the largest one too) mean every line.
    const QString File = WriteFile(QStringLiteral("a.csv"), "1\r\n2\r\n3\r\n");
    for (const bool Header : {true, false}) {
        for (const quint32 Count : {100u, 2147483648u, 4294967295u}) {
            Rows.clear();
            TReaderConnection C = TextSource(File);
            (Header ? C.HeaderLines : C.FooterLines) = Count;
            ASSERT_TRUE(Read(C, 1));
            EXPECT_TRUE(Rows.empty()) << Header << " " << Count;
        }
    }
}

TEST_F(TextFiles, QuotedValuesOverSeveralLines)
{
    const QString File = WriteFile(QStringLiteral("q.csv"), "1,'line one\r\nline two',z\r\n2,'it''s',\r\n");
    ASSERT_TRUE(Read(TextSource(File, QStringLiteral(","), QStringLiteral("'")), 3));
    EXPECT_EQ(Values(),
              (QStringList{QStringLiteral("1|line one\r\nline two|z"), QStringLiteral("2|it's|~")}));
    EXPECT_EQ(Rows[1].LastFile, 1);
}

TEST_F(TextFiles, QuotedValueKeepsTheLineBreaksOfTheFile)
{
    // The 1 MiB read buffer ends between the CR and the LF inside the value.
    const QByteArray Long(1048576 - 4, 'x');
    struct Case
    {
        const char *Name;
        QByteArray Bytes;
        const char *Terminator;
        QString Value;
    };
    const Case Cases[] = {
        {"LF file", "1,'a\nb',z\n2,x,y\n", "{CR}+{LF},{LF}", QStringLiteral("a\nb")},
        {"CR LF file", "1,'a\r\nb',z\r\n2,x,y\r\n", "{CR}+{LF},{LF}", QStringLiteral("a\r\nb")},
        {"mixed file, three lines", "1,'a\r\nb\nc',z\n2,x,y\r\n", "{CR}+{LF},{LF}",
         QStringLiteral("a\r\nb\nc")},
        {"LF CR terminator", "1,'a\n\rb',z\n\r2,x,y\n\r", "{LF}+{CR}", QStringLiteral("a\n\rb")},
        {"CR file", "1,'a\rb',z\r2,x,y\r", "{CR}", QStringLiteral("a\rb")},
        {"lone CR inside a line", "1,'a\rb\r\nc',z\r\n2,x,y\r\n", "{CR}+{LF}", QStringLiteral("a\rb\r\nc")},
        {"doubled quotes at the break", "1,'it''\n''s',z\n2,x,y\n", "{LF}", QStringLiteral("it'\n's")},
        {"buffer boundary inside the value", "1,'" + Long + "\r\nb',z\r\n2,x,y\r\n", "{CR}+{LF},{LF}",
         QString::fromLatin1(Long) + QStringLiteral("\r\nb")},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        Rows.clear();
        TReaderConnection Source =
            TextSource(WriteFile(QStringLiteral("q.csv"), C.Bytes), QStringLiteral(","), QStringLiteral("'"));
        Source.LineTerminator = QString::fromLatin1(C.Terminator);
        ASSERT_TRUE(Read(Source, 3));
        EXPECT_EQ(Values(), (QStringList{QStringLiteral("1|") + C.Value + QStringLiteral("|z"),
                                         QStringLiteral("2|x|y")}));
    }
}

TEST_F(TextFiles, QuoteNotClosedBeforeTheEndRejectsItsRow)
{
    const QString Rejected = Dir + QStringLiteral("/rejected.tab");
    struct Case
    {
        QByteArray Bytes;
        quint32 FooterLines;
        QStringList Delivered;
        int OpenLine;
        QByteArray Written;
    };
    const Case Cases[] = {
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
    int BadRecords = 0;
    Reader.onBadRecord = [&BadRecords] { ++BadRecords; };
    Reader.SetWriteRejected(true);
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Bytes.constData());
        Rows.clear();
        Log.clear();
        BadRecords = 0;
        QFile::remove(Rejected);
        Reader.SetRejectedFile(Rejected);
        const QString File = WriteFile(QStringLiteral("q.csv"), C.Bytes);
        TReaderConnection Source = TextSource(File, QStringLiteral(","), QStringLiteral("'"));
        Source.FooterLines = C.FooterLines;
        Source.RQuote = QStringLiteral("'");
        Source.RDelimiter = QStringLiteral("TAB");
        ASSERT_TRUE(Read(Source, 2));
        EXPECT_EQ(Values(), C.Delivered);
        EXPECT_EQ(BadRecords, 1);
        const QString Number = QString::number(C.Delivered.size() + 1);
        EXPECT_TRUE(Logged(QStringLiteral("Error: Record/Line:") + Number +
                           QStringLiteral(" Record Rejected: the quoted value that starts in line %1 is not "
                                          "closed before the end of the data: ")
                               .arg(C.OpenLine) +
                           File));
        EXPECT_TRUE(Logged(QStringLiteral("Information: Read ") + Number + QStringLiteral(" Line(s)")));
        EXPECT_TRUE(Logged(QStringLiteral("Information: Rejected: 1 Record(s)")));
        QFile Written(Rejected);
        ASSERT_TRUE(Written.open(QIODevice::ReadOnly));
        EXPECT_EQ(Written.readAll(), C.Written);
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
    const Case Cases[] = {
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
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Bytes.toHex().constData());
        Log.clear();
        const QString File = WriteFile(QStringLiteral("t.csv"), C.Bytes);
        TReaderConnection Source = TextSource(File);
        Source.LineTerminator = QString::fromLatin1(C.Terminator);
        Source.HeaderLines = 1;
        ASSERT_TRUE(Read(Source, 1));
        const QString Warning = QStringLiteral("Warning: The first line of ") + File +
                                QStringLiteral(" runs to the end of the file: the line terminator ") +
                                QString::fromUtf8(C.Named) + QStringLiteral(" does not occur in it");
        EXPECT_EQ(Logged(Warning), *C.Named != 0) << Log.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(LoggedStart(QStringLiteral("Warning: The first line of")), *C.Named != 0);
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
    const Case Cases[] = {
        {"ok\r\nM\xFCller\r\nbad\xC3\r\n", ftUTF8, 2},
        {"\xFF\r\nok\r\n", ftUTF8, 1},
        {"\xEF\xBB\xBFok\r\nok\r\n\xE2\x82\r\n", ftAuto, 3},
        {"M\xC3\xBCller\r\n", ftUTF8, 0},
        // The 8-bit code page has no invalid bytes.
        {"M\xFCller\r\n", ftAsci, 0},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Bytes.toHex().constData());
        Log.clear();
        const QString File = WriteFile(QStringLiteral("u.csv"), C.Bytes);
        TReaderConnection Source = TextSource(File);
        Source.FileEncoding = C.Encoding;
        ASSERT_TRUE(Read(Source, 1));
        const QStringList Warnings = Log.filter(QStringLiteral("not valid UTF-8"));
        if (C.FirstLine == 0) {
            EXPECT_TRUE(Warnings.isEmpty());
            continue;
        }
        EXPECT_EQ(Warnings,
                  QStringList{QStringLiteral("Warning: ") + File +
                              QStringLiteral(" holds bytes that are not valid UTF-8, the first in line "
                                             "%1; they were read as the replacement character U+FFFD")
                                  .arg(C.FirstLine)});
    }
    EXPECT_EQ(Rows[1].Values, QStringList{QStringLiteral("M\uFFFDller")});
}

TEST_F(TextFiles, LinesWithFewerOrMoreValuesAreReportedOnce)
{
    const QString File =
        WriteFile(QStringLiteral("n.csv"), "1,2,3\r\n1,2\r\n\r\n1,2,3,4\r\n1\r\n1,2,3,4,5\r\n");
    ASSERT_TRUE(Read(TextSource(File), 3));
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
    const QString File = WriteFile(QStringLiteral("f.txt"), "\xEF\xBB\xBF"
                                                            "abcM\xC3\xBCller\r\nxy\r\n");
    TReaderConnection C = TextSource(File);
    C.Delimited = false;
    C.FileEncoding = ftAuto;
    TFieldMaps F = Fields(2);
    F[0].StartPos = 1;
    F[0].EndPos = 3;
    F[1].StartPos = 4;
    F[1].EndPos = 9;
    Reader.SetConnection(C);
    Reader.SetSourceFields(F);
    ASSERT_TRUE(Reader.ReadData());
    EXPECT_EQ(Values(), (QStringList{QStringLiteral("abc|M\u00fcller"), QStringLiteral("xy|~")}));
    EXPECT_EQ(Reader.FieldDescs[1].Length, 6);
    EXPECT_EQ(Reader.FieldDescs[1].DataType, QStringLiteral("WIDESTRING"));
}

TEST_F(TextFiles, ProgressPositionIsAScaleOfTheFile)
{
    QByteArray Lines;
    for (int i = 0; i < 1000; ++i)
        Lines += "0123456789\r\n";
    std::vector<qint64> Positions;
    Reader.onProgress = [&](TStatusInfo &S, bool &) {
        EXPECT_EQ(S.Max, 10000);
        Positions.push_back(S.Position);
    };
    ASSERT_TRUE(Read(TextSource(WriteFile(QStringLiteral("p.csv"), Lines)), 1));
    ASSERT_EQ(Positions.size(), 2u);
    EXPECT_EQ(Positions[0], 6000);
    EXPECT_EQ(Positions[1], 10000);
    // A text row is not the last because the row count reaches the scale.
    EXPECT_EQ(Reader.StatusInfo().Source, Dir + QStringLiteral("/p.csv"));
}

class HostRows : public ReaderTest
{
protected:
    HostRows()
    {
        TReaderConnection C;
        C.ConnectionType = dsApplication;
        C.ReadAllData = true;
        Configure(C, 2);
    }
};

TEST_F(HostRows, TabSeparatedLinesWithQuotes)
{
    Reader.SetApplicationSourceData(QStringLiteral("a\tb\n\"c\td\"\te\r\n"));
    ASSERT_TRUE(Reader.ReadData());
    EXPECT_EQ(Values(), (QStringList{QStringLiteral("a|b"), QStringLiteral("c\td|e")}));
    EXPECT_EQ(Rows[1].LastFile, 1);
    EXPECT_EQ(Reader.Connection().Delimiter, QStringLiteral("\t"));
    EXPECT_TRUE(Logged(QStringLiteral("Information: Read 2 Line(s)")));
}

TEST_F(HostRows, NoDataGivesNoRowsInARun)
{
    ASSERT_TRUE(Reader.ReadData());
    EXPECT_TRUE(Rows.empty());
    EXPECT_TRUE(Logged(QStringLiteral("Warning: The host application handed over no rows")));

    Reader.SampleRows = true;
    ASSERT_TRUE(Reader.ReadData());
    EXPECT_EQ(Values(), QStringList{QStringLiteral("Sample data...|~")});
}

} // namespace
