/*
 * Checks the file that collects rejected records: its line format, when it is opened and closed,
 * its default place and what happens when it cannot be created. A row is rejected when the data
 * handler calls SetRejectRecord() while that row is being delivered; RejectAll does so for each
 * row. The file is opened at the first rejected row and appended to, so its content stays from
 * read to read, and tests remove it where they need a fresh start.
 */
#include "ReaderFixture.h"

#include "foundation/ZelFileWriter.h"
#include "support/TestFiles.h"

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

class RejectedRecords : public ReaderTest
{
protected:
    RejectedRecords()
    {
        Source.ConnectionType = dsSqLite;
        Source.IsTable = true;
        Source.Tables = QStringLiteral("T");
        Source.ReadAllData = true;
        Source.RQuote = QStringLiteral("'");
        Source.RDelimiter = QStringLiteral("TAB");
        Source.Description = QStringLiteral("Orders");
        Reader.SetWriteRejected(true);
        // File is declared further down but already has its value, since members are initialised
        // before the constructor body runs, and the base class with Dir before them.
        Reader.SetRejectedFile(File);
        RejectAll = true;
    }

    QByteArray Written() const { return ReadBytes(File); }

    bool Read()
    {
        Reader.SetConnection(Source);
        return Reader.ReadData();
    }

    QString File = Dir + QStringLiteral("/rejected.tab");
    TReaderConnection Source;
};

TEST_F(RejectedRecords, LineFormat)
{
    // With a quote set each value is quoted, a null one as two quotes, and a quote inside is
    // doubled. The text is UTF-8 without a byte-order mark.
    Reader.TableRows[QStringLiteral("T")] = {
        {QStringLiteral("abc"), QString(), QStringLiteral("x")},
        {QStringLiteral("it's"), QStringLiteral("M\u00fcller"), QString()}};
    ASSERT_TRUE(Read());
    EXPECT_EQ(Written(), QByteArray("'abc'\t''\t'x'\r\n'it''s'\t'M\xC3\xBCller'\t''\r\n"));

    Source.RIncludeReaderName = true;
    Reader.TableRows[QStringLiteral("T")].resize(1);
    ASSERT_TRUE(Read());
    // The leading line break belongs to the line before, which shows that this read appended to
    // the file. The description comes first, as a value of its own.
    EXPECT_TRUE(Written().endsWith("\r\n'Orders'\t'abc'\t''\t'x'\r\n"));
}

TEST_F(RejectedRecords, WithoutAQuoteValuesFollowTheCsvRuleAndReadBack)
{
    const QStringList values = {QStringLiteral("plain"),
                                QStringLiteral("a,b"),
                                QStringLiteral("say \"hi\""),
                                QStringLiteral("two\r\nlines"),
                                QStringLiteral("lf\nonly"),
                                QStringLiteral("tab\there"),
                                QString(),
                                QStringLiteral("M\u00fcller 'x'")};
    Reader.TableRows[QStringLiteral("T")] = {values};
    Source.RQuote.clear();
    Source.RIncludeReaderName = true;
    Source.Description = QStringLiteral("Orders, north");
    struct Case
    {
        const char *Delimiter;
        QByteArray Written;
    };
    // A value is quoted only if it holds the delimiter, a double quote or a line break. So a,b is
    // quoted in the comma file but not in the tab file, and the value with a tab the other way
    // round.
    const Case cases[] = {
        {",", "\"Orders, north\",plain,\"a,b\",\"say \"\"hi\"\"\",\"two\r\nlines\",\"lf\nonly\",tab\there,,"
              "M\xC3\xBCller 'x'\r\n"},
        {"TAB",
         "Orders, north\tplain\ta,b\t\"say \"\"hi\"\"\"\t\"two\r\nlines\"\t\"lf\nonly\"\t\"tab\there\"\t\t"
         "M\xC3\xBCller 'x'\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Delimiter);
        QFile::remove(File);
        Source.RDelimiter = QString::fromLatin1(c.Delimiter);
        ASSERT_TRUE(Read());
        EXPECT_EQ(Written(), c.Written);

        // The file read back as a delimited source with the double quote gives the same values.
        TDataReader back;
        TReaderConnection text = TextSource(File, Source.RDelimiter, QStringLiteral("\""));
        text.LineTerminator = QStringLiteral("{CR}+{LF}");
        back.SetConnection(text);
        // One field more than there are values, since the description is written as the first
        // column.
        TFieldMaps fields(values.size() + 1);
        for (size_t i = 0; i < fields.size(); ++i)
            fields[i].FieldName = QStringLiteral("[F%1]").arg(i);
        back.SetSourceFields(fields);
        QList<QStringList> readBack;
        back.onSetData = [&readBack](const TTrValues &Row) {
            QStringList line;
            for (const TTrValue &v : Row)
                line << v.StrValue;
            readBack << line;
        };
        ASSERT_TRUE(back.ReadData());
        // QString treats null and empty as equal, so this comparison does not show whether the
        // missing value came back as null.
        EXPECT_EQ(readBack, QList<QStringList>{QStringList{Source.Description} + values});
    }
}

TEST_F(RejectedRecords, EachRowIsOnDiskAtOnceAndAnEndedReadClosesTheFile)
{
    // A read that a consumer ends, by the abort flag or by an error, keeps every row it rejected.
    Reader.TableRows[QStringLiteral("T")].assign(5, {QStringLiteral("v")});
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws);
        QFile::remove(File);
        int seen = 0;
        // Replaces the fixture's handler, so rows are rejected only by the call at its end. Each
        // row first finds one line on disk for every row before it. On row 3 the error leaves
        // before that call, hence 2 lines; the abort flag lets the call still happen, hence 3.
        Reader.onSetData = [&](const TTrValues &) {
            EXPECT_EQ(Written().count("'v'\r\n"), seen);
            if (++seen == 3) {
                if (throws)
                    throw EZelError(QStringLiteral("consumer failed"));
                Reader.AbortExecution = true;
            }
            Reader.SetRejectRecord();
        };
        if (throws)
            EXPECT_THROW(Read(), EZelError);
        else
            EXPECT_TRUE(Read());
        EXPECT_EQ(Written().count("'v'\r\n"), throws ? 2 : 3);
        // Closed: a writer of its own can take the file.
        EXPECT_NO_THROW(TZelFileWriter(File, true, ftUTF8));
    }
}

