#pragma once

// Lists kept in one text field of a connection ("Tables" with ";", "LineTerminator" and
// "BDEParameters" with ","): an entry that holds a blank, the separator or a double quote is written in
// double quotes with its inner double quotes doubled.

#include <QChar>
#include <QString>
#include <QStringList>

namespace ferrolin {

QString ListText(const QStringList &Entries, QChar Separator);
// The entries of a list text; quotes taken off as ListText put them on. An empty text has no entry.
QStringList SplitListText(const QString &Text, QChar Separator);

} // namespace ferrolin
