#pragma once

// The ODBC-family sources (ODBC data sources, Access files, SQL Server) read one table or select
// statement at a time through the ODBC cursor.

#include "reader/SourceReader.h"

#include <QStringList>

namespace ferrolin {

// Reads the current table or select statement of the configuration through TODBCReader.
void ReadODBC(TSourceReader &Reader);

// The tables of the configured source for a tables mask, as the metadata helper lists them
// (system tables as the configuration says, views included).
void ListSourceTables(TSourceReader &Reader, QStringList &List);

} // namespace ferrolin
