// The directory component's object operations: descriptions, property values and lists,
// container walks, creating, moving and deleting objects, users and groups, membership changes.

#include "connectors/NTADS2.h"

#include "foundation/ZelException.h"
#include "platform/ldap/LdapConnection.h"
#include "platform/ldap/LdapEscape.h"

#include <QDateTime>
#include <QProcessEnvironment>
#include <QTimeZone>

#include <ldap.h>

#include <limits>

namespace ferrolin {

namespace {

// Codes in the form of Windows HRESULTs: 0x8007 in the upper half and the Windows error in the
// lower, here 0xB7, which is 183. The caller gets them through SetError.
constexpr quint32 AlreadyExists = 0x800700B7;
constexpr quint32 NoContainer = 0x80072030;
// The account flags of an enabled normal account.
const QString NormalAccount = QStringLiteral("512");

// Syntax numbers as the connection's SyntaxOf gives them for an attribute. GetPropertyValue
// compares them as text to choose the type of its result.
const QString IntegerSyntax = QStringLiteral("1.3.6.1.4.1.1466.115.121.1.27");
const QString LargeIntegerSyntax = QStringLiteral("1.2.840.113556.1.4.906");
const QString BooleanSyntax = QStringLiteral("1.3.6.1.4.1.1466.115.121.1.7");

// ObjectData and GetObjectInfo find only what is requested here, so a field added to them needs
// its attribute in this list too. Pairs such as whenCreated and createTimestamp are both requested
// because a directory may keep only one of them.
const QStringList InfoAttributes{QStringLiteral("cn"),
                                 QStringLiteral("description"),
                                 QStringLiteral("objectGUID"),
                                 QStringLiteral("entryUUID"),
                                 QStringLiteral("whenCreated"),
                                 QStringLiteral("whenChanged"),
                                 QStringLiteral("createTimestamp"),
                                 QStringLiteral("modifyTimestamp"),
                                 QStringLiteral("objectClass"),
                                 QStringLiteral("structuralObjectClass")};

// A generalized time ("YYYYMMDDHHMMSS[.fff]Z") as a date-time value; false when it is none.
bool DirectoryTime(const QString &Text, TDateTime &Value)
{
    // Only the first 14 characters are parsed: "20240131120000.0Z" counts as "20240131120000", and
    // the fraction and the zone mark play no part.
    const QDateTime moment = QDateTime::fromString(Text.left(14), QStringLiteral("yyyyMMddHHmmss"));
    if (!moment.isValid())
        return false;
    Value = DateTimeFromQDateTime(moment);
    return true;
}

// The relative name of a distinguished name (its first component) and its parent.
QString RelativeName(const QString &DN)
{
    // A "," escaped with "\" belongs to the value.
    for (qsizetype i = 0; i < DN.size(); ++i) {
        // Stepping over the character after a "\" keeps an escaped comma from ending the name:
        // "CN=Doe\, Jane,OU=Sales" gives "CN=Doe\, Jane".
        if (DN[i] == QLatin1Char('\\'))
            ++i;
        else if (DN[i] == QLatin1Char(','))
            return DN.left(i);
    }
    return DN;
}

// The parent starts one character past the relative name, behind the comma. A name of a single
// component has no parent and gives an empty text.
QString ParentName(const QString &DN)
{
    const QString rdn = RelativeName(DN);
    return rdn.size() < DN.size() ? DN.mid(rdn.size() + 1) : QString();
}

} // namespace

// Works on an entry that was already read, so GetObjectInfo can use it for one object and
// EnumerateContainer for each child. The description is not filled in here; GetObjectInfo adds it.
rObjData TNTADS2::ObjectData(const TADsObject &Object, const TLdapEntry &Entry) const
{
    rObjData data;
    data.Name = RelativeName(Object.DN);
    data.Class_ = EntryClass(Entry);
    const std::vector<QByteArray> *guid = Entry.Find(QStringLiteral("objectGUID"));
    // objectGUID is binary and becomes upper-case hex, two digits a byte; entryUUID is text
    // already and is taken as it stands.
    data.GUID = guid && !guid->empty() ? QString::fromLatin1(guid->front().toHex().toUpper())
                                       : Entry.Text(QStringLiteral("entryUUID"));
    data.ADsPath = Object.PathPrefix + Object.DN;
    data.Parent = Object.PathPrefix + ParentName(Object.DN);
    data.Index = GetClassIndex(data.Class_);
    data.Schema =
        data.Class_.isEmpty() ? QString() : Object.PathPrefix + QStringLiteral("schema/") + data.Class_;
    const auto time = [&](const char *Name, const char *Fallback) {
        const QString text = Entry.Text(QString::fromLatin1(Name));
        return text.isEmpty() ? Entry.Text(QString::fromLatin1(Fallback)) : text;
    };
    // The two times hold together: if either cannot be read, both become 0, so a creation time
    // that was already stored does not stay behind alone.
    if (!DirectoryTime(time("whenCreated", "createTimestamp"), data.Created) ||
        !DirectoryTime(time("whenChanged", "modifyTimestamp"), data.Modified)) {
        data.Created = 0;
        data.Modified = 0;
    }
    return data;
}

// A null object or an entry that is not found gives a default record, not an exception.
rObjData TNTADS2::GetObjectInfo(const TADsRef &ADS)
{
    rObjData data;
    if (!ADS)
        return data;
    Run([&] {
        const std::optional<TLdapEntry> entry = ADS->Connection->Read(ADS->DN, InfoAttributes);
        if (!entry)
            return;
        data = ObjectData(*ADS, *entry);
        data.Description = entry->Text(QStringLiteral("description"));
    });
    return data;
}

rObjData TNTADS2::GetObjectInfo(const QString &ADSPath)
{
    return GetObjectInfo(OpenIADS(ADSPath));
}

// The read is not wrapped in Run, so its exceptions go straight to the caller, like those raised
// here for a null object and for an attribute without values. The type of the result follows the
// syntax of the attribute; text is what remains when no other syntax fits.
QVariant TNTADS2::GetPropertyValue(const TADsRef &Cont, const QString &Name)
{
    if (!Cont)
        throw EZelError(QStringLiteral("No directory object to read %1 from").arg(Name));
    const std::optional<TLdapEntry> entry = Cont->Connection->Read(Cont->DN, {Name});
    const std::vector<QByteArray> *values = entry ? entry->Find(Name) : nullptr;
    if (!values || values->empty())
        throw EZelError(QStringLiteral("The directory property %1 cannot be found in the cache").arg(Name));
    // Several values do not fit into one result, so they give an empty text. SearchValue differs:
    // it takes the first.
    if (values->size() > 1)
        return QString();
    const QByteArray &value = values->front();
    // Tested before the syntax, because as large integers these two would come back as bare
    // numbers. They count 100-nanosecond steps from 1601, and 10000 steps are a millisecond:
    // 10000000 becomes 1000 ms, one second after the start.
    if (Name == QLatin1String("pwdLastSet") || Name == QLatin1String("lastLogon")) {
        const QDateTime start(QDate(1601, 1, 1), QTime(0, 0), QTimeZone::utc());
        return DateTimeFromQDateTime(start.addMSecs(value.toLongLong() / 10000));
    }
    const QString syntax = Cont->Connection->SyntaxOf(Name);
    if (syntax == IntegerSyntax || syntax == LargeIntegerSyntax)
        return value.toLongLong();
    if (syntax == BooleanSyntax)
        return value == "TRUE";
    if (syntax == OctetStringSyntax)
        return QString::fromLatin1(value.toHex().toUpper());
    return QString::fromUtf8(value);
}

QStringList TNTADS2::GetPropertyList(const QString &ADSPath, bool Mandatory)
{
    const TADsRef object = OpenIADS(ADSPath);
    if (!object)
        throw EZelError(LasterrorS);
    // The class of the object is asked, not its entry, so the values the object holds play no
    // part.
    return object->Connection->ClassAttributes(object->Class_, Mandatory);
}

// Works in two passes: the search collects the children, and only afterwards are they reported.
// The handler therefore runs outside Run, with the search already over. OnEnumStart and OnEnumStop
// are also called for a null container, with no rows between them.
void TNTADS2::EnumerateContainer(const TADsRef &Cont, qint32 Index, QStringList *ReturnList)
{
    if (OnEnumStart)
        OnEnumStart(*this, Index);
    if (Cont) {
        std::vector<std::pair<TADsObject, TLdapEntry>> children;
        Run([&] {
            Cont->Connection->Search(Cont->DN, TLdapScope::OneLevel, QString(), InfoAttributes, FRowCount,
                                     [&](const TLdapEntry &Entry) {
                                         TADsObject child;
                                         child.DN = Entry.DN;
                                         child.PathPrefix = Cont->PathPrefix;
                                         children.emplace_back(child, Entry);
                                         return true;
                                     });
        });
        qint64 count = 0;
        for (const auto &[child, entry] : children) {
            const rObjData data = ObjectData(child, entry);
            bool abort = false;
            bool keep = true;
            // The number is raised before it is passed, so the first child is 1. The handler can
            // clear keep to leave a child out of ReturnList, or set abort to end the walk.
            if (OnEnum)
                OnEnum(*this, data, ++count, Index, abort, keep);
            // Filled before abort is looked at, so the child on which the handler stops is still
            // listed unless keep was cleared. A line reads "CN=Anna:3" for class index 3.
            if (ReturnList && keep)
                ReturnList->append(data.Name + QLatin1Char(':') + QString::number(data.Index));
            if (abort)
                break;
        }
    }
    if (OnEnumStop)
        OnEnumStop(*this, Index);
}

bool TNTADS2::MoveObject(const TADsRef &Cont, const QString &Name)
{
    ClearError();
    if (!Cont)
        return false;
    return Run([&] {
        const QString dn = MemberDN(Name);
        // The object keeps its relative name and gets Cont as its new parent: "CN=Anna,OU=Old"
        // moved to "OU=New" becomes "CN=Anna,OU=New".
        Cont->Connection->Rename(dn, RelativeName(dn), Cont->DN);
    });
}

bool TNTADS2::DeleteObject(const TADsRef &Cont, const QString &OType, const QString &Name)
{
    ClearError();
    if (!Cont)
        return false;
    return Run([&] {
        // Name is joined as it stands, so it must bring its attribute type and its escapes:
        // "CN=Anna", not "Anna" as CreateUser takes it.
        const QString dn = Name + QLatin1Char(',') + Cont->DN;
        const std::optional<TLdapEntry> entry = Cont->Connection->Read(dn, {QStringLiteral("objectClass")});
        // Keeps an object of another type from being deleted by its name. One matching objectClass
        // value is enough, in upper or lower case. When no entry is found the test is skipped, and
        // the outcome is left to the delete request.
        if (entry && !entry->Texts(QStringLiteral("objectClass")).contains(OType, Qt::CaseInsensitive))
            throw ELdapError(LDAP_NO_SUCH_OBJECT,
                             QStringLiteral("The directory object %1 is no %2").arg(dn, OType));
        Cont->Connection->Delete(dn);
    });
}

bool TNTADS2::DeleteObject(const QString &ADSPathtoCont, const QString &OType, const QString &Name)
{
    ClearError();
    return DeleteObject(OpenContainer(ADSPathtoCont), OType, Name);
}

bool TNTADS2::CreateUser(const TADsRef &Cont, const QString &Name, const QString &Pre2K,
                         const QString &Password)
{
    ClearError();
    if (!Cont)
        return false;
    const QString account = Pre2K.isEmpty() ? Name : Pre2K;
    return Run([&] {
        // The name is a value of the new object's name, never a part of its structure.
        const QString dn = QStringLiteral("CN=") + EscapeDnValue(Name) + QLatin1Char(',') + Cont->DN;
        // The account is made by three requests whose order matters. Active Directory does not
        // enable an account whose password fails the policy, so the password is set before the
        // account flags are replaced. An exception from one request skips those after it.
        Cont->Connection->Add(dn, {{QStringLiteral("objectClass"), {QStringLiteral("user")}},
                                   {QStringLiteral("cn"), {Name}},
                                   {QStringLiteral("sAMAccountName"), {account}},
                                   {QStringLiteral("displayName"), {Name}}});
        Cont->Connection->SetPassword(dn, QString(), Password);
        Cont->Connection->Modify(dn, LDAP_MOD_REPLACE, QStringLiteral("userAccountControl"), {NormalAccount});
    });
}

bool TNTADS2::CreateUser(const QString &ADSPathtoCont, const QString &Name, const QString &Pre2K,
                         const QString &Password)
{
    ClearError();
    const TADsRef container = OpenContainer(ADSPathtoCont);
    // Tested here because the other CreateUser returns false for a null container with the error
    // cleared, which would leave the caller without a reason.
    if (!container) {
        SetError(NoContainer, QStringLiteral("Could not open the container"));
        return false;
    }
    return CreateUser(container, Name, Pre2K.isEmpty() ? Name : Pre2K, Password);
}

bool TNTADS2::ChangePassword(const QString &ADSPath, const QString &Old, const QString &New)
{
    const TADsRef user = OpenUser(ADSPath);
    if (!user)
        return false;
    // Both passwords are handed on, unlike in CreateUser, where a new account has no old one.
    return Run([&] { user->Connection->SetPassword(user->DN, Old, New); });
}

bool TNTADS2::CreateGroup(const TADsRef &Cont, const QString &Name, const QString &Pre2K,
                          const QString &Description, tgroup GType, bool Security)
{
    ClearError();
    if (!Cont)
        return false;
    // The scope is a single bit: 2 for global, 4 for domain local, 8 for the rest. The top bit
    // marks a security group. A global security group is 0x80000002, which is written below as
    // -2147483646.
    quint32 type = GType == gtGlobal ? 2 : GType == gtDomain ? 4 : 8;
    if (Security)
        type |= 0x80000000u;
    try {
        const QString dn = QStringLiteral("CN=") + EscapeDnValue(Name) + QLatin1Char(',') + Cont->DN;
        std::vector<std::pair<QString, QStringList>> attributes{
            {QStringLiteral("objectClass"), {QStringLiteral("group")}},
            {QStringLiteral("cn"), {Name}},
            {QStringLiteral("sAMAccountName"), {Pre2K}},
            {QStringLiteral("name"), {Name}},
            // The directory keeps the group type as a signed 32-bit number.
            {QStringLiteral("groupType"), {QString::number(qint32(type))}}};
        // A directory refuses an attribute with an empty value, so an empty description is left
        // out of the request.
        if (!Description.isEmpty())
            attributes.push_back({QStringLiteral("description"), {Description}});
        Cont->Connection->Add(dn, attributes);
        return true;
    } catch (const EZelError &error) {
        // Caught here and not by Run, so that Translateerror can choose the code from the message.
        SetError(Translateerror(error.message()), error.message());
        return false;
    }
}

bool TNTADS2::CreateGroup(const QString &ADSPathtoCont, const QString &Name, const QString &Pre2K,
                          const QString &Description, tgroup GType, bool Security)
{
    const TADsRef container = OpenContainer(ADSPathtoCont);
    if (!container) {
        SetError(NoContainer, QStringLiteral("Could not open the container"));
        return false;
    }
    return CreateGroup(container, Name, Pre2K.isEmpty() ? Name : Pre2K, Description, GType, Security);
}

// The server does the comparison, so the member list is not fetched. False means "no member" but
// also "could not ask"; a caller who must tell them apart clears the error before and looks at
// Lasterror afterwards, as RemoveFromGroup does.
bool TNTADS2::IsMember(const TADsRef &Group, const QString &Member)
{
    if (!Group)
        return false;
    bool member = false;
    Run([&] { member = Group->Connection->Compare(Group->DN, QStringLiteral("member"), MemberDN(Member)); });
    return member;
}

bool TNTADS2::IsMember(const QString &ADSPathtoGroup, const QString &Member)
{
    ClearError();
    return IsMember(OpenGroup(ADSPathtoGroup), Member);
}

bool TNTADS2::AddToGroup(const TADsRef &Group, const QString &Name)
{
    ClearError();
    if (!Group)
        return false;
    // An existing member counts as success, with AlreadyExists left as the error for callers who
    // want to know. A failed comparison also reads as "no member", so the add is then still tried.
    if (IsMember(Group, Name)) {
        SetError(AlreadyExists, QStringLiteral("Object already a member"));
        return true;
    }
    return Run([&] {
        Group->Connection->Modify(Group->DN, LDAP_MOD_ADD, QStringLiteral("member"), {MemberDN(Name)});
    });
}

bool TNTADS2::AddToGroup(const QString &ADSPathtoGroup, const QString &Name)
{
    ClearError();
    return AddToGroup(OpenGroup(ADSPathtoGroup), Name);
}

bool TNTADS2::RemoveFromGroup(const TADsRef &Group, const QString &Name)
{
    ClearError();
    if (!Group)
        return false;
    if (!IsMember(Group, Name)) {
        // An error here comes from the comparison, since the errors were cleared at the start:
        // membership is unknown and the call fails. Without an error the object is no member, and
        // there is nothing to remove.
        if (Lasterror != 0)
            return false;
        ClearError();
        return true;
    }
    return Run([&] {
        Group->Connection->Modify(Group->DN, LDAP_MOD_DELETE, QStringLiteral("member"), {MemberDN(Name)});
    });
}

bool TNTADS2::RemoveFromGroup(const QString &ADSPathtogroup, const QString &Name)
{
    ClearError();
    return RemoveFromGroup(OpenGroup(ADSPathtogroup), Name);
}

QStringList TNTADS2::GetServerlist(const QString &ADSPath)
{
    QStringList list;
    // Search is a member shared by the searches of this component: the settings made here replace
    // those of the caller and stay after the call.
    Search.ObjectCatagory = QStringLiteral("Computer");
    Search.SearchPath = ADSPath;
    Search.SearchFilter = QStringLiteral("operatingsystem=*server*");
    ExecuteSearch(&list, AllIndex);
    return list;
}

QStringList TNTADS2::GetDomains(const QString &Path, bool ShortName)
{
    QStringList list;
    Search.ObjectCatagory = QStringLiteral("Domain");
    Search.SearchPath = QStringLiteral("GC://") + CorrectDomain(Path.isEmpty() ? Info.Forest : Path);
    Search.SearchSubs = true;
    Search.SearchFilter.clear();
    ExecuteSearch(&list, AllIndex);
    if (ShortName) {
        // Cuts the list in place: "DC=example,DC=com" is first reduced to "DC=example", then loses
        // the three characters "DC=".
        for (QString &entry : list)
            entry = entry.section(QLatin1Char(','), 0, 0).mid(3);
    }
    return list;
}

// The filter is set without outer brackets, because ExecuteSearch adds them: "adm*" with class
// "Person" ends as "(&(objectCategory=Person)(CN=adm*))".
QStringList TNTADS2::locateobjects(const QString &OjbClass, const QString &Filter)
{
    QStringList list;
    Search.SearchPath = QStringLiteral("GC://") + Info.Forest;
    // The filter value is a name pattern: "*" stays a wildcard, nothing else can change the filter.
    Search.SearchFilter = QStringLiteral("CN=") + EscapeFilterValue(Filter, true);
    Search.ObjectCatagory = OjbClass;
    Search.SearchSubs = true;
    ExecuteSearch(&list, AllIndex);
    return list;
}

QString TNTADS2::LocateDCinSite(const QString &, const QString &)
{
    return QString();
}

// Drops everything up to the first "=", then turns each stretch from a comma to the next "=" into
// a dot: "DC=example,DC=com" becomes "example,DC=com", then "example.com". A text without "="
// comes back unchanged.
QString TNTADS2::ToDotname(const QString &Path)
{
    const qsizetype first = Path.indexOf(QLatin1Char('='));
    if (first < 0)
        return Path;
    QString name = Path.mid(first + 1);
    for (;;) {
        const qsizetype comma = name.indexOf(QLatin1Char(','));
        const qsizetype equals = comma < 0 ? -1 : name.indexOf(QLatin1Char('='), comma);
        if (equals < 0)
            break;
        name.replace(comma, equals - comma + 1, QStringLiteral("."));
    }
    return name;
}

void TNTADS2::pathtolist(const QString &Path, QStringList &L)
{
    L.clear();
    // Cuts the forest and the comma before it by length alone, so Path must end with Info.Forest.
    // The limit of 0 covers a path that is the forest itself.
    QString rest = Path.left(std::max<qsizetype>(0, Path.size() - (Info.Forest.size() + 1)));
    // An empty first entry keeps the list at three entries or more. With the forest
    // "DC=example,DC=com", the path "OU=Sales,DC=example,DC=com" gives an empty text, "OU=Sales"
    // and the forest.
    if (!rest.contains(QLatin1Char(',')))
        L << QString();
    qsizetype comma = 0;
    while ((comma = rest.indexOf(QLatin1Char(','))) >= 0) {
        L << rest.left(comma);
        rest = rest.mid(comma + 1);
    }
    L << rest << Info.Forest;
}

// Knows a single message, compared whole and without regard to case; for any other text the code
// is 0.
quint32 TNTADS2::Translateerror(const QString &Error)
{
    return Error.toUpper() == QLatin1String("THE OBJECT ALREADY EXISTS") ? AlreadyExists : 0;
}

QStringList TNTADS2::LoadEnvironmentStrings()
{
    return QProcessEnvironment::systemEnvironment().toStringList();
}

} // namespace ferrolin
