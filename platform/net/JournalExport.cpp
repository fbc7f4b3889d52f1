/*
 * Turns the bytes of a journal export into entries and reads the sequence number out of a journal
 * cursor. The parser walks the data once with a single position, collects fields in the current
 * entry and hands that entry over at an empty line. Lengths are checked against the remaining
 * bytes before a value is read, and the first fault stops the walk.
 */
#include "platform/net/JournalExport.h"

#include <QList>
#include <QtEndian>

namespace ferrolin {

namespace {

// Field names of the journal: letters, digits and underscores, at most this long.
constexpr qsizetype MaxFieldName = 256;

bool IsFieldName(QByteArrayView Name)
{
    if (Name.isEmpty() || Name.size() > MaxFieldName)
        return false;
    for (const char c : Name) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!letter && !(c >= '0' && c <= '9') && c != '_')
            return false;
    }
    return true;
}

} // namespace

std::optional<QByteArray> TJournalExportEntry::Value(QByteArrayView Name) const
{
    for (const auto &[name, value] : Fields)
        if (name == Name)
            return value;
    return std::nullopt;
}

// The parts may come in any order. "s=ab;i=1f" gives the id ab and the number 31, as i is
// hexadecimal. Id and Number may have changed even when the result is false.
bool JournalCursorSequence(QByteArrayView Cursor, QByteArray &Id, quint64 &Number)
{
    Id.clear();
    bool numbered = false;
    for (const QByteArray &part : Cursor.toByteArray().split(';')) {
        if (part.startsWith("s="))
            Id = part.mid(2);
        else if (part.startsWith("i="))
            Number = part.mid(2).toULongLong(&numbered, 16);
    }
    return numbered && !Id.isEmpty();
}

bool ParseJournalExport(QByteArrayView Data, std::vector<TJournalExportEntry> &Entries, QString &Error)
{
    Entries.clear();
    const qsizetype size = Data.size();
    qsizetype pos = 0;
    TJournalExportEntry entry;
    auto fail = [&](qsizetype At, const char *What) {
        Error = QStringLiteral("The journal entries are not in the export format at byte %1: %2")
                    .arg(At)
                    .arg(QLatin1String(What));
        return false;
    };
    while (pos < size) {
        const qsizetype lineEnd = Data.indexOf('\n', pos);
        // The data must end in a line break, so a cut-off answer is an error. Empty data is valid
        // and gives no entries.
        if (lineEnd < 0)
            return fail(pos, "the last line has no line break");
        const QByteArrayView line = Data.sliced(pos, lineEnd - pos);
        if (line.isEmpty()) {
            // An empty line ends the entry; one without fields is no entry.
            if (entry.Fields.empty())
                return fail(pos, "an empty line where an entry should start");
            Entries.push_back(std::move(entry));
            // A moved-from entry has no defined content, so a fresh one is set before the next
            // fields arrive.
            entry = TJournalExportEntry();
            pos = lineEnd + 1;
            continue;
        }
        // The first equals sign divides the line, so "CMD=a=b" has the value "a=b".
        const qsizetype equals = line.indexOf('=');
        if (equals >= 0) {
            const QByteArrayView name = line.first(equals);
            if (!IsFieldName(name))
                return fail(pos, "a field name that is not one");
            entry.Fields.emplace_back(name.toByteArray(), line.sliced(equals + 1).toByteArray());
            pos = lineEnd + 1;
            continue;
        }
        // A binary field: its name, the length, the bytes and a line break.
        if (!IsFieldName(line))
            return fail(pos, "a field name that is not one");
        const qsizetype lengthAt = lineEnd + 1;
        if (size - lengthAt < 8)
            return fail(lengthAt, "the length of a field is cut off");
        // The length stays unsigned until it has been compared, so a huge one cannot turn
        // negative. With 6 bytes left, a length of 5 passes and leaves one for the line break,
        // while 6 fails.
        const quint64 length = qFromLittleEndian<quint64>(Data.data() + lengthAt);
        const qsizetype valueAt = lengthAt + 8;
        // The value and its line break must be there.
        if (length >= quint64(size - valueAt))
            return fail(valueAt, "a field is longer than what follows it");
        const qsizetype valueEnd = valueAt + qsizetype(length);
        if (Data.at(valueEnd) != '\n')
            return fail(valueEnd, "a field's value is not followed by a line break");
        entry.Fields.emplace_back(line.toByteArray(), Data.sliced(valueAt, qsizetype(length)).toByteArray());
        // The walk jumps past the value by its length, so line breaks inside it are not taken for
        // line ends.
        pos = valueEnd + 1;
    }
    if (!entry.Fields.empty())
        return fail(pos, "the last entry has no empty line after it");
    return true;
}

} // namespace ferrolin
