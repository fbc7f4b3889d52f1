/*
 * Builds escaped text for LDAP filters and distinguished names one character at a time, and takes
 * a distinguished name apart again with libldap. The two escapers keep no state and cannot fail;
 * ParseDn gives nothing for text that libldap rejects.
 */
#include "platform/ldap/LdapEscape.h"

#include <ldap.h>

namespace ferrolin {

QString EscapeFilterValue(const QString &Value, bool KeepWildcards)
{
    QString escaped;
    escaped.reserve(Value.size());
    for (const QChar c : Value) {
        switch (c.unicode()) {
        case '*':
            escaped += KeepWildcards ? QStringLiteral("*") : QStringLiteral("\\2a");
            break;
        case '(':
            escaped += QStringLiteral("\\28");
            break;
        case ')':
            escaped += QStringLiteral("\\29");
            break;
        case '\\':
            escaped += QStringLiteral("\\5c");
            break;
        case 0:
            escaped += QStringLiteral("\\00");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QString EscapeDnValue(const QString &Value)
{
    QString escaped;
    escaped.reserve(Value.size() + 4);
    for (qsizetype i = 0; i < Value.size(); ++i) {
        const QChar c = Value[i];
        const bool edgeBlank = c == QLatin1Char(' ') && (i == 0 || i == Value.size() - 1);
        if (c.unicode() == 0)
            escaped += QStringLiteral("\\00");
        else if (QStringLiteral("\"+,;<>\\=").contains(c) || edgeBlank || (i == 0 && c == QLatin1Char('#')))
            escaped += QLatin1Char('\\') + QString(c);
        else
            escaped += c;
    }
    return escaped;
}

std::optional<std::vector<TDnComponent>> ParseDn(const QString &DN)
{
    const QByteArray text = DN.toUtf8();
    LDAPDN dn = nullptr;
    if (ldap_str2dn(text.constData(), &dn, LDAP_DN_FORMAT_LDAPV3) != LDAP_SUCCESS)
        return std::nullopt;
    std::vector<TDnComponent> components;
    // The array ends with a null pointer, and dn itself may be null for an empty name, which then
    // gives an empty list. The strings are copied here, before ldap_dnfree releases what they
    // point to.
    for (LDAPRDN *rdn = dn; rdn && *rdn; ++rdn) {
        const LDAPAVA *ava = (*rdn)[0];
        components.push_back({QString::fromUtf8(ava->la_attr.bv_val, qsizetype(ava->la_attr.bv_len)),
                              QString::fromUtf8(ava->la_value.bv_val, qsizetype(ava->la_value.bv_len))});
    }
    ldap_dnfree(dn);
    return components;
}

} // namespace ferrolin
