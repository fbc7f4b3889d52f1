/*
 * Wraps one LDAP session: it connects, protects the connection, optionally logs on, then reads,
 * searches and changes directory objects. The constructor creates the handle FLdap and Start
 * configures it, so the operations work on a session that is ready. Texts go out as UTF-8 through
 * small holders that own the bytes the C structures point to, and answers come back as TLdapEntry
 * with lower-case attribute names. Result codes that count as errors pass through Check or Fail,
 * which raise ELdapError. The schema is read at the first question about it and then answered from
 * memory.
 */
#include "platform/ldap/LdapConnection.h"

#include <ldap.h>
#include <ldap_schema.h>

#include <memory>

namespace ferrolin {

namespace {

// Bounds connecting, a synchronous call, and in Search the wait for each single message, so a long
// search may take longer in total as long as answers keep coming.
constexpr int TimeoutSeconds = 60;

QString ResultText(int Code)
{
    // The text callers compare with (the platform's own wording).
    if (Code == LDAP_ALREADY_EXISTS)
        return QStringLiteral("The object already exists");
    return QString::fromUtf8(ldap_err2string(Code));
}

// "ldap://host:port" for a server of a path; the ports of the TLS listeners use ldaps.
QString ServerUri(const QString &Server)
{
    // An empty server stays empty, which lets the library take its configured default; a text with
    // a scheme is used as it is.
    if (Server.isEmpty() || Server.contains(QStringLiteral("://")))
        return Server;
    const QString port = Server.section(QLatin1Char(':'), 1);
    const bool tls = port == QLatin1String("636") || port == QLatin1String("3269");
    return (tls ? QStringLiteral("ldaps://") : QStringLiteral("ldap://")) + Server;
}

struct TMessageFree
{
    void operator()(LDAPMessage *Message) const { ldap_msgfree(Message); }
};
using TMessage = std::unique_ptr<LDAPMessage, TMessageFree>;

// Values that live as long as the byte arrays they point into.
struct TBerValues
{
    // Builds the null-ended berval list in three passes. Each pass points into the vector filled
    // by the one before, so that vector must have stopped growing: a reallocation of Values would
    // leave Pointers dangling. For the same reason a copy of the object would still point into the
    // original.
    explicit TBerValues(const QStringList &Texts)
    {
        for (const QString &text : Texts)
            Bytes.push_back(text.toUtf8());
        for (QByteArray &bytes : Bytes)
            Values.push_back(berval{ber_len_t(bytes.size()), bytes.data()});
        for (berval &value : Values)
            Pointers.push_back(&value);
        Pointers.push_back(nullptr);
    }
    std::vector<QByteArray> Bytes;
    std::vector<berval> Values;
    std::vector<berval *> Pointers;
};

// A null-ended list of attribute names for a search, filled in two passes as in TBerValues. The
// library reads it during the call, so the object must outlive that call.
struct TAttributeList
{
    explicit TAttributeList(const QStringList &Names)
    {
        for (const QString &name : Names)
            Bytes.push_back(name.toUtf8());
        for (QByteArray &bytes : Bytes)
            Pointers.push_back(bytes.data());
        Pointers.push_back(nullptr);
    }
    // Without names a null pointer is passed, which asks for all user attributes; operational
    // attributes must be named to be returned.
    char **Get() { return Bytes.empty() ? nullptr : Pointers.data(); }
    std::vector<QByteArray> Bytes;
    std::vector<char *> Pointers;
};

// Copies a message into an entry that no longer depends on it, so the message may be freed
// afterwards. Names are lower-cased because LDAP ignores their case and Find looks them up that
// way.
TLdapEntry EntryOf(LDAP *Ld, LDAPMessage *Message)
{
    TLdapEntry entry;
    if (char *dn = ldap_get_dn(Ld, Message)) {
        entry.DN = QString::fromUtf8(dn);
        ldap_memfree(dn);
    }
    BerElement *ber = nullptr;
    for (char *name = ldap_first_attribute(Ld, Message, &ber); name;
         name = ldap_next_attribute(Ld, Message, ber)) {
        std::vector<QByteArray> &values = entry.Values[QString::fromUtf8(name).toLower()];
        if (berval **list = ldap_get_values_len(Ld, Message, name)) {
            // Values are taken by length, not as C strings, because binary ones may contain zero
            // bytes.
            for (berval **v = list; *v; ++v)
                values.emplace_back((*v)->bv_val, qsizetype((*v)->bv_len));
            ldap_value_free_len(list);
        }
        ldap_memfree(name);
    }
    // The 0 leaves the underlying buffer alone, as it belongs to the message.
    if (ber)
        ber_free(ber, 0);
    return entry;
}

// Accepts null, which the schema parser leaves for a list that a definition does not have.
QStringList NamesOf(char **Names)
{
    QStringList names;
    for (char **n = Names; n && *n; ++n)
        names << QString::fromUtf8(*n);
    return names;
}

} // namespace

// The pointer leads into the entry itself: it holds only while the entry lives and its Values are
// not changed. Null means that the attribute was not returned.
const std::vector<QByteArray> *TLdapEntry::Find(const QString &Attribute) const
{
    const auto found = Values.constFind(Attribute.toLower());
    return found == Values.constEnd() ? nullptr : &found.value();
}

// The first value only. A missing attribute and an empty first value both give an empty text; Find
// tells them apart.
QString TLdapEntry::Text(const QString &Attribute) const
{
    const std::vector<QByteArray> *values = Find(Attribute);
    return values && !values->empty() ? QString::fromUtf8(values->front()) : QString();
}

QStringList TLdapEntry::Texts(const QString &Attribute) const
{
    QStringList texts;
    if (const std::vector<QByteArray> *values = Find(Attribute))
        for (const QByteArray &value : *values)
            texts << QString::fromUtf8(value);
    return texts;
}

TLdapConnection::TLdapConnection(const QString &Server, bool Logon, const QString &User,
                                 const QString &Password)
    : FServer(Server.isEmpty() ? QStringLiteral("the directory server") : Server)
{
    const QByteArray uri = ServerUri(Server).toUtf8();
    // Only sets up the handle; the server is first contacted in Start or by a later operation. A
    // null address selects the library's default.
    const int code = ldap_initialize(&FLdap, uri.isEmpty() ? nullptr : uri.constData());
    if (code != LDAP_SUCCESS)
        Fail(code, QStringLiteral("The directory server %1 cannot be used").arg(FServer));
    // A connection that fails to start is released here: the destructor does not run for it.
    try {
        Start(Server, Logon, User, Password);
    } catch (...) {
        ldap_unbind_ext_s(FLdap, nullptr, nullptr);
        FLdap = nullptr;
        throw;
    }
}

// The order matters: options must be set before the first network operation, TLS must be up before
// the password is sent, and the bind comes last. A failure raises ELdapError and the constructor
// releases the handle.
void TLdapConnection::Start(const QString &Server, bool Logon, const QString &User, const QString &Password)
{
    int code = LDAP_SUCCESS;
    const int version = LDAP_VERSION3;
    ldap_set_option(FLdap, LDAP_OPT_PROTOCOL_VERSION, &version);
    // The library must not follow referrals to other servers by itself.
    ldap_set_option(FLdap, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    timeval timeout{TimeoutSeconds, 0};
    ldap_set_option(FLdap, LDAP_OPT_NETWORK_TIMEOUT, &timeout);
    ldap_set_option(FLdap, LDAP_OPT_TIMEOUT, &timeout);
    // The TLS handshake fails unless the server presents a certificate that can be verified.
    const int demand = LDAP_OPT_X_TLS_DEMAND;
    ldap_set_option(FLdap, LDAP_OPT_X_TLS_REQUIRE_CERT, &demand);
    const QByteArray authorities = qgetenv("FERROLIN_CA_FILE");
    if (!authorities.isEmpty())
        ldap_set_option(FLdap, LDAP_OPT_X_TLS_CACERTFILE, authorities.constData());
    // The TLS options above take effect only in a new context, so this step must follow them; 0
    // asks for a client context.
    const int isServer = 0;
    ldap_set_option(FLdap, LDAP_OPT_X_TLS_NEWCTX, &isServer);

    char *used = nullptr;
    // Read back from the handle, because with an empty Server only the library knows which address
    // it chose. Messages then name that address.
    ldap_get_option(FLdap, LDAP_OPT_URI, &used);
    const QString usedUri = QString::fromUtf8(used ? used : "");
    ldap_memfree(used);
    if (Server.isEmpty())
        FServer = usedUri;
    const QString scheme = usedUri.section(QStringLiteral("://"), 0, 0).toLower();
    if (scheme != QLatin1String("ldaps") && scheme != QLatin1String("ldapi")) {
        code = ldap_start_tls_s(FLdap, nullptr, nullptr);
        if (code != LDAP_SUCCESS)
            Fail(code, QStringLiteral("The directory server %1 offers no protected connection (StartTLS)")
                           .arg(FServer));
    }
    // Without Logon no bind is sent and the session stays anonymous.
    if (Logon) {
        // An empty password would make an unauthenticated bind, which the server answers as a
        // success without checking anything.
        if (Password.isEmpty())
            throw ELdapError(
                LDAP_INVALID_CREDENTIALS,
                QStringLiteral("A password is needed to log on to the directory as %1").arg(User));
        const QByteArray user = User.toUtf8();
        QByteArray secret = Password.toUtf8();
        berval credentials{ber_len_t(secret.size()), secret.data()};
        code = ldap_sasl_bind_s(FLdap, user.constData(), LDAP_SASL_SIMPLE, &credentials, nullptr, nullptr,
                                nullptr);
        // Wiped before the code is examined, since Fail throws. This covers only the UTF-8 copy;
        // the caller's Password is untouched.
        secret.fill('\0');
        if (code != LDAP_SUCCESS)
            Fail(code, QStringLiteral("The directory refused the log-on as %1").arg(User));
    }
}

TLdapConnection::~TLdapConnection()
{
    if (FLdap)
        ldap_unbind_ext_s(FLdap, nullptr, nullptr);
}

// Always throws, which is why Compare can end with it. The message reads "What: result text
// (detail)", where the detail is Diagnostic if given, else what the handle recorded for its last
// operation. For an object that already exists the message is the bare result text, so that a
// comparison with it matches.
void TLdapConnection::Fail(int Code, const QString &What, const char *Diagnostic) const
{
    QString message = What + QStringLiteral(": ") + ResultText(Code);
    if (Code != LDAP_ALREADY_EXISTS) {
        char *extra = nullptr;
        if (!Diagnostic && FLdap)
            ldap_get_option(FLdap, LDAP_OPT_DIAGNOSTIC_MESSAGE, &extra);
        const char *detail = Diagnostic ? Diagnostic : extra;
        if (detail && *detail)
            message += QStringLiteral(" (") + QString::fromUtf8(detail) + QLatin1Char(')');
        ldap_memfree(extra);
    } else {
        message = ResultText(Code);
    }
    throw ELdapError(Code, message);
}

void TLdapConnection::Check(int Code, const QString &What) const
{
    if (Code != LDAP_SUCCESS)
        Fail(Code, What);
}

QString TLdapConnection::DefaultBase()
{
    char *base = nullptr;
    // The null handle reads the library's global settings, so no connection is involved.
    ldap_get_option(nullptr, LDAP_OPT_DEFBASE, &base);
    const QString text = QString::fromUtf8(base ? base : "");
    ldap_memfree(base);
    return text;
}

// Reads one object by a search of base scope, with a filter that every object matches. No value
// means that the object does not exist or that the server returned no entry for it; other errors
// are raised.
std::optional<TLdapEntry> TLdapConnection::Read(const QString &DN, const QStringList &Attributes)
{
    const QByteArray dn = DN.toUtf8();
    TAttributeList attributes(Attributes);
    LDAPMessage *raw = nullptr;
    timeval timeout{TimeoutSeconds, 0};
    const int code = ldap_search_ext_s(FLdap, dn.constData(), LDAP_SCOPE_BASE, "(objectClass=*)",
                                       attributes.Get(), 0, nullptr, nullptr, &timeout, 1, &raw);
    // Owned before the code is checked, because the library can hand back a message together with
    // an error.
    const TMessage result(raw);
    if (code == LDAP_NO_SUCH_OBJECT)
        return std::nullopt;
    Check(code, QStringLiteral("The directory object %1 cannot be read").arg(DN));
    LDAPMessage *first = ldap_first_entry(FLdap, result.get());
    if (!first)
        return std::nullopt;
    return EntryOf(FLdap, first);
}

// Fetches the result page by page and hands out each entry as it arrives. OnEntry returning false
// ends the search without an error; an exception from it is passed on after the request is
// abandoned. A failure on a later page is raised after earlier entries have been handed out.
void TLdapConnection::Search(const QString &Base, TLdapScope Scope, const QString &Filter,
                             const QStringList &Attributes, int PageSize,
                             const std::function<bool(const TLdapEntry &)> &OnEntry)
{
    const QByteArray base = Base.toUtf8();
    const QByteArray filter = Filter.isEmpty() ? QByteArray("(objectClass=*)") : Filter.toUtf8();
    TAttributeList attributes(Attributes);
    const int scope = Scope == TLdapScope::Base       ? LDAP_SCOPE_BASE
                      : Scope == TLdapScope::OneLevel ? LDAP_SCOPE_ONELEVEL
                                                      : LDAP_SCOPE_SUBTREE;
    const QString what = QStringLiteral("The directory search %1 under %2 failed").arg(Filter, Base);
    // The server's bookmark between pages; empty asks for the first one. With 2500 matches,
    // PageSize 1000 and full pages, the loop runs three times, for 1000, 1000 and 500 entries.
    berval cookie{0, nullptr};
    for (;;) {
        LDAPControl *page = nullptr;
        // The 0 marks the control as not critical: a server that does not know paging may ignore
        // it and send the whole result at once.
        Check(ldap_create_page_control(FLdap, ber_int_t(PageSize), &cookie, 0, &page), what);
        LDAPControl *controls[] = {page, nullptr};
        int id = 0;
        const int started = ldap_search_ext(FLdap, base.constData(), scope, filter.constData(),
                                            attributes.Get(), 0, controls, nullptr, nullptr, 0, &id);
        ldap_control_free(page);
        // The request already carries its own encoding of the cookie. Resetting it prevents a
        // second free, and ends the loop if the next answer brings no page control.
        ber_memfree(cookie.bv_val);
        cookie = berval{0, nullptr};
        Check(started, what);
        bool pageDone = false;
        while (!pageDone) {
            LDAPMessage *raw = nullptr;
            timeval timeout{TimeoutSeconds, 0};
            const int type = ldap_result(FLdap, id, LDAP_MSG_ONE, &timeout, &raw);
            const TMessage message(raw);
            if (type == 0) {
                // Tells the server to drop the request; otherwise its late answers would still
                // arrive on this connection.
                ldap_abandon_ext(FLdap, id, nullptr, nullptr);
                Fail(LDAP_TIMEOUT, what);
            }
            if (type < 0) {
                int code = LDAP_OTHER;
                ldap_get_option(FLdap, LDAP_OPT_RESULT_CODE, &code);
                Fail(code, what);
            }
            // Messages that are neither entry nor final result, such as references to other
            // servers, match no branch; they are freed and the wait goes on.
            if (type == LDAP_RES_SEARCH_ENTRY) {
                bool more = false;
                try {
                    more = OnEntry(EntryOf(FLdap, message.get()));
                } catch (...) {
                    ldap_abandon_ext(FLdap, id, nullptr, nullptr);
                    throw;
                }
                if (!more) {
                    ldap_abandon_ext(FLdap, id, nullptr, nullptr);
                    return;
                }
            } else if (type == LDAP_RES_SEARCH_RESULT) {
                int code = LDAP_SUCCESS;
                char *diagnostic = nullptr;
                LDAPControl **serverControls = nullptr;
                // The last argument 0 keeps the message from being freed here, as its owner above
                // does that.
                const int parsed = ldap_parse_result(FLdap, message.get(), &code, nullptr, &diagnostic,
                                                     nullptr, &serverControls, 0);
                // Fail throws while using this text, so an owner has to release it during
                // unwinding.
                const std::unique_ptr<char, void (*)(void *)> keepDiagnostic(diagnostic, ldap_memfree);
                if (parsed != LDAP_SUCCESS)
                    code = parsed;
                if (code != LDAP_SUCCESS) {
                    // Released by hand before Fail, as nothing after the throw would do it.
                    ldap_controls_free(serverControls);
                    Fail(code, what, diagnostic);
                }
                LDAPControl *response = ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, serverControls, nullptr);
                if (response) {
                    ber_int_t estimate = 0;
                    ldap_parse_pageresponse_control(FLdap, response, &estimate, &cookie);
                }
                ldap_controls_free(serverControls);
                pageDone = true;
            }
        }
        // An empty cookie marks the last page, and also a server that did no paging.
        if (!cookie.bv_val || cookie.bv_len == 0) {
            ber_memfree(cookie.bv_val);
            return;
        }
    }
}

// Creates the object with its attributes in one request. The holders sit behind unique_ptr and
// mods has its full size from the start, so the addresses collected below stay valid until the
// call returns.
void TLdapConnection::Add(const QString &DN, const std::vector<std::pair<QString, QStringList>> &Attributes)
{
    std::vector<QByteArray> names;
    std::vector<std::unique_ptr<TBerValues>> values;
    std::vector<LDAPMod> mods(Attributes.size());
    std::vector<LDAPMod *> pointers;
    for (size_t i = 0; i < Attributes.size(); ++i) {
        names.push_back(Attributes[i].first.toUtf8());
        values.push_back(std::make_unique<TBerValues>(Attributes[i].second));
    }
    for (size_t i = 0; i < Attributes.size(); ++i) {
        // The BVALUES flag says that the values are bervals with lengths; without it the library
        // would read the same pointer as a list of C strings.
        mods[i].mod_op = LDAP_MOD_ADD | LDAP_MOD_BVALUES;
        mods[i].mod_type = names[i].data();
        mods[i].mod_bvalues = values[i]->Pointers.data();
        pointers.push_back(&mods[i]);
    }
    pointers.push_back(nullptr);
    const QByteArray dn = DN.toUtf8();
    Check(ldap_add_ext_s(FLdap, dn.constData(), pointers.data(), nullptr, nullptr),
          QStringLiteral("The directory object %1 cannot be created").arg(DN));
}

// Operation is one of the library's LDAP_MOD_ADD, LDAP_MOD_DELETE and LDAP_MOD_REPLACE codes. With
// an empty Values, deleting or replacing removes the whole attribute.
void TLdapConnection::Modify(const QString &DN, int Operation, const QString &Attribute,
                             const QStringList &Values)
{
    QByteArray name = Attribute.toUtf8();
    TBerValues values(Values);
    LDAPMod mod{};
    mod.mod_op = Operation | LDAP_MOD_BVALUES;
    mod.mod_type = name.data();
    mod.mod_bvalues = values.Pointers.data();
    LDAPMod *mods[] = {&mod, nullptr};
    const QByteArray dn = DN.toUtf8();
    Check(ldap_modify_ext_s(FLdap, dn.constData(), mods, nullptr, nullptr),
          QStringLiteral("The attribute %1 of %2 cannot be changed").arg(Attribute, DN));
}

// Removes a single object; a server refuses one that still has children, since no subtree deletion
// is asked for.
void TLdapConnection::Delete(const QString &DN)
{
    const QByteArray dn = DN.toUtf8();
    Check(ldap_delete_ext_s(FLdap, dn.constData(), nullptr, nullptr),
          QStringLiteral("The directory object %1 cannot be deleted").arg(DN));
}

// NewRdn is the relative name alone, NewSuperior the full name of the parent: cn=a,ou=x moves
// below ou=y with "cn=a" and "ou=y". To rename in place, pass the present parent, as an empty text
// is sent as an empty parent rather than left out.
void TLdapConnection::Rename(const QString &DN, const QString &NewRdn, const QString &NewSuperior)
{
    const QByteArray dn = DN.toUtf8();
    const QByteArray rdn = NewRdn.toUtf8();
    const QByteArray superior = NewSuperior.toUtf8();
    // The 1 removes the old relative name's value from the object's attributes.
    Check(ldap_rename_s(FLdap, dn.constData(), rdn.constData(), superior.constData(), 1, nullptr, nullptr),
          QStringLiteral("The directory object %1 cannot be moved to %2").arg(DN, NewSuperior));
}

// The server compares by the attribute's own matching rule, so the value never has to be fetched.
// An attribute the object lacks counts as no match, while a missing object raises an error.
bool TLdapConnection::Compare(const QString &DN, const QString &Attribute, const QString &Value)
{
    const QByteArray dn = DN.toUtf8();
    const QByteArray attribute = Attribute.toUtf8();
    QByteArray bytes = Value.toUtf8();
    berval value{ber_len_t(bytes.size()), bytes.data()};
    const int code =
        ldap_compare_ext_s(FLdap, dn.constData(), attribute.constData(), &value, nullptr, nullptr);
    // A completed comparison reports true or false through the code and not as LDAP_SUCCESS, so
    // Check would not fit here.
    if (code == LDAP_COMPARE_TRUE)
        return true;
    if (code == LDAP_COMPARE_FALSE || code == LDAP_NO_SUCH_ATTRIBUTE)
        return false;
    Fail(code, QStringLiteral("The attribute %1 of %2 cannot be compared").arg(Attribute, DN));
}

// The identity comes in the server's form, such as "dn:" followed by a name; it is empty for an
// anonymous session.
QString TLdapConnection::WhoAmI()
{
    berval *identity = nullptr;
    Check(ldap_whoami_s(FLdap, &identity, nullptr, nullptr),
          QStringLiteral("The directory server %1 does not say who is logged on").arg(FServer));
    const QString text =
        identity ? QString::fromUtf8(identity->bv_val, qsizetype(identity->bv_len)) : QString();
    ber_bvfree(identity);
    return text;
}

// Uses the password modify operation of LDAP. An empty Old is left out of the request, and the
// server decides whether this session may set the password without it.
void TLdapConnection::SetPassword(const QString &DN, const QString &Old, const QString &New)
{
    QByteArray dn = DN.toUtf8();
    QByteArray oldPassword = Old.toUtf8();
    QByteArray newPassword = New.toUtf8();
    berval user{ber_len_t(dn.size()), dn.data()};
    berval oldValue{ber_len_t(oldPassword.size()), oldPassword.data()};
    berval newValue{ber_len_t(newPassword.size()), newPassword.data()};
    berval generated{0, nullptr};
    const int code = ldap_passwd_s(FLdap, &user, Old.isEmpty() ? nullptr : &oldValue, &newValue, &generated,
                                   nullptr, nullptr);
    ber_memfree(generated.bv_val);
    // Both copies are wiped before Check, which may throw.
    oldPassword.fill('\0');
    newPassword.fill('\0');
    Check(code, QStringLiteral("The password of %1 cannot be set").arg(DN));
}

// Fills FSyntax and FClasses under lower-case names. If the server publishes no schema they stay
// empty, and the questions below get empty answers.
void TLdapConnection::LoadSchema()
{
    if (FSchemaLoaded)
        return;
    FSchemaLoaded = true;
    // The empty name addresses the server's root entry, which tells where the schema is kept.
    // These attributes are operational, so they are asked for by name.
    const std::optional<TLdapEntry> root = Read(QString(), {QStringLiteral("subschemaSubentry")});
    const QString subschema = root ? root->Text(QStringLiteral("subschemaSubentry")) : QString();
    if (subschema.isEmpty())
        return;
    const std::optional<TLdapEntry> schema =
        Read(subschema, {QStringLiteral("attributeTypes"), QStringLiteral("objectClasses")});
    if (!schema)
        return;
    for (const QString &text : schema->Texts(QStringLiteral("attributeTypes"))) {
        int code = 0;
        const char *error = nullptr;
        const QByteArray bytes = text.toUtf8();
        LDAPAttributeType *type =
            ldap_str2attributetype(bytes.constData(), &code, &error, LDAP_SCHEMA_ALLOW_ALL);
        // A definition that cannot be parsed is left out, and the rest of the schema stays usable.
        if (!type)
            continue;
        // A length bound is cut off, so "1.2.3{64}" is stored as "1.2.3". A type without a syntax
        // of its own is stored as "^" and its superior's name, which SyntaxOf follows.
        const QString syntax =
            type->at_syntax_oid ? QString::fromUtf8(type->at_syntax_oid).section(QLatin1Char('{'), 0, 0)
            : type->at_sup_oid  ? QStringLiteral("^") + QString::fromUtf8(type->at_sup_oid).toLower()
                                : QString();
        // Aliases such as cn and commonName each get an entry, so either name finds the syntax.
        for (const QString &name : NamesOf(type->at_names))
            FSyntax.insert(name.toLower(), syntax);
        ldap_attributetype_free(type);
    }
    for (const QString &text : schema->Texts(QStringLiteral("objectClasses"))) {
        int code = 0;
        const char *error = nullptr;
        const QByteArray bytes = text.toUtf8();
        LDAPObjectClass *objectClass =
            ldap_str2objectclass(bytes.constData(), &code, &error, LDAP_SCHEMA_ALLOW_ALL);
        if (!objectClass)
            continue;
        // Holds copies of the names, so the parsed definition can be freed below.
        const TClassSchema entry{NamesOf(objectClass->oc_sup_oids), NamesOf(objectClass->oc_at_oids_must),
                                 NamesOf(objectClass->oc_at_oids_may)};
        for (const QString &name : NamesOf(objectClass->oc_names))
            FClasses.insert(name.toLower(), entry);
        ldap_objectclass_free(objectClass);
    }
}

// Follows the "^" links to a real syntax: if cn is stored as "^name", the next step looks up name
// and returns its OID. An unknown attribute gives an empty text, which has no "^" and is returned
// at once.
QString TLdapConnection::SyntaxOf(const QString &Attribute)
{
    LoadSchema();
    QString name = Attribute.toLower();
    // Superiors are followed a few steps at most; a loop in a broken schema ends here too.
    for (int depth = 0; depth < 16; ++depth) {
        const QString syntax = FSyntax.value(name);
        if (!syntax.startsWith(QLatin1Char('^')))
            return syntax;
        name = syntax.mid(1);
    }
    return QString();
}

// Walks from the class up through its superiors, nearest first, and gathers either the required or
// the optional attributes, not both. Names keep the schema's spelling and appear once regardless
// of case. An unknown class gives an empty list.
QStringList TLdapConnection::ClassAttributes(const QString &Class, bool Mandatory)
{
    LoadSchema();
    QStringList names;
    QStringList pending{Class.toLower()};
    QStringList seen;
    while (!pending.isEmpty()) {
        const QString name = pending.takeFirst();
        // Skipping seen classes handles a superior reached by two ways and ends a loop in the
        // schema. The contains test also keeps the lookup below from inserting an empty class.
        if (seen.contains(name) || !FClasses.contains(name))
            continue;
        seen << name;
        const TClassSchema &entry = FClasses[name];
        for (const QString &attribute : Mandatory ? entry.Must : entry.May)
            if (!names.contains(attribute, Qt::CaseInsensitive))
                names << attribute;
        for (const QString &superior : entry.Superiors)
            pending << superior.toLower();
    }
    return names;
}

} // namespace ferrolin
