#pragma once

// The directory component: binding to directory objects (with optional credentials), the domain
// facts of this computer, paged searches that deliver one row of attribute values per object,
// group membership both ways, and creating, moving and deleting objects, users and groups.
//
// Here the directory is reached through LDAP (platform/ldap): a path is "LDAP://" (or "GC://", the
// same server) followed by an optional "server[:port]/" and a distinguished name; without a server
// the configured one is used (ldap.conf URI, or LDAPURI). The connection is always protected (TLS
// or the local socket), so a log-on never sends its password in the clear. The domain facts come
// from the configured base (ldap.conf BASE, or LDAPBASE), else from the server's root entry, else
// from this computer's DNS domain; the role owners, the mode and the site from the directory where
// it keeps them (a Windows directory does, other LDAP servers do not).
//
// Failures are kept as a code (Lasterror) and a text (LasterrorS); operations answer with their
// result (none, false, an empty list) and raise only where stated.

#include "foundation/ZelTypesValues.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace ferrolin {

class TLdapConnection;
struct TLdapEntry;

enum tObjTypes : int
{
    objUnknown,
    objContainer,
    objOrganizationalUnit,
    objComputer,
    objGroup,
    objUser,
    objPrinter,
    objPrintQueue,
    objService,
    objFileService,
    objFileShare,
    objBuiltinDomain,
    objtrustedDomain,
    objLostandFound,
    objsecret,
    objDomainPolicy,
    objDFSConfiguration,
    objnTFRSSettings,
    objFileLinkTracking,
    ObjNameSpace,
    objinfrastructureUpdate,
    objRidManager,
    objrpcContainer,
    objSamServer,
    objDNSZone,
    objFSecurityPrincipal,
    objGPolicyContainer,
    objdomainDNS
};

enum tgroup
{
    gtGlobal,
    gtDomain,
    gtUniversal
};

// The name formats NameTranslate reads and writes, numbered as the platform numbers them.
enum TNameFormat : qint32
{
    // "CN=Ann Lee,OU=People,DC=corp,DC=example"
    nfDistinguishedName = 1,
    // "corp.example/People/Ann Lee" ("/" and "\" inside a name with "\" before them)
    nfCanonicalName = 2,
    // "CORP\ann" (the account name after the domain's short name)
    nfDownLevelName = 3,
    // Input only: one of the others, told apart by its form.
    nfUnknownName = 8,
    // "ann@corp.example"
    nfUserPrincipalName = 9,
    // A canonical name with a line break in place of its last "/".
    nfCanonicalNameEx = 10
};

struct tInfo
{
    QString PDCEmulator;
    QString Schema;
    QString Domain;
    QString SDomain;
    QString Forest;
    QString Machine;
    bool Native = false;
    QString Site;
    QString Username;
};

struct tLogon
{
    QString Username;
    QString Password;
    bool Logon = false;
};

struct tSearch
{
    QString SearchPath;
    bool SearchSubs = false;
    // An LDAP filter without its outer parentheses.
    QString SearchFilter;
    QString ObjectCatagory;
};

struct rObjData
{
    QString Name;
    QString Description;
    QString Class_;
    QString GUID;
    QString ADsPath;
    QString Parent;
    QString Schema;
    qint32 Index = objUnknown;
    TDateTime Created = 0;
    TDateTime Modified = 0;
};

// A bound directory object: its path, name and class, and the connection it was bound through.
struct TADsObject
{
    QString ADsPath;
    QString DN;
    // The provider and server part of the path ("LDAP://" or "LDAP://server/"), for the paths of
    // the objects reached from this one.
    QString PathPrefix;
    // The most specific object class, lower-cased.
    QString Class_;
    std::shared_ptr<TLdapConnection> Connection;
};
using TADsRef = std::shared_ptr<TADsObject>;

class TNTADS2;
using tSearchEvent = std::function<void(TNTADS2 &Sender, const QString &Data, const QString &OBJClass,
                                        qint64 Count, qint32 Index, bool &Abort)>;
