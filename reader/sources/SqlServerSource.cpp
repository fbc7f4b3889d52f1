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
        TSourceForm &form = entry.Form;
        form.Caption = QStringLiteral("MS SQL Server");
        form.Order = 12;
        form.PageHeight = 70;
        form.Show({scTimeout, scLogon, scDatabase, scUpdateList, scBrowseData});
        form.ServerLabel = QStringLiteral("Server Name:");
        form.ServerList = QStringLiteral("SQL SERVER");
        form.ListsOnLoad = true;
        form.EditorListsOnLoad = true;
        form.CheckTablesOrSelect();
        form.Check(TSourceCheckField::Server, QStringLiteral("Please provide Server/Host name"));
        form.Check(TSourceCheckField::DataBase, QStringLiteral("Please provide Server Database name"));
        return entry;
    }();
    return kind;
}

} // namespace ferrolin
