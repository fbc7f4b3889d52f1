// The directory component against the test slapd (tests/servers/slapd-start.sh): searches with
// paging, value texts, membership both ways, protected log-ons, and the object operations.

#include "connectors/NTADS2.h"

#include "foundation/ZelException.h"
#include "platform/ldap/LdapConnection.h"
#include "platform/ldap/LdapEscape.h"
#include "support/SystemSources.h"

#include <QFile>

#include <gtest/gtest.h>

#include <ldap.h>

#include <unistd.h>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

const QString Base = QStringLiteral("dc=ferrolin,dc=test");
const QString Alice = QStringLiteral("cn=Alice Archer,ou=People,dc=ferrolin,dc=test");
const QString Staff = QStringLiteral("LDAP://cn=Staff,ou=Groups,dc=ferrolin,dc=test");

// A name format the component does not translate (the platform's display name).
constexpr qint32 nfDisplayNameForTests = 4;

class Directory : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!UseTestDirectory()) {
            FERROLIN_REQUIRE_SERVER(slapd, serverFacts(QStringLiteral("slapd")));
        }
        Ads = std::make_unique<TNTADS2>();
    }

    // Rows of a search as "|"-joined values.
    QStringList Search(const QString &Path, const QString &Category, const QString &Filter,
                       const QStringList &Fields)
    {
        QStringList rows;
        Ads->Search.SearchPath = Path;
        Ads->Search.SearchSubs = true;
        Ads->Search.ObjectCatagory = Category;
        Ads->Search.SearchFilter = Filter;
        Ads->Fields = Fields;
        Ads->OnSearch = [&](TNTADS2 &, const QString &, const QString &, qint64, qint32, bool &) {
            rows << Ads->Values.join(QLatin1Char('|'));
        };
        Ads->ExecuteSearch(0);
        return rows;
    }

    // A name no other test (nor an earlier run) uses.
    static QString Unique(const QString &Name)
    {
        return Name + QString::number(::getpid()) + QLatin1Char('-') +
               QString::number(QDateTime::currentMSecsSinceEpoch());
    }

    std::unique_ptr<TNTADS2> Ads;
};

TEST(DirectoryTexts, NamesPathsAndEscapes)
{
    EXPECT_EQ(TNTADS2::CorrectDomain(QStringLiteral("corp")), QStringLiteral("corp"));
    EXPECT_EQ(TNTADS2::CorrectDomain(QStringLiteral("a.b.c")), QStringLiteral("DC=a,DC=b,DC=c"));
    EXPECT_EQ(TNTADS2::ToDotname(QStringLiteral("DC=a,DC=b,DC=c")), QStringLiteral("a.b.c"));
    EXPECT_EQ(TNTADS2::ToDotname(QStringLiteral("OU=x,DC=a")), QStringLiteral("x.a"));
    EXPECT_EQ(TNTADS2::ToDotname(QStringLiteral("plain")), QStringLiteral("plain"));
    EXPECT_EQ(TNTADS2::GetClassIndex(QStringLiteral("user")), objUser);
    EXPECT_EQ(TNTADS2::GetClassIndex(QStringLiteral("User")), objUser);
    EXPECT_EQ(TNTADS2::GetClassIndex(QStringLiteral("contact")), objUnknown);
    EXPECT_EQ(TNTADS2::Translateerror(QStringLiteral("The object already exists")), 0x800700B7u);
    EXPECT_EQ(TNTADS2::Translateerror(QStringLiteral("No such object")), 0u);

    const std::pair<const char *, const char *> filters[] = {
        {"Smith*", "Smith*"}, {"*)(objectClass=*", "*\\29\\28objectClass=*"}, {"a\\b", "a\\5cb"}};
    for (const auto &[value, escaped] : filters)
        EXPECT_EQ(EscapeFilterValue(QString::fromUtf8(value), true), QString::fromUtf8(escaped)) << value;
    EXPECT_EQ(EscapeFilterValue(QStringLiteral("a*"), false), QStringLiteral("a\\2a"));
    const std::pair<const char *, const char *> names[] = {{"Smith, John", "Smith\\, John"},
                                                           {"#1 a+b", "\\#1 a\\+b"},
                                                           {" edge ", "\\ edge\\ "},
                                                           {"x=\"<y>\";", "x\\=\\\"\\<y\\>\\\"\\;"}};
    for (const auto &[value, escaped] : names)
        EXPECT_EQ(EscapeDnValue(QString::fromUtf8(value)), QString::fromUtf8(escaped)) << value;
}

