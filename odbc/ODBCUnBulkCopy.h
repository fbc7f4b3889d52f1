#pragma once

// SQL Server bulk copy: the bulk-copy enabled connection, starting a load into a table, its
// options and its end. The rows are bound and sent through Bcp.bcp_bind, Bcp.bcp_sendrow and
// Bcp.bcp_batch.

#include "odbc/ODBCUnBinding.h"

#include <QString>

namespace ferrolin {

// The connection string of a SQL Server connection: the trusted form when user name and password
// are both blank, else the login form; every value quoted for the connection string.
QString BcpConnectionString(const QString &UserName, const QString &Password, const QString &Database,
                            const QString &Server);

bool BcpConnect(const QString &UserName, const QString &Password, const QString &Database,
                const QString &Server, SQLHENV &Env, SQLHDBC &Dbc, QString &Error);

// Starts a load into TableName. When the bulk-copy implementation takes no file names (FreeTDS),
// the load runs without them and Warning says that no load-error file is written; else Warning is
// left empty.
bool BcpInit(SQLHDBC Dbc, const QString &TableName, const QString &ErrorFile, QString &Error,
             QString &Warning);

bool SetFireTriggers(SQLHDBC Dbc, QString &Error);
bool SetKeepIdentity(SQLHDBC Dbc, QString &Error);
// When the implementation cannot keep NULLs the load goes on without and Warning says so.
bool SetKeepNulls(SQLHDBC Dbc, QString &Error, QString &Warning);
bool SetCheckConstraints(SQLHDBC Dbc, QString &Error);

// Ends the load and releases the bulk-copy functions, also when bcp_done fails.
bool BcpDone(SQLHDBC Dbc, QString &Error);

} // namespace ferrolin
