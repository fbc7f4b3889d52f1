// The writer kind table, built from writers/WriterKinds.def.

#include "writers/WriterKind.h"

namespace ferrolin {

// The list is expanded twice: here each line declares an entry function, so the array below can
// take its address without any writer's header.
#define FERROLIN_WRITER_KIND(Entry) const TWriterKind &Entry();
#include "writers/WriterKinds.def"
#undef FERROLIN_WRITER_KIND

namespace {

using TWriterKindEntry = const TWriterKind &(*)();

// Holds function addresses, not entries, so it is a compile-time constant and needs no entry built
// before it.
constexpr TWriterKindEntry WriterKinds[] = {
#define FERROLIN_WRITER_KIND(Entry) &Entry,
#include "writers/WriterKinds.def"
#undef FERROLIN_WRITER_KIND
};

} // namespace

// Searches in the table's order, so the first of two entries with the same Kind wins.
const TWriterKind *FindWriterKind(TDataTargetType Kind)
{
    for (TWriterKindEntry entry : WriterKinds) {
        const TWriterKind &candidate = entry();
        if (candidate.Kind == Kind)
            return &candidate;
    }
    return nullptr;
}

std::vector<const TWriterKind *> WriterKindEntries()
{
    std::vector<const TWriterKind *> entries;
    for (TWriterKindEntry entry : WriterKinds)
        entries.push_back(&entry());
    return entries;
}

std::unique_ptr<TImporterDM> CreateTargetWriter(TDataTargetType Kind)
{
    const TWriterKind *entry = FindWriterKind(Kind);
    // Tests Create too, since an entry kept only for its keyword has a null factory.
    return entry && entry->Create ? entry->Create() : nullptr;
}

} // namespace ferrolin