TEST_F(Directory, DomainFactsFromTheConfiguredBaseAndTheDirectory)
{
    const QString owner =
        QStringLiteral("cn=NTDS Settings,cn=%1,cn=Servers,cn=Harbour,cn=Sites,cn=Configuration,") + Base;
    EXPECT_EQ(Ads->Info.Forest, Base);
    // The short name is the one the domain's cross-reference gives, not its first DNS label.
    EXPECT_EQ(Ads->Info.SDomain, QStringLiteral("FERROLAB"));
    EXPECT_EQ(Ads->Info.PDCEmulator, owner.arg(QStringLiteral("DC1")));
    EXPECT_EQ(Ads->Info.Schema, owner.arg(QStringLiteral("DC2")));
    EXPECT_TRUE(Ads->Info.Native);
    EXPECT_EQ(Ads->Info.Site, QStringLiteral("Harbour"));
    // Anonymous: nobody is logged on.
    EXPECT_EQ(Ads->Info.Username, QString());
    EXPECT_EQ(Ads->Lasterror, 0u) << Ads->LasterrorS.toStdString();

    const std::optional<ServerInfo> ldaps = serverFacts(QStringLiteral("slapd-ldaps"));
    ASSERT_TRUE(ldaps);
    Ads->Logon = {ldaps->user, ldaps->password, true};
    Ads->GetInfo();
    EXPECT_EQ(Ads->Info.Username, Alice);
    EXPECT_EQ(Ads->Lasterror, 0u) << Ads->LasterrorS.toStdString();

    // Without a configured base the directory's root entry names the domain.
    ASSERT_EQ(ldap_set_option(nullptr, LDAP_OPT_DEFBASE, nullptr), LDAP_OPT_SUCCESS);
    TNTADS2 unconfigured;
    ldap_set_option(nullptr, LDAP_OPT_DEFBASE, Base.toUtf8().constData());
    EXPECT_EQ(unconfigured.Info.Domain, Base);
    EXPECT_EQ(unconfigured.Info.Forest, Base);
    EXPECT_EQ(unconfigured.Lasterror, 0u) << unconfigured.LasterrorS.toStdString();
}

