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

// Sets the binding types of one catalogue description from the reported SQL type. BIGINT, NUMERIC
// and DECIMAL are bound as wide text converted by the driver, so no digit is lost.
void OdbcMapParamTypes(SQLSMALLINT SqlType, TODBCFieldDesc &Desc);

QString RemoveAllBrackets(const QString &Name);

// The parts of a qualified name split at Separator; a part in double quotes, brackets or
// backquotes stays whole and comes back without them (doubled closing quotes undone).
QStringList SplitQualifiedName(const QString &Name, const QString &Separator);

// Name with every part quoted by the driver's identifier quote (SQL_IDENTIFIER_QUOTE_CHAR), so that
// a pasted name can only ever name a table. False when the driver has no identifier quote and a
// part is no plain identifier.
bool QuoteQualifiedName(const QStringList &Parts, const QString &Separator, const QString &IdentifierQuote,
                        QString &Quoted, QString &Error);

} // namespace ferrolin
