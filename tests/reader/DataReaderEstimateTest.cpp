/*
 * Checks the number of columns the reader suggests for a source before it is read: a delimited
 * text file is probed, while other kinds get a fixed answer or an error.
 */
#include "ReaderFixture.h"

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

class ColumnEstimate : public ReaderTest
{
protected:
    int Estimate(const QByteArray &Text, const QString &Quote = QString())
    {
        Reader.SetConnection(
            TextSource(WriteFile(QStringLiteral("e.csv"), Text), QStringLiteral(","), Quote));
        return Reader.EstimateNumberOfDelimiters();
    }
};

TEST_F(ColumnEstimate, TextProbe)
{
    EXPECT_EQ(Estimate("a,b,c\r\nd,e\r\n"), 3);
    // Empty values at the end of a line do not count, so this is 2 and not 4; an empty value
    // between others does, as the next case shows.
    EXPECT_EQ(Estimate("a,b,,\r\n,,\r\n"), 2);
    EXPECT_EQ(Estimate("a,,c\r\n"), 3);
    EXPECT_EQ(Estimate("a,'b,c',d\r\n", QStringLiteral("'")), 3);
    EXPECT_EQ(Estimate(""), 0);
    EXPECT_EQ(Estimate("\r\n\r\n"), 4);
    // An empty first line does not hide the columns of the next ones.
    EXPECT_EQ(Estimate("\r\na,b,c\r\n"), 3);

    QByteArray Long;
    for (int i = 1; i <= 200; ++i)
        Long += i == 150 ? "a,b,c,d,e,f\r\n" : "a,b\r\n";
    EXPECT_EQ(Estimate(Long), 2);
}

TEST_F(ColumnEstimate, MissingFile)
{
    Reader.SetConnection(TextSource(Dir + QStringLiteral("/missing.csv")));
    EXPECT_EQ(Reader.EstimateNumberOfDelimiters(), 0);
    ASSERT_EQ(Log.size(), 1);
    EXPECT_TRUE(Log[0].startsWith(QStringLiteral("Error: Cannot open source file ")));

    Reader.SetConnection(TextSource(QString()));
    EXPECT_EQ(Reader.EstimateNumberOfDelimiters(), 4);
}

TEST_F(ColumnEstimate, KindsThatAreNotProbed)
{
    // Six columns in the file make it visible that the 4 and 7 below do not come from its content.
    TReaderConnection c = TextSource(WriteFile(QStringLiteral("f.txt"), "a,b,c,d,e,f\r\n"));
    c.TextLayout.Delimited = false;
    Reader.SetConnection(c);
    EXPECT_EQ(Reader.EstimateNumberOfDelimiters(), 4);
    c.ConnectionType = dsRSS;
    Reader.SetConnection(c);
    EXPECT_EQ(Reader.EstimateNumberOfDelimiters(), 7);
    c.ConnectionType = dsODBC;
    Reader.SetConnection(c);
    EXPECT_EQ(Reader.EstimateNumberOfDelimiters(), 4);
    c.ConnectionType = dsQVD;
    Reader.SetConnection(c);
    EXPECT_THROW(Reader.EstimateNumberOfDelimiters(), EZelError);
}

} // namespace