TEST_F(Directory, NameTranslations)
{
    const QString bob = QStringLiteral("cn=Bob Baker,ou=People,dc=ferrolin,dc=test");
    const struct
    {
        const char *name;
        qint32 from, to;
        QString expected;
    } translations[] = {
        {"cn=Alice Archer,ou=People,dc=ferrolin,dc=test", nfDistinguishedName, nfCanonicalName,
         QStringLiteral("ferrolin.test/People/Alice Archer")},
        {"cn=Alice Archer,ou=People,dc=ferrolin,dc=test", nfDistinguishedName, nfCanonicalNameEx,
         QStringLiteral("ferrolin.test/People\nAlice Archer")},
        {"ferrolin.test/People/Alice Archer", nfCanonicalName, nfDistinguishedName, Alice},
        {"ferrolin.test/people\nALICE ARCHER", nfCanonicalNameEx, nfDistinguishedName, Alice},
        // The kind of each name comes from the directory: Configuration is no organisational unit.
        {"ferrolin.test/Configuration/Schema", nfCanonicalName, nfDistinguishedName,
         QStringLiteral("cn=Schema,cn=Configuration,dc=ferrolin,dc=test")},
        {"dc=ferrolin,dc=test", nfDistinguishedName, nfCanonicalName, QStringLiteral("ferrolin.test/")},
        {"ferrolin.test/", nfCanonicalName, nfDistinguishedName, Base},
        {"FERROLAB\\alice", nfDownLevelName, nfDistinguishedName, Alice},
        {"ferrolab/alice", nfDownLevelName, nfUserPrincipalName, QStringLiteral("alice@ferrolin.test")},
        {"cn=Bob Baker,ou=People,dc=ferrolin,dc=test", nfDistinguishedName, nfDownLevelName,
         QStringLiteral("FERROLAB\\bob")},
        {"alice@ferrolin.test", nfUserPrincipalName, nfCanonicalName,
         QStringLiteral("ferrolin.test/People/Alice Archer")},
        {"cn=Alice Archer,ou=People,dc=ferrolin,dc=test", nfDistinguishedName, nfUserPrincipalName,
         QStringLiteral("alice@ferrolin.test")},
        {"FERROLAB/bob", nfUnknownName, nfDistinguishedName, bob},
        {"ferrolin.test/People/Bob Baker", nfUnknownName, nfDistinguishedName, bob},
        {"alice@ferrolin.test", nfUnknownName, nfDownLevelName, QStringLiteral("FERROLAB\\alice")},
    };
    for (const auto &t : translations) {
        EXPECT_EQ(Ads->NameTranslate(QString::fromUtf8(t.name), t.from, t.to), t.expected)
            << t.name << " " << t.from << ">" << t.to << ": " << Ads->LasterrorS.toStdString();
        EXPECT_EQ(Ads->Lasterror, 0u) << t.name;
    }

    const struct
    {
        const char *name;
        qint32 from, to;
        quint32 code;
    } failures[] = {
        {"FERROLAB\\nobody", nfDownLevelName, nfDistinguishedName, 0x80072116},
        {"OTHER\\alice", nfDownLevelName, nfDistinguishedName, 0x80072116},
        {"ferrolin.test/People/Nobody", nfCanonicalName, nfDistinguishedName, 0x80072116},
        {"nowhere.test/People/Alice Archer", nfCanonicalName, nfDistinguishedName, 0x80072116},
        {"team@ferrolin.test", nfUserPrincipalName, nfDistinguishedName, 0x80072117},
        {"cn=Bob Baker,ou=People,dc=ferrolin,dc=test", nfDistinguishedName, nfUserPrincipalName, 0x80072118},
        {"ou=People,dc=ferrolin,dc=test", nfDistinguishedName, nfDownLevelName, 0x80072118},
        {"cn=x,o=Example", nfDistinguishedName, nfCanonicalName, 0x8007211A},
        {"alice", nfDistinguishedName, nfCanonicalName, 0x8007211A},
        {"Alice Archer", nfDisplayNameForTests, nfDistinguishedName, 0x80070057},
    };
    for (const auto &f : failures) {
        EXPECT_EQ(Ads->NameTranslate(QString::fromUtf8(f.name), f.from, f.to), QString()) << f.name;
        EXPECT_EQ(Ads->Lasterror, f.code) << f.name << ": " << Ads->LasterrorS.toStdString();
        EXPECT_FALSE(Ads->LasterrorS.isEmpty()) << f.name;
    }

    // "/", "\\" and "," inside a name survive both ways through the server's own spelling.
    Ads->Logon = {QStringLiteral("cn=admin,") + Base, serverFacts(QStringLiteral("slapd"))->password, true};
    const QString name = Unique(QStringLiteral("Lee/Ann\\Jr, "));
    ASSERT_TRUE(Ads->CreateUser(QStringLiteral("LDAP://ou=Scratch,") + Base, name, QString(),
                                QStringLiteral("S3cret!")))
        << Ads->LasterrorS.toStdString();
    const QString dn = QStringLiteral("CN=") + EscapeDnValue(name) + QStringLiteral(",ou=Scratch,") + Base;
    const QString canonical = Ads->NameTranslate(dn, nfDistinguishedName, nfCanonicalName);
    EXPECT_EQ(canonical, QStringLiteral("ferrolin.test/Scratch/") +
                             QString(name)
                                 .replace(QStringLiteral("\\"), QStringLiteral("\\\\"))
                                 .replace(QStringLiteral("/"), QStringLiteral("\\/")));
    const QString back = Ads->NameTranslate(canonical, nfCanonicalName, nfDistinguishedName);
    EXPECT_EQ(Ads->NameTranslate(back, nfDistinguishedName, nfDownLevelName),
              QStringLiteral("FERROLAB\\") + name)
        << back.toStdString();
    EXPECT_TRUE(Ads->DeleteObject(QStringLiteral("LDAP://ou=Scratch,") + Base, QStringLiteral("user"),
                                  QStringLiteral("CN=") + EscapeDnValue(name)));
}

