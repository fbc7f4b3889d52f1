// The DBF source: the dBASE tables (.dbf files) of the folder Directory, read by our own dBASE
// reader behind the cursor contract of the ODBC routine.

#include "platform/dbf/DbfReader.h"
#include "reader/SourceKind.h"
#include "reader/sources/CursorRead.h"
#include "reader/sources/OdbcSource.h"

namespace ferrolin {

namespace {

void ReadDbf(TSourceReader &Reader)
{
    TDbfReader cursor;
    ReadThroughCursor(Reader, cursor);
}

} // namespace

const TSourceKind &DbfSourceKind()
{
    static const TSourceKind kind = [] {
        TSourceKind entry;
        entry.Kind = dsDbf;
        entry.Drive = TSourceDrive::Tables;
        entry.Place = TSourcePlace::Directory;
        entry.FilesInDirectory = true;
        entry.Read = &ReadDbf;
        entry.ListTables = &ListSourceTables;
        return entry;
    }();
    return kind;
}

} // namespace ferrolin
