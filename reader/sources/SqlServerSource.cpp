// The SQL Server source through the installed SQL Server ODBC driver (FreeTDS here): Server and
// DataBase with UserName and Password, or a trusted connection when both logon fields are blank.

#include "reader/SourceKind.h"
#include "reader/sources/OdbcSource.h"

namespace ferrolin {

const TSourceKind &SqlServerSourceKind()
{
    static const TSourceKind kind = [] {
        TSourceKind entry;
        entry.Kind = dsSqlServer;
        entry.Drive = TSourceDrive::Tables;
        entry.Place = TSourcePlace::Server;
        entry.Read = &ReadODBC;
        entry.ListTables = &ListSourceTables;
        return entry;
    }();
    return kind;
}

} // namespace ferrolin
