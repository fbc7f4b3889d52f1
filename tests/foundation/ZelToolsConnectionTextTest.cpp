/*
 * Checks that a connection record survives conversion to and from its one-line text, "OP="
 * followed by comma-separated values. DistinctValues builds 97 values from the Forms table, OpText
 * joins them, StrToReaderConnection reads them into a record and ReaderConnectionToStr writes them
 * back for comparison. Secrets are compared differently from the rest, because they are written in
 * protected form and only a second read shows that they survived. The fixture points the
 * configuration directory at a temporary one, so the protection key is created there. Other tests
 * cover short texts, failed reads that must leave the record alone, and the permissions of the key
 * file.
 */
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
// The size of the array includes the terminating zero, hence the minus 1. A letter added or lost
// would shift the form of each later value.
static_assert(sizeof Forms - 1 == 97);

// K counts from 1, like the value numbers in the failure messages, while Forms and the string
// lists count from 0.
bool IsSecret(int K)
{
    return Forms[K - 1] == 'p';
}

// A text whose value k is distinct for every k and valid for its form.
QStringList DistinctValues()
{
    QStringList values;
    for (int k = 1; k <= 97; ++k) {
        switch (Forms[k - 1]) {
        case 'o':
            values << QStringLiteral("1");
            break;
        case 'b':
        case 'B':
            // Odd positions hold "-1" and even ones "0", with 77 held at "0". Value 55 is
            // therefore true and value 56 false, which gives the two B values different results.
            values << (k % 2 == 1 && k != 77 ? QStringLiteral("-1") : QStringLiteral("0"));
            break;
        case 'u':
            // These numbers exceed the signed 32-bit maximum of 2147483647, so a value read
            // through a signed type would not come back. Value 9 is 4000000009.
            values << QString::number(4000000000u + uint(k));
            break;
        case 's':
            values << QString::number(-k);
            break;
        default:
            values << QStringLiteral("v%1").arg(k);
        }
    }
    // Value 19 carries escapes: \c stands for a comma, \n for a carriage return and \l for a line
    // feed. It reads as "select a,b", a CR LF pair and "from t".
    values[18] = QStringLiteral("select a\\cb\\n\\lfrom t");
    return values;
}

// Nothing is escaped here, so the values must already be in escaped form. A bare comma inside one
// would move all later values by one place.
QString OpText(const QStringList &Values)
{
    return QStringLiteral("OP=") + Values.join(QLatin1Char(','));
}

