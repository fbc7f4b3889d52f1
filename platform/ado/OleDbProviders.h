#pragma once

// The OLE DB providers a connection string may name, mapped to the clients this build has: the
// ODBC provider (MSDASQL, or no provider) to ODBC as it stands; SQL Server's (SQLOLEDB, SQLNCLI*,
// MSOLEDBSQL*) to the SQL Server ODBC driver (FreeTDS); Jet and ACE (Microsoft.Jet.OLEDB.4.0,
// Microsoft.ACE.OLEDB.*) to the Access ODBC driver (MDBTools), which only reads; Oracle's
// (OraOLEDB.Oracle, MSDAORA) to our Oracle client. Each provider's keywords are translated to the
// client's; a keyword (or a value) that has no counterpart there is refused by name, as is a
// provider nothing here serves.

#include "foundation/DbDialect.h"
#include "foundation/ZelTypesEnumerations.h"

#include <QString>

namespace ferrolin {

// What an OLE DB connection string asks of ODBC.
struct TOdbcLogon
{
    // A complete ODBC connection string (from "Extended Properties" or a provider's keywords), or
    // empty.
    QString ConnectionString;
    // A data source name when there is no connection string.
    QString Dsn;
    QString UserName;
    QString Password;
    QString Catalog;
    // Seconds the logon may take (0: the driver's own limit).
    int LoginTimeout = 0;
};

// What an OLE DB connection string asks of the Oracle client.
struct TOracleLogon
{
    // The net service name or connect descriptor.
    QString Database;
    QString UserName;
    QString Password;
    ToraConnectAs ConnectAs = ocaNormal;
};

enum class TOleDbClient
{
    Odbc,
    Oracle
};

struct TOleDbLogon
{
    // As the connection string names it; empty for none (the ODBC provider).
    QString Provider;
    TOleDbClient Client = TOleDbClient::Odbc;
    TOdbcLogon Odbc;
    TOracleLogon Oracle;
    // The client only reads (Access files).
    bool ReadOnly = false;
};

// The client and logon of ConnectionString; false with Error naming the provider nothing here
// serves, the keyword or value that has no counterpart, or the missing data source.
bool MapOleDbConnection(const QString &ConnectionString, TOleDbLogon &Logon, QString &Error);

// How the server behind ConnectionString's provider quotes and comments its SQL: SQL Server's
// and Access's names in brackets, Oracle's dialect; the ODBC provider's driver is not known, so its
// statements are read in the standard dialect.
TSqlSyntax OleDbSqlSyntax(const QString &ConnectionString);

} // namespace ferrolin