TEST_F(Directory, PagedSearchOverThousandsOfEntries)
{
    QStringList found;
    int stops = 0;
    Ads->OnSearchStop = [&](TNTADS2 &, qint32) { ++stops; };
    Ads->Search.SearchPath = QStringLiteral("LDAP://ou=Bulk,") + Base;
    Ads->Search.SearchSubs = true;
    Ads->Search.ObjectCatagory = QStringLiteral("user");
    Ads->Search.SearchFilter = QStringLiteral("CN=bulk*");
    Ads->Fields = {QStringLiteral("cn")};
    EXPECT_TRUE(Ads->ExecuteSearch(&found, 0));
    EXPECT_EQ(Ads->Lasterror, 0u) << Ads->LasterrorS.toStdString();
    EXPECT_EQ(found.size(), 2500);
    EXPECT_EQ(found.count(QStringLiteral("cn=bulk1234,ou=Bulk,dc=ferrolin,dc=test")), 1);
    EXPECT_EQ(stops, 1);

    // Abort after the first row ends the search; the stop event still comes.
    int rows = 0;
    Ads->OnSearch = [&](TNTADS2 &, const QString &, const QString &, qint64, qint32, bool &Abort) {
        ++rows;
        Abort = true;
    };
    Ads->ExecuteSearch(0);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(stops, 2);
}

TEST_F(Directory, ValueTexts)
{
    const QStringList rows =
        Search(QStringLiteral("LDAP://") + Base, QStringLiteral("user"), QStringLiteral("CN=Alice*"),
               {QStringLiteral("distinguishedName"), QStringLiteral("objectSid"),
                QStringLiteral("whenCreated"), QStringLiteral("pwdLastSet"), QStringLiteral("lastLogon"),
                QStringLiteral("instanceType"), QStringLiteral("distinguisedName"), QStringLiteral("mail")});
    ASSERT_EQ(rows, QStringList{Alice + QStringLiteral("|01AB0102|2024-01-31 12:00:00.000||2024-01-17 "
                                                       "21:20:00.000|4||alice@ferrolin.test")});
    EXPECT_EQ(Search(QStringLiteral("LDAP://") + Base, QStringLiteral("user"), QStringLiteral("CN=Bob*"),
                     {QStringLiteral("description")}),
              QStringList{QStringLiteral("Grüße aus Köln")});
}

TEST_F(Directory, FilterValuesCannotWidenTheSearch)
{
    EXPECT_TRUE(Ads->locateobjects(QStringLiteral("user"), QStringLiteral("*)(objectClass=*")).isEmpty());
    EXPECT_EQ(Ads->Lasterror, 0u) << Ads->LasterrorS.toStdString();
    EXPECT_EQ(Ads->locateobjects(QStringLiteral("user"), QStringLiteral("Carol*")),
              QStringList{QStringLiteral("cn=Carol Cook,ou=People,dc=ferrolin,dc=test")});
}

TEST_F(Directory, MembershipBothWays)
{
    EXPECT_EQ(Ads->EnumUser(QStringLiteral("LDAP://") + Alice),
              (QStringList{QStringLiteral("LDAP://cn=Staff,ou=Groups,dc=ferrolin,dc=test"),
                           QStringLiteral("LDAP://cn=Engineers,ou=Groups,dc=ferrolin,dc=test")}));
    EXPECT_TRUE(Ads->EnumUser(QStringLiteral("cn=Dave Nogroup,ou=People,dc=ferrolin,dc=test")).isEmpty());
    EXPECT_EQ(Ads->Lasterror, 0u);

    // Staff and Engineers hold each other; Alice is in both and is listed once.
    int starts = 0;
    int stops = 0;
    Ads->OnEnumStart = [&](TNTADS2 &, qint32) { ++starts; };
    Ads->OnEnumStop = [&](TNTADS2 &, qint32) { ++stops; };
    EXPECT_EQ(Ads->GetAllusers(Staff),
              (QStringList{QStringLiteral("LDAP://cn=Alice Archer,ou=People,dc=ferrolin,dc=test"),
                           QStringLiteral("LDAP://cn=Bob Baker,ou=People,dc=ferrolin,dc=test"),
                           QStringLiteral("LDAP://cn=Carol Cook,ou=People,dc=ferrolin,dc=test")}));
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(stops, 1);

    // What cannot be opened answers empty with the reason, not a made-up text.
    EXPECT_TRUE(Ads->EnumUser(QStringLiteral("LDAP://cn=Nobody,ou=People,dc=ferrolin,dc=test")).isEmpty());
    EXPECT_NE(Ads->Lasterror, 0u);
    EXPECT_TRUE(Ads->LasterrorS.contains(QStringLiteral("cn=Nobody"))) << Ads->LasterrorS.toStdString();
    EXPECT_TRUE(
        Ads->GetAllusers(QStringLiteral("LDAP://cn=Nothing,ou=Groups,dc=ferrolin,dc=test")).isEmpty());
    EXPECT_EQ(Ads->Lasterror, 201u);
    EXPECT_EQ(Ads->LasterrorS,
              QStringLiteral(
                  "The requested group cannot be located LDAP://cn=Nothing,ou=Groups,dc=ferrolin,dc=test"));
}

