// The host-application kind (dsApplication): the TAB-separated rows a host handed over, read in one
// go.

#include "reader/SourceKind.h"

namespace ferrolin {

const TSourceKind &ApplicationSourceKind()
{
    static const TSourceKind Kind = [] {
        TSourceKind Entry;
        Entry.Kind = dsApplication;
        Entry.Drive = TSourceDrive::Once;
        Entry.Read = [](TSourceReader &Reader) { Reader.ReadApplicationData(); };
        return Entry;
    }();
    return Kind;
}

} // namespace ferrolin
