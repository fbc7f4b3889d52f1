// The file functions against a temporary folder: sizes, lines, copies, whole files as 8-bit text,
// and texts written as whole files (atomically, never through a symbolic link).

#include "ZelFunctionCases.h"

#include "script/ZelFuncFiles.h"
#include "support/CheckedFiles.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

using namespace ferrolin;
using ferrolin::test::ZelFunctionTest;

namespace {

class ZelFileFunctionTest : public ZelFunctionTest
{
protected:
    void SetUp() override
    {
        ZelFunctionTest::SetUp();
        Dir = test::makeTempDir();
    }

    QString Path(const QString &Name) const { return Dir + "/" + Name; }

    void Write(const QString &Name, const QByteArray &Bytes) const
    {
        test::CheckedWriteBytes(Path(Name), Bytes);
    }
    QByteArray Read(const QString &Name) const { return test::CheckedReadBytes(Path(Name)); }

    // A script with every "@" standing for the temporary folder.
    QString Run(const char *Source) const { return Text(QString::fromUtf8(Source).replace('@', Dir)); }

    // Each script ends with an error of that reason.
    template<size_t N>
    void ExpectFailures(const std::pair<const char *, QString> (&Cases)[N]) const
    {
        for (const auto &[source, reason] : Cases) {
            SCOPED_TRACE(source);
            try {
                Run(source);
                ADD_FAILURE() << "no error";
            } catch (const EScriptError &e) {
                EXPECT_EQ(e.Reason(), reason);
            }
        }
    }

