/*
 * Checks what the program learns from its surroundings: Oracle homes and network aliases, computer
 * and user names, reserved word files and the values present after InitZelTools. The Oracle lookup
 * test runs in the OracleEnv fixture, which clears two environment variables and restores them
 * afterwards, because the environment is shared by the whole process. Input files are written into
 * temporary directories. Names that depend on the machine are only checked for being present,
 * while their rules are tested on fixed bytes.
 */
#include "foundation/ZelToolsEnvironment.h"

#include "foundation/ZelToolsIdentifiers.h"
#include "support/CheckedFiles.h"
#include "support/TestEnv.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

// Creates the missing parent directories first, so a test can name a deep path such as
// home/net80/admin in one call.
void writeFile(const QString &Path, const QByteArray &Data)
{
    QDir().mkpath(QFileInfo(Path).absolutePath());
    test::CheckedWriteBytes(Path, Data);
}

// Covers the layouts the alias reader has to cope with: a comment line, CRLF line ends, an entry
// spread over several lines and one written on a single line without blanks around "=".
const QByteArray kTnsNames = "# Oracle network aliases\r\n"
                             "SALES =\r\n"
                             "  (DESCRIPTION =\r\n"
                             "    (ADDRESS = (PROTOCOL = TCP)(HOST = db1)(PORT = 1521))\r\n"
                             "    (CONNECT_DATA = (SERVICE_NAME = sales))\r\n"
                             "  )\r\n"
                             "\r\n"
                             "HR.WORLD=(DESCRIPTION=(ADDRESS=(HOST=db2)))\r\n";

// Sets and restores the Oracle environment variables for one test.
class OracleEnv : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *name : {"TNS_ADMIN", "ORACLE_HOME"}) {
            // Whether the variable was set is stored apart from its value, since qgetenv gives an
            // empty array both for an unset variable and for one set to nothing.
            FSaved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            qunsetenv(name);
        }
        FDir = test::makeTempDir();
    }
    void TearDown() override
    {
        for (const Saved &s : FSaved) {
            if (s.set)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }

    QString FDir;

private:
    struct Saved
    {
        // Points at the string literals listed in SetUp, which live as long as the program, so no
        // copy is needed.
        const char *name;
        QByteArray value;
        bool set;
    };
    std::vector<Saved> FSaved;
};

} // namespace

