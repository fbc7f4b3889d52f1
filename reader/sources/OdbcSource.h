#pragma once

// The ODBC-family sources (ODBC data sources, Access files, SQL Server) read one table or select
// statement at a time through the ODBC cursor.

#include "odbc/ODBCUnStatements.h"
#include "reader/SourceRead.h"

#include <QStringList>

namespace ferrolin {

// Reads the current table or select statement of the configuration through TODBCReader.
void ReadODBC(TSourceRead &Source);

// The tables of the configured source for a tables mask, as the metadata helper lists them
// (system tables as the configuration says, views included).
void ListSourceTables(TSourceRead &Source, QStringList &List);

// "The source kind ... is not available on this platform": a kind this build has no reader for.
QString NotAvailableText(TDataSourceType Type);

// The error of a failed connection, with a reason even when the driver gave none.
QString ConnectError(const QString &Error);

// An ODBC connection for one call of the metadata helper, closed when the object goes; raises
// EZelError when it cannot be made.
class TOdbcSession
{
public:
    TOdbcSession(const QString &Source, const QString &UserName, const QString &Password);
    ~TOdbcSession();
    TOdbcSession(const TOdbcSession &) = delete;
    TOdbcSession &operator=(const TOdbcSession &) = delete;

private:
    SQLHENV FEnv = nullptr;
    SQLHDBC FDbc = nullptr;
};

// Raises EZelError with Error when a catalogue call failed.
void RaiseUnlessListed(bool Listed, const QString &Error);

} // namespace ferrolin
