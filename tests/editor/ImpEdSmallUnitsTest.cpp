// The editor's small units: the recent-file list, the secrets of a shown package text, the quoted
// list texts of a connection, the date masks and the sample of a listener.

#include "editor/ImpEdMappingCommands.h"
#include "editor/ImpEdModel.h"
#include "editor/ImpEdRecentFiles.h"
#include "editor/ImpEdSecrets.h"
#include "editor/ImpEdSourceSample.h"
#include "ui/ZelListText.h"

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

QStringList Entries(const TRecentFiles &Recent)
{
    QStringList entries;
    for (int i = 0; i < TRecentFiles::Count; ++i)
        entries.append(Recent.Entry(i));
    return entries;
}

TEST(ImpEdRecentFiles, ASixthPackageDropsTheOldestAndAKnownOneChangesNothing)
{
    TRecentFiles recent;
    for (const char *name : {"a.qpk", "b.qpk", "c.qpk"})
        EXPECT_TRUE(recent.Add(QString::fromLatin1(name)));
    EXPECT_EQ(Entries(recent), QStringList({"a.qpk", "b.qpk", "c.qpk", "", ""}));
    EXPECT_TRUE(recent.Add("d.qpk"));
    EXPECT_TRUE(recent.Add("e.qpk"));
    EXPECT_TRUE(recent.Add("f.qpk"));
    EXPECT_EQ(Entries(recent), QStringList({"f.qpk", "a.qpk", "b.qpk", "c.qpk", "d.qpk"}));
    // A menu accelerator does not hide a known name; names compare with their case.
    recent.SetEntry(2, "&b.qpk");
    EXPECT_FALSE(recent.Add("b.qpk"));
    EXPECT_TRUE(recent.Add("B.qpk"));
    EXPECT_EQ(Entries(recent), QStringList({"B.qpk", "f.qpk", "a.qpk", "&b.qpk", "c.qpk"}));
}

TEST(ImpEdSecrets, SecretsAreMaskedAndComeBackUnlessChanged)
{
    const QStringList real = {
        "Password=s3cret",
        "Client_Secret=",
        "Security_Token=tok",
        "ProxyPass=pp",
        "OdbcDsnName=DRIVER={PostgreSQL Unicode};UID=joe;PWD={a;b};Server=h",
        "Server=DRIVER=SQLite3;Database=sample.db",
        "Notes=Password=kept as text",
        "Password=s3cret",
    };
    const QStringList shown = MaskSecrets(real);
    EXPECT_EQ(shown, QStringList({"Password=********", "Client_Secret=", "Security_Token=********",
                                  "ProxyPass=********",
                                  "OdbcDsnName=DRIVER={PostgreSQL Unicode};UID=joe;PWD=********;Server=h",
                                  "Server=DRIVER=SQLite3;Database=sample.db", "Notes=Password=kept as text",
                                  "Password=********"}));
    EXPECT_TRUE(HoldsSecret(real));
    EXPECT_FALSE(HoldsSecret({"Password=", "Server=DRIVER=SQLite3;Database=sample.db"}));

    EXPECT_EQ(RestoreSecrets(shown, real), real);
    QStringList edited = shown;
    edited[0] = "Password=new";
    edited.insert(2, "Description=added");
    QStringList expected = real;
    expected[0] = "Password=new";
    expected.insert(2, "Description=added");
    // The unchanged masked lines take their real lines in order: the last one gets the second secret.
    expected[8] = "Password=s3cret";
    EXPECT_EQ(RestoreSecrets(edited, real), expected);
}

TEST(ZelListText, EntriesWithBlanksSeparatorsOrQuotesAreQuoted)
{
    const struct
    {
        QStringList Entries;
        QString Text;
    } cases[] = {
        {{"orders"}, "orders"},
        {{"dbo.Orders", "Sales"}, "dbo.Orders;Sales"},
        {{"Order Details"}, "\"Order Details\""},
        {{"a;b", "say \"hi\""}, "\"a;b\";\"say \"\"hi\"\"\""},
        {{""}, ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ListText(c.Entries, QLatin1Char(';')), c.Text);
        if (!c.Text.isEmpty()) {
            EXPECT_EQ(SplitListText(c.Text, QLatin1Char(';')), c.Entries);
        }
    }
    EXPECT_EQ(ListText({"{CR}+{LF}", "{LF}"}, QLatin1Char(',')), "{CR}+{LF},{LF}");
    EXPECT_TRUE(SplitListText(QString(), QLatin1Char(';')).isEmpty());
}

TEST(DefaultDateFormats, TwentyOneMasks)
{
    const QStringList masks = DefaultDateFormats();
    EXPECT_EQ(masks.size(), 21);
    EXPECT_EQ(masks.count("YYYYMMDD"), 2);
    EXPECT_EQ(masks.constFirst(), "D/M/YY");
    EXPECT_EQ(masks.constLast(), "YYYY-MM-DD HH:NN:SS.FFF");
}

// A listener waits for its peers: the sample grid would freeze the window, so it reads none.
TEST(ImpEdSourceSample, AListenerIsNotStartedForTheSample)
{
    for (const TDataSourceType kind : {dsHL7, dsHTTP}) {
        TImpEdModel editor;
        editor.FRConnection.ConnectionType = kind;
        editor.FRConnection.Logon.Port = 1;
        TImpEdSourceSample sample;
        EXPECT_EQ(sample.Load(editor, 10, QString()), -1) << kind;
    }
}

} // namespace
