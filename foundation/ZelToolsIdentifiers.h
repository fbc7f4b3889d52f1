#pragma once

// Names for SQL: the reserved-word test, identifier quoting per database family, unique column names
// for the reader's field list.

#include "foundation/ZelTypes.h"

#include <QString>
#include <QStringList>

namespace ferrolin {

// The reserved words loaded at start (empty when the word file is missing).
const QStringList &ReservedWordList();
void SetReservedWordList(const QStringList &Words);

// True when Name is in the reserved-word list, whatever its letter case.
bool IsSqlReservedWord(const QString &Name);

// A name that needs no quotes in any SQL dialect the program writes to: not empty, not starting
// with a digit, and made of letters (any script), digits, "_", "$", "#" and "@". None of these can
// end a name or start SQL of its own.
bool IsPlainIdentifier(const QString &Name);

// One part of a qualified name (catalog, schema, table), as ScanQualifiedName found it.
struct TNamePart
{
    // The part as written, quotes included.
    QString Written;
    // The part without its quotes, a doubled closing quote inside them taken once.
    QString Name;
};

// The parts of a qualified name split at Separator ("." when empty) outside quotes: double quotes,
// brackets and backquotes that open a part. A quote character inside a part (my"table) is part
// of the name.
QList<TNamePart> ScanQualifiedName(const QString &Name, const QString &Separator);

// Name between StartQuote and EndQuote; an EndQuote inside the name is doubled, so the name can
// never end its quotes early (a"b -> "a""b", a]b -> [a]]b]).
QString QuoteIdentifier(const QString &Name, const QString &StartQuote, const QString &EndQuote);

// Name in double quotes when it holds a blank, "$", ".", "-" or is a reserved word, or holds any
// character outside letters, digits, "_", "#" and "@" (a quote, ";" ...); else unchanged.
QString QuoteSpecialName(const QString &Name);

// Name in double quotes when it is not all lower case or holds a blank, or holds any character
// outside letters, digits, "_", "$", "#", "@" and "."; else unchanged.
QString QuoteMixedCaseName(const QString &Name);

// The identifier quotes of a target: "[" "]", backquotes or double quotes.
QString IdentifierStartQuote(const TWriterConnection &W);
QString IdentifierEndQuote(const TWriterConnection &W);

// Name without one trailing "]" and then without one leading "[".
QString StripBrackets(const QString &Name);

// Name made unique among the names of the fields 0 .. Index - 1 of Fields: a repeated name gets "_"
// and the field's 1-based position (before a closing "]" when the name ends with one); when that is
// taken too, the next free number.
QString MakeUniqueColumnName(const TFieldMaps &Fields, int Index, const QString &Name);

} // namespace ferrolin