TEST(ZelToolsEnvironment, NormalizeTnsText)
{
    // What remains is each alias followed by "="; parenthesised text, blanks, line breaks and
    // comments are dropped. In "A = (X = (Y = 1))\rB = (Z = 2)" the inner "=" signs vanish with
    // their nested parentheses, and "A=B=" is left.
    struct Case
    {
        const char *text;
        const char *expected;
    } cases[] = {
        {kTnsNames.constData(), "SALES=HR.WORLD="},
        // Comments end at a lone LF too, and at the end of the text.
        {"# one\nA=(X=1)\n# two\nB=(Y=2)\n# last", "A=B="},
        {"A = (X = (Y = 1))\rB = (Z = 2)", "A=B="},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NormalizeTnsText(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST_F(OracleEnv, AliasesFromTnsAdminFirstThenTheOracleHome)
{
    // SetUp has unset both variables, so this is the result without any Oracle installation.
    EXPECT_EQ(GetOracleHome(), QString());
    EXPECT_EQ(GetTnsAliases(), QString());

    const QString home = FDir + QStringLiteral("/home");
    // Only the net80 directory exists at this point, which makes it the one that is found.
    writeFile(home + QStringLiteral("/net80/admin/tnsnames.ora"), "OLD=(X=1)\n");
    qputenv("ORACLE_HOME", home.toUtf8());
    EXPECT_EQ(GetOracleHome(), home);
    EXPECT_EQ(GetTnsAliases(), QStringLiteral("OLD="));

    // The net80 file is still there, yet OLD no longer appears: network/admin takes precedence and
    // the two files are not merged.
    writeFile(home + QStringLiteral("/network/admin/tnsnames.ora"), kTnsNames);
    EXPECT_EQ(GetTnsAliases(), QStringLiteral("SALES=HR.WORLD="));

    const QString admin = FDir + QStringLiteral("/admin");
    writeFile(admin + QStringLiteral("/tnsnames.ora"), "ADMIN1=(X=1)\r\nADMIN2=(Y=2)");
    // TNS_ADMIN names the directory that holds tnsnames.ora itself. ORACLE_HOME stays set, which
    // shows that TNS_ADMIN wins.
    qputenv("TNS_ADMIN", admin.toUtf8());
    EXPECT_EQ(GetTnsAliases(), QStringLiteral("ADMIN1=ADMIN2="));
}

TEST(ZelToolsEnvironment, ComputerAndUserNames)
{
    InitZelTools();
    EXPECT_FALSE(ComputerName().isEmpty());
    EXPECT_FALSE(CurrentUserName().isEmpty());

    EXPECT_EQ(ComputerNameFrom(QByteArray()), QStringLiteral("Unknown"));
    const QByteArray longHost(40, 'h');
    EXPECT_EQ(ComputerNameFrom(longHost), QString::fromLatin1(longHost));
    EXPECT_EQ(ComputerNameFrom(QByteArray(64, 'h')).size(), 64);

    EXPECT_EQ(UserNameFrom("maria"), QStringLiteral("maria"));
    // A user name that is too long is replaced by "Unknown", not shortened: 32 bytes pass and 40
    // do not. The computer name accepts 64.
    EXPECT_EQ(UserNameFrom(QByteArray(32, 'u')).size(), 32);
    EXPECT_EQ(UserNameFrom(QByteArray(40, 'u')), QStringLiteral("Unknown"));
    EXPECT_EQ(UserNameFrom(QByteArray()), QStringLiteral("Unknown"));
}

TEST(ZelToolsEnvironment, ReservedWordFile)
{
    const QString dir = test::makeTempDir();
    EXPECT_TRUE(ReadReservedWordFile(dir + QStringLiteral("/missing.txt")).isEmpty());

    // The byte e9 followed by a line end is not valid UTF-8, so it must be read as a single-byte
    // character. The blank after ORDER is kept, and the final line break adds no empty entry.
    writeFile(dir + QStringLiteral("/ansi.txt"), "SELECT\r\nORDER \r\ncaf\xe9\r\n");
    EXPECT_EQ(ReadReservedWordFile(dir + QStringLiteral("/ansi.txt")),
              (QStringList{"SELECT", "ORDER ", QStringLiteral("caf\u00e9")}));

    // The literal is split after the byte order mark because "c", "a" and "f" are hex digits and
    // would otherwise be taken into the \xBF escape.
    writeFile(dir + QStringLiteral("/utf8.txt"), "\xEF\xBB\xBF"
                                                 "caf\xc3\xa9\nKEY");
    EXPECT_EQ(ReadReservedWordFile(dir + QStringLiteral("/utf8.txt")),
              (QStringList{QStringLiteral("caf\u00e9"), "KEY"}));

    // The length is given because the data contains zero bytes, at which a plain C string would
    // end: 2 bytes of byte order mark and 4 characters of 2 bytes make 10.
    writeFile(dir + QStringLiteral("/utf16.txt"), QByteArray("\xFF\xFE"
                                                             "A\0B\0\n\0C\0",
                                                             10));
    EXPECT_EQ(ReadReservedWordFile(dir + QStringLiteral("/utf16.txt")), (QStringList{"AB", "C"}));
}

TEST(ZelToolsEnvironment, StartUpValues)
{
    InitZelTools();
    EXPECT_TRUE(SqlServerNameList().isEmpty());
    EXPECT_EQ(DecimalPoint, QLatin1Char('.'));
    EXPECT_EQ(GridFontSize, 8);
    QString error;
    EXPECT_FALSE(RunBdeAdministrator(error));
    EXPECT_FALSE(error.isEmpty());
}
