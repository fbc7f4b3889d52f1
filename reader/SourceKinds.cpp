// The source kind table, built from reader/SourceKinds.def, and the lookup of a kind's entry.

#include "reader/SourceKind.h"

namespace ferrolin {

#define FERROLIN_SOURCE_KIND(Entry) const TSourceKind &Entry();
#include "reader/SourceKinds.def"
#undef FERROLIN_SOURCE_KIND

namespace {

using TSourceKindEntry = const TSourceKind &(*)();

constexpr TSourceKindEntry SourceKinds[] = {
#define FERROLIN_SOURCE_KIND(Entry) &Entry,
#include "reader/SourceKinds.def"
#undef FERROLIN_SOURCE_KIND
};

} // namespace

const TSourceKind *FindSourceKind(TDataSourceType Kind)
{
    for (TSourceKindEntry entry : SourceKinds) {
        const TSourceKind &candidate = entry();
        if (candidate.Kind == Kind)
            return &candidate;
    }
    return nullptr;
}

TSourceControls TSourceForm::DefaultShows()
{
    TSourceControls shows;
    for (TSourceControl control :
         {scConnectionTab, scRestrictionsTab, scSourceIs, scPerTableLimit, scUserName, scServer,
          scServerDropDown, scFileSubdirectories, scDirectorySubdirectories, scBuildSql, scShowSystemTables})
        shows.set(size_t(control));
    return shows;
}

void TSourceForm::CheckTablesOrSelect()
{
    Show({scSourceDataTab});
    Check(TSourceCheckField::Tables, QStringLiteral("Please provide Source table name"));
    Check(TSourceCheckField::SelectStatement, QStringLiteral("Please provide Source Select Statement"));
}

std::vector<const TSourceKind *> SourceKindEntries()
{
    std::vector<const TSourceKind *> entries;
    for (TSourceKindEntry entry : SourceKinds)
        entries.push_back(&entry());
    return entries;
}

const TSourceKind &SourceKindOf(TDataSourceType Kind)
{
    if (const TSourceKind *entry = FindSourceKind(Kind))
        return *entry;
    // The kinds without a reader of their own (dsNone, dsEntered, dsBDE, ...) read through ODBC.
    return *FindSourceKind(dsODBC);
}

const TSourceEditor &SourceEditorOf(TDataSourceType Kind)
{
    static const TSourceEditor none;
    const TSourceKind *entry = FindSourceKind(Kind);
    return entry ? entry->Editor : none;
}

int ConnectionImageIndex(int Kind, int Default)
{
    // Source and target kinds share their ordinals, so the source entry gives the picture of both.
    const TSourceKind *entry = FindSourceKind(TDataSourceType(Kind));
    return entry && entry->Image >= 0 ? entry->Image : Default;
}

} // namespace ferrolin
