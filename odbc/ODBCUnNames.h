#pragma once

// Qualified names of tables and procedures: splitting them into their parts and quoting each part,
// so that a name taken from the user or a package can only ever name an object.

#include <QString>
#include <QStringList>

namespace ferrolin {

// Name without any square bracket.
QString RemoveAllBrackets(const QString &Name);

// The parts of a qualified name split at Separator; a part in double quotes, brackets or
// backquotes stays whole and comes back without them (doubled closing quotes undone).
QStringList SplitQualifiedName(const QString &Name, const QString &Separator);

// Name with every part quoted by the driver's identifier quote (SQL_IDENTIFIER_QUOTE_CHAR), so that
// a pasted name can only ever name a table. False when the driver has no identifier quote and a
// part is no plain identifier.
bool QuoteQualifiedName(const QStringList &Parts, const QString &Separator, const QString &IdentifierQuote,
                        QString &Quoted, QString &Error);

} // namespace ferrolin
