/*
 * Checks the file helpers against real files: name clean-up, sizes, appending, file details of a
 * connection, temporary files, lock detection and special folders. Most tests use the FileTools
 * fixture, whose write() puts a file into the test's temporary directory and returns its path.
 * Several cases set a missing file against an existing one, because some helpers answer quietly
 * where others throw EZelError. The lock test relies on POSIX and Linux calls.
 */
#include "foundation/ZelToolsFiles.h"

#include "foundation/ZelException.h"
#include "support/CheckedFiles.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

class FileTools : public ::testing::Test
{
protected:
    void SetUp() override { FDir = test::makeTempDir(); }

    // Returns the full path, so a test can pass the result straight to the function it checks.
    QString write(const char *Name, const QByteArray &Data)
    {
        const QString path = FDir + QLatin1Char('/') + QString::fromUtf8(Name);
        test::CheckedWriteBytes(path, Data);
        return path;
    }

    QString FDir;
};

} // namespace

TEST_F(FileTools, CleanFileNameRemovesQuotesAndExpandsTheMacro)
{
    // The variable supplies the directory that replaces <CommonDocumentsDir>. It is unset again at
    // the end, since the environment outlives this test.
    qputenv("FERROLIN_COMMON_DOCUMENTS", FDir.toUtf8());
    EXPECT_EQ(CleanFileName(QStringLiteral("\"<CommonDocumentsDir>/a b.txt\"")),
              FDir + QStringLiteral("/a b.txt"));
    EXPECT_EQ(CleanFileName(QStringLiteral("/x/y.txt\"")), QStringLiteral("/x/y.txt"));
    EXPECT_EQ(CleanFileName(QStringLiteral("\"/x/y.txt")), QStringLiteral("/x/y.txt"));
    // At most one quote goes from each end, and each end is handled by itself: of the doubled
    // quotes around /x one pair remains.
    EXPECT_EQ(CleanFileName(QStringLiteral("\"\"/x\"\"")), QStringLiteral("\"/x\""));
    qunsetenv("FERROLIN_COMMON_DOCUMENTS");
}

TEST_F(FileTools, SizesAreSixtyFourBit)
{
    const QString small = write("small.bin", QByteArray(1234, 'x'));
    EXPECT_EQ(FileSizeOf(small), 1234);
    EXPECT_EQ(OpenFileSize(small), 1234);
    // The two size functions differ on a missing file: FileSizeOf answers 0, which looks the same
    // as an empty file, while OpenFileSize throws.
    EXPECT_EQ(FileSizeOf(FDir + QStringLiteral("/none")), 0);
    EXPECT_THROW(OpenFileSize(FDir + QStringLiteral("/none")), EZelError);

    // A sparse file past 4 GiB costs no disk space.
    const QString big = write("big.bin", QByteArray());
    // The size is 5 GiB + 7 = 5368709127 bytes; kept in 32 bits it would come out as 1073741831.
    // The cast to qint64 comes before the shift because 5 << 30 does not fit an int.
    ASSERT_EQ(::truncate(QFile::encodeName(big).constData(), (qint64(5) << 30) + 7), 0);
    EXPECT_EQ(FileSizeOf(big), (qint64(5) << 30) + 7);
}

TEST_F(FileTools, AppendFileAppendsAndCreatesTheTarget)
{
    const QString source = write("source.txt", "tail");
    const QString target = write("target.txt", "head-");
    // The source is passed in quotes to show that AppendFile removes them before opening it.
    AppendFile(QLatin1Char('"') + source + QLatin1Char('"'), target);
    EXPECT_EQ(test::CheckedReadBytes(target), QByteArray("head-tail"));

    const QString fresh = FDir + QStringLiteral("/fresh.txt");
    // A missing source is no error, and the target is created all the same, with nothing in it. A
    // target in a directory that does not exist throws instead, as the last check shows.
    AppendFile(FDir + QStringLiteral("/no-source.txt"), fresh);
    EXPECT_TRUE(QFileInfo::exists(fresh));
    EXPECT_EQ(test::CheckedReadBytes(fresh), QByteArray());

    EXPECT_THROW(AppendFile(source, FDir + QStringLiteral("/no/such/dir/t.txt")), EZelError);
}

