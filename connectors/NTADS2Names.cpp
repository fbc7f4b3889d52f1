// Name translation of the directory component: distinguished names and canonical names follow
// from each other; down-level and user principal names are found by one search.

#include "connectors/NTADS2.h"

#include "foundation/ZelException.h"
#include "platform/ldap/LdapConnection.h"
#include "platform/ldap/LdapEscape.h"

#include <ldap.h>

namespace ferrolin {

namespace {

// The platform's codes of a failed name translation.
constexpr quint32 NameNotFound = 0x80072116;
constexpr quint32 NameNotUnique = 0x80072117;
// Raised when the object was found but lacks the attribute that the target format needs.
constexpr quint32 NameNoMapping = 0x80072118;
// Raised when the text does not parse as a distinguished name, or has no domain components to
// build a canonical name from.
constexpr quint32 NameNoSyntacticalMapping = 0x8007211A;
constexpr quint32 BadNameFormat = 0x80070057;

// Carries the code from the place of failure up to NameTranslate, which stores it in Lasterror.
class ENameError : public EZelError
{
public:
    ENameError(quint32 Code, const QString &Message)
        : EZelError(Message)
        , FCode(Code)
    {}
    quint32 code() const { return FCode; }

private:
    quint32 FCode;
};

// These two names serve both as search filters and as the attributes requested, so an entry found
// by one can be translated to the other without a second read.
const QString AccountName = QStringLiteral("sAMAccountName");
const QString PrincipalName = QStringLiteral("userPrincipalName");

// nfUnknownName is left out on purpose: as a source it has been replaced by a guessed format
// before this test, and as a target it is refused.
bool IsFormat(qint32 Format)
{
    return Format == nfDistinguishedName || Format == nfCanonicalName || Format == nfDownLevelName ||
           Format == nfUserPrincipalName || Format == nfCanonicalNameEx;
}

QString EscapeCanonical(const QString &Value)
{
    QString escaped = Value;
    // Backslashes must be doubled first; in the other order the one put before "/" would be
    // doubled too. The name A/B becomes A\/B.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('/'), QStringLiteral("\\/"));
    return escaped;
}

// The strict way to parse: a malformed or empty name raises, whereas DottedDomain answers such a
// name with an empty text.
std::vector<TDnComponent> Components(const QString &DN)
{
    std::optional<std::vector<TDnComponent>> components = ParseDn(DN);
    if (!components || components->empty())
        throw ENameError(NameNoSyntacticalMapping, QStringLiteral("%1 is no distinguished name").arg(DN));
    return *components;
}

// The number of components before the domain components that end the name.
size_t DomainStart(const std::vector<TDnComponent> &Components)
{
    // Counts back from the end, so only the unbroken run of DC components there is the domain.
    // CN=Ann,OU=People,DC=corp,DC=example starts at 4 and stops at 2; a name without such an
    // ending gives its full size.
    size_t start = Components.size();
    while (start > 0 && Components[start - 1].Type.compare(QLatin1String("dc"), Qt::CaseInsensitive) == 0)
        --start;
    return start;
}

// "corp.example" of a name ending in DC=corp,DC=example; empty without domain components.
QString DottedDomain(const QString &DN)
{
    const std::optional<std::vector<TDnComponent>> components = ParseDn(DN);
    if (!components)
        return QString();
    QStringList labels;
    for (size_t i = DomainStart(*components); i < components->size(); ++i)
        labels << (*components)[i].Value;
    return labels.join(QLatin1Char('.'));
}

// A canonical name as its domain and the names below it, escapes removed.
struct TCanonicalName
{
    QString Domain;
    QStringList Path;

