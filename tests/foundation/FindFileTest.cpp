/*
 * Checks which files TFindFile lists for a given path, mask, attribute set, and age or size
 * selection. The fixture builds a small folder tree before each of its tests; a test puts the
 * selections on its own TFindFile and mostly hands it to Search, which sets the path, runs the
 * search and returns the hits relative to the root. Selections stay on the object between
 * searches, so a later step in a test builds on the settings before it. The expected lists fix the
 * order of the hits as well as the hits themselves.
 */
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
        // Root ends in a slash, so names can be appended to it directly and Search can cut it off
        // by length alone.
        Root = test::makeTempDir() + QLatin1Char('/');
        QDir(Root).mkpath(QStringLiteral("sub/deeper"));
        QDir(Root).mkpath(QStringLiteral(".hid"));
        for (const char *name : {"a.dat", "b.txt", "c.dat", "d.dat", "e.txt", ".hidden.dat", "sub/f.dat",
                                 "sub/deeper/g.dat", ".hid/h.dat"})
            Touch(QString::fromLatin1(name), "1234");
        // The target is a folder, so a search that followed links would list its files a second
        // time.
        QFile::link(Root + QStringLiteral("sub"), Root + QStringLiteral("link"));
    }

    // The assertion leaves only this helper when the file can't be opened; the calling test goes
    // on. Opening for writing empties an existing file, so the helper also replaces content, and
    // the QFile closes it on return.
    void Touch(const QString &Name, const QByteArray &Content)
    {
        QFile file(Root + Name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Content);
    }

    QStringList Search(TFindFile &Find)
    {
        Find.SetPath(Root);
        Find.SearchForFiles();
        QStringList relative;
        for (const QString &name : Find)
            relative << name.mid(Root.size());
        return relative;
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
    // Matching ignores case, "*.*" also takes a name without a dot, and a mask must cover the
    // whole name: "*.dat" refuses "a.data".
    const Case cases[] = {
        {"a.txt", "*.TXT", true}, {"noext", "*.*", true},   {"abc", "a?c", true},       {"abc", "a?", false},
        {"a.b.c", "*.c", true},   {"a.dat", "*.dat", true}, {"a.data", "*.dat", false}, {"x", "*", true},
        {"ab", "a*b*", true},     {"ba", "a*", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TFindFile::MatchesMask(QString::fromLatin1(c.Name), QString::fromLatin1(c.Mask)), c.Matches)
            << c.Name << " " << c.Mask;
}

TEST_F(FindFileTest, PathTakesOffQuotesAndAddsTheDelimiter)
{
    TFindFile find;
    const QString folder = Root + QStringLiteral("sub");
    find.SetPath(QLatin1Char('"') + folder + QLatin1Char('"'));
    EXPECT_EQ(find.Path(), folder + QLatin1Char('/'));
    EXPECT_TRUE(find.PathIsValid());
    find.SetPath(Root + QStringLiteral("missing"));
    // A missing folder is no error: the path counts as invalid and the search gives an empty list.
    EXPECT_FALSE(find.PathIsValid());
    find.SearchForFiles();
    EXPECT_TRUE(find.isEmpty());

    // The same folder set again once it exists is searched.
    ASSERT_TRUE(QDir().mkpath(Root + QStringLiteral("missing")));
    // The text is the same as before, so SetPath has to look at the disk again even for an
    // unchanged path.
    find.SetPath(Root + QStringLiteral("missing"));
    EXPECT_TRUE(find.PathIsValid());
}

TEST_F(FindFileTest, DefaultsListVisibleFilesOnly)
{
    TFindFile find;
    EXPECT_EQ(find.FileMask(), QStringLiteral("*.*"));
    EXPECT_EQ(find.FileAge(), 30);
    EXPECT_EQ(Search(find), QStringList({"a.dat", "b.txt", "c.dat", "d.dat", "e.txt"}));
}

TEST_F(FindFileTest, SubfoldersComeAfterTheirFolderDepthFirst)
{
    TFindFile find;
    find.SetFileMask(QStringLiteral("*.dat"));
    find.SetInSubFolders(true);
    // The files of sub come before those of sub/deeper. The file in .hid is missing because hidden
    // folders are skipped, and link adds no second f.dat.
    EXPECT_EQ(Search(find), QStringList({"a.dat", "c.dat", "d.dat", "sub/f.dat", "sub/deeper/g.dat"}));
}

TEST_F(FindFileTest, AttributesAdmitHiddenEntriesAndFolders)
{
    TFindFile find;
    TFileAttr attr;
    attr.set(ffaHidden).set(ffaDirectory);
    find.SetFileAttr(attr);
    find.SetInSubFolders(true);
    find.SetFileMask(QStringLiteral("*i*"));
    EXPECT_EQ(Search(find), QStringList({".hid", ".hidden.dat", "link"}));
    // The symbolic link is not followed, and the hidden folder is not searched.
    find.SetFileMask(QStringLiteral("*h*"));
    // h.dat in .hid fits this mask too, so its absence shows that a hidden folder is listed but
    // not entered.
    EXPECT_EQ(Search(find), QStringList({".hid", ".hidden.dat"}));
    find.SetFileMask(QStringLiteral("*f*"));
    EXPECT_EQ(Search(find), QStringList({"sub/f.dat"}));
    find.SetFileMask(QStringLiteral("*.*"));
    find.SetInSubFolders(false);
    find.SetIncludeDirectory(true);
    // Only the first two hits are compared, because the ordinary entries follow them.
    EXPECT_EQ(Search(find).mid(0, 2), QStringList({".", ".."}));
}

TEST_F(FindFileTest, FirstEntriesOnlyCountAcrossSubfolders)
{
    TFindFile find;
    // With selection 3 the number given to SetFileAge is a count of entries, not an age.
    find.SetWhichFile(3);
    find.SetFileAge(2);
    EXPECT_EQ(Search(find), QStringList({"a.dat", "b.txt"}));
    find.SetInSubFolders(true);
    // Without the shared count, sub and sub/deeper would add their own files to the two from the
    // root.
    EXPECT_EQ(Search(find).size(), 2);
}

TEST_F(FindFileTest, AgeAndSizeSelections)
{
    QFile old(Root + QStringLiteral("b.txt"));
    // ReadWrite keeps the four bytes of b.txt, where WriteOnly would empty it. Setting the time
    // needs the file open.
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
    old.close();
    // Now e.txt is both the newer and the larger text file: nine bytes written just now, against
    // four bytes dated three days back.
    Touch(QStringLiteral("e.txt"), "123456789");

    TFindFile find;
    find.SetFileMask(QStringLiteral("*.txt"));
    find.SetWhichFile(1);
    find.SetFileAge(0);
    EXPECT_EQ(Search(find), QStringList({"e.txt"}));
    // Selection 2 turns the age test round: with 2 days, the three-day-old b.txt is listed and
    // e.txt is not.
    find.SetWhichFile(2);
    find.SetFileAge(2);
    EXPECT_EQ(Search(find), QStringList({"b.txt"}));
    // Selection 4 compares sizes: with the number 4, nine bytes are listed and exactly four bytes
    // are not.
    find.SetWhichFile(4);
    find.SetFileAge(4);
    EXPECT_EQ(Search(find), QStringList({"e.txt"}));
}
