#include "ReaderFixture.h"

#include "foundation/ZelFileWriter.h"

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
        Reader.SetRejectedFile(File);
        RejectAll = true;
    }

    QByteArray Written() const
    {
        QFile F(File);
        return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
    }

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
    Reader.TableRows[QStringLiteral("T")] = {
        {QStringLiteral("abc"), QString(), QStringLiteral("x")},
        {QStringLiteral("it's"), QStringLiteral("M\u00fcller"), QString()}};
    ASSERT_TRUE(Read());
    EXPECT_EQ(Written(), QByteArray("'abc'\t''\t'x'\r\n'it''s'\t'M\xC3\xBCller'\t''\r\n"));

    Source.RIncludeReaderName = true;
    Reader.TableRows[QStringLiteral("T")].resize(1);
    ASSERT_TRUE(Read());
    EXPECT_TRUE(Written().endsWith("\r\n'Orders'\t'abc'\t''\t'x'\r\n"));
}

TEST_F(RejectedRecords, FileIsClosedEveryIntervalAndAppended)
{
    Reader.TableRows[QStringLiteral("T")].assign(1300, {QStringLiteral("v")});
    bool OpenAt601 = true;
    int Seen = 0;
    Reader.onSetData = [&](const TTrValues &) {
        if (++Seen == 601) {
            try {
                TZelFileWriter Probe(File, true, ftUTF8);
                OpenAt601 = false;
            } catch (const EZelError &) {
            }
        }
        Reader.SetRejectRecord();
    };
    ASSERT_TRUE(Read());
    EXPECT_FALSE(OpenAt601);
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
    const QString Common = Dir + QStringLiteral("/common");
    qputenv("FERROLIN_COMMON_DOCUMENTS", Common.toUtf8());
    Reader.SetRejectedFile(QLatin1Char('"') + Common + QStringLiteral("/Qorv/Strallow/Logs/Rejected.tab\""));
    Reader.TableRows[QStringLiteral("T")] = {{QStringLiteral("a")}};
    ASSERT_TRUE(Read());
    QFile F(Common + QStringLiteral("/Qorv/Strallow/Logs/Rejected.tab"));
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    EXPECT_EQ(F.readAll(), QByteArray("'a'\r\n"));
}

TEST_F(RejectedRecords, FileThatCannotBeCreatedAbortsTheRead)
{
    Reader.SetRejectedFile(Dir + QStringLiteral("/no/such/folder/r.tab"));
    Reader.TableRows[QStringLiteral("T")] = {{QStringLiteral("a")}, {QStringLiteral("b")}};
    try {
        Read();
        ADD_FAILURE() << "no error";
    } catch (const EZelError &E) {
        EXPECT_TRUE(E.message().startsWith(QStringLiteral("Cannot access(Create) file of rejected records") +
                                           Dir + QStringLiteral("/no/such/folder/r.tab ")))
            << E.message().toStdString();
    }
    EXPECT_TRUE(Reader.Cancel());
    EXPECT_EQ(Rows.size(), 1u);
}

} // namespace
