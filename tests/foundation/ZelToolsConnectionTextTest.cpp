#include "foundation/ZelToolsConnectionText.h"

#include "foundation/ZelDataProtection.h"
#include "foundation/ZelException.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace ferrolin;

namespace {

// The form of each of the 97 values: o ordinal, b Boolean, B Boolean true only for "-1", t text,
// u unsigned, s signed, p secret.
const char Forms[] =
    "obtttbttuuttttpbtttbtsbtbuuutttootttbosbbuutsttbotbbbbBBtttsostpptttbttbtsssbbsttpbtbbsbtbttbbbtb";
static_assert(sizeof Forms - 1 == 97);

bool IsSecret(int K)
{
    return Forms[K - 1] == 'p';
}

// A text whose value k is distinct for every k and valid for its form.
QStringList DistinctValues()
{
    QStringList Values;
    for (int K = 1; K <= 97; ++K) {
        switch (Forms[K - 1]) {
        case 'o':
            Values << QStringLiteral("1");
            break;
        case 'b':
        case 'B':
            Values << (K % 2 == 1 && K != 77 ? QStringLiteral("-1") : QStringLiteral("0"));
            break;
        case 'u':
            Values << QString::number(4000000000u + uint(K));
            break;
        case 's':
            Values << QString::number(-K);
            break;
        default:
            Values << QStringLiteral("v%1").arg(K);
        }
    }
    Values[18] = QStringLiteral("select a\\cb\\n\\lfrom t");
    return Values;
}

QString OpText(const QStringList &Values)
{
    return QStringLiteral("OP=") + Values.join(QLatin1Char(','));
}

class ConnectionTextTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Config = test::makeTempDir();
        setenv("XDG_CONFIG_HOME", Config.toUtf8().constData(), 1);
        setenv("FERROLIN_COMMON_DOCUMENTS", "/srv/common", 1);
    }
    void TearDown() override
    {
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("FERROLIN_COMMON_DOCUMENTS");
    }

    QString Config;
};

} // namespace

TEST(ConnectionText, EscapeTable)
{
    struct Case
    {
        QString Plain, Escaped;
    };
    const Case Cases[] = {
        {QStringLiteral("a,b"), QStringLiteral("a\\cb")},
        {QStringLiteral("\r\n"), QStringLiteral("\\n\\l")},
        {QString::fromLatin1("\0\a\b\x1b\t\f\v\\", 8), QStringLiteral("\\0\\a\\b\\e\\t\\f\\v\\\\")},
        {QStringLiteral("plain \u20ac text"), QStringLiteral("plain \u20ac text")},
        {QString(), QString()},
    };
    for (const Case &C : Cases) {
        EXPECT_EQ(EscapeText(C.Plain), C.Escaped);
        EXPECT_EQ(UnescapeText(C.Escaped), C.Plain);
    }
    const struct
    {
        QString Escaped, Plain;
    } Reads[] = {
        {QStringLiteral("\\'x\\?"), QStringLiteral("'x?")}, {QStringLiteral("\\\"q"), QStringLiteral("\"q")},
        {QStringLiteral("ab\\"), QStringLiteral("ab")},     {QStringLiteral("\\"), QStringLiteral("\\")},
        {QStringLiteral("a\\xb"), QStringLiteral("ab")},
    };
    for (const auto &R : Reads)
        EXPECT_EQ(UnescapeText(R.Escaped), R.Plain) << R.Escaped.toStdString();
}

TEST(ConnectionText, GenericEscapeRoutines)
{
    const QStringList Two = {QStringLiteral("x"), QStringLiteral("y")};
    EXPECT_EQ(EscapeChars(QStringLiteral("a-b+"), QByteArray("-+"), QStringLiteral("%"), Two),
              QStringLiteral("a%xb%y"));
    // A character listed twice takes its later replacement.
    EXPECT_EQ(EscapeChars(QStringLiteral("-"), QByteArray("--"), QStringLiteral("%"), Two),
              QStringLiteral("%y"));
    EXPECT_EQ(UnescapeChars(QStringLiteral("a\\xb\\"), QStringLiteral("\\"), QStringLiteral("n"),
                            {QStringLiteral("N")}, true),
              QStringLiteral("a\\xb\\"));
    EXPECT_EQ(UnescapeChars(QStringLiteral("<<n<<q"), QStringLiteral("<<"), QStringLiteral("n"),
                            {QStringLiteral("N")}, false),
              QStringLiteral("N"));
    EXPECT_THROW(EscapeChars(QStringLiteral("a"), QByteArray("ab"), QStringLiteral("\\"), Two.mid(1)),
                 EZelError);
    try {
        UnescapeChars(QStringLiteral("a"), QStringLiteral("\\"), QStringLiteral("ab"), {}, false);
        FAIL();
    } catch (const EZelError &E) {
        EXPECT_EQ(E.message(), QStringLiteral("Invalid arguments"));
    }
}

