#pragma once

// String and value routines: splitting texts, delimiter keywords, classes of SQL type names.

#include "foundation/ZelTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace ferrolin {

// Text cut at every Delimiter (case-sensitive); empty elements kept. An empty delimiter gives no
// element, an empty text one empty element.
StringArray SplitString(const QString &Text, const QString &Delimiter);

// As SplitString, but a field that starts with Quote (trimmed of blanks) runs to the next Quote
// followed by Delimiter; quotes inside a field stay as they are.
StringArray SplitQuotedString(const QString &Text, const QString &Delimiter, const QString &Quote);

// SplitQuotedString when Quote, trimmed of blanks, is not empty, else SplitString.
StringArray SplitStringEx(const QString &Text, const QString &Delimiter, const QString &Quote);

// SplitStringEx cut or padded with empty elements to exactly Count elements.
StringArray SplitStringCount(const QString &Text, const QString &Delimiter, const QString &Quote, int Count);

// The delimiter characters of a keyword: "SPACE", "TAB", "CR+LF", "CR", "LF" (exact case, trailing
// blanks ignored); an empty text is a blank; any other text stands for itself in the 8-bit code page.
QByteArray DelimiterFromKeyword(const QString &Text);

// Whether the whole Text matches Mask, where "*" stands for any run of characters (none too) and
// "?" for exactly one; every other character of the mask stands for itself, compared with
// Sensitivity (character by character, case-folded when insensitive). A "*" is always a wildcard,
// also where the text holds a "*". Linear in practice: a mismatch goes back to the last "*" only.
bool WildcardMatch(QStringView Text, QStringView Mask, Qt::CaseSensitivity Sensitivity = Qt::CaseSensitive);

// True for the type names of long or binary columns (exact case).
bool IsBlobTypeName(const QString &TypeName);

// The value class of an SQL type name (exact case for the listed names; then by containment of
// TIMESTAMP, SMALLDATETIME, DATE, TIME, DURATION; zftString otherwise).
TZelFieldType TypeNameClass(const QString &TypeName);

// A whole number with the regional thousands separator: the format "#,##0" of counts in the log
// and the progress record.
QString FormatCount(qint64 Value);

// A value as a log message quotes it: a value longer than a few hundred characters is cut and ends
// in "..." and its length ("... (1000000 characters)"), so that one huge value cannot swell the run
// log or the memory a message takes.
QString ValueForLog(const QString &Value);

// The suffix the application title carries.
QString PlatformSuffix();

} // namespace ferrolin
