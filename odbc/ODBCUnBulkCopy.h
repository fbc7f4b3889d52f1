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

bool SetKeepIdentity(SQLHDBC Dbc, QString &Error);
// The hints of a load, in the statement that starts it: "FIRE_TRIGGERS", "KEEP_NULLS" and
// "CHECK_CONSTRAINTS" for those asked for, joined by ", "; empty for none.
QString BcpHints(bool FireTriggers, bool KeepNulls, bool CheckConstraints);
// Hands the hints to the load as one text: each hint call replaces the one before, so a load
// takes every hint in one.
bool SetBcpHints(SQLHDBC Dbc, const QString &Hints, QString &Error);

// Ends the load and releases the bulk-copy functions, also when bcp_done fails.
bool BcpDone(SQLHDBC Dbc, QString &Error);

} // namespace ferrolin
