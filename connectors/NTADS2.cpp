// The directory component's settings, binding, errors and domain facts.

#include "connectors/NTADS2.h"

#include "foundation/ZelException.h"
#include "platform/ldap/LdapConnection.h"
#include "platform/ldap/LdapEscape.h"

#include <QHostInfo>

namespace ferrolin {

namespace {

// A directory failure as the platform numbers it: the LDAP result code in the directory range
// (0x80072030 for a missing object), "the server is not operational" for a server that cannot be
// reached, a general failure otherwise.
quint32 ErrorCode(const std::exception &Error)
{
    // Result code 32 (no such object) is 0x20, and 0x80072010 + 0x20 is 0x80072030. Negative codes
    // are the client library's own, raised without an answer from the server.
    if (const auto *ldapError = dynamic_cast<const ELdapError *>(&Error))
        return ldapError->code() >= 0 ? 0x80072010u + quint32(ldapError->code()) : 0x8007203Au;
    return 0x80004005u;
}

QString ErrorText(const std::exception &Error)
{
    if (const auto *zelError = dynamic_cast<const EZelError *>(&Error))
        return zelError->message();
    return QString::fromUtf8(Error.what());
}

// Both are requested because EntryClass falls back to objectClass where the server gives no
// structuralObjectClass.
const QStringList ClassAttributes{QStringLiteral("objectClass"), QStringLiteral("structuralObjectClass")};

// What the root entry tells of the directory: its naming contexts and the server's own object.
const QStringList RootAttributes{
    QStringLiteral("defaultNamingContext"), QStringLiteral("rootDomainNamingContext"),
    QStringLiteral("namingContexts"),       QStringLiteral("schemaNamingContext"),
    QStringLiteral("serverName"),           QStringLiteral("configurationNamingContext")};

} // namespace

// Reads the domain facts at once, so making the object may contact the directory. A failure to
// connect or read does not leave the constructor as an exception; it is found in Lasterror and
// LasterrorS.
TNTADS2::TNTADS2()
{
    GetInfo();
}

TNTADS2::~TNTADS2() = default;

void TNTADS2::ClearError()
{
    Lasterror = 0;
    LasterrorS.clear();
}

void TNTADS2::SetError(quint32 Code, const QString &Text)
{
    Lasterror = Code;
    LasterrorS = Text;
}

// A negative code drops every cached connection, not just the one that failed, since the exception
// does not tell which it was. A holder of a shared pointer keeps its connection alive past that.
void TNTADS2::RecordFailure(const std::exception &Error)
{
    SetError(ErrorCode(Error), ErrorText(Error));
    // A connection that failed underneath is made anew next time.
    if (const auto *ldapError = dynamic_cast<const ELdapError *>(&Error); ldapError && ldapError->code() < 0)
        FConnections.clear();
}

// True means only that nothing was thrown. An operation may call SetError itself and return
// normally, as OpenObject does for a missing object, so success is judged by Lasterror or by the
// operation's result.
bool TNTADS2::Run(const std::function<void()> &Operation)
{
    try {
        Operation();
        return true;
    } catch (const std::exception &error) {
        RecordFailure(error);
        return false;
    }
}

// Takes both names as distinguished names. For "DC=corp,DC=example" the first part is "DC=corp",
// the text after its "=" is "corp", and SDomain becomes "CORP". ReadDirectoryFacts may later
// replace this guess.
void TNTADS2::SetDomain(const QString &Domain, const QString &Forest)
{
    Info.Domain = Domain;
    Info.Forest = Forest;
    // The short name is the first domain component's value.
    Info.SDomain = Domain.section(QLatin1Char(','), 0, 0).section(QLatin1Char('='), 1).toUpper();
}

// Starts again from an empty Info and looks for the domain in three places, each tried only while
// the domain is still empty: the configured default base, the root entry, and the host's DNS
// domain. The directory is contacted even when the base is configured, because the remaining facts
// come from it. Whatever the cause, a failure of this method ends with the code 999 in Lasterror.
void TNTADS2::GetInfo()
{
    ClearError();
    Info = tInfo();
    Info.Machine = QHostInfo::localHostName();
    const QString base = TLdapConnection::DefaultBase();
    if (!base.isEmpty())
        SetDomain(base, base);
    // The first failure ends the reading; what was read by then stays.
    QString failure;
    // Once a step has failed, later steps are skipped, so the first cause is the one reported. The
    // text is copied because LasterrorS may be overwritten before the end.
    const auto attempt = [&](const std::function<void()> &Step) {
        if (!failure.isEmpty())
            return;
        try {
            Step();
        } catch (const std::exception &error) {
            RecordFailure(error);
            failure = LasterrorS;
        }
    };
    std::shared_ptr<TLdapConnection> connection;
    std::optional<TLdapEntry> root;
    attempt([&] {
        connection = Connect(QString());
        root = connection->Read(QString(), RootAttributes);
    });
    if (Info.Domain.isEmpty() && root) {
        // The default naming context is preferred, with namingContexts as the substitute for
        // servers that do not name a default. A directory that names no forest root counts as its
        // own forest.
        const QString domain = root->Text(QStringLiteral("defaultNamingContext")).isEmpty()
                                   ? root->Text(QStringLiteral("namingContexts"))
                                   : root->Text(QStringLiteral("defaultNamingContext"));
        const QString forest = root->Text(QStringLiteral("rootDomainNamingContext"));
        SetDomain(domain, forest.isEmpty() ? domain : forest);
    }
    if (Info.Domain.isEmpty()) {
        const QString domain = CorrectDomain(QHostInfo::localDomainName());
        SetDomain(domain, domain);
    }
    if (Info.Domain.isEmpty()) {
        SetError(999,
                 QStringLiteral("This computer belongs to no directory domain: name the directory's base in "
                                "ldap.conf (BASE) or in LDAPBASE") +
                     (failure.isEmpty() ? QString() : QStringLiteral(" (") + failure + QLatin1Char(')')));
        return;
    }
    // A root entry implies a connection, as it was read through one, so the dereference is valid.
    // ReadDirectoryFacts searches by Info.Domain and therefore has to run after the domain is
    // settled.
    if (root)
        attempt([&] { ReadDirectoryFacts(*connection, *root); });
    // Replaces the specific code that RecordFailure stored with 999 and keeps the text of the
    // failure. The domain and the facts read before it stay in Info.
    if (!failure.isEmpty())
        SetError(999, failure);
}

// Fills Info step by step, so an exception on the way leaves the earlier facts in place. The
// caller catches it and records the failure.
void TNTADS2::ReadDirectoryFacts(TLdapConnection &Connection, const TLdapEntry &Root)
{
    // The server's object lies in its site: CN=server,CN=Servers,CN=site,CN=Sites,... (read
    // first: a Windows directory shows its root entry to anybody, its domain object only after a
    // log-on).
    if (const auto server = ParseDn(Root.Text(QStringLiteral("serverName")))) {
        // Looks for the component just before "Sites": in
        // CN=SRV1,CN=Servers,CN=Berlin,CN=Sites,... the match comes at i = 2 and gives "Berlin".
        // The bound i + 1 < size keeps the look ahead inside the name, also for an empty one.
        for (size_t i = 0; i + 1 < server->size(); ++i) {
            if ((*server)[i + 1].Value.compare(QLatin1String("Sites"), Qt::CaseInsensitive) == 0) {
                Info.Site = (*server)[i].Value;
                break;
            }
        }
    }
    // The domain's short (NetBIOS) name is kept on its cross-reference in the partitions container;
    // it need not be the first label of the DNS name, which stays the guess where none is found.
    const QString configuration = Root.Text(QStringLiteral("configurationNamingContext"));
    if (!configuration.isEmpty()) {
        const QString netbios = QStringLiteral("nETBIOSName");
        try {
            // The domain's name is escaped because parentheses, asterisks and backslashes have a
            // meaning of their own in a filter. An entry without a short name is passed over; the
            // first one that has it replaces the guess.
            Connection.Search(QStringLiteral("CN=Partitions,") + configuration, TLdapScope::OneLevel,
                              QStringLiteral("(&(objectClass=crossRef)(nCName=%1))")
                                  .arg(EscapeFilterValue(Info.Domain, false)),
                              {netbios}, 100, [&](const TLdapEntry &Entry) {
                                  if (Entry.Text(netbios).isEmpty())
                                      return true;
                                  Info.SDomain = Entry.Text(netbios).toUpper();
                                  return false;
                              });
        } catch (const ELdapError &) {
            // A directory without a partitions container (not a Windows one) keeps the guess.
        }
    }
    const QString roleOwner = QStringLiteral("fSMORoleOwner");
    // The domain object names the owner of the PDC role and whether the domain is in mixed mode.
    if (const std::optional<TLdapEntry> domain =
            Connection.Read(Info.Domain, {roleOwner, QStringLiteral("nTMixedDomain")})) {
        Info.PDCEmulator = domain->Text(roleOwner);
        // Only an explicit "0" counts as native. If the attribute is missing, its text is empty
        // and Native becomes false.
        Info.Native = domain->Text(QStringLiteral("nTMixedDomain")) == QLatin1String("0");
    }
    const QString schema = Root.Text(QStringLiteral("schemaNamingContext"));
    if (!schema.isEmpty()) {
        if (const std::optional<TLdapEntry> entry = Connection.Read(schema, {roleOwner}))
            Info.Schema = entry->Text(roleOwner);
    }
    // Who the server takes the log-on for; an anonymous connection is nobody.
    if (Logon.Logon) {
        // The identity comes in one of two forms. "dn:CN=Ann,DC=corp" already holds the
        // distinguished name after three characters; "u:CORP\ann" holds a log-on name after two,
        // which has to be translated. Any other answer leaves Username as it was.
        const QString identity = Connection.WhoAmI();
        if (identity.startsWith(QLatin1String("dn:")))
            Info.Username = identity.mid(3);
        else if (identity.startsWith(QLatin1String("u:")))
            Info.Username = TranslateName(identity.mid(2), nfDownLevelName, nfDistinguishedName);
    }
}

// Turns a DNS name into a distinguished name: "corp.example" becomes "DC=corp,DC=example". A text
// without a dot comes back unchanged, so an empty name stays empty and GetInfo can still tell that
// no domain was found.
QString TNTADS2::CorrectDomain(const QString &Domain)
{
    if (!Domain.contains(QLatin1Char('.')))
        return Domain;
    QString corrected = Domain;
    corrected.replace(QLatin1Char('.'), QStringLiteral(",DC="));
    return QStringLiteral("DC=") + corrected;
}

TNTADS2::TPath TNTADS2::ParsePath(const QString &ADSPath) const
{
    TPath path;
    QString rest = ADSPath.trimmed();
    QString provider = Provider;
    if (rest.startsWith(Provider, Qt::CaseInsensitive)) {
        rest = rest.mid(Provider.size());
    } else if (rest.startsWith(QLatin1String("GC://"), Qt::CaseInsensitive)) {
        // The global catalogue is the same directory here.
        provider = rest.left(5);
        rest = rest.mid(5);
    } else if (rest.contains(QStringLiteral("://"))) {
        throw EZelError(
            QStringLiteral("The directory path %1 names a provider other than %2").arg(ADSPath, Provider));
    }
    // "server/DN": a first part without "=" names the server.
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    // The test for "=" keeps a slash inside a name from being taken for the separator: in
    // "CN=a/b,DC=corp" the part before the slash is "CN=a", so the whole text stays the DN.
    if (slash >= 0 && !rest.left(slash).contains(QLatin1Char('='))) {
        path.Server = rest.left(slash);
        rest = rest.mid(slash + 1);
    }
    path.DN = rest;
    path.Prefix = provider + (path.Server.isEmpty() ? QString() : path.Server + QLatin1Char('/'));
    return path;
}

// Returns the cached connection for this server and log-on, or makes one.
std::shared_ptr<TLdapConnection> TNTADS2::Connect(const QString &Server)
{
    // The log-on is part of the key, so a change of user or password leads to a new connection
    // instead of reusing one bound as somebody else. Line feeds separate the parts.
    const QString key = Server + QLatin1Char('\n') +
                        (Logon.Logon ? Logon.Username + QLatin1Char('\n') + Logon.Password : QString());
    auto found = FConnections.find(key);
    if (found != FConnections.end())
        return found->second;
    auto connection = std::make_shared<TLdapConnection>(Server, Logon.Logon, Logon.Username, Logon.Password);
    // Stored only after construction succeeded; a constructor that throws leaves no entry behind,
    // and the next call tries again.
    FConnections[key] = connection;
    return connection;
}

// Without a structural class the last objectClass value is taken: "top", "person", "user" gives
// "user". The result is in lower case, and empty when the entry has neither attribute.
QString TNTADS2::EntryClass(const TLdapEntry &Entry)
{
    QString name = Entry.Text(QStringLiteral("structuralObjectClass"));
    if (name.isEmpty()) {
        const QStringList classes = Entry.Texts(QStringLiteral("objectClass"));
        name = classes.isEmpty() ? QString() : classes.last();
    }
    return name.toLower();
}

// The basis of the other Open methods, GetClass and ObjectExists. It clears the previous error
// first, so Lasterror afterwards speaks of this call alone. The result is null on any failure,
// whether a bad path, a connection that failed or a missing object.
TADsRef TNTADS2::OpenObject(const QString &ADSPath)
{
    ClearError();
    TADsRef object;
    Run([&] {
        const TPath path = ParsePath(ADSPath);
        auto connection = Connect(path.Server);
        const std::optional<TLdapEntry> entry = connection->Read(path.DN, ClassAttributes);
        if (!entry) {
            // The same code that ErrorCode makes of LDAP result 32, so callers see one code
            // whether the read returns nothing or raises that error.
            SetError(0x80072030, QStringLiteral("There is no such object in the directory: %1").arg(ADSPath));
            return;
        }
        object = std::make_shared<TADsObject>();
        object->DN = path.DN;
        object->PathPrefix = path.Prefix;
        object->ADsPath = path.Prefix + path.DN;
        object->Class_ = EntryClass(*entry);
        object->Connection = connection;
    });
    return object;
}

// Opens the object and accepts it only if its class maps to Wanted. OpenUser on an object of class
// "group" gives null with the code 0x80004002. When OpenObject itself fails, its error is left
// untouched.
TADsRef TNTADS2::BindTyped(const QString &ADSPath, const char *Kind, tObjTypes Wanted)
{
    TADsRef object = OpenObject(ADSPath);
    if (object && GetClassIndex(object->Class_) != Wanted) {
        SetError(0x80004002,
                 QStringLiteral("The directory object %1 is no %2").arg(ADSPath, QString::fromLatin1(Kind)));
        return nullptr;
    }
    return object;
}

TADsRef TNTADS2::OpenContainer(const QString &ADSPath)
{
    return OpenObject(ADSPath);
}

TADsRef TNTADS2::OpenUser(const QString &ADSPath)
{
    return BindTyped(ADSPath, "user", objUser);
}

TADsRef TNTADS2::OpenGroup(const QString &ADSPath)
{
    return BindTyped(ADSPath, "group", objGroup);
}

TADsRef TNTADS2::OpenIADS(const QString &ADSPath)
{
    return OpenObject(ADSPath);
}

QString TNTADS2::GetClass(const QString &ADSPath)
{
    const TADsRef object = OpenObject(ADSPath);
    return object ? object->Class_ : QString();
}

// False also covers a path that cannot be parsed and a server that cannot be reached. Lasterror
// tells these apart from a missing object, which leaves 0x80072030.
bool TNTADS2::ObjectExists(const QString &ADSPath)
{
    return OpenObject(ADSPath) != nullptr;
}

// Compares the whole name without regard to case, so the lower-case names of EntryClass match the
// table. A class not listed here gives objUnknown, and BindTyped then refuses it as a user or
// group.
tObjTypes TNTADS2::GetClassIndex(const QString &Class)
{
    static const std::pair<const char *, tObjTypes> table[] = {
        {"CONTAINER", objContainer},
        {"ORGANIZATIONALUNIT", objOrganizationalUnit},
        {"COMPUTER", objComputer},
        {"USER", objUser},
        {"GROUP", objGroup},
        {"PRINTER", objPrinter},
        {"BUILTINDOMAIN", objBuiltinDomain},
        {"LOSTANDFOUND", objLostandFound},
        {"NAMESPACE", ObjNameSpace},
        {"SECRET", objsecret},
        {"DOMAINPOLICY", objDomainPolicy},
        {"DFSCONFIGURATION", objDFSConfiguration},
        {"NTFRSSETTINGS", objnTFRSSettings},
        {"FILELINKTRACKING", objFileLinkTracking},
        {"INFRASTRUCTUREUPDATE", objinfrastructureUpdate},
        {"TRUSTEDDOMAIN", objtrustedDomain},
        {"FILESHARE", objFileShare},
        {"FILESERVICE", objFileService},
        {"SERVICE", objService},
        {"PRINTQUEUE", objPrintQueue},
        {"RIDMANAGER", objRidManager},
        {"RPCCONTAINER", objrpcContainer},
        {"SAMSERVER", objSamServer},
        {"DNSZONE", objDNSZone},
        {"FOREIGNSECURITYPRINCIPAL", objFSecurityPrincipal},
        {"GROUPPOLICYCONTAINER", objGPolicyContainer},
        {"DOMAINDNS", objdomainDNS},
    };
    const QString name = Class.toUpper();
    for (const auto &[text, index] : table) {
        if (name == QLatin1String(text))
            return index;
    }
    return objUnknown;
}

// Runs outside Run, so the EZelError of ParsePath for a foreign provider reaches the caller and
// Lasterror stays as it was.
QString TNTADS2::MemberDN(const QString &Member) const
{
    return ParsePath(Member).DN;
}

} // namespace ferrolin