using tIndexEvent = std::function<void(TNTADS2 &Sender, qint32 Index)>;
using tEnumEvent = std::function<void(TNTADS2 &Sender, const rObjData &OBJ, qint64 Count, qint32 Index,
                                      bool &Abort, bool &Keep)>;
using tGroupEnumEvent =
    std::function<void(TNTADS2 &Sender, const QString &Objectname, const QString &Groupname, qint32 ObjClass,
                       qint32 Index, bool &Abort)>;

class TNTADS2
{
public:
    // Page size 100, Provider "LDAP://", not logged on; fills Info.
    TNTADS2();
    ~TNTADS2();
    TNTADS2(const TNTADS2 &) = delete;
    TNTADS2 &operator=(const TNTADS2 &) = delete;

    tInfo Info;
    tLogon Logon;
    tSearch Search;
    quint32 Lasterror = 0;
    QString LasterrorS;
    QString Provider = QStringLiteral("LDAP://");
    // The attributes a search returns, and the values of the current row in the same order.
    QStringList Fields;
    QStringList Values;

    tSearchEvent OnSearch;
    tIndexEvent OnSearchStart;
    tIndexEvent OnSearchStop;
    tEnumEvent OnEnum;
    tIndexEvent OnEnumStart;
    tIndexEvent OnEnumStop;
    tIndexEvent OnGroupStart;
    tIndexEvent OnGroupStop;
    tGroupEnumEvent OnGroupEnum;

    void GetInfo();

    // Binding. Each answers none (with Lasterror and LasterrorS) when the object cannot be bound;
    // the typed forms also when it is not of that kind.
    TADsRef OpenObject(const QString &ADSPath);
    TADsRef OpenContainer(const QString &ADSPath);
    TADsRef OpenUser(const QString &ADSPath);
    TADsRef OpenGroup(const QString &ADSPath);
    TADsRef OpenIADS(const QString &ADSPath);
    QString GetClass(const QString &ADSPath);
    bool ObjectExists(const QString &ADSPath);

    // The search of Search, Fields and Logon; OnSearch per object with the object's path as Data
    // and its class as OBJClass. ReturnList, when given, receives each object's distinguished
    // name. True when any row had a value. A failure ends the search with Lasterror and LasterrorS
    // set (cleared at the start).
    bool ExecuteSearch(qint32 Index);
    bool ExecuteSearch(QStringList *ReturnList, qint32 Index);

    // The paths of the groups of a user, in the directory's order.
    QStringList EnumUser(const QString &ADSPath);
    QStringList EnumUser(const TADsRef &User);
    // The paths of the users in a group and the groups nested in it, sorted, each once.
    QStringList GetAllusers(const QString &ADSpath);
    bool GroupMembers(const QString &ADSPath, qint32 Index, bool Recurse);

    static tObjTypes GetClassIndex(const QString &Class);
    static QString CorrectDomain(const QString &Domain);

    // --- Objects, users, groups and schema ----------------------------------------------------

