/*
 * Joins entries into one text and splits it again, quoting those that hold a blank, the separator
 * or a quote: x and y,z become x,"y,z".
 */
#include "ui/ZelListText.h"

namespace ferrolin {

QString ListText(const QStringList &Entries, QChar Separator)
{
    const QChar quote = QLatin1Char('"');
    QStringList parts;
    parts.reserve(Entries.size());
    for (const QString &entry : Entries) {
        if (entry.contains(QLatin1Char(' ')) || entry.contains(Separator) || entry.contains(quote))
            parts.append(quote + QString(entry).replace(quote, QStringLiteral("\"\"")) + quote);
        else
            parts.append(entry);
    }
    return parts.join(Separator);
}

QStringList SplitListText(const QString &Text, QChar Separator)
{
    QStringList entries;
    // No text means no entries, not one empty entry.
    if (Text.isEmpty())
        return entries;
    const QChar quote = QLatin1Char('"');
    QString entry;
    bool quoted = false;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        if (quoted) {
            // A doubled quote inside quotes stands for one quote; the step past its second half
            // keeps that from closing the entry.
            if (c == quote && i + 1 < Text.size() && Text.at(i + 1) == quote) {
                entry += quote;
                ++i;
            } else if (c == quote) {
                quoted = false;
            } else {
                entry += c;
            }
        } else if (c == quote) {
            quoted = true;
        } else if (c == Separator) {
            entries.append(entry);
            entry.clear();
        } else {
            entry += c;
        }
    }
    // The last entry has no separator behind it; "a," gives "a" and an empty entry.
    entries.append(entry);
    return entries;
}

} // namespace ferrolin