TEST_F(RejectedRecords, FileIsClosedEveryIntervalAndAppended)
{
    Reader.TableRows[QStringLiteral("T")].assign(1300, {QStringLiteral("v")});
    bool openAt601 = true;
    int seen = 0;
    Reader.onSetData = [&](const TTrValues &) {
        // Row 601 is the first after an interval of 600, when the reader has let go of the file.
        // The probe is gone at the end of the try block, before this row is rejected and the
        // reader needs the file again. As seen runs on into the second read, the probe happens
        // once.
        if (++seen == 601) {
            try {
                TZelFileWriter probe(File, true, ftUTF8);
                openAt601 = false;
            } catch (const EZelError &) {
            }
        }
        Reader.SetRejectRecord();
    };
    ASSERT_TRUE(Read());
    EXPECT_FALSE(openAt601);
    EXPECT_EQ(Written().count("'v'\r\n"), 1300);
    ASSERT_TRUE(Read());
    EXPECT_EQ(Written().count("'v'\r\n"), 2600);
}

TEST_F(RejectedRecords, OnlyCountedWhenNotWritten)
{
    Reader.SetWriteRejected(false);
    Reader.TableRows[QStringLiteral("T")] = {{QStringLiteral("a")}, {QStringLiteral("b")}};
    ASSERT_TRUE(Read());
    EXPECT_FALSE(QFile::exists(File));
    EXPECT_TRUE(Logged(QStringLiteral("Information: Rejected: 2 Record(s)")));
}

TEST_F(RejectedRecords, PathIsCleanedAndDefaults)
{
    qputenv("FERROLIN_COMMON_DOCUMENTS", Dir.toUtf8());
    Reader.SetRejectedFile(QStringLiteral("\"<CommonDocumentsDir>/r.tab\""));
    EXPECT_EQ(Reader.RejectedFile(), Dir + QStringLiteral("/r.tab"));

    Reader.SetRejectedFile(QString());
    Reader.TableRows[QStringLiteral("T")] = {{QStringLiteral("a")}};
    ASSERT_TRUE(Read());
    EXPECT_EQ(Reader.RejectedFile(), Dir + QStringLiteral("/Qorv/Strallow/Logs/Rejected.tab"));
    EXPECT_TRUE(QFile::exists(Reader.RejectedFile()));
}

TEST_F(RejectedRecords, DefaultPathOfASavedConfigurationIsCreated)
{
    // A saved configuration names the default place in double quotes; its folders need not exist.
    const QString common = Dir + QStringLiteral("/common");
    // The test never creates the folder common, so the reader has to build the path down to the
    // file.
    qputenv("FERROLIN_COMMON_DOCUMENTS", common.toUtf8());
    Reader.SetRejectedFile(QLatin1Char('"') + common + QStringLiteral("/Qorv/Strallow/Logs/Rejected.tab\""));
    Reader.TableRows[QStringLiteral("T")] = {{QStringLiteral("a")}};
    ASSERT_TRUE(Read());
    QFile f(common + QStringLiteral("/Qorv/Strallow/Logs/Rejected.tab"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("'a'\r\n"));
}

TEST_F(RejectedRecords, FileThatCannotBeCreatedAbortsTheRead)
{
    // Folders outside the default place are not created, so opening fails. It fails at the first
    // rejected row, which has been delivered by then: Rows holds 1, and the second row does not
    // arrive.
    Reader.SetRejectedFile(Dir + QStringLiteral("/no/such/folder/r.tab"));
    Reader.TableRows[QStringLiteral("T")] = {{QStringLiteral("a")}, {QStringLiteral("b")}};
    try {
        Read();
        ADD_FAILURE() << "no error";
    } catch (const EZelError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot access(Create) file of rejected records") +
                                           Dir + QStringLiteral("/no/such/folder/r.tab ")))
            << e.message().toStdString();
    }
    EXPECT_TRUE(Reader.Cancel());
    EXPECT_EQ(Rows.size(), 1u);
}

} // namespace
