// The Active Directory kind (dsActiveDirectory): the users, groups or computers of the directory
// with a fixed set of attributes each, the groups of every user, or the members of every group.

#include "reader/RowSink.h"
#include "reader/SourceRead.h"

#include "connectors/NTADS2.h"
#include "foundation/ZelException.h"
#include "platform/ldap/LdapEscape.h"

namespace ferrolin {

namespace {

class TActiveDirectoryClient : public TSourceClient
{
public:
    TNTADS2 Directory;
};

constexpr const char *UserAttributes[] = {"distinguishedName",
                                          "cn",
                                          "sn",
                                          "instanceType",
                                          "objectCategory",
                                          "objectClass",
                                          "objectSid",
                                          "sAMAccountName",
                                          "sAMAccountType",
                                          "title",
                                          "initials",
                                          "Name",
                                          "givenName",
                                          "displayName",
                                          "distinguisedName",
                                          "UserPrincipalName",
                                          "description",
                                          "mail",
                                          "mailNickname",
                                          "physicaldeliveryofficename",
                                          "telephoneNumber",
                                          "facsimileTelephoneNumber",
                                          "mobile",
                                          "pager",
                                          "company",
                                          "department",
                                          "useraccountcontrol",
                                          "showInAddressBook",
                                          "publicDelegates",
                                          "scriptPath",
                                          "lastLogon",
                                          "pwdLastSet",
                                          "whenCreated",
                                          "whenChanged"};
constexpr int ExtensionAttributes = 15;

constexpr const char *GroupAttributes[] = {"distinguishedName", "cn",          "groupType",  "instanceType",
                                           "objectCategory",    "objectClass", "objectSid",  "sAMAccountName",
                                           "description",       "whenCreated", "whenChanged"};

constexpr const char *ComputerAttributes[] = {
    "distinguishedName", "cn",          "instanceType",       "objectCategory",  "objectClass", "objectSid",
    "sAMAccountName",    "description", "useraccountcontrol", "operatingSystem", "lastLogon",   "whenCreated",
    "whenChanged"};

QString StripProvider(const QString &Path)
{
    return Path.startsWith(QLatin1String("LDAP://")) ? Path.mid(7) : Path;
}

template<size_t N>
QStringList AttributeList(const char *const (&Names)[N])
{
    QStringList list;
    for (const char *name : Names)
        list << QString::fromLatin1(name);
    return list;
}

// The source of the configuration: 0 users, 1 groups, 2 computers, 3 the groups of every user, 4 the
// members of every group.
qint32 DirectorySource(const TSourceSettings &Settings)
{
    const qint32 source = Settings.Connection().ADSource;
    // Any other number would search every object of the directory with no columns to show.
    if (source < 0 || source > 4)
        throw EZelError(
            QStringLiteral("The Active Directory source %1 is none of 0 (users), 1 (groups), 2 "
                           "(computers), 3 (the groups of every user) and 4 (the members of every group)")
                .arg(source));
    return source;
}

// The attributes the search of Source asks for.
QStringList SearchAttributes(qint32 Source)
{
    switch (Source) {
    case 0: {
        QStringList attributes = AttributeList(UserAttributes);
        for (int n = 1; n <= ExtensionAttributes; ++n)
            attributes << QStringLiteral("extensionAttribute%1").arg(n);
        return attributes;
    }
    case 1:
        return AttributeList(GroupAttributes);
    case 2:
        return AttributeList(ComputerAttributes);
    default:
        return {QStringLiteral("distinguishedName")};
    }
}

// The users, groups and computers have a column per attribute (in brackets); the lists of groups
// and members have the two columns [Group] and [User]. Every column is of type "STRING".
void DefineDirectoryColumns(TSourceRead &Source)
{
    const qint32 source = DirectorySource(Source);
    QStringList columns;
    if (source <= 2) {
        for (const QString &attribute : SearchAttributes(source))
            columns << QLatin1Char('[') + attribute + QLatin1Char(']');
    } else {
        columns = {QStringLiteral("[Group]"), QStringLiteral("[User]")};
    }
    TRowSink sink(Source);
    sink.DefineColumns(columns.size(), TColumnNaming::Unique, TColumnIds::FromOne);
    for (qsizetype i = 0; i < columns.size(); ++i)
        sink.DefineColumn(i, columns[i], TextColumn(QStringLiteral("STRING"), 0));
}

void ReadActiveDirectory(TSourceRead &Source)
{
    const TReaderConnection &connection = Source.Connection();
    const qint32 source = DirectorySource(Source);
    TNTADS2 &directory = Source.Client<TActiveDirectoryClient>().Directory;
    if (directory.Info.Forest.isEmpty())
        throw EZelError(QStringLiteral("The directory cannot be read: ") + directory.LasterrorS);
    Source.SetUpdateFrequency(20);
    // Counted from 0 also when the reader read before.
    Source.ResetCounters();

    const QString mask = connection.ADUseMask && !connection.ADMask.trimmed().isEmpty() ? connection.ADMask
                                                                                        : QStringLiteral("*");
    directory.Search.SearchPath = QStringLiteral("LDAP://") + directory.Info.Forest;
    directory.Search.SearchSubs = true;
    // The mask is a name pattern: "*" stays a wildcard, nothing in it can change the filter.
    directory.Search.SearchFilter = QStringLiteral("CN=") + EscapeFilterValue(mask, true);
    directory.Logon.Logon = !connection.Logon.UserName.trimmed().isEmpty();
    directory.Logon.Username = directory.Logon.Logon ? connection.Logon.UserName : QString();
    directory.Logon.Password = directory.Logon.Logon ? connection.Logon.Password : QString();

    switch (source) {
    case 0:
        Source.LogInformation(QStringLiteral("Reading List of Users"));
        directory.Search.ObjectCatagory = QStringLiteral("user");
        break;
    case 1:
        Source.LogInformation(QStringLiteral("Reading List of Groups"));
        directory.Search.ObjectCatagory = QStringLiteral("group");
        break;
    case 2:
        Source.LogInformation(QStringLiteral("Reading List of Computers"));
        directory.Search.ObjectCatagory = QStringLiteral("computer");
        break;
    default:
        Source.LogInformation(source == 3 ? QStringLiteral("Reading List of Groups user belongs to")
                                          : QStringLiteral("Reading List of Group(s) Members"));
        directory.Search.ObjectCatagory = source == 3 ? QStringLiteral("user") : QStringLiteral("group");
        break;
    }
    directory.Fields = SearchAttributes(source);
    DefineDirectoryColumns(Source);

    TTrValues &row = Source.Row();
    TRowSink sink(Source);
    // Delivers the row; true when the search must end.
    const auto deliver = [&sink] { return !sink.DeliverRow(); };
    // One row per member path, or one with the column empty when there is none.
    const auto deliverList = [&](const QStringList &Paths, qsizetype Column, const QString &Owner) {
        if (directory.Lasterror != 0)
            Source.LogWarning(QStringLiteral("The %1 of %2 cannot be read: %3")
                                  .arg(source == 3 ? QStringLiteral("groups") : QStringLiteral("members"),
                                       Owner, directory.LasterrorS));
        if (Paths.isEmpty()) {
            row[Column].StrValue.clear();
            return deliver();
        }
        for (const QString &path : Paths) {
            row[Column].StrValue = StripProvider(path);
            if (deliver())
                return true;
        }
        return false;
    };
    directory.OnSearch = [&](TNTADS2 &, const QString &, const QString &, qint64, qint32, bool &Abort) {
        switch (source) {
        case 3:
            row[0].StrValue.clear();
            row[1].StrValue = directory.Values.value(0);
            Abort = deliverList(directory.EnumUser(row[1].StrValue), 0, row[1].StrValue);
            break;
        case 4:
            row[0].StrValue = directory.Values.value(0);
            row[1].StrValue.clear();
            Abort = deliverList(directory.GetAllusers(row[0].StrValue), 1, row[0].StrValue);
            break;
        default:
            for (size_t i = 0; i < row.size(); ++i)
                row[i].StrValue = directory.Values.value(qsizetype(i));
            Abort = deliver();
        }
        // A member list that could not be read was logged above; it is no failure of the search.
        directory.Lasterror = 0;
        directory.LasterrorS.clear();
    };
    Source.SetFirstRecordInFile();
    directory.ExecuteSearch(source);
    directory.OnSearch = nullptr;
    // A search that fails (no server, a refused log-on, a bad base) fails the read instead of
    // ending it quietly without rows.
    if (directory.Lasterror != 0 && Source.CurRecNo() == 0)
        throw EZelError(QStringLiteral("The directory cannot be read: ") + directory.LasterrorS);
    if (directory.Lasterror != 0)
        Source.LogError(QStringLiteral("The directory search ended early: ") + directory.LasterrorS);
}

} // namespace

const TSourceKind &ActiveDirectorySourceKind()
{
    static const TSourceKind kind = [] {
        TSourceKind entry;
        entry.Keyword = QStringLiteral("ACTIVEDIRECTORY");
        entry.Image = 77;
        entry.Kind = dsActiveDirectory;
        entry.FixedColumnNames = true;
        entry.Drive = TSourceDrive::Once;
        entry.Read = &ReadActiveDirectory;
        entry.DefineColumns = &DefineDirectoryColumns;
        TSourceForm &form = entry.Form;
        form.Caption = QStringLiteral("Active Directory");
        form.Order = 24;
        form.Page = TSourcePage::ActiveDirectory;
        form.PageHeight = 190;
        form.Show({scLogon});
        form.Hide({scSourceIs});
        return entry;
    }();
    return kind;
}

} // namespace ferrolin