    rObjData GetObjectInfo(const TADsRef &ADS);
    rObjData GetObjectInfo(const QString &ADSPath);
    // The attribute's value: integers as numbers, "pwdLastSet" and "lastLogon" as date-times,
    // octet strings as hexadecimal text, several values as empty text. Raises EZelError for an
    // attribute the object does not have.
    QVariant GetPropertyValue(const TADsRef &Cont, const QString &Name);
    // The names of the attributes the object's class requires (Mandatory) or allows.
    QStringList GetPropertyList(const QString &ADSPath, bool Mandatory);
    void EnumerateContainer(const TADsRef &Cont, qint32 Index, QStringList *ReturnList);
    // Moves the object at path Name into the container, keeping its name.
    bool MoveObject(const TADsRef &Cont, const QString &Name);
    // Deletes the container's child of class OType with the relative name Name ("CN=...").
    bool DeleteObject(const TADsRef &Cont, const QString &OType, const QString &Name);
    bool DeleteObject(const QString &ADSPathtoCont, const QString &OType, const QString &Name);
    bool CreateUser(const TADsRef &Cont, const QString &Name, const QString &Pre2K, const QString &Password);
    bool CreateUser(const QString &ADSPathtoCont, const QString &Name, const QString &Pre2K,
                    const QString &Password);
    bool ChangePassword(const QString &ADSPath, const QString &Old, const QString &New);
    bool CreateGroup(const TADsRef &Cont, const QString &Name, const QString &Pre2K,
                     const QString &Description, tgroup GType, bool Security);
    bool CreateGroup(const QString &ADSPathtoCont, const QString &Name, const QString &Pre2K,
                     const QString &Description, tgroup GType, bool Security);
    bool AddToGroup(const TADsRef &Group, const QString &Name);
    bool AddToGroup(const QString &ADSPathtoGroup, const QString &Name);
    bool RemoveFromGroup(const TADsRef &Group, const QString &Name);
    bool RemoveFromGroup(const QString &ADSPathtogroup, const QString &Name);
    bool IsMember(const TADsRef &Group, const QString &Member);
    bool IsMember(const QString &ADSPathtoGroup, const QString &Member);
    QStringList GetServerlist(const QString &ADSPath);
    QStringList GetDomains(const QString &Path, bool ShortName);
    QStringList locateobjects(const QString &OjbClass, const QString &Filter);
    // InName of format FromType in format ToType (TNameFormat); empty, with Lasterror and
    // LasterrorS, when the name is not found, is found more than once, has no name of that format,
    // or a format is none of TNameFormat. Between distinguished and canonical names the result
    // follows from the name; the other formats take one search of the directory.
    QString NameTranslate(const QString &InName, qint32 FromType, qint32 ToType);
    // Finding a domain controller of a site is not offered: an empty text.
    QString LocateDCinSite(const QString &ADSite, const QString &Domain);
    static QString ToDotname(const QString &Path);
    void pathtolist(const QString &Path, QStringList &L);
    static quint32 Translateerror(const QString &Error);
    static QStringList LoadEnvironmentStrings();

private:
    // The index that the enumeration events and searches get when they cover every entry.
    static constexpr qint32 AllIndex = std::numeric_limits<qint32>::max();
    // The attribute syntax of octet strings (binary values).
    static inline const QString OctetStringSyntax = QStringLiteral("1.3.6.1.4.1.1466.115.121.1.40");

    struct TPath
    {
        // "LDAP://" or "LDAP://server/".
        QString Prefix;
        QString Server;
        QString DN;
    };
    TPath ParsePath(const QString &ADSPath) const;
    std::shared_ptr<TLdapConnection> Connect(const QString &Server);
    void ClearError();
    void SetError(quint32 Code, const QString &Text);
    // Records a failure of a directory operation (ELdapError or another EZelError).
    void RecordFailure(const std::exception &Error);
    TADsRef BindTyped(const QString &ADSPath, const char *Kind, tObjTypes Wanted);
    QStringList ListGroupMembers(const QString &ADSPath);
    // The distinguished name of a member given by path or by name.
    QString MemberDN(const QString &Member) const;
    QString SearchValue(TLdapConnection &Connection, const TLdapEntry &Entry, const QString &Attribute);
    rObjData ObjectData(const TADsObject &Object, const TLdapEntry &Entry) const;
    // The most specific class of an entry, lower-cased.
    static QString EntryClass(const TLdapEntry &Entry);
    void SetDomain(const QString &Domain, const QString &Forest);
    // The directory's own facts beside its root entry: the role owners, the mode, the site of the
    // server and the logged-on user.
    void ReadDirectoryFacts(TLdapConnection &Connection, const TLdapEntry &Root);
    // NameTranslate without the error handling: raises EZelError.
    QString TranslateName(QString InName, qint32 FromType, qint32 ToType);
    // The short (down-level) name of the domain that holds the object DN.
    QString DomainShortName(const QString &DN) const;
    // The operation, with its failure recorded: true when it did not raise.
    bool Run(const std::function<void()> &Operation);

    int FRowCount = 100;
    qint32 FGroupIndex = 0;
    std::map<QString, std::shared_ptr<TLdapConnection>> FConnections;
};

} // namespace ferrolin