    QString Dir;
};

TEST_F(ZelFileFunctionTest, SizesLinesAndWholeFiles)
{
    Write("empty.txt", "");
    Write("five.txt", "12345");
    Write("lines.txt", "first\r\nsec\rond\nthird");
    Write("bom.txt", "\xEF\xBB\xBFx\xE9");
    Write("ended.txt", "a\nb\n");
    const std::pair<const char *, const char *> cases[] = {
        {"FileSize('@/missing.txt')", "0"},
        {"FileSize('@/empty.txt')", "0"},
        {"FileSize('@/five.txt')", "5"},
        {"FileSize('@')", "0"},
        {"FileLine('@/lines.txt', 0)", "first"},
        // Only LF and CR LF end a line.
        {"FileLine('@/lines.txt', 1)", "sec\rond"},
        {"FileLine('@/lines.txt', 2)", "third"},
        {"FileLine('@/lines.txt', 3)", ""},
        {"FileLine('@/lines.txt', -1)", ""},
        {"FileLine('@/ended.txt', 2)", ""},
        {"FileLine('@/empty.txt', 0)", ""},
        // No byte-order mark is recognised: its bytes are characters of the 8-bit code page.
        {"FileLine('@/bom.txt', 0)", "ï»¿xé"},
        {"FileToString('@/bom.txt')", "ï»¿xé"},
        {"FileToString('@/lines.txt')", "first\r\nsec\rond\nthird"},
        {"FileToString('')", ""},
        {"FileToString('@/empty.txt')", ""},
    };
    for (const auto &[source, expected] : cases) {
        SCOPED_TRACE(source);
        EXPECT_EQ(Run(source), QString::fromUtf8(expected));
    }
}

TEST_F(ZelFileFunctionTest, ReadErrorsNameTheFile)
{
    // Larger than a text may hold, without writing the bytes: a sparse file.
    QFile big(Path("big.bin"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(ZelMaxFileTextBytes + 1));
    big.close();
    const std::pair<const char *, QString> cases[] = {
        {"FileLine('@/missing.txt', 0)",
         "FileLine: Cannot open file \"" + Path("missing.txt") + "\". No such file or directory"},
        {"FileToString('@/missing.txt')",
         "FileToString: Cannot open file \"" + Path("missing.txt") + "\". No such file or directory"},
        {"FileToString('@/big.bin')",
         QStringLiteral("FileToString: File \"%1\" is larger than the 67108864 bytes a "
                        "text read from a file may hold")
             .arg(Path("big.bin"))},
        {"FileLine('@/big.bin', 0)",
         QStringLiteral("FileLine: A line of file \"%1\" is longer than 67108864 bytes")
             .arg(Path("big.bin"))},
    };
    ExpectFailures(cases);
}

TEST_F(ZelFileFunctionTest, CopyFile)
{
    Write("source.txt", "new");
    Write("target.txt", "old");
    EXPECT_EQ(Run("CopyFile('@/source.txt', '@/target.txt', True)"), "False");
    EXPECT_EQ(Read("target.txt"), "old");
    EXPECT_EQ(Run("CopyFile('@/source.txt', '@/target.txt', False)"), "True");
    EXPECT_EQ(Read("target.txt"), "new");
    EXPECT_EQ(Run("CopyFile('@/source.txt', '@/fresh.txt', True)"), "True");
    EXPECT_EQ(Read("fresh.txt"), "new");
    // Failures are False, never an error.
    EXPECT_EQ(Run("CopyFile('@/missing.txt', '@/other.txt', False)"), "False");
    EXPECT_EQ(Run("CopyFile('@/source.txt', '@/no/such/folder.txt', False)"), "False");
    EXPECT_EQ(Run("CopyFile('@', '@/folder.txt', False)"), "False");
    EXPECT_FALSE(QFileInfo::exists(Path("other.txt")));
    // A link at the target is replaced; the file it pointed to is left alone.
    Write("elsewhere.txt", "keep");
    ASSERT_TRUE(QFile::link(Path("elsewhere.txt"), Path("link.txt")));
    EXPECT_EQ(Run("CopyFile('@/source.txt', '@/link.txt', True)"), "False");
    EXPECT_EQ(Run("CopyFile('@/source.txt', '@/link.txt', False)"), "True");
    EXPECT_FALSE(QFileInfo(Path("link.txt")).isSymLink());
    EXPECT_EQ(Read("link.txt"), "new");
    EXPECT_EQ(Read("elsewhere.txt"), "keep");
}

TEST_F(ZelFileFunctionTest, StringToFile)
{
    // 8-bit code page out, and the same text back in.
    EXPECT_EQ(Run("StringToFile('@/out.txt', 'Grüße €'#13#10); FileToString('@/out.txt')"), "Grüße €\r\n");
    EXPECT_EQ(Read("out.txt"), "Gr\xFC\xDF"
                               "e \x80\r\n");
    // A character the code page lacks is written as "?".
    Run("StringToFile('@/out.txt', 'Ω')");
    EXPECT_EQ(Read("out.txt"), "?");
    // Replacing a file keeps its permissions.
    ASSERT_TRUE(
        QFile::setPermissions(Path("out.txt"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    Run("StringToFile('@/out.txt', '')");
    EXPECT_EQ(Read("out.txt"), "");
    EXPECT_EQ(QFile::permissions(Path("out.txt")),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadUser | QFile::WriteUser);
    // A file the user may not write is refused (root may write any).
    if (::geteuid() != 0) {
        Write("readonly.txt", "keep");
        ASSERT_TRUE(QFile::setPermissions(Path("readonly.txt"), QFile::ReadOwner));
        EXPECT_THROW(Run("StringToFile('@/readonly.txt', 'x')"), EScriptError);
        EXPECT_EQ(Read("readonly.txt"), "keep");
        QFile::remove(Path("readonly.txt"));
    }
    // A link is replaced, never written through.
    Write("elsewhere.txt", "keep");
    ASSERT_TRUE(QFile::link(Path("elsewhere.txt"), Path("link.txt")));
    Run("StringToFile('@/link.txt', 'new')");
    EXPECT_FALSE(QFileInfo(Path("link.txt")).isSymLink());
    EXPECT_EQ(Read("link.txt"), "new");
    EXPECT_EQ(Read("elsewhere.txt"), "keep");
    // Relative names follow the script's working folder.
    Run("SetCurrentDir('@'); StringToFile('relative.txt', 'r')");
    EXPECT_EQ(Read("relative.txt"), "r");

    // A failure is an error naming the file, and leaves what was there and no temporary file.
    ASSERT_TRUE(QDir(Dir).mkdir("folder"));
    const std::pair<const char *, QString> failures[] = {
        {"StringToFile('@/no/such.txt', 'x')",
         "StringToFile: Cannot create file \"" + Path("no/such.txt") + "\". No such file or directory"},
        {"StringToFile('@/folder', 'x')",
         "StringToFile: Cannot create file \"" + Path("folder") + "\". Is a directory"},
        {"StringToFile('', 'x')", "StringToFile: Cannot create file \"\". No file name given"},
    };
    ExpectFailures(failures);
    EXPECT_TRUE(QFileInfo(Path("folder")).isDir());
    EXPECT_EQ(QDir(Dir).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList({"elsewhere.txt", "link.txt", "out.txt", "relative.txt"}));
}

} // namespace
