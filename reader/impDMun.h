#pragma once

// TimpDM, the metadata helper: which servers exist, which databases a server offers, which tables,
// views or procedures a source holds, and whether a connection can be made at all. The dialogs fill
// their lists through it and show its errors; the ODBC-family and OLE DB sources expand a tables
// mask with it. It keeps no state between calls but the process-wide list of SQL Server names.
//
// How a kind lists its databases and tables, quotes a listed name and tests its connection is the
// kind's entry (ListDatabases, ListCatalogue, QuoteListedName, TestConnection in reader/SourceKind.h):
// the helper knows no kind itself. Names that go into a list query are bound as parameters, and
// every listed name is quoted so that it can only name its table.

#include "foundation/ZelTypes.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace ferrolin {

class TimpDM
{
public:
    // "ODBC": the data source names; "SQL SERVER": the servers the SQL Server driver browses (once
    // per process); "ORACLE": the aliases of tnsnames.ora; any other text: nothing.
    void GetServersList(const QString &TargetType, QStringList &ServersList);
    // The databases of the configured server (MySQL, PostgreSQL, SQL Server), the fixed object names of
    // BrightPearl or the folders of an IMAP mailbox; nothing for a kind without a list. SQL Server
    // failures come back in Error (the result stays true); the others raise.
    bool GetListOfDataBasesR(const TReaderConnection &C, QStringList &aList, QString &Error);
    // The tables (or procedures, by TableType) of the source, each as the source's SQL can name it;
    // a kind without a catalogue of its own lists what its source lists (sheets, service objects).
    // Raises EZelError with the driver's or service's message.
    void GetTablesListR(const TReaderConnection &C, QStringList &TablesList, bool ShowSystemTables,
                        bool ShowViews);
    // Returns when a connection can be made; raises EZelError with the reason otherwise, also when
    // the driver gave none, and for a kind that has no connection to test.
    void TestRConnection(const TReaderConnection &C);
    // The BDE has no parameters on this platform: the list stays as it is.
    void GetBDEParameters(const TReaderConnection &, QStringList &) {}
};

// How the source's SQL writes a name of the tables list, for the kind of C, looked up once for a
// whole list: as the kind's entry quotes it (back quotes for MySQL, double quotes for SQLite, square
// brackets for the OLE DB kind's Jet and ACE providers); other names in double quotes where they
// are no plain identifier or are a reserved word. A quote inside a name is doubled.
const std::function<QString(const TReaderConnection &C, const QString &Name)> &
ListedNameQuoting(const TReaderConnection &C);

} // namespace ferrolin
