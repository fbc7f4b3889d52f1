// The Access source: the tables of each .mdb or .accdb file that SourceFile or FilesMask finds,
// through the Access ODBC driver (MDBTools here, which reads and never writes).

#include "reader/SourceKind.h"
#include "reader/sources/OdbcSource.h"

namespace ferrolin {

const TSourceKind &AccessSourceKind()
{
    static const TSourceKind kind = [] {
        TSourceKind entry;
        entry.Kind = dsAccess;
        entry.Drive = TSourceDrive::FileTables;
        entry.Place = TSourcePlace::SourceFile;
        entry.Read = &ReadODBC;
        entry.ListTables = &ListSourceTables;
        return entry;
    }();
    return kind;
}

} // namespace ferrolin