class ConnectionTextTest : public testing::Test
{
protected:
    // Both variables must be set before a test touches a key or a default path: the first decides
    // where the key file lies, the second appears in the default of RejectedFile.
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
    // Each pair is checked in both directions. The row of control characters needs its explicit
    // length of 8, because it begins with a zero character that would otherwise end the string.
    const Case cases[] = {
        {QStringLiteral("a,b"), QStringLiteral("a\\cb")},
        {QStringLiteral("\r\n"), QStringLiteral("\\n\\l")},
        {QString::fromLatin1("\0\a\b\x1b\t\f\v\\", 8), QStringLiteral("\\0\\a\\b\\e\\t\\f\\v\\\\")},
        {QStringLiteral("plain \u20ac text"), QStringLiteral("plain \u20ac text")},
        {QString(), QString()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(EscapeText(c.Plain), c.Escaped);
        EXPECT_EQ(UnescapeText(c.Escaped), c.Plain);
    }
    // These are checked for reading only, since different texts can read alike: "ab\" loses its
    // final backslash and gives "ab", as does "a\xb", where the unknown escape vanishes with its
    // letter. A backslash standing alone is kept.
    const struct
    {
        QString Escaped, Plain;
    } reads[] = {
        {QStringLiteral("\\'x\\?"), QStringLiteral("'x?")}, {QStringLiteral("\\\"q"), QStringLiteral("\"q")},
        {QStringLiteral("ab\\"), QStringLiteral("ab")},     {QStringLiteral("\\"), QStringLiteral("\\")},
        {QStringLiteral("a\\xb"), QStringLiteral("ab")},
    };
    for (const auto &r : reads)
        EXPECT_EQ(UnescapeText(r.Escaped), r.Plain) << r.Escaped.toStdString();
}

TEST(ConnectionText, GenericEscapeRoutines)
{
    const QStringList two = {QStringLiteral("x"), QStringLiteral("y")};
    EXPECT_EQ(EscapeChars(QStringLiteral("a-b+"), QByteArray("-+"), QStringLiteral("%"), two),
              QStringLiteral("a%xb%y"));
    // A character listed twice takes its later replacement.
    EXPECT_EQ(EscapeChars(QStringLiteral("-"), QByteArray("--"), QStringLiteral("%"), two),
              QStringLiteral("%y"));
    // With true as the last argument, an unknown escape and a trailing escape sign stay as
    // written. With false, as in the next call, "<<q" disappears entirely and only the replaced
    // "<<n" is left.
    EXPECT_EQ(UnescapeChars(QStringLiteral("a\\xb\\"), QStringLiteral("\\"), QStringLiteral("n"),
                            {QStringLiteral("N")}, true),
              QStringLiteral("a\\xb\\"));
    EXPECT_EQ(UnescapeChars(QStringLiteral("<<n<<q"), QStringLiteral("<<"), QStringLiteral("n"),
                            {QStringLiteral("N")}, false),
              QStringLiteral("N"));
    // Two characters to escape but only one replacement: lists of unequal length are refused, even
    // though the text could be handled with the first pair.
    EXPECT_THROW(EscapeChars(QStringLiteral("a"), QByteArray("ab"), QStringLiteral("\\"), two.mid(1)),
                 EZelError);
    try {
        UnescapeChars(QStringLiteral("a"), QStringLiteral("\\"), QStringLiteral("ab"), {}, false);
        FAIL();
    } catch (const EZelError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid arguments"));
    }
}

TEST_F(ConnectionTextTest, FullRecordRoundTripWithProtectedSecrets)
{
    const QStringList input = DistinctValues();
    TReaderConnection read;
    StrToReaderConnection(read, OpText(input));
    EXPECT_EQ(read.ConnectionType, dsText);
    EXPECT_FALSE(read.UseTablesMask);
    EXPECT_TRUE(read.TablesMask == QStringLiteral("v3") && read.Directory == QStringLiteral("v5"));
    EXPECT_EQ(read.HeaderLines, 4000000009u);
    EXPECT_EQ(read.Logon.Password, QStringLiteral("v15"));
    EXPECT_EQ(read.SelectStatement, QStringLiteral("select a,b\r\nfrom t"));
    EXPECT_EQ(read.Description, QStringLiteral("v21"));
    EXPECT_EQ(read.ConnectionID, -22);
    EXPECT_EQ(read.LineTerminator, QStringLiteral("v31"));
    EXPECT_EQ(read.TextLayout.FileEncoding, ftAsci);
    EXPECT_EQ(read.Logon.Port, -39);
    EXPECT_EQ(read.RejectedFile, QStringLiteral("v44"));
    EXPECT_TRUE(read.Driver.UseUnicode);
    EXPECT_FALSE(read.Driver.Compress);
    EXPECT_EQ(read.Service.Client_Secret, QStringLiteral("v64"));
    EXPECT_EQ(read.Service.Security_Token, QStringLiteral("v65"));
    EXPECT_EQ(read.Proxy.Password, QStringLiteral("v82"));
    EXPECT_EQ(read.QueueName, QStringLiteral("v84"));
    EXPECT_EQ(read.ADSource, -87);
    EXPECT_EQ(read.Xml.RootNode, QStringLiteral("v96"));
    EXPECT_TRUE(read.CountRecords);

    const QString written = ReaderConnectionToStr(read);
    ASSERT_TRUE(written.startsWith(QStringLiteral("OP=")));
    // Splitting at each comma is valid because commas within values are written as \c. Value 19
    // would otherwise raise the count above 97.
    const QStringList output = written.mid(3).split(QLatin1Char(','));
    ASSERT_EQ(output.size(), 97);
    for (int k = 1; k <= 97; ++k) {
        if (IsSecret(k)) {
            EXPECT_TRUE(IsProtectedData(output[k - 1])) << "value " << k;
            EXPECT_FALSE(output[k - 1].contains(input[k - 1])) << "value " << k;
        } else {
            EXPECT_EQ(output[k - 1], input[k - 1]) << "value " << k;
        }
    }
    TReaderConnection again;
    StrToReaderConnection(again, written);
    EXPECT_TRUE(again == read);

    // The owner bits, and the user bits that Qt reports for the current user, are masked out.
    // Whatever remains would be access for the group or others, so the rest must be empty.
    const QFileInfo key(DataProtectionKeyFile());
    EXPECT_TRUE(key.absoluteFilePath().startsWith(Config));
    EXPECT_EQ(key.permissions() &
                  ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFile::Permissions());
}

TEST_F(ConnectionTextTest, PlainSecretsStillReadAndAskForPasswordStoresNone)
{
    TReaderConnection c;
    // The text stops at value 15, the password, which is given unprotected. It is still unescaped,
    // so "pl\cain" becomes "pl,ain".
    StrToReaderConnection(c, QStringLiteral("OP=2,0,,,,0,,,0,0,,srv,db,me,pl\\cain"));
    EXPECT_EQ(c.Logon.Password, QStringLiteral("pl,ain"));

    c.AskForPassword = true;
    c.Proxy.Password = QStringLiteral("proxy");
    const QStringList values = ReaderConnectionToStr(c).mid(3).split(QLatin1Char(','));
    // AskForPassword empties only the logon password, value 15. The proxy password, value 82, is
    // still stored, in protected form.
    EXPECT_EQ(values[14], QString());
    EXPECT_TRUE(IsProtectedData(values[81]));
    EXPECT_EQ(UnprotectData(values[81]), QStringLiteral("proxy"));
}

TEST_F(ConnectionTextTest, ChangedProtectedValueIsAnError)
{
    QString tampered = ProtectData(QStringLiteral("secret"));
    // A character inside the base64 text (every bit of it counts, unlike the last ones).
    const qsizetype at = tampered.size() / 2;
    tampered[at] = tampered[at] == QLatin1Char('A') ? 'B' : 'A';
    QStringList values = DistinctValues();
    values[14] = tampered;
    TReaderConnection c;
    c.Description = QStringLiteral("kept");
    EXPECT_THROW(StrToReaderConnection(c, OpText(values)), EZelError);
    EXPECT_EQ(c.Description, QStringLiteral("kept"));
}

TEST_F(ConnectionTextTest, ShorterTextsKeepDefaultsAndCallerValues)
{
    QStringList values = DistinctValues();
    TReaderConnection c;
    c.LineTerminator = QStringLiteral("{LF}");
    // Value 31, the line terminator, is absent from the first 30, so the caller's own setting
    // stays.
    StrToReaderConnection(c, OpText(values.mid(0, 30)));
    EXPECT_EQ(c.LineTerminator, QStringLiteral("{LF}"));
    EXPECT_TRUE(c.ReadAllData && c.CountRecords && c.ReadFileContent && c.ReadAllTables);
    EXPECT_EQ(c.RejectedFile, QStringLiteral("\"/srv/common/Qorv/Strallow/Logs/Rejected.tab\""));

    // A value that is present but empty differs from an absent one: it replaces the caller's
    // "{LF}" with the default.
    values[30] = QString();
    StrToReaderConnection(c, OpText(values.mid(0, 31)));
    EXPECT_EQ(c.LineTerminator, QStringLiteral("{CR}+{LF}"));

    StrToReaderConnection(c, OpText(values.mid(0, 40)));
    EXPECT_EQ(c.Logon.Port, -39);
    EXPECT_TRUE(c.ReadAllData);
}

TEST_F(ConnectionTextTest, BooleanAndNumberForms)
{
    QStringList values = DistinctValues();
    // Value 2 has form b and accepts "True", whereas value 55 has form B and takes it as false
    // without an error. The "-1" for value 10 wraps to 4294967295, the largest unsigned 32-bit
    // number.
    values[1] = QStringLiteral("True");
    values[54] = QStringLiteral("True");
    values[9] = QStringLiteral("-1");
    TReaderConnection c;
    StrToReaderConnection(c, OpText(values));
    EXPECT_TRUE(c.UseTablesMask);
    EXPECT_FALSE(c.Driver.UseUnicode);
    EXPECT_EQ(c.FooterLines, 4294967295u);
    c.FooterLines = 4294967295u;
    EXPECT_EQ(ReaderConnectionToStr(c).mid(3).split(QLatin1Char(','))[9], QStringLiteral("4294967295"));
}

TEST_F(ConnectionTextTest, FailedConversionLeavesTheRecordAsItWas)
{
    QStringList values = DistinctValues();
    values[8] = QStringLiteral("x9");
    TReaderConnection c;
    c.Description = QStringLiteral("before");
    try {
        StrToReaderConnection(c, OpText(values));
        FAIL();
    } catch (const EZelError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("'x9'"))) << e.what();
    }
    // The whole record is compared, not just Description. Values 1 to 8 are valid and precede the
    // bad one, so storing values while they are being converted would show up here.
    EXPECT_TRUE(c == [] {
        TReaderConnection Before;
        Before.Description = QStringLiteral("before");
        return Before;
    }());
    // A text with the prefix but no values is an error, while the wholly empty text further down
    // is accepted and changes nothing.
    EXPECT_THROW(StrToReaderConnection(c, QStringLiteral("OP=")), EZelError);
    values = DistinctValues();
    values[1] = QStringLiteral("maybe");
    EXPECT_THROW(StrToReaderConnection(c, OpText(values)), EZelError);
    StrToReaderConnection(c, QString());
    EXPECT_EQ(c.Description, QStringLiteral("before"));
}

TEST_F(ConnectionTextTest, KeyFileOthersCanReadIsRefused)
{
    const QString file = DataProtectionKeyFile();
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile key(file);
    ASSERT_TRUE(key.open(QIODevice::WriteOnly));
    key.write(QByteArray(32, 'k'));
    key.close();
    key.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    EXPECT_THROW(ProtectData(QStringLiteral("secret")), EZelError);
    // The key bytes stay the same and only the permissions change, which shows that the refusal
    // above came from the read access given to others.
    key.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(UnprotectData(ProtectData(QStringLiteral("secret"))), QStringLiteral("secret"));
}
