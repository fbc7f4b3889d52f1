#pragma once

// The objects of a JSON array, read from a file one at a time: the array is the whole document, or
// the member RootNode of the top-level object. Each object comes as the texts of its members in
// their order: strings unescaped, numbers as written, true and false as "True" and "False", null as
// "null", an array as its compact JSON text, an object as an empty text.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace ferrolin {

struct TJsonRecord
{
    // False for an element of the array that is no object (it has no members).
    bool IsObject = true;
    // The member names, for the first element of the array only.
    QStringList Names;
    // The member texts; only the first Count entries belong to this element.
    std::vector<QString> Values;
    qsizetype Count = 0;
};

class TJsonRecordReader
{
public:
    // RootNode: the member of the top-level object that holds the array; none: the document is it.
    TJsonRecordReader(const QString &FileName, std::optional<QString> RootNode);

    // The number of elements of the array, the whole document checked. EZelError naming what is wrong;
    // a string (or a run of white space and brackets) longer than 16 MiB and a number or literal
    // longer than 1024 characters are refused, as no row could take them.
    qint64 Count();
    // Calls OnRecord for each element in order until it returns false. EZelError naming what is wrong;
    // the elements before the fault have been handed out.
    void Read(const std::function<bool(const TJsonRecord &Record)> &OnRecord);

private:
    QString FFileName;
    std::optional<QString> FRootNode;
};

} // namespace ferrolin