TEST_F(Directory, LogOnsAreProtectedAndChecked)
{
    const std::optional<ServerInfo> ldaps = serverFacts(QStringLiteral("slapd-ldaps"));
    ASSERT_TRUE(ldaps);
    // Alice logs on over StartTLS to the server the path names, and over ldaps.
    const QString named =
        QStringLiteral("LDAP://127.0.0.1:%1/").arg(serverFacts(QStringLiteral("slapd"))->port) + Alice;
    Ads->Logon = {ldaps->user, ldaps->password, true};
    EXPECT_TRUE(Ads->ObjectExists(named)) << Ads->LasterrorS.toStdString();
    EXPECT_EQ(Ads->GetClass(QStringLiteral("LDAP://") + Alice), QStringLiteral("user"));
    const QString overLdaps = QStringLiteral("ldaps://127.0.0.1:%1").arg(ldaps->port);
    EXPECT_NO_THROW(TLdapConnection(overLdaps, true, ldaps->user, ldaps->password));

    Ads->Logon.Password = QStringLiteral("wrong");
    EXPECT_FALSE(Ads->ObjectExists(named));
    EXPECT_EQ(Ads->Lasterror, 0x80072010u + 49);
    EXPECT_TRUE(Ads->LasterrorS.contains(QStringLiteral("refused the log-on")))
        << Ads->LasterrorS.toStdString();
    // An empty password would be an unauthenticated bind that checks nothing.
    Ads->Logon.Password.clear();
    EXPECT_FALSE(Ads->ObjectExists(named));
    EXPECT_TRUE(Ads->LasterrorS.startsWith(QStringLiteral("A password is needed")))
        << Ads->LasterrorS.toStdString();

    // A server whose certificate no trusted authority signed is not talked to at all.
    const QString otherAuthorities = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
    if (QFile::exists(otherAuthorities)) {
        qputenv("FERROLIN_CA_FILE", otherAuthorities.toUtf8());
        TNTADS2 untrusting;
        untrusting.Logon = {ldaps->user, ldaps->password, true};
        EXPECT_FALSE(untrusting.ObjectExists(named));
        EXPECT_EQ(untrusting.Lasterror, 0x8007203Au) << untrusting.LasterrorS.toStdString();
        qputenv("FERROLIN_CA_FILE", testCaFile().toUtf8());
    }
}