    // Joins with "/" and sets the last separator apart: "corp.example/People/Ann Lee", or with
    // LineBreakLast a line break before "Ann Lee". A domain alone still ends in its separator, as
    // in "corp.example/".
    QString Text(bool LineBreakLast) const
    {
        QStringList parts{Domain};
        for (const QString &name : Path)
            parts << EscapeCanonical(name);
        if (Path.isEmpty())
            return Domain + (LineBreakLast ? QStringLiteral("\n") : QStringLiteral("/"));
        const QString last = parts.takeLast();
        return parts.join(QLatin1Char('/')) + (LineBreakLast ? QLatin1Char('\n') : QLatin1Char('/')) + last;
    }
};

TCanonicalName CanonicalOfDn(const QString &DN)
{
    const std::vector<TDnComponent> components = Components(DN);
    const size_t start = DomainStart(components);
    // Without domain components there is nothing to put before the first "/", so the name has no
    // canonical form.
    if (start == components.size())
        throw ENameError(NameNoSyntacticalMapping,
                         QStringLiteral("The name %1 ends in no domain components").arg(DN));
    TCanonicalName name;
    QStringList labels;
    for (size_t i = start; i < components.size(); ++i)
        labels << components[i].Value;
    name.Domain = labels.join(QLatin1Char('.'));
    // A distinguished name runs from the object up, a canonical one from the domain down, hence
    // the reverse order. The test comes before the decrement, so the unsigned index cannot wrap;
    // with start 2 it takes 1, then 0.
    for (size_t i = start; i-- > 0;)
        name.Path << components[i].Value;
    return name;
}

// The reverse of TCanonicalName::Text. Text without any "/" is accepted as the domain itself, just
// like "corp.example/".
TCanonicalName ParseCanonical(QString Text, bool LineBreakLast)
{
    if (LineBreakLast) {
        const qsizetype lineBreak = Text.lastIndexOf(QLatin1Char('\n'));
        if (lineBreak < 0)
            throw ENameError(NameNotFound,
                             QStringLiteral("The canonical name %1 has no line break").arg(Text));
        // With the last line break turned into "/", one loop reads both canonical forms.
        Text[lineBreak] = QLatin1Char('/');
    }
    QStringList parts{QString()};
    for (qsizetype i = 0; i < Text.size(); ++i) {
        // A backslash makes the next character literal, so "corp.example/A\/B" gives the domain
        // and the single name "A/B". A lone backslash at the very end is kept as it is.
        if (Text[i] == QLatin1Char('\\') && i + 1 < Text.size())
            parts.last() += Text[++i];
        else if (Text[i] == QLatin1Char('/'))
            parts << QString();
        else
            parts.last() += Text[i];
    }
    TCanonicalName name;
    name.Domain = parts.takeFirst();
    // "corp.example/" names the domain itself.
    if (parts.size() == 1 && parts.first().isEmpty())
        parts.clear();
    // An empty QString() equals any empty part, so "corp.example//Ann" is refused here, after the
    // domain-only form has been dealt with above.
    if (name.Domain.isEmpty() || name.Domain.startsWith(QLatin1Char('.')) ||
        name.Domain.endsWith(QLatin1Char('.')) || parts.contains(QString()))
        throw ENameError(NameNotFound, QStringLiteral("%1 is no canonical name").arg(Text));
    name.Path = parts;
    return name;
}

// Turns "corp.example" into "DC=corp,DC=example", the search base for a canonical name.
QString DomainDn(const QString &Dotted)
{
    QStringList components;
    for (const QString &label : Dotted.split(QLatin1Char('.')))
        components << QStringLiteral("DC=") + EscapeDnValue(label);
    return components.join(QLatin1Char(','));
}

// The one entry the filter finds under Base, with the account and principal names.
TLdapEntry FindOne(TLdapConnection &Connection, const QString &Base, const QString &Filter,
                   const QString &Name, const std::function<bool(const TLdapEntry &)> &Accept)
{
    std::vector<TLdapEntry> found;
    try {
        Connection.Search(Base, TLdapScope::Subtree, Filter, {AccountName, PrincipalName}, 100,
                          [&](const TLdapEntry &Entry) {
                              if (Accept(Entry))
                                  found.push_back(Entry);
                              // Two accepted entries already prove the name ambiguous, so the
                              // callback asks for no more.
                              return found.size() < 2;
                          });
    } catch (const ELdapError &error) {
        // A base that does not exist means the name is not found, which is reported below; other
        // directory errors pass on to NameTranslate.
        if (error.code() != LDAP_NO_SUCH_OBJECT)
            throw;
    }
    if (found.empty())
        throw ENameError(NameNotFound,
                         QStringLiteral("The name %1 cannot be found in the directory").arg(Name));
    if (found.size() > 1)
        throw ENameError(NameNotUnique, QStringLiteral("The name %1 names more than one object").arg(Name));
    return found.front();
}

// What an unknown name is by its form.
qint32 GuessFormat(const QString &Name, const QString &ShortDomain)
{
    // The order of the tests matters. "=" comes first because a distinguished name may also hold
    // "/", "\" or "@", and the line break comes before "/" because nfCanonicalNameEx can contain
    // both.
    if (Name.contains(QLatin1Char('=')))
        return nfDistinguishedName;
    if (Name.contains(QLatin1Char('\n')))
        return nfCanonicalNameEx;
    const qsizetype slash = Name.indexOf(QLatin1Char('/'));
    const qsizetype backslash = Name.indexOf(QLatin1Char('\\'));
    // "CORP\ann", also written "CORP/ann"; "corp.example/..." is canonical.
    if (backslash >= 0 && (slash < 0 || backslash < slash))
        return nfDownLevelName;
    // With the short domain CORP, "CORP/ann" is a down-level name, while "CORP/People/ann" has a
    // second "/" and is canonical.
    if (slash >= 0)
        return Name.left(slash).compare(ShortDomain, Qt::CaseInsensitive) == 0 &&
                       Name.indexOf(QLatin1Char('/'), slash + 1) < 0
                   ? nfDownLevelName
                   : nfCanonicalName;
    if (Name.contains(QLatin1Char('@')))
        return nfUserPrincipalName;
    throw ENameError(NameNotFound,
                     QStringLiteral("The form of the name %1 is none the directory knows").arg(Name));
}

} // namespace

QString TNTADS2::DomainShortName(const QString &DN) const
{
    const QString domain = DottedDomain(DN);
    // The known short name applies only to the domain in Info. Any other domain gets its first
    // label in capitals, so "sales.corp.example" gives "SALES".
    if (domain.compare(DottedDomain(Info.Domain), Qt::CaseInsensitive) == 0 && !Info.SDomain.isEmpty())
        return Info.SDomain;
    return domain.section(QLatin1Char('.'), 0, 0).toUpper();
}

QString TNTADS2::NameTranslate(const QString &InName, qint32 FromType, qint32 ToType)
{
    ClearError();
    try {
        return TranslateName(InName, FromType, ToType);
    } catch (const ENameError &error) {
        // This handler must stand before the one for std::exception, which would otherwise take
        // the error and lose its own code.
        SetError(error.code(), error.message());
    } catch (const std::exception &error) {
        RecordFailure(error);
    }
    return QString();
}

// Works in two stages: the first switch turns the source name into a distinguished name, the
// second turns that into the target format. An entry found on the way is kept for the second
// stage.
QString TNTADS2::TranslateName(QString InName, qint32 FromType, qint32 ToType)
{
    // Must come before the format check, which does not accept nfUnknownName.
    if (FromType == nfUnknownName)
        FromType = GuessFormat(InName, Info.SDomain);
    if (!IsFormat(FromType) || !IsFormat(ToType))
        throw ENameError(
            BadNameFormat,
            QStringLiteral("Names are translated between the formats 1, 2, 3, 9 and 10 (8 for a name "
                           "of unknown format), not from %1 to %2")
                .arg(FromType)
                .arg(ToType));
    // A down-level name may be written with "/" for "\"; other names keep their "/".
    if (FromType == nfDownLevelName)
        InName.replace(QLatin1Char('/'), QLatin1Char('\\'));

    const bool canonicalOut = ToType == nfCanonicalName || ToType == nfCanonicalNameEx;
    QString dn;
    std::optional<TLdapEntry> entry;
    switch (FromType) {
    case nfDistinguishedName:
        // Called only for its check: a malformed name raises here. The text itself goes on
        // unchanged, so distinguished to distinguished returns the input without asking the
        // directory.
        Components(InName);
        dn = InName;
        break;
    case nfCanonicalName:
    case nfCanonicalNameEx: {
        const TCanonicalName name = ParseCanonical(InName, FromType == nfCanonicalNameEx);
        // Canonical to canonical is a change of separator and returns before any connection is
        // needed.
        if (canonicalOut)
            return name.Text(ToType == nfCanonicalNameEx);
        TLdapConnection &connection = *Connect(QString());
        const QString base = DomainDn(name.Domain);
        if (name.Path.isEmpty()) {
            entry = connection.Read(base, {AccountName, PrincipalName});
            if (!entry)
                throw ENameError(NameNotFound,
                                 QStringLiteral("The name %1 cannot be found in the directory").arg(InName));
        } else {
            // The kind of each name (CN, OU...) is the directory's: the object's own name is
            // looked for and the one whose whole name matches is taken.
            const QString wanted = name.Text(false);
            entry = FindOne(
                connection, base, QStringLiteral("(name=%1)").arg(EscapeFilterValue(name.Path.last(), false)),
                InName, [&](const TLdapEntry &Found) {
                    // Objects elsewhere in the domain can share the last name; for
                    // "corp.example/People/Ann Lee" an entry in OU=Sales is turned down. Both
                    // sides come from Text(false), so their escapes agree.
                    return CanonicalOfDn(Found.DN).Text(false).compare(wanted, Qt::CaseInsensitive) == 0;
                });
        }
        dn = entry->DN;
        break;
    }
    case nfDownLevelName: {
        const qsizetype backslash = InName.indexOf(QLatin1Char('\\'));
        // Refuses a name without a backslash, and one with nothing before or after it, such as
        // "\ann" or "CORP\".
        if (backslash <= 0 || backslash == InName.size() - 1)
            throw ENameError(NameNotFound,
                             QStringLiteral("%1 is no down-level name (DOMAIN\\name)").arg(InName));
        const QString domain = InName.left(backslash);
        const QString account = InName.mid(backslash + 1);
        // The search covers the whole forest, where several domains may use the same account name,
        // so the domain part is compared for each entry found.
        entry = FindOne(*Connect(QString()), Info.Forest,
                        QStringLiteral("(%1=%2)").arg(AccountName, EscapeFilterValue(account, false)), InName,
                        [&](const TLdapEntry &Found) {
                            return DomainShortName(Found.DN).compare(domain, Qt::CaseInsensitive) == 0;
                        });
        dn = entry->DN;
        break;
    }
    case nfUserPrincipalName:
        // The principal name carries no further part to compare, so every match is accepted and
        // two matches raise NameNotUnique.
        entry = FindOne(*Connect(QString()), Info.Forest,
                        QStringLiteral("(%1=%2)").arg(PrincipalName, EscapeFilterValue(InName, false)),
                        InName, [](const TLdapEntry &) { return true; });
        dn = entry->DN;
        break;
    }

    switch (ToType) {
    case nfDistinguishedName:
        return dn;
    case nfCanonicalName:
    case nfCanonicalNameEx:
        return CanonicalOfDn(dn).Text(ToType == nfCanonicalNameEx);
    default:
        break;
    }
    // Only a distinguished source name arrives here without an entry; the other formats have
    // already fetched both attributes.
    if (!entry) {
        entry = Connect(QString())->Read(dn, {AccountName, PrincipalName});
        if (!entry)
            throw ENameError(NameNotFound,
                             QStringLiteral("The name %1 cannot be found in the directory").arg(InName));
    }
    // The format check leaves only nfDownLevelName and nfUserPrincipalName for this point.
    const QString value = entry->Text(ToType == nfDownLevelName ? AccountName : PrincipalName);
    if (value.isEmpty())
        throw ENameError(NameNoMapping,
                         QStringLiteral("%1 has no %2")
                             .arg(dn, ToType == nfDownLevelName ? QStringLiteral("account name")
                                                                : QStringLiteral("user principal name")));
    // The domain part is derived from the object's own name, not from the input.
    return ToType == nfDownLevelName ? DomainShortName(dn) + QLatin1Char('\\') + value : value;
}

} // namespace ferrolin