TEST_F(ConnectionTextTest, FullRecordRoundTripWithProtectedSecrets)
{
    const QStringList Input = DistinctValues();
    TReaderConnection Read;
    StrToReaderConnection(Read, OpText(Input));
    EXPECT_EQ(Read.ConnectionType, dsText);
    EXPECT_FALSE(Read.UseTablesMask);
    EXPECT_TRUE(Read.TablesMask == QStringLiteral("v3") && Read.Directory == QStringLiteral("v5"));
    EXPECT_EQ(Read.HeaderLines, 4000000009u);
    EXPECT_EQ(Read.Password, QStringLiteral("v15"));
    EXPECT_EQ(Read.SelectStatement, QStringLiteral("select a,b\r\nfrom t"));
    EXPECT_EQ(Read.Description, QStringLiteral("v21"));
    EXPECT_EQ(Read.ConnectionID, -22);
    EXPECT_EQ(Read.LineTerminator, QStringLiteral("v31"));
    EXPECT_EQ(Read.FileEncoding, ftAsci);
    EXPECT_EQ(Read.Port, -39);
    EXPECT_EQ(Read.RejectedFile, QStringLiteral("v44"));
    EXPECT_TRUE(Read.UseUnicode);
    EXPECT_FALSE(Read.Compress);
    EXPECT_EQ(Read.Client_Secret, QStringLiteral("v64"));
    EXPECT_EQ(Read.Security_Token, QStringLiteral("v65"));
    EXPECT_EQ(Read.ProxyPassword, QStringLiteral("v82"));
    EXPECT_EQ(Read.QueueName, QStringLiteral("v84"));
    EXPECT_EQ(Read.ADSource, -87);
    EXPECT_EQ(Read.RootNode, QStringLiteral("v96"));
    EXPECT_TRUE(Read.CountRecords);

    const QString Written = ReaderConnectionToStr(Read);
    ASSERT_TRUE(Written.startsWith(QStringLiteral("OP=")));
    const QStringList Output = Written.mid(3).split(QLatin1Char(','));
    ASSERT_EQ(Output.size(), 97);
    for (int K = 1; K <= 97; ++K) {
        if (IsSecret(K)) {
            EXPECT_TRUE(IsProtectedData(Output[K - 1])) << "value " << K;
            EXPECT_FALSE(Output[K - 1].contains(Input[K - 1])) << "value " << K;
        } else {
            EXPECT_EQ(Output[K - 1], Input[K - 1]) << "value " << K;
        }
    }
    TReaderConnection Again;
    StrToReaderConnection(Again, Written);
    EXPECT_TRUE(Again == Read);

    const QFileInfo Key(DataProtectionKeyFile());
    EXPECT_TRUE(Key.absoluteFilePath().startsWith(Config));
    EXPECT_EQ(Key.permissions() &
                  ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFile::Permissions());
}

TEST_F(ConnectionTextTest, PlainSecretsStillReadAndAskForPasswordStoresNone)
{
    TReaderConnection C;
    StrToReaderConnection(C, QStringLiteral("OP=2,0,,,,0,,,0,0,,srv,db,me,pl\\cain"));
    EXPECT_EQ(C.Password, QStringLiteral("pl,ain"));

    C.AskForPassword = true;
    C.ProxyPassword = QStringLiteral("proxy");
    const QStringList Values = ReaderConnectionToStr(C).mid(3).split(QLatin1Char(','));
    EXPECT_EQ(Values[14], QString());
    EXPECT_TRUE(IsProtectedData(Values[81]));
    EXPECT_EQ(UnprotectData(Values[81]), QStringLiteral("proxy"));
}

