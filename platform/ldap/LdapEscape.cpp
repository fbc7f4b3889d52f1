#include "platform/ldap/LdapEscape.h"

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

} // namespace ferrolin
