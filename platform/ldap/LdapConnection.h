#pragma once

// One connection to a directory server through libldap, in place of the platform's directory
// service interfaces. The connection is always protected: an ldaps:// server, the local ldapi://
// socket, or an ldap:// server that must accept StartTLS; the server's certificate is always
// checked (the authorities of ldap.conf, or the file FERROLIN_CA_FILE names). A password is
// therefore never sent in the clear, and an unprotected server is refused.

#include "foundation/ZelException.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

struct ldap;

namespace ferrolin {

// A directory failure: the LDAP result code (negative for the client's own failures, such as a
// server that cannot be reached) and its text.
class ELdapError : public EZelError
{
public:
    ELdapError(int Code, const QString &Message)
        : EZelError(Message)
        , FCode(Code)
    {}
    int code() const { return FCode; }

private:
    int FCode;
};

// One directory entry: its name and its attributes' values, attribute names compared ignoring case.
struct TLdapEntry
{
    QString DN;
    // Keyed by the lower-cased attribute name.
    QHash<QString, std::vector<QByteArray>> Values;

    const std::vector<QByteArray> *Find(const QString &Attribute) const;
    // The first value as text; empty when there is none.
    QString Text(const QString &Attribute) const;
    QStringList Texts(const QString &Attribute) const;
};

enum class TLdapScope
{
    Base,
    OneLevel,
    Subtree
};

class TLdapConnection
{
public:
    // Server: "host", "host:port" or an LDAP URI; empty for the configured server (ldap.conf URI,
    // or LDAPURI). With Logon, a simple bind as User (a distinguished name, or a name the server
    // takes such as user@domain); without, the operations run anonymously. Raises ELdapError.
    TLdapConnection(const QString &Server, bool Logon, const QString &User, const QString &Password);
    ~TLdapConnection();
    TLdapConnection(const TLdapConnection &) = delete;
    TLdapConnection &operator=(const TLdapConnection &) = delete;

    // The base of the configured directory (ldap.conf BASE, or LDAPBASE); empty when none is set.
    static QString DefaultBase();

    // The entry named DN with the attributes asked for (all user attributes when none); nothing
    // when it does not exist.
    std::optional<TLdapEntry> Read(const QString &DN, const QStringList &Attributes);
    // A search paged by PageSize entries; OnEntry is called per entry and returns false to stop
    // (the search is then abandoned).
    void Search(const QString &Base, TLdapScope Scope, const QString &Filter, const QStringList &Attributes,
                int PageSize, const std::function<bool(const TLdapEntry &)> &OnEntry);

    void Add(const QString &DN, const std::vector<std::pair<QString, QStringList>> &Attributes);
    // Operation: LDAP_MOD_ADD, LDAP_MOD_DELETE or LDAP_MOD_REPLACE.
    void Modify(const QString &DN, int Operation, const QString &Attribute, const QStringList &Values);
    void Delete(const QString &DN);
    void Rename(const QString &DN, const QString &NewRdn, const QString &NewSuperior);
    bool Compare(const QString &DN, const QString &Attribute, const QString &Value);
    // The identity the server knows this connection by ("Who am I?", RFC 4532): "dn:" followed by
    // a distinguished name, "u:" followed by a user name, or empty for an anonymous connection.
    QString WhoAmI();
    // The password modify operation (RFC 3062); Old may be empty for an administrator.
    void SetPassword(const QString &DN, const QString &Old, const QString &New);

    // The syntax OID of an attribute type by the server's schema (inherited from its superior);
    // empty for an attribute the schema does not know.
    QString SyntaxOf(const QString &Attribute);
    // The attribute names an object class requires (Mandatory) or allows, with its superiors'.
    QStringList ClassAttributes(const QString &Class, bool Mandatory);

private:
    struct TClassSchema
    {
        QStringList Superiors;
        QStringList Must;
        QStringList May;
    };
    // Options, protection and log-on of a connection just initialised.
    void Start(const QString &Server, bool Logon, const QString &User, const QString &Password);
    void LoadSchema();
    [[noreturn]] void Fail(int Code, const QString &What, const char *Diagnostic = nullptr) const;
    void Check(int Code, const QString &What) const;

    ldap *FLdap = nullptr;
    QString FServer;
    bool FSchemaLoaded = false;
    // Lower-cased attribute name: its syntax OID or, without one, "^" + its superior's name.
    QHash<QString, QString> FSyntax;
    QHash<QString, TClassSchema> FClasses;
};

} // namespace ferrolin
