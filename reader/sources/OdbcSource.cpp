// The ODBC source: a data source name (or a complete connection string) in Server, with UserName
// and Password. The kinds that have no source of their own reach this entry too; they have no
// connection on this platform and fail naming their kind.

#include "reader/sources/OdbcSource.h"

#include "foundation/ZelException.h"
#include "foundation/ZelToolsEnums.h"
#include "odbc/ODBCUnCatalogue.h"
#include "odbc/ZelODBCReader.h"
#include "reader/SourceRead.h"
#include "reader/impDMun.h"
#include "reader/sources/CursorRead.h"

namespace ferrolin {

// Reads the configured table or select statement through an ODBC cursor that lives for one call,
// and registers this way of reading as a source kind. Connect opens nothing for that kind: it only
// turns away other kinds, so a bad data source name first shows when a read, a listing or a test
// really connects. The helpers declared in the header carry the shared error rules, and failures
// reach the caller as EZelError, except in Connect, which returns false and fills Error.
void ReadODBC(TSourceRead &Source)
{
    TODBCReader cursor;
    ReadThroughCursor(Source, cursor);
}

void ListSourceTables(TSourceRead &Source, QStringList &List)
{
    const TReaderConnection &c = Source.Connection();
    TimpDM().GetTablesListR(c, List, c.ShowSystemTables, true);
}

QString ConnectError(const QString &Error)
{
    // A text that ends in a colon announces a reason that never came, so it counts as no message,
    // like a blank one. "Login failed: " is trimmed to "Login failed:" and gets the fixed reason
    // added; "Login failed: bad password" goes back unchanged, with its own blanks.
    if (!Error.trimmed().endsWith(QLatin1Char(':')) && !Error.trimmed().isEmpty())
        return Error;
    return Error.trimmed() + QStringLiteral(" the connection failed without a message from the driver");
}

TOdbcSession::TOdbcSession(const QString &Source, const QString &UserName, const QString &Password)
{
    QString error;
    if (!OdbcConnect(FEnv, FDbc, Source, UserName, Password, error)) {
        // A constructor that throws never gets its destructor run, so whatever handles the failed
        // attempt had already made must be released here, before the throw.
        OdbcDisconnect(FEnv, FDbc);
        throw EZelError(ConnectError(error));
    }
}

TOdbcSession::~TOdbcSession()
{
    OdbcDisconnect(FEnv, FDbc);
}

QString NotAvailableText(TDataSourceType Type)
{
    return QStringLiteral("The source kind ") + DataSourceTypeName(Type) +
           QStringLiteral(" is not available on this platform");
}

void RaiseUnlessListed(bool Listed, const QString &Error)
{
    // The catalogue calls report failure by a false result and a text filled in on the way. Error
    // is taken by reference, so it is read here only after the call in the first argument has
    // filled it, whichever argument is evaluated first.
    if (!Listed)
        throw EZelError(Error);
}

const TSourceKind &OdbcSourceKind()
{
    // Built by the lambda on the first call and shared from then on; callers get a reference to
    // this one constant entry.
    static const TSourceKind kind = [] {
        TSourceKind entry;
        entry.Keyword = QStringLiteral("ODBC");
        entry.Editor.ShowsTables = true;
        entry.Image = 3;
        entry.Kind = dsODBC;
        entry.Drive = TSourceDrive::Tables;
        entry.Place = TSourcePlace::Server;
        // Kinds without a source of their own arrive here with their own ConnectionType, so the
        // configured type is tested rather than entry.Kind.
        entry.Connect = [](TSourceRead &Source, QString &Error) {
            const TDataSourceType type = Source.Connection().ConnectionType;
            if (type == dsODBC)
                return true;
            Error = NotAvailableText(type);
            return false;
        };
        entry.Read = &ReadODBC;
        entry.ListTables = &ListSourceTables;
        entry.ListCatalogue = [](const TReaderConnection &C, const TCatalogueListing &Listing,
                                 QStringList &List) {
            QString error;
            // Procedures are asked for first, so the driver's ANSI setting matters only for table
            // listings. System tables follow the caller's Listing here, while ListSourceTables
            // takes that choice from the connection.
            if (C.TableType == ttStoredProcedure)
                RaiseUnlessListed(
                    OdbcListProcedures(C.Logon.Server, C.Logon.UserName, C.Logon.Password, List, error),
                    error);
            else if (C.Driver.AnsiDriver)
                RaiseUnlessListed(OdbcListTablesAnsi(C.Logon.Server, C.Logon.UserName, C.Logon.Password, List,
                                                     error, Listing.ShowSystemTables),
                                  error);
            else
                RaiseUnlessListed(OdbcListTables(C.Logon.Server, C.Logon.UserName, C.Logon.Password, List,
                                                 error, Listing.ShowSystemTables),
                                  error);
        };
        entry.TestConnection = [](const TReaderConnection &C) {
            // The kind is checked before connecting, so that an unsupported kind is named in the
            // error instead of failing with some driver message about its server.
            if (C.ConnectionType != dsODBC)
                throw EZelError(NotAvailableText(C.ConnectionType));
            // The constructor is the whole test: it throws when no connection can be made. The
            // object needs its name, as an unnamed one would be gone at the end of the statement;
            // this one disconnects when the lambda returns.
            TOdbcSession session(C.Logon.Server, C.Logon.UserName, C.Logon.Password);
        };
        TSourceForm &form = entry.Form;
        form.Caption = QStringLiteral("ODBC");
        form.Order = 9;
        form.PageHeight = 70;
        form.Show({scDisableBulkFetch, scBuildConnection, scTimeout, scLogon, scUpdateList, scBrowseData});
        form.ServerLabel = QStringLiteral("Data Source:");
        form.ServerList = QStringLiteral("ODBC");
        form.ListsOnLoad = true;
        form.EditorListsOnLoad = true;
        form.CheckTablesOrSelect();
        form.Check(TSourceCheckField::Server, QStringLiteral("Please provide ODBC DSN Name"));
        return entry;
    }();
    return kind;
}

} // namespace ferrolin
