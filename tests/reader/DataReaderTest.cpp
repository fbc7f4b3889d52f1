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
    for (const Case &C : {Case{"", " "}, Case{"CR+LF", "\r\n"}, Case{"TAB ", "\t"}, Case{"tab", "tab"},
                          Case{"SPACE", " "}, Case{"||", "||"}, Case{"\xE2\x94\x82", "\xE2\x94\x82"}}) {
        TReaderConnection Conn;
        Conn.Delimiter = QString::fromUtf8(C.Typed);
        Conn.RDelimiter = QString::fromUtf8(C.Typed);
        Reader.SetConnection(Conn);
        EXPECT_EQ(Reader.Delimiter, QString::fromUtf8(C.Decoded)) << C.Typed;
        EXPECT_EQ(Reader.Connection().RDelimiter, QString::fromUtf8(C.Decoded)) << C.Typed;
        EXPECT_EQ(Reader.DelimiterL, Reader.Delimiter.size());
    }

    TReaderConnection Conn;
    Conn.Delimiter = QStringLiteral(",");
    Conn.Quote = QStringLiteral(" ' ");
    Reader.SetConnection(Conn);
    EXPECT_EQ(Reader.Quote, QStringLiteral("'"));
    EXPECT_EQ(Reader.QuoteL, 1);
    EXPECT_EQ(Reader.LFQuoteDelimiter, QStringLiteral("',"));
    EXPECT_EQ(Reader.LQuoteDelimiter, 2);
    Conn.Quote.clear();
    Reader.SetConnection(Conn);
    EXPECT_EQ(Reader.QuoteL, 0);
    EXPECT_EQ(Reader.LFQuoteDelimiter, QStringLiteral(","));
}

TEST_F(DataReaderConfig, SubstitutesTextsAndTakesTheFlags)
{
    qputenv("FERROLIN_COMMON_DOCUMENTS", Dir.toUtf8());
    TReaderConnection Conn;
    Conn.SourceFile = QStringLiteral("<CommonDocumentsDir>/in.csv");
    Conn.Description = QStringLiteral("<CommonDocumentsDir>");
    Conn.ReadFileContent = true;
    Conn.CountRecords = true;
    Reader.ReadFiles = false;
    Reader.SetConnection(Conn);
    EXPECT_EQ(Reader.Connection().SourceFile, Dir + QStringLiteral("/in.csv"));
    EXPECT_EQ(Reader.Connection().Description, QStringLiteral("<CommonDocumentsDir>"));
    EXPECT_TRUE(Reader.ReadFiles);
    EXPECT_TRUE(Reader.CountNumberOfRecords);

    Reader.OnReplaceVariables = [](const QString &V) { return V.toUpper(); };
    Conn.Password = QStringLiteral("secret");
    Reader.SetConnection(Conn);
    EXPECT_EQ(Reader.Connection().Password, QStringLiteral("SECRET"));
}

TEST_F(DataReaderConfig, NamesSourceFieldsAndComputesLengths)
{
    TFieldMaps F(3);
    F[0].FieldName = QStringLiteral("[A]");
    F[1].FieldName = QStringLiteral("[B]");
    F[2].FieldName = QStringLiteral("[A]");
    F[2].StartPos = 5;
    F[2].EndPos = 9;
    Reader.SetSourceFields(F);
    ASSERT_EQ(Reader.FReadData.size(), 3u);
    EXPECT_EQ(Reader.FReadData[2].FieldName, QStringLiteral("[A_3]"));
    EXPECT_EQ(Reader.SourceFields()[2].FieldName, QStringLiteral("[A_3]"));
    EXPECT_EQ(Reader.FReadData[2].FieldID, 3);
    EXPECT_EQ(Reader.SourceFields()[2].Length, 5);

    Reader.SetKeepFieldNames(true);
    Reader.SetSourceFields(F);
    EXPECT_EQ(Reader.FReadData[2].FieldName, QStringLiteral("[A]"));
}

TEST_F(DataReaderConfig, ColumnsTakenFromTheSourceAreBracketedAndUnique)
{
    TReaderConnection C;
    C.ConnectionType = dsODBC;
    C.ReadAllData = true;
    Reader.SetConnection(C);
    Reader.TableRows[QStringLiteral("query")] = {{QStringLiteral("1"), QStringLiteral("2")}};
    ASSERT_TRUE(Reader.ReadData());
    EXPECT_EQ(Reader.SourceFields()[0].FieldName, QStringLiteral("[C1]"));
    EXPECT_EQ(Reader.FieldDescs[1].FieldName, QStringLiteral("[C2]"));
}

TEST_F(DataReaderConfig, LogLinesCarryTheReaderNameOnlyWhenAsked)
{
    TReaderConnection C;
    C.ConnectionType = dsODBC;
    C.Description = QStringLiteral("Orders");
    Reader.SetConnection(C);
    Reader.WriteReaderName = true;
    Reader.ReadData();
    EXPECT_EQ(Log.first(), QStringLiteral("Information: Reader:{Orders}\tConnection Type is: ODBC"));
    EXPECT_FALSE(LoggedStart(QStringLiteral("Information: Reader:{Orders}\tInserted: ")));
}

TEST(DataReaderKinds, KindsNotInThisBuildFailNamingTheKind)
{
    struct Case
    {
        TDataSourceType Kind;
        const char *Message;
    };
    for (const Case &C : {Case{dsRSS, "The RSS source is not available in this build"},
                          Case{dsODBC, "The source kind ODBC is not available in this build"},
                          Case{dsSlemma, "The Slemma source is not available in this build"},
                          Case{dsMQ, "The MSMQ source is not available in this build"},
                          Case{dsNone, "The source kind Unknown is not available in this build"}}) {
        TDataReader Reader;
        TReaderConnection Conn;
        Conn.ConnectionType = C.Kind;
        Reader.SetConnection(Conn);
        try {
            Reader.ReadData();
            ADD_FAILURE() << C.Message;
        } catch (const EZelError &E) {
            EXPECT_EQ(E.message(), QString::fromUtf8(C.Message));
        }
    }
}

TEST(DataReaderKinds, DatabaseKindNotInThisBuildIsAFailedConnection)
{
    TDataReader Reader;
    QStringList Log;
    Reader.SetOnWriteToLog(
        [&Log](const TLogMessage &M) { Log << M.Status + QStringLiteral(": ") + M.MessageText; });
    TReaderConnection Conn;
    Conn.ConnectionType = dsPostgreSQL;
    Reader.SetConnection(Conn);
    EXPECT_FALSE(Reader.ReadData());
    EXPECT_EQ(Log, (QStringList{QStringLiteral("Information: Connection Type is: PostgreSQL"),
                                QStringLiteral("Error: Could not connect: The source kind PostgreSQL is not "
                                               "available in this build")}));
}

} // namespace
