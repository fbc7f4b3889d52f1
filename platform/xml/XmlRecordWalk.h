#pragma once

// The record walk of an XML document, as its stream hands out the elements. An element named with
// the table tag (not inside a table) is a table; inside it, an element named with the record tag
// (not inside a record) is a record and makes a row. The walk runs twice over the same text: Scan
// finds the columns (the element names inside the tables, or with IgnoreTags inside the records,
// in the order found, compared without regard to case), counts the records and keeps the text of
// each element that holds records; Read then makes each record a row.

#include "platform/xml/XmlDocument.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <vector>

namespace ferrolin {

class TXmlRecordWalk : private TXmlElementHandler
{
public:
    TXmlRecordWalk(const QString &TableTag, const QString &RecordTag, bool IgnoreTags);

    // Asked between blocks of the text while it is parsed (TXmlDocument::SetStopCheck).
    void SetStopCheck(std::function<bool()> Check) { FDocument.SetStopCheck(std::move(Check)); }

    // The columns, the records and the texts of the elements that hold records. False when the
    // stop check stopped the parse. EZelError as TXmlDocument::Stream raises it.
    bool Scan(TXmlText &Text);
    const QStringList &Columns() const { return FColumns; }
    qint64 Records() const { return FRecords; }
    // Whether an element has the table tag, and whether a table holds an element.
    bool TableSeen() const { return FTableSeen; }
    bool TableContent() const { return FTableContent; }

    // Each record as a row, in document order, until Deliver returns false or the stop check stops
    // the parse. A row holds one text per column; an empty one is null. After Scan, on the same text.
    void Read(TXmlText &Text, const std::function<bool(const QStringList &Row)> &Deliver);

private:
    enum class TPass
    {
        Scan,
        Deliver
    };
    // What an element's children may be: tables (outside the tables) or records (inside one).
    enum class TExpect
    {
        Table,
        Record
    };
    // An element's name as written, and the key of its column (the name in lower case).
    struct TName
    {
        QByteArray Bytes;
        QString Name;
        QString Key;
    };
    // An open element outside the records, or a record.
    struct TLevel
    {
        QString Name;
        QString Key;
        // Its number in document order, the same in both passes.
        qint64 Ordinal;
        TExpect Children;
        bool InTable;
        bool Record = false;
        bool HoldsRecords = false;
    };

    bool Start(const xmlNode *Element) override;
    bool End(xmlNode *Element) override;

    void Walk(TXmlText &Text);
    const TName &NameOf(const xmlNode *Element);
    void AddColumn(const TName &Name);
    void Give(const QString &Key, const QString &Text);
    // The record and its ancestors up to the nearest table, then the record's children.
    bool Deliver(const xmlNode *Record);

    const QString FTableTag;
    const QString FRecordTag;
    const bool FIgnoreTags;
    TXmlDocument FDocument;
    TPass FPass = TPass::Scan;
    std::vector<TLevel> FLevels;
    qint64 FElements = 0;
    // The names met in this parse by the parser's pointer to the name (it keeps each distinct name
    // once), each checked against its bytes; a name with a prefix is made anew each time.
    QHash<const void *, TName> FNames;
    TName FPrefixed;
    // The columns, and their places by the lower-case name.
    QStringList FColumns;
    QHash<QString, qsizetype> FColumnIndex;
    qint64 FRecords = 0;
    bool FTableSeen = false;
    bool FTableContent = false;
    QHash<qint64, QString> FAncestorTexts;
    QStringList FRow;
    const std::function<bool(const QStringList &)> *FDeliver = nullptr;
};

} // namespace ferrolin