TEST_F(FileTools, FileDateTimeTextFillsFileKindsOnly)
{
    const QString file = write("data.csv", "12345");
    TReaderConnection c;
    c.ConnectionType = dsText;
    c.SourceFile = file;
    FileDateTimeText(c);
    EXPECT_EQ(c.SourceFileSize, 5);
    // The text has a fixed width of 23 characters and starts with the four-digit year. The year is
    // compared with the file's last modification time, although the field speaks of creation.
    EXPECT_EQ(c.SourceFileCreationDate.size(), 23);
    EXPECT_EQ(c.SourceFileCreationDate.left(4).toInt(), QFileInfo(file).lastModified().date().year());

    // The same existing file is named here, so the untouched size and date come from the
    // connection type alone.
    TReaderConnection odbc;
    odbc.ConnectionType = dsODBC;
    odbc.SourceFile = file;
    FileDateTimeText(odbc);
    EXPECT_EQ(odbc.SourceFileSize, 0);
    EXPECT_TRUE(odbc.SourceFileCreationDate.isEmpty());

    // A sparse file past 4 GiB keeps its whole size in the record.
    const QString big = write("big.csv", QByteArray());
    ASSERT_EQ(::truncate(QFile::encodeName(big).constData(), (qint64(5) << 30) + 7), 0);
    c.SourceFile = big;
    FileDateTimeText(c);
    EXPECT_EQ(c.SourceFileSize, (qint64(5) << 30) + 7);
}

TEST_F(FileTools, TempFilesAreCreatedWithTheExtension)
{
    // The file is created by the call itself, empty, which keeps the name taken before the second
    // call. Removing it is left to the caller, hence the remove at the end of the loop.
    const QString a = GetTempFileWithExt(QStringLiteral(".csv"));
    const QString b = GetTempFileWithExt(QStringLiteral(".csv"));
    EXPECT_NE(a, b);
    for (const QString &name : {a, b}) {
        EXPECT_TRUE(name.endsWith(QStringLiteral(".csv")));
        EXPECT_TRUE(QFileInfo(name).fileName().startsWith(QStringLiteral("~~")));
        EXPECT_TRUE(QFileInfo::exists(name));
        EXPECT_EQ(QFileInfo(name).size(), 0);
        QFile::remove(name);
    }
}

TEST_F(FileTools, IsFileInUseSeesLocks)
{
    const QString file = write("held.txt", "x");
    EXPECT_FALSE(IsFileInUse(file));
    EXPECT_FALSE(IsFileInUse(FDir + QStringLiteral("/none")));

    const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    // A flock lock belongs to the open file, not to the process, so a second open of the same file
    // within this test can run into it.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_TRUE(IsFileInUse(file));
    ::flock(fd, LOCK_UN);
    EXPECT_FALSE(IsFileInUse(file));

    // An OFD lock is also tied to the open file; a classic F_SETLK lock belongs to the process and
    // would not conflict inside it. The zero initialisation matters: l_pid must be 0 for OFD
    // locks, and l_len 0 extends the lock to the end of the file.
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
    EXPECT_TRUE(IsFileInUse(file));
    ::close(fd);
    // Closing the descriptor released the lock without an explicit unlock.
    EXPECT_FALSE(IsFileInUse(file));
}

TEST(ZelToolsFiles, SpecialFolders)
{
    qputenv("FERROLIN_COMMON_DOCUMENTS", "/srv/docs");
    EXPECT_EQ(GetSpecialFolder(sfCommonDocuments), QStringLiteral("/srv/docs"));
    qunsetenv("FERROLIN_COMMON_DOCUMENTS");
    EXPECT_EQ(GetSpecialFolder(sfProfile), QDir::homePath());
    // A folder number that is not known gives an empty path, not an error.
    EXPECT_EQ(GetSpecialFolder(-1), QString());
}
