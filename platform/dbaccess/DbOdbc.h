#pragma once

// The backend of every database kind without a client library of its own, through the ODBC
// driver manager: ODBC data sources and connection strings, SQL Server (FreeTDS), Access and dBase
// files through their ODBC connection strings, and OLE DB connection strings through the ADO
// stand-in (which serves the ODBC provider).
//
// Statements run as written and as prepared statements with "?" markers; values are bound as
// wide text, typed as the result column they go back to (TDbStatement::SetParamColumn) so that
// the driver converts them. Loads of ODBC targets go through their writer: this backend has no
// bulk loader.

#include "foundation/ZelTypesConnections.h"
#include "platform/dbaccess/DbAccess.h"

namespace ferrolin {

// Connects as C says (its kind one of the ODBC kinds); raises EDbError with the driver's message,
// passwords masked.
std::unique_ptr<TDbConnection> OpenOdbcConnection(const TReaderConnection &C);

} // namespace ferrolin
