#pragma once

// The sessions of the three access layers, made by TSqlSession::Create.

#include "query/SqlSession.h"

namespace ferrolin {

// MySQL, PostgreSQL, InterBase/Firebird and SQLite through the database-access layer.
std::unique_ptr<TSqlSession> CreateNativeSession(const TReaderConnection &C);
// Oracle through the Oracle layer.
std::unique_ptr<TSqlSession> CreateOracleSession(const TReaderConnection &C);
// Every other database kind through ODBC.
std::unique_ptr<TSqlSession> CreateOdbcSession(const TReaderConnection &C);

// A cursor on rows already read, for a result that had to be read whole.
std::unique_ptr<TSqlCursor> BufferedCursor(TSqlCursor &Source);

} // namespace ferrolin
