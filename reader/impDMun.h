#pragma once

// TimpDM, the metadata helper: which servers exist, which databases a server offers, which tables,
// views or procedures a source holds, and whether a connection can be made at all. The dialogs fill
// their lists through it and show its errors; the ODBC-family and OLE DB sources expand a tables
// mask with it. It keeps no state between calls but the process-wide list of SQL Server names.
//
// The database-access-pack kinds (MySQL, PostgreSQL, InterBase/Firebird, SQLite) are reached through
// the database-access layer (platform/dbaccess), the ODBC-family kinds through the ODBC binding, the
// OLE DB kind through our ADO stand-in. Names that go into a list query are bound as parameters, and
// every listed name is quoted so that it can only name its table.

#include "foundation/ZelTypes.h"

#include <QString>
#include <QStringList>

namespace ferrolin {

class TimpDM
{
public:
    // "ODBC": the data source names; "SQL SERVER": the servers the SQL Server driver browses (once
    // per process); "ORACLE": the aliases of tnsnames.ora; any other text: nothing.
    void GetServersList(const QString &TargetType, QStringList &ServersList);
    // The databases of a MySQL, PostgreSQL or SQL Server server, or the fixed object names of
    // BrightPearl. SQL Server failures come back in Error (the result stays true); the others raise.
    bool GetListOfDataBasesR(const TReaderConnection &C, QStringList &aList, QString &Error);
    // The tables (or procedures, by TableType) of the source, each as the source's SQL can name it.
    // Raises EZelError with the driver's or service's message.
    void GetTablesListR(const TReaderConnection &C, QStringList &TablesList, bool ShowSystemTables,
                        bool ShowViews);
    // Returns when a connection can be made; raises EZelError with the reason otherwise, also when
    // the driver gave none.
    void TestRConnection(const TReaderConnection &C);
    // The BDE has no parameters on this platform: the list stays as it is.
    void GetBDEParameters(const TReaderConnection &, QStringList &) {}
};

// A name of the tables list as the source's SQL writes it: back quotes for MySQL, double quotes for
// SQLite, and for the OLE DB kind square brackets (Jet and ACE providers) or double quotes where the
// name is no plain identifier or is a reserved word. A quote inside a name is doubled.
QString QuoteListedName(const TReaderConnection &C, const QString &Name);

} // namespace ferrolin
