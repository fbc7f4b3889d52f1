#include "foundation/FindFile.h"

#include "support/TestEnv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

// root: a.dat b.txt c.dat d.dat e.txt .hidden.dat, sub/ (f.dat, deeper/g.dat), .hid/h.dat,
// link -> sub
class FindFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Root = test::makeTempDir() + QLatin1Char('/');
        QDir(Root).mkpath(QStringLiteral("sub/deeper"));
        QDir(Root).mkpath(QStringLiteral(".hid"));
        for (const char *Name : {"a.dat", "b.txt", "c.dat", "d.dat", "e.txt", ".hidden.dat", "sub/f.dat",
                                 "sub/deeper/g.dat", ".hid/h.dat"})
            Touch(QString::fromLatin1(Name), "1234");
        QFile::link(Root + QStringLiteral("sub"), Root + QStringLiteral("link"));
    }

    void Touch(const QString &Name, const QByteArray &Content)
    {
        QFile File(Root + Name);
        ASSERT_TRUE(File.open(QIODevice::WriteOnly));
        File.write(Content);
    }

    QStringList Search(TFindFile &Find)
    {
        Find.SetPath(Root);
        Find.SearchForFiles();
        QStringList Relative;
        for (const QString &Name : Find)
            Relative << Name.mid(Root.size());
        return Relative;
    }

    QString Root;
};

} // namespace

TEST(FindFile, MaskMatching)
{
    struct Case
    {
        const char *Name, *Mask;
        bool Matches;
    };
    const Case Cases[] = {
        {"a.txt", "*.TXT", true}, {"noext", "*.*", true},   {"abc", "a?c", true},       {"abc", "a?", false},
        {"a.b.c", "*.c", true},   {"a.dat", "*.dat", true}, {"a.data", "*.dat", false}, {"x", "*", true},
        {"ab", "a*b*", true},     {"ba", "a*", false},
    };
    for (const Case &C : Cases)
        EXPECT_EQ(TFindFile::MatchesMask(QString::fromLatin1(C.Name), QString::fromLatin1(C.Mask)), C.Matches)
            << C.Name << " " << C.Mask;
}

TEST_F(FindFileTest, PathTakesOffQuotesAndAddsTheDelimiter)
{
    TFindFile Find;
    const QString Folder = Root + QStringLiteral("sub");
    Find.SetPath(QLatin1Char('"') + Folder + QLatin1Char('"'));
    EXPECT_EQ(Find.Path(), Folder + QLatin1Char('/'));
    EXPECT_TRUE(Find.PathIsValid());
    Find.SetPath(Root + QStringLiteral("missing"));
    EXPECT_FALSE(Find.PathIsValid());
    Find.SearchForFiles();
    EXPECT_TRUE(Find.isEmpty());

    // The same folder set again once it exists is searched.
    ASSERT_TRUE(QDir().mkpath(Root + QStringLiteral("missing")));
    Find.SetPath(Root + QStringLiteral("missing"));
    EXPECT_TRUE(Find.PathIsValid());
}

TEST_F(FindFileTest, DefaultsListVisibleFilesOnly)
{
    TFindFile Find;
    EXPECT_EQ(Find.FileMask(), QStringLiteral("*.*"));
    EXPECT_EQ(Find.FileAge(), 30);
    EXPECT_EQ(Search(Find), QStringList({"a.dat", "b.txt", "c.dat", "d.dat", "e.txt"}));
}

TEST_F(FindFileTest, SubfoldersComeAfterTheirFolderDepthFirst)
{
    TFindFile Find;
    Find.SetFileMask(QStringLiteral("*.dat"));
    Find.SetInSubFolders(true);
    EXPECT_EQ(Search(Find), QStringList({"a.dat", "c.dat", "d.dat", "sub/f.dat", "sub/deeper/g.dat"}));
}

TEST_F(FindFileTest, AttributesAdmitHiddenEntriesAndFolders)
{
    TFindFile Find;
    TFileAttr Attr;
    Attr.set(ffaHidden).set(ffaDirectory);
    Find.SetFileAttr(Attr);
    Find.SetInSubFolders(true);
    Find.SetFileMask(QStringLiteral("*i*"));
    EXPECT_EQ(Search(Find), QStringList({".hid", ".hidden.dat", "link"}));
    // The symbolic link is not followed, and the hidden folder is not searched.
    Find.SetFileMask(QStringLiteral("*h*"));
    EXPECT_EQ(Search(Find), QStringList({".hid", ".hidden.dat"}));
    Find.SetFileMask(QStringLiteral("*f*"));
    EXPECT_EQ(Search(Find), QStringList({"sub/f.dat"}));
    Find.SetFileMask(QStringLiteral("*.*"));
    Find.SetInSubFolders(false);
    Find.SetIncludeDirectory(true);
    EXPECT_EQ(Search(Find).mid(0, 2), QStringList({".", ".."}));
}

TEST_F(FindFileTest, FirstEntriesOnlyCountAcrossSubfolders)
{
    TFindFile Find;
    Find.SetWhichFile(3);
    Find.SetFileAge(2);
    EXPECT_EQ(Search(Find), QStringList({"a.dat", "b.txt"}));
    Find.SetInSubFolders(true);
    EXPECT_EQ(Search(Find).size(), 2);
}

TEST_F(FindFileTest, AgeAndSizeSelections)
{
    QFile Old(Root + QStringLiteral("b.txt"));
    ASSERT_TRUE(Old.open(QIODevice::ReadWrite));
    ASSERT_TRUE(Old.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
    Old.close();
    Touch(QStringLiteral("e.txt"), "123456789");

    TFindFile Find;
    Find.SetFileMask(QStringLiteral("*.txt"));
    Find.SetWhichFile(1);
    Find.SetFileAge(0);
    EXPECT_EQ(Search(Find), QStringList({"e.txt"}));
    Find.SetWhichFile(2);
    Find.SetFileAge(2);
    EXPECT_EQ(Search(Find), QStringList({"b.txt"}));
    Find.SetWhichFile(4);
    Find.SetFileAge(4);
    EXPECT_EQ(Search(Find), QStringList({"e.txt"}));
}
