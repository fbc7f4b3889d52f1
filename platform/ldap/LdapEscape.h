#pragma once

// Escaping of values that go into LDAP texts, so that a value can never change the structure of
// the filter or the name it is put into, and the parsing of distinguished names back into values.

#include <QString>

#include <optional>
#include <vector>

namespace ferrolin {

// A value for an LDAP search filter (RFC 4515): "(", ")", "\" and NUL as "\" + two hexadecimal
// digits; "*" likewise, unless KeepWildcards keeps it as the filter's wildcard.
QString EscapeFilterValue(const QString &Value, bool KeepWildcards);

// An attribute value for a distinguished name (RFC 4514): the special characters with a "\"
// before them, a leading "#" or blank and a trailing blank likewise, NUL as "\00".
QString EscapeDnValue(const QString &Value);

// One component of a distinguished name: its attribute type and its value without escapes.
struct TDnComponent
{
    QString Type;
    QString Value;
};

// The components of a distinguished name (RFC 4514), the object's own first; a multi-valued
// component gives its first value. Nothing when the text is no distinguished name.
std::optional<std::vector<TDnComponent>> ParseDn(const QString &DN);

} // namespace ferrolin