TEST_F(Directory, ObjectsUsersAndGroups)
{
    const QString scratch = QStringLiteral("LDAP://ou=Scratch,") + Base;
    const QString name = Unique(QStringLiteral("Smith, John "));
    Ads->Logon = {QStringLiteral("cn=admin,") + Base, serverFacts(QStringLiteral("slapd"))->password, true};

    ASSERT_TRUE(Ads->CreateUser(scratch, name, QString(), QStringLiteral("S3cret!")))
        << Ads->LasterrorS.toStdString();
    const QString userPath =
        QStringLiteral("LDAP://CN=") + EscapeDnValue(name) + QStringLiteral(",ou=Scratch,") + Base;
    const TADsRef user = Ads->OpenUser(userPath);
    ASSERT_TRUE(user) << Ads->LasterrorS.toStdString();
    EXPECT_EQ(Ads->GetPropertyValue(user, QStringLiteral("sAMAccountName")).toString(), name);
    EXPECT_EQ(Ads->GetPropertyValue(user, QStringLiteral("userAccountControl")).toLongLong(), 512);
    EXPECT_THROW(Ads->GetPropertyValue(user, QStringLiteral("mail")), EZelError);
    const rObjData info = Ads->GetObjectInfo(user);
    EXPECT_EQ(info.Class_, QStringLiteral("user"));
    EXPECT_EQ(info.Index, objUser);
    EXPECT_EQ(info.Parent, scratch);
    EXPECT_GT(info.Created, 45000.0);
    EXPECT_TRUE(Ads->GetPropertyList(userPath, true).contains(QStringLiteral("cn")));
    EXPECT_TRUE(Ads->GetPropertyList(userPath, false).contains(QStringLiteral("sAMAccountName")));
    EXPECT_EQ(
        Ads->GetPropertyValue(Ads->OpenIADS(QStringLiteral("LDAP://") + Alice), QStringLiteral("objectSid")),
        QVariant(QStringLiteral("01AB0102")));

    const QString groupName = Unique(QStringLiteral("Team"));
    ASSERT_TRUE(Ads->CreateGroup(scratch, groupName, QString(), QStringLiteral("a team"), gtUniversal, true))
        << Ads->LasterrorS.toStdString();
    EXPECT_FALSE(Ads->CreateGroup(scratch, groupName, QString(), QString(), gtGlobal, false));
    EXPECT_EQ(Ads->Lasterror, 0x800700B7u);
    const QString groupPath =
        QStringLiteral("LDAP://CN=") + groupName + QStringLiteral(",ou=Scratch,") + Base;
    const TADsRef group = Ads->OpenGroup(groupPath);
    ASSERT_TRUE(group);
    EXPECT_EQ(Ads->GetPropertyValue(group, QStringLiteral("groupType")).toLongLong(), qint32(0x80000008u));

    EXPECT_TRUE(Ads->AddToGroup(groupPath, userPath));
    EXPECT_EQ(Ads->Lasterror, 0u);
    EXPECT_TRUE(Ads->IsMember(groupPath, userPath));
    EXPECT_TRUE(Ads->AddToGroup(groupPath, userPath));
    EXPECT_EQ(Ads->LasterrorS, QStringLiteral("Object already a member"));
    const QStringList groups = Ads->EnumUser(userPath);
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].toLower(), groupPath.toLower());
    EXPECT_TRUE(Ads->RemoveFromGroup(groupPath, userPath));
    EXPECT_FALSE(Ads->IsMember(groupPath, userPath));
    EXPECT_TRUE(Ads->RemoveFromGroup(groupPath, userPath));
    EXPECT_EQ(Ads->Lasterror, 0u);

    // The walk of the container: Keep cleared leaves the group out of the list.
    QStringList listed;
    int stops = 0;
    Ads->OnEnum = [&](TNTADS2 &, const rObjData &Obj, qint64, qint32, bool &, bool &Keep) {
        Keep = Obj.Class_ != QLatin1String("group");
    };
    Ads->OnEnumStop = [&](TNTADS2 &, qint32) { ++stops; };
    Ads->EnumerateContainer(Ads->OpenContainer(scratch), 5, &listed);
    // Tests running beside this one add their own entries to the container: only this test's count.
    listed = listed.filter(name.mid(QStringLiteral("Smith, John ").size()));
    // The server names the child in its own escaping ("\2C" for ",").
    ASSERT_EQ(listed.size(), 1) << listed.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(listed[0].startsWith(QStringLiteral("cn=Smith"), Qt::CaseInsensitive));
    EXPECT_TRUE(listed[0].endsWith(QStringLiteral(":%1").arg(objUser)));
    EXPECT_EQ(stops, 1);

    EXPECT_TRUE(Ads->MoveObject(Ads->OpenContainer(QStringLiteral("LDAP://ou=Bulk,") + Base), groupPath))
        << Ads->LasterrorS.toStdString();
    EXPECT_TRUE(Ads->DeleteObject(QStringLiteral("LDAP://ou=Bulk,") + Base, QStringLiteral("group"),
                                  QStringLiteral("CN=") + groupName));
    EXPECT_FALSE(
        Ads->ObjectExists(QStringLiteral("LDAP://CN=") + groupName + QStringLiteral(",ou=Bulk,") + Base));
    EXPECT_TRUE(
        Ads->DeleteObject(scratch, QStringLiteral("user"), QStringLiteral("CN=") + EscapeDnValue(name)));
    EXPECT_FALSE(
        Ads->CreateUser(QStringLiteral("LDAP://ou=Nowhere,") + Base, name, QString(), QStringLiteral("x")));
    EXPECT_EQ(Ads->LasterrorS, QStringLiteral("Could not open the container"));
    EXPECT_EQ(Ads->Lasterror, 0x80072030u);
}

} // namespace
