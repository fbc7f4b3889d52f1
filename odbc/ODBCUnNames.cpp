/*
 * Takes qualified names apart into bare parts and joins parts into a name the driver accepts.
 * Splitting drops the quotes, so parts have to go through QuoteQualifiedName before they are put
 * into a statement.
 */
#include "odbc/ODBCUnNames.h"

#include "foundation/ZelToolsIdentifiers.h"

namespace ferrolin {

QString RemoveAllBrackets(const QString &Name)
{
    QString s = Name;
    s.remove(QLatin1Char('['));
    s.remove(QLatin1Char(']'));
    return s;
}

QStringList SplitQualifiedName(const QString &Name, const QString &Separator)
{
    QStringList names;
    for (const TNamePart &part : ScanQualifiedName(Name, Separator))
        names.append(part.Name);
    return names;
}

bool QuoteQualifiedName(const QStringList &Parts, const QString &Separator, const QString &IdentifierQuote,
                        QString &Quoted, QString &Error)
{
    // Drivers without identifier quotes report a blank, which becomes empty here and allows plain
    // identifiers only.
    const QString quote = IdentifierQuote.trimmed();
    QStringList quoted;
    for (const QString &part : Parts) {
        if (quote.isEmpty()) {
            if (!IsPlainIdentifier(part)) {
                Error = QStringLiteral(
                            "The name part \"%1\" cannot be quoted: the driver has no identifier quote")
                            .arg(part);
                return false;
            }
            quoted.append(part);
        } else {
            const QString endQuote = quote == QLatin1String("[") ? QStringLiteral("]") : quote;
            quoted.append(QuoteIdentifier(part, quote, endQuote));
        }
    }
    // Written only after every part has passed, so a failure leaves Quoted untouched.
    Quoted = quoted.join(Separator);
    return true;
}

} // namespace ferrolin
