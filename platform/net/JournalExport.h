#pragma once

// The journal export format, as systemd's journal gateway sends entries: each field a line
// "NAME=value", or for a value that holds line breaks or other bytes the name alone on its line,
// the value's length as 64-bit little-endian number, the value's bytes and a line break; an empty
// line ends the entry. Every field is kept, in the order the journal keeps them, with the
// gateway's own fields among them ("__CURSOR", "__REALTIME_TIMESTAMP"...).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace ferrolin {

struct TJournalExportEntry
{
    // Name and value of each field, in the entry's order; a name may come more than once.
    std::vector<std::pair<QByteArray, QByteArray>> Fields;

    // The first value of Name; none when the entry has no such field.
    std::optional<QByteArray> Value(QByteArrayView Name) const;
    // The entry's cursor (empty without one).
    QByteArray Cursor() const { return Value("__CURSOR").value_or(QByteArray()); }
};

// The sequence number id and number a cursor carries ("s=ID;i=HEX;..."), which number the entries
// that one journal wrote; false when it carries none.
bool JournalCursorSequence(QByteArrayView Cursor, QByteArray &Id, quint64 &Number);

// The entries of Data, a whole answer of the gateway. False with Error naming the offset and
// what is wrong when Data is not in the export format or ends inside an entry; Entries then
// holds the entries before the fault.
bool ParseJournalExport(QByteArrayView Data, std::vector<TJournalExportEntry> &Entries, QString &Error);

} // namespace ferrolin
