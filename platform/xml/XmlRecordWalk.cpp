/*
 * Flattens a stream of XML elements into rows in two passes over the same text. Start and End keep
 * a stack of the open elements, on which a table turns its descendants from looking for tables to
 * looking for records. The first pass gathers columns, counts and the texts of the records'
 * ancestors; the second looks those texts up by element number, so it must follow the first and
 * number the elements alike.
 */
#include "platform/xml/XmlRecordWalk.h"

namespace ferrolin {

TXmlRecordWalk::TXmlRecordWalk(const QString &TableTag, const QString &RecordTag, bool IgnoreTags)
    : FTableTag(TableTag)
    , FRecordTag(RecordTag)
    , FIgnoreTags(IgnoreTags)
{}

bool TXmlRecordWalk::Scan(TXmlText &Text)
{
    FPass = TPass::Scan;
    Walk(Text);
    return !FDocument.Stopped();
}

void TXmlRecordWalk::Read(TXmlText &Text, const std::function<bool(const QStringList &Row)> &Deliver)
{
    FPass = TPass::Deliver;
    FDeliver = &Deliver;
    Walk(Text);
    FDeliver = nullptr;
}

// Clears only what belongs to one parse: the open elements, their numbering and the names. The
// columns and ancestor texts stay, since Read needs what Scan gathered.
void TXmlRecordWalk::Walk(TXmlText &Text)
{
    FLevels.clear();
    FElements = 0;
    FNames.clear();
    FDocument.Stream(Text, *this);
}

// The reference holds until the next call: another prefixed name overwrites FPrefixed, and a new
// entry may move those in FNames.
const TXmlRecordWalk::TName &TXmlRecordWalk::NameOf(const xmlNode *Element)
{
    const char *bytes = reinterpret_cast<const char *>(Element->name);
    TName *name = &FPrefixed;
    if (!Element->ns || !Element->ns->prefix) {
        name = &FNames[Element->name];
        if (name->Bytes == bytes)
            return *name;
    }
    name->Bytes = bytes;
    name->Name = TXmlDocument::QualifiedName(Element);
    name->Key = name->Name.toLower();
    return *name;
}

void TXmlRecordWalk::AddColumn(const TName &Name)
{
    if (FColumnIndex.contains(Name.Key))
        return;
    FColumnIndex.insert(Name.Key, FColumns.size());
    FColumns.append(Name.Name);
}

bool TXmlRecordWalk::Start(const xmlNode *Element)
{
    const TName &named = NameOf(Element);
    const QString &name = named.Name;
    const TLevel *parent = FLevels.empty() ? nullptr : &FLevels.back();
    if (FPass == TPass::Scan) {
        FTableSeen = FTableSeen || name == FTableTag;
        FTableContent = FTableContent || (parent && parent->Name == FTableTag);
    }
    // Inside a record: a column when the records' elements are the columns; its record reads it.
    if (parent && parent->Record) {
        if (FPass == TPass::Scan && (FIgnoreTags || parent->InTable))
            AddColumn(named);
        return false;
    }
    const TExpect expected = parent ? parent->Children : TExpect::Table;
    // An element passes on what it expects, so a record is found at any depth below its table, not
    // only as a direct child. Elements inside a record have returned above and take no number, in
    // either pass.
    TLevel level{name, named.Key, FElements++, expected, parent && parent->InTable};
    level.Record = expected == TExpect::Record && name == FRecordTag;
    if (expected == TExpect::Table && name == FTableTag) {
        level.Children = TExpect::Record;
        level.InTable = true;
    }
    if (FPass == TPass::Scan) {
        if (!FIgnoreTags && level.InTable)
            AddColumn(named);
        if (level.Record) {
            ++FRecords;
            for (TLevel &ancestor : FLevels)
                ancestor.HoldsRecords = true;
        }
    }
    FLevels.push_back(level);
    return level.Record;
}

bool TXmlRecordWalk::End(xmlNode *Element)
{
    const TLevel level = FLevels.back();
    FLevels.pop_back();
    // The record is popped before this, so FLevels holds its ancestors alone, as Deliver needs.
    if (FPass == TPass::Deliver)
        return !level.Record || Deliver(Element);
    // An ancestor's text is the same for each of its records, and may stand after them.
    if (level.HoldsRecords) {
        const QString text = TXmlDocument::ElementText(Element);
        if (!text.isEmpty())
            FAncestorTexts.insert(level.Ordinal, text);
    }
    return true;
}

void TXmlRecordWalk::Give(const QString &Key, const QString &Text)
{
    const qsizetype column = FColumnIndex.value(Key, -1);
    if (column >= 0)
        FRow[column] = Text;
}

bool TXmlRecordWalk::Deliver(const xmlNode *Record)
{
    // Later values replace earlier ones: when a record has the text "a" and a child of the
    // record's own name has "b", the column ends as "b". A record without child nodes gives a row
    // of nulls, without its ancestors' texts.
    FRow.fill(QString(), FColumns.size());
    if (Record->children) {
        Give(NameOf(Record).Key, TXmlDocument::ElementText(Record));
        for (auto ancestor = FLevels.rbegin(); ancestor != FLevels.rend(); ++ancestor) {
            Give(ancestor->Key, FAncestorTexts.value(ancestor->Ordinal));
            if (ancestor->Name == FTableTag)
                break;
        }
        for (const xmlNode *child = Record->children; child; child = child->next) {
            if (child->type == XML_ELEMENT_NODE)
                Give(NameOf(child).Key, TXmlDocument::ElementText(child));
        }
    }
    return (*FDeliver)(FRow);
}

} // namespace ferrolin
