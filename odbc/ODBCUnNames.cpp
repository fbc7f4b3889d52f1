#include "odbc/ODBCUnNames.h"

#include "foundation/ZelToolsIdentifiers.h"

#include <QRegularExpression>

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
    QStringList parts;
    QString current;
    const QString sep = Separator.isEmpty() ? QStringLiteral(".") : Separator;
    qsizetype i = 0;
    while (i < Name.size()) {
        const QChar ch = Name.at(i);
        const QChar close = ch == QLatin1Char('[') ? QLatin1Char(']') : ch;
        if (ch == QLatin1Char('"') || ch == QLatin1Char('[') || ch == QLatin1Char('`')) {
            ++i;
            while (i < Name.size()) {
                if (Name.at(i) == close) {
                    if (i + 1 < Name.size() && Name.at(i + 1) == close) {
                        current += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                current += Name.at(i++);
            }
        } else if (Name.mid(i, sep.size()) == sep) {
            parts.append(current);
            current.clear();
            i += sep.size();
        } else {
            current += ch;
            ++i;
        }
    }
    parts.append(current);
    return parts;
}

bool QuoteQualifiedName(const QStringList &Parts, const QString &Separator, const QString &IdentifierQuote,
                        QString &Quoted, QString &Error)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#@]*$"));
    const QString quote = IdentifierQuote.trimmed();
    QStringList quoted;
    for (const QString &part : Parts) {
        if (quote.isEmpty()) {
            if (!plain.match(part).hasMatch()) {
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
    Quoted = quoted.join(Separator);
    return true;
}

} // namespace ferrolin
