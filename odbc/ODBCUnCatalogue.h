#pragma once

// Catalogue lists of ODBC data sources and SQL Server: servers, databases, data sources, tables,
// procedures, primary keys, and the descriptions of the columns of a table and the parameters of
// a procedure. Each operation opens its own connection and closes it before it returns.

#include "foundation/ZelODBCFieldDesc.h"
#include "odbc/ODBCUnBinding.h"

#include <QString>
#include <QStringList>

namespace ferrolin {

bool ListSqlServers(QStringList &List, QString &Error);
bool ListSqlServerDatabases(const QString &Server, const QString &UserName, const QString &Password,
                            QStringList &List, QString &Error);
// Appends "[catalog].[schema].[table]" entries; List is not cleared first.
bool ListSqlServerTables(const QString &Server, const QString &Database, const QString &UserName,
                         const QString &Password, QStringList &List, QString &Error, bool IncludeViews);

bool OdbcListDataSources(QStringList &List, QString &Error);
bool OdbcListTables(const QString &Dsn, const QString &UserName, const QString &Password, QStringList &List,
                    QString &Error, bool IncludeSystemTables);
bool OdbcListTablesAnsi(const QString &Dsn, const QString &UserName, const QString &Password,
                        QStringList &List, QString &Error, bool IncludeSystemTables);
bool OdbcListProcedures(const QString &Dsn, const QString &UserName, const QString &Password,
                        QStringList &List, QString &Error);
// Upper-cased names of the primary-key columns of a table, qualified by schema and catalog when given.
bool OdbcPrimaryKeys(const QString &Dsn, const QString &UserName, const QString &Password,
                     const QString &TableName, QStringList &List, QString &Error);

bool OdbcTableColumns(const QString &ServerOrDsn, const QString &Database, const QString &UserName,
                      const QString &Password, const QString &TableName, TODBCFieldDescs &FieldDescs,
                      QString &Error);
bool OdbcProcedureParams(const QString &ServerOrDsn, const QString &Database, const QString &UserName,
                         const QString &Password, const QString &ProcedureName, TODBCFieldDescs &FieldDescs,
                         QString &Error);

// A text value of SQLGetInfoW; empty (and Error set) when the call fails.
QString OdbcGetInfoText(SQLHDBC Dbc, SQLUSMALLINT InfoType, QString &Error);

} // namespace ferrolin
