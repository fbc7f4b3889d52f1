// The text kind (dsText): delimited and fixed-width text files, one file at a time, read by the
// reader's own text routines.

#include "reader/SourceKind.h"

namespace ferrolin {

const TSourceKind &TextSourceKind()
{
    static const TSourceKind Kind = [] {
        TSourceKind Entry;
        Entry.Kind = dsText;
        Entry.Drive = TSourceDrive::Files;
        Entry.Read = [](TSourceReader &Reader) { Reader.ReadText(); };
        Entry.ProbeColumns = [](TSourceReader &Reader) { return Reader.EstimateTextColumns(); };
        return Entry;
    }();
    return Kind;
}

} // namespace ferrolin
