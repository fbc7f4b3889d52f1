#pragma once

// The connection of our ADO stand-in, served through the ODBC binding. OLE DB connection strings
// that name the ODBC provider ("Provider=MSDASQL", the default when no provider is named): "Data
// Source" (or "DSN") names a data source, logged on with "User ID" and "Password", or "Extended
// Properties" holds a complete ODBC connection string; "Initial Catalog" becomes the connection's
// current catalog. SQL Server's and Access's providers reach their ODBC drivers (OleDbProviders.h).
// Oracle's providers are served by the Oracle client, not here; any other provider is refused:
// "The OLE DB provider X is not available on this platform".

#include "odbc/ODBCUnBinding.h"
#include "platform/ado/OleDbProviders.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace ferrolin {

// The attributes of an OLE DB connection string: "Key=Value" pairs separated by ";", values
// optionally in double or single quotes (the quote doubled inside them); keys in lower case.
std::vector<std::pair<QString, QString>> OleDbAttributes(const QString &ConnectionString);

// The ODBC logon of ConnectionString; false with Error for a provider ODBC does not serve here (an
// Oracle provider, one nothing serves), a keyword without counterpart, or no data source.
bool OleDbToOdbcLogon(const QString &ConnectionString, TOdbcLogon &Logon, QString &Error);

// One row of the tables or procedures schema list.
struct TAdoSchemaRow
{
    QString Catalog;
    QString Schema;
    QString Name;
    // TABLE, VIEW, SYSTEM TABLE, ... (tables only).
    QString Type;
};

class TAdoConnection
{
public:
    TAdoConnection() = default;
    TAdoConnection(const TAdoConnection &) = delete;
    TAdoConnection &operator=(const TAdoConnection &) = delete;
    ~TAdoConnection() { Close(); }

    QString ConnectionString;

    // Connects; false with Error (the provider refused, or the driver's diagnostics).
    bool Open(QString &Error);
    void Close();
    bool Connected() const { return FDbc != nullptr; }
    SQLHDBC Handle() const { return FDbc; }
    // The logon Open used, for catalogue calls that connect on their own.
    const TOdbcLogon &Logon() const { return FLogon; }

    // The schema lists of the open connection.
    bool Tables(std::vector<TAdoSchemaRow> &Rows, QString &Error);
    bool Procedures(std::vector<TAdoSchemaRow> &Rows, QString &Error);
    // The catalog separator the driver reports, "." when it reports none.
    QString CatalogSeparator();
    // Runs Sql without a result, with TimeOut seconds (0: none). Statements that affect no row
    // succeed.
    bool Execute(const QString &Sql, qint32 TimeOut, QString &Error);

private:
    bool SchemaRows(bool Procedures, std::vector<TAdoSchemaRow> &Rows, QString &Error);

    SQLHENV FEnv = nullptr;
    SQLHDBC FDbc = nullptr;
    TOdbcLogon FLogon;
};

} // namespace ferrolin
