/*
 * Checks how a reader takes on its settings and how it describes itself in the log.
 * SetConnection() decodes the delimiters, trims the quote, replaces placeholders and variables and
 * takes over the flags, while SetSourceFields() makes field names unique and works out lengths.
 * The last test uses a plain TDataReader with a log handler of its own and shows that a database
 * kind without a client ends as a failed connection and not as an exception.
 */
#include "ReaderFixture.h"

#include "foundation/ZelSettings.h"

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

class DataReaderConfig : public ReaderTest
{};

TEST_F(DataReaderConfig, DecodesDelimitersAndTrimsTheQuote)
{
    struct Case
    {
        const char *Typed;
        const char *Decoded;
    };
    // Names such as TAB are matched by case and after trimming: TAB followed by a space becomes a
    // tab, while tab in small letters stays as three characters. An empty entry becomes a space.
    for (const Case &c : {Case{"", " "}, Case{"CR+LF", "\r\n"}, Case{"TAB ", "\t"}, Case{"tab", "tab"},
                          Case{"SPACE", " "}, Case{"||", "||"}, Case{"\xE2\x94\x82", "\xE2\x94\x82"}}) {
        TReaderConnection conn;
        conn.TextLayout.Delimiter = QString::fromUtf8(c.Typed);
        conn.RDelimiter = QString::fromUtf8(c.Typed);
        Reader.SetConnection(conn);
        EXPECT_EQ(Reader.Delimiter, QString::fromUtf8(c.Decoded)) << c.Typed;
        EXPECT_EQ(Reader.Connection().RDelimiter, QString::fromUtf8(c.Decoded)) << c.Typed;
        // The length counts UTF-16 units, so the box-drawing character has length 1 although it
        // takes three bytes in UTF-8.
        EXPECT_EQ(Reader.DelimiterL, Reader.Delimiter.size());
    }

    TReaderConnection conn;
    conn.TextLayout.Delimiter = QStringLiteral(",");
    conn.TextLayout.Quote = QStringLiteral(" ' ");
    Reader.SetConnection(conn);
    EXPECT_EQ(Reader.Quote, QStringLiteral("'"));
    EXPECT_EQ(Reader.QuoteL, 1);
    // Quote and delimiter joined, the sequence that ends a quoted value inside a line. Without a
    // quote it shrinks to the delimiter alone.
    EXPECT_EQ(Reader.LFQuoteDelimiter, QStringLiteral("',"));
    EXPECT_EQ(Reader.LQuoteDelimiter, 2);
    conn.TextLayout.Quote.clear();
    Reader.SetConnection(conn);
    EXPECT_EQ(Reader.QuoteL, 0);
    EXPECT_EQ(Reader.LFQuoteDelimiter, QStringLiteral(","));
}

TEST_F(DataReaderConfig, SubstitutesTextsAndTakesTheFlags)
{
    qputenv("FERROLIN_COMMON_DOCUMENTS", Dir.toUtf8());
    TReaderConnection conn;
    conn.SourceFile = QStringLiteral("<CommonDocumentsDir>/in.csv");
    conn.Description = QStringLiteral("<CommonDocumentsDir>");
    conn.ReadFileContent = true;
    conn.CountRecords = true;
    // Starts from the opposite value, so that the true expected below can only come from
    // ReadFileContent.
    Reader.ReadFiles = false;
    Reader.SetConnection(conn);
    EXPECT_EQ(Reader.Connection().SourceFile, Dir + QStringLiteral("/in.csv"));
    EXPECT_EQ(Reader.Connection().Description, QStringLiteral("<CommonDocumentsDir>"));
    EXPECT_TRUE(Reader.ReadFiles);
    EXPECT_TRUE(Reader.CountNumberOfRecords);

    // The replacement reaches the password as well, not just paths; turning it into capitals makes
    // that visible.
    Reader.OnReplaceVariables = [](const QString &V) { return V.toUpper(); };
    conn.Logon.Password = QStringLiteral("secret");
    Reader.SetConnection(conn);
    EXPECT_EQ(Reader.Connection().Logon.Password, QStringLiteral("SECRET"));
}

TEST_F(DataReaderConfig, NamesSourceFieldsAndComputesLengths)
{
    TFieldMaps f(3);
    f[0].FieldName = QStringLiteral("[A]");
    f[1].FieldName = QStringLiteral("[B]");
    f[2].FieldName = QStringLiteral("[A]");
    f[2].StartPos = 5;
    f[2].EndPos = 9;
    // The third field repeats the name of the first and gets its own position as a suffix, so [A]
    // becomes [A_3]. Its length counts both ends: 9 - 5 + 1 = 5.
    Reader.SetSourceFields(f);
    ASSERT_EQ(Reader.FReadData.size(), 3u);
    EXPECT_EQ(Reader.FReadData[2].FieldName, QStringLiteral("[A_3]"));
    EXPECT_EQ(Reader.SourceFields()[2].FieldName, QStringLiteral("[A_3]"));
    EXPECT_EQ(Reader.FReadData[2].FieldID, 3);
    EXPECT_EQ(Reader.SourceFields()[2].Length, 5);

    Reader.SetKeepFieldNames(true);
    Reader.SetSourceFields(f);
    EXPECT_EQ(Reader.FReadData[2].FieldName, QStringLiteral("[A]"));
}

TEST_F(DataReaderConfig, ColumnsTakenFromTheSourceAreBracketedAndUnique)
{
    TReaderConnection c;
    c.ConnectionType = dsODBC;
    c.ReadAllData = true;
    Reader.SetConnection(c);
    // No source fields are set here, so the reader makes them from the two columns of the result.
    Reader.TableRows[QStringLiteral("query")] = {{QStringLiteral("1"), QStringLiteral("2")}};
    ASSERT_TRUE(Reader.ReadData());
    EXPECT_EQ(Reader.SourceFields()[0].FieldName, QStringLiteral("[C1]"));
    EXPECT_EQ(Reader.FieldDescs[1].FieldName, QStringLiteral("[C2]"));
}

TEST_F(DataReaderConfig, LogLinesCarryTheReaderNameOnlyWhenAsked)
{
    TReaderConnection c;
    c.ConnectionType = dsODBC;
    c.Description = QStringLiteral("Orders");
    Reader.SetConnection(c);
    Reader.WriteReaderName = true;
    Reader.ReadData();
    EXPECT_EQ(Log.first(), QStringLiteral("Information: Reader:{Orders}\tConnection Type is: ODBC"));
    EXPECT_FALSE(LoggedStart(QStringLiteral("Information: Reader:{Orders}\tInserted: ")));
}

TEST(DataReaderKinds, DatabaseKindWithoutAClientHereIsAFailedConnection)
{
    TDataReader reader;
    QStringList log;
    reader.SetOnWriteToLog(
        [&log](const TLogMessage &M) { log << M.Status + QStringLiteral(": ") + M.MessageText; });
    TReaderConnection conn;
    conn.ConnectionType = dsSqlServerCE;
    reader.SetConnection(conn);
    EXPECT_FALSE(reader.ReadData());
    EXPECT_EQ(log,
              (QStringList{QStringLiteral("Information: Connection Type is: MS Sql Server Compact Edition"),
                           QStringLiteral("Error: Could not connect: SQL Server Compact Edition is not "
                                          "available on this platform")}));
}

} // namespace
