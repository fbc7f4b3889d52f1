// The SQL Server source through the installed SQL Server ODBC driver (FreeTDS here): Server and
// DataBase with UserName and Password, or a trusted connection when both logon fields are blank.

#include "foundation/ZelException.h"
#include "foundation/ZelToolsConnectionStrings.h"
#include "odbc/ODBCUnBulkCopy.h"
#include "odbc/ODBCUnCatalogue.h"
#include "reader/SourceRead.h"
#include "reader/sources/OdbcSource.h"

namespace ferrolin {

const TSourceKind &SqlServerSourceKind()
{
    // Three callbacks are particular to this kind: the database list, the catalogue and the
    // connection test. Reading and ListTables use ReadODBC and ListSourceTables instead. The
    // lambdas capture nothing and take all they need from the connection passed in.
    static const TSourceKind kind = [] {
        TSourceKind entry;
        entry.Keyword = QStringLiteral("SQLSERVER");
        // A failure is reported through Error for the caller to examine, while the catalogue list
        // and the connection test below raise theirs.
        entry.ListDatabases = [](const TReaderConnection &C, QStringList &List, QString &Error) {
            ListSqlServerDatabases(C.Logon.Server, C.Logon.UserName, C.Logon.Password, List, Error);
        };
        // Procedures are listed over the reader's ODBC connection string, tables directly from the
        // logon values. ShowViews reaches only the table list. In both branches the list's result
        // and its error text go to RaiseUnlessListed.
        entry.ListCatalogue = [](const TReaderConnection &C, const TCatalogueListing &Listing,
                                 QStringList &List) {
            QString error;
            if (C.TableType == ttStoredProcedure)
                RaiseUnlessListed(
                    OdbcListProcedures(ReaderOdbcConnectionString(C), QString(), QString(), List, error),
                    error);
            else
                RaiseUnlessListed(ListSqlServerTables(C.Logon.Server, C.Logon.Database, C.Logon.UserName,
                                                      C.Logon.Password, List, error, Listing.ShowViews),
                                  error);
        };
        entry.TestConnection = [](const TReaderConnection &C) {
            // Both handles start as null, so OdbcDisconnect never receives an uninitialised one,
            // even if BcpConnect fails before setting them.
            SQLHENV env = nullptr;
            SQLHDBC dbc = nullptr;
            QString error;
            const bool connected = BcpConnect(C.Logon.UserName, C.Logon.Password, C.Logon.Database,
                                              C.Logon.Server, env, dbc, error);
            // Disconnecting comes before the result is tested, because the throw below would
            // otherwise skip it and leave the handles of a failed attempt unreleased. The error
            // text is held in its own variable and is still there for the message.
            OdbcDisconnect(env, dbc);
            if (!connected)
                throw EZelError(ConnectError(error));
        };
        entry.Editor.ShowsTables = true;
        entry.Image = 2;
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
        // Server and database are required, but no check is made on the user name or password,
        // since leaving both blank is how a trusted connection is chosen.
        form.Check(TSourceCheckField::Server, QStringLiteral("Please provide Server/Host name"));
        form.Check(TSourceCheckField::DataBase, QStringLiteral("Please provide Server Database name"));
        return entry;
    }();
    return kind;
}

} // namespace ferrolin
