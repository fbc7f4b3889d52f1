/*
 * Answers metadata questions about a connection: servers, databases, tables and whether a
 * connection can be made. Apart from the server list, which is chosen by a text, the requests look
 * up the entry of the connection's kind and run its callback. Where the callback is absent, the
 * database list stays untouched, the tables come from a temporary reader's source, name quoting
 * uses double quotes and the connection test raises.
 */
#include "reader/impDMun.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsConnectionStrings.h"
#include "foundation/ZelToolsEnums.h"
#include "foundation/ZelToolsEnvironment.h"
#include "foundation/ZelToolsIdentifiers.h"
#include "odbc/ODBCUnCatalogue.h"
#include "reader/DataReader.h"
#include "reader/SourceKind.h"

namespace ferrolin {

namespace {

// Filled by the first request for SQL Server names, kept for the process.
QStringList &SqlServerNames()
{
    static QStringList names;
    return names;
}

// The kinds whose source lists its own tables (workbooks, service objects, ...).
void ListThroughSource(const TReaderConnection &C, QStringList &List)
{
    // The entry is used only if it really belongs to the asked kind; otherwise List stays as it
    // was.
    const TSourceKind &kind = SourceKindOf(C.ConnectionType);
    if (kind.Kind != C.ConnectionType || !kind.ListTables)
        return;
    TDataReader reader;
    reader.SetConnection(C);
    try {
        kind.ListTables(reader.Source(), List);
    } catch (...) {
        // A failure halfway would leave a partial list that looks complete, so it is emptied
        // before the exception goes on.
        List.clear();
        throw;
    }
}

} // namespace

const std::function<QString(const TReaderConnection &C, const QString &Name)> &
ListedNameQuoting(const TReaderConnection &C)
{
    // Static because callers receive a reference, which has to stay valid after the return.
    static const std::function<QString(const TReaderConnection &, const QString &)> doubleQuotes =
        [](const TReaderConnection &, const QString &Name) {
            if (IsPlainIdentifier(Name) && !IsSqlReservedWord(Name))
                return Name;
            return QuoteIdentifier(Name, QStringLiteral("\""), QStringLiteral("\""));
        };
    const TSourceKind *entry = FindSourceKind(C.ConnectionType);
    return entry && entry->QuoteListedName ? entry->QuoteListedName : doubleQuotes;
}

void TimpDM::GetServersList(const QString &TargetType, QStringList &ServersList)
{
    ServersList.clear();
    QString error;
    if (TargetType == QLatin1String("ODBC")) {
        OdbcListDataSources(ServersList, error);
    } else if (TargetType == QLatin1String("ORACLE")) {
        QString aliases = GetTnsAliases();
        // Each pass takes the text before the first '=' and cuts it off together with the sign, so
        // "A=B=" gives A, then B. Text after the last '=' is dropped.
        for (qsizetype eq = aliases.indexOf(QLatin1Char('=')); eq >= 0;
             eq = aliases.indexOf(QLatin1Char('='))) {
            ServersList << aliases.left(eq);
            aliases.remove(0, eq + 1);
        }
    } else if (TargetType == QLatin1String("SQL SERVER")) {
        // An empty list counts as not yet browsed, so a browse that found nothing is repeated at
        // the next request.
        if (SqlServerNames().isEmpty())
            ListSqlServers(SqlServerNames(), error);
        ServersList = SqlServerNames();
    }
}

bool TimpDM::GetListOfDataBasesR(const TReaderConnection &C, QStringList &aList, QString &Error)
{
    const TSourceKind *entry = FindSourceKind(C.ConnectionType);
    if (entry && entry->ListDatabases)
        entry->ListDatabases(C, aList, Error);
    return true;
}

void TimpDM::GetTablesListR(const TReaderConnection &C, QStringList &TablesList, bool ShowSystemTables,
                            bool ShowViews)
{
    // Expansion works on a copy; the caller's connection keeps its macros.
    TReaderConnection c = ExpandReaderConnection(C);
    c.Logon.Server = ExpandPathMacros(c.Logon.Server);
    c.Logon.Database = ExpandPathMacros(c.Logon.Database);
    const TSourceKind *entry = FindSourceKind(c.ConnectionType);
    // Both flags reach only a kind's own catalogue; the fallback lists without them.
    if (entry && entry->ListCatalogue)
        entry->ListCatalogue(c, {ShowSystemTables, ShowViews}, TablesList);
    else
        ListThroughSource(c, TablesList);
}

void TimpDM::TestRConnection(const TReaderConnection &C)
{
    const TReaderConnection c = ExpandReaderConnection(C);
    const TSourceKind *entry = FindSourceKind(c.ConnectionType);
    // Returning here would read as a successful test, so a kind without a test raises.
    if (!entry || !entry->TestConnection)
        throw EZelError(QStringLiteral("The source kind ") + DataSourceTypeName(c.ConnectionType) +
                        QStringLiteral(" has no database connection to test"));
    entry->TestConnection(c);
}

} // namespace ferrolin
