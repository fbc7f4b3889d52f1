// The text kind (dsText): delimited and fixed-width text files, one file at a time, read by the
// reader's own text routines.

#include "reader/SourceKind.h"

namespace ferrolin {

const TSourceKind &TextSourceKind()
{
    static const TSourceKind kind = [] {
        TSourceKind entry;
        entry.Kind = dsText;
        entry.Drive = TSourceDrive::Files;
        entry.Read = [](TSourceReader &Reader) { Reader.ReadText(); };
        entry.ProbeColumns = [](TSourceReader &Reader) { return Reader.EstimateTextColumns(); };
        return entry;
    }();
    return kind;
}

} // namespace ferrolin