TEST_F(ConnectionTextTest, ChangedProtectedValueIsAnError)
{
    QString Protected = ProtectData(QStringLiteral("secret"));
    // A character inside the base64 text (every bit of it counts, unlike the last ones).
    const qsizetype At = Protected.size() / 2;
    Protected[At] = Protected[At] == QLatin1Char('A') ? 'B' : 'A';
    QStringList Values = DistinctValues();
    Values[14] = Protected;
    TReaderConnection C;
    C.Description = QStringLiteral("kept");
    EXPECT_THROW(StrToReaderConnection(C, OpText(Values)), EZelError);
    EXPECT_EQ(C.Description, QStringLiteral("kept"));
}

TEST_F(ConnectionTextTest, ShorterTextsKeepDefaultsAndCallerValues)
{
    QStringList Values = DistinctValues();
    TReaderConnection C;
    C.LineTerminator = QStringLiteral("{LF}");
    StrToReaderConnection(C, OpText(Values.mid(0, 30)));
    EXPECT_EQ(C.LineTerminator, QStringLiteral("{LF}"));
    EXPECT_TRUE(C.ReadAllData && C.CountRecords && C.ReadFileContent && C.ReadAllTables);
    EXPECT_EQ(C.RejectedFile, QStringLiteral("\"/srv/common/Qorv/Strallow/Logs/Rejected.tab\""));

    Values[30] = QString();
    StrToReaderConnection(C, OpText(Values.mid(0, 31)));
    EXPECT_EQ(C.LineTerminator, QStringLiteral("{CR}+{LF}"));

    StrToReaderConnection(C, OpText(Values.mid(0, 40)));
    EXPECT_EQ(C.Port, -39);
    EXPECT_TRUE(C.ReadAllData);
}

TEST_F(ConnectionTextTest, BooleanAndNumberForms)
{
    QStringList Values = DistinctValues();
    Values[1] = QStringLiteral("True");
    Values[54] = QStringLiteral("True");
    Values[9] = QStringLiteral("-1");
    TReaderConnection C;
    StrToReaderConnection(C, OpText(Values));
    EXPECT_TRUE(C.UseTablesMask);
    EXPECT_FALSE(C.UseUnicode);
    EXPECT_EQ(C.FooterLines, 4294967295u);
    C.FooterLines = 4294967295u;
    EXPECT_EQ(ReaderConnectionToStr(C).mid(3).split(QLatin1Char(','))[9], QStringLiteral("4294967295"));
}

TEST_F(ConnectionTextTest, FailedConversionLeavesTheRecordAsItWas)
{
    QStringList Values = DistinctValues();
    Values[8] = QStringLiteral("x9");
    TReaderConnection C;
    C.Description = QStringLiteral("before");
    try {
        StrToReaderConnection(C, OpText(Values));
        FAIL();
    } catch (const EZelError &E) {
        EXPECT_TRUE(E.message().contains(QStringLiteral("'x9'"))) << E.what();
    }
    EXPECT_TRUE(C == [] {
        TReaderConnection Before;
        Before.Description = QStringLiteral("before");
        return Before;
    }());
    EXPECT_THROW(StrToReaderConnection(C, QStringLiteral("OP=")), EZelError);
    Values = DistinctValues();
    Values[1] = QStringLiteral("maybe");
    EXPECT_THROW(StrToReaderConnection(C, OpText(Values)), EZelError);
    StrToReaderConnection(C, QString());
    EXPECT_EQ(C.Description, QStringLiteral("before"));
}

TEST_F(ConnectionTextTest, KeyFileOthersCanReadIsRefused)
{
    const QString File = DataProtectionKeyFile();
    QDir().mkpath(QFileInfo(File).absolutePath());
    QFile Key(File);
    ASSERT_TRUE(Key.open(QIODevice::WriteOnly));
    Key.write(QByteArray(32, 'k'));
    Key.close();
    Key.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    EXPECT_THROW(ProtectData(QStringLiteral("secret")), EZelError);
    Key.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(UnprotectData(ProtectData(QStringLiteral("secret"))), QStringLiteral("secret"));
}
