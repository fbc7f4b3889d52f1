#pragma once

// The objects of a JSON array, read from a file one at a time: the array is the whole document, or
// the member RootNode of the top-level object. Each object comes as the texts of its members, by
// column: strings unescaped, numbers as written, true and false as "True" and "False", null as
// "null", an array as its compact JSON text, an object as an empty text.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace ferrolin {

struct TJsonRecord
{
    // The element's position in the array, from 0.
    qint64 Index = 0;
    // False for an element of the array that is no object: Text holds its compact JSON text.
    bool IsObject = true;
    QString Text;
    // One text per column (TJsonRecordReader::Names); Members lists the columns of the members the
    // object has, in their order (a name given twice, twice), the other texts are left over from
    // earlier objects. A column costs nothing for an object that lacks it.
    std::vector<QString> Values;
    std::vector<qsizetype> Members;
};

class TJsonRecordReader
{
public:
    // RootNode: the member of the top-level object that holds the array; none: the document is it.
    TJsonRecordReader(const QString &FileName, std::optional<QString> RootNode);

    // The number of elements of the array, the whole document checked, and the columns (Names).
    // EZelError naming what is wrong; a string (or a run of white space and brackets) longer than
    // 16 MiB and a number or literal longer than 1024 characters are refused, as no row could take
    // them, and so are objects with more than JsonMaxColumns member names between them.
    qint64 Count();
    // After Count: the member names of the objects, exactly as written, in the order they first
    // occur over the whole array (the first object's, then those first met later).
    const QStringList &Names() const { return FNames; }
    // After Count: calls OnRecord for each element in order until it returns false, its members
    // matched to Names by name. EZelError naming what is wrong; the elements before the fault have
    // been handed out.
    void Read(const std::function<bool(const TJsonRecord &Record)> &OnRecord);

private:
    QString FFileName;
    std::optional<QString> FRootNode;
    bool FCounted = false;
    // Count read the file the fast way, which Read then takes too.
    bool FFast = false;
    QStringList FNames;
    std::unordered_map<std::string, qsizetype> FColumns;
};

} // namespace ferrolin
