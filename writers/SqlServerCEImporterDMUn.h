#pragma once

// The SQL Server Compact Edition writer. Compact Edition has no client on Linux: the writer
// exists so that a package of this kind loads, and every connection it tries fails with
// "SQL Server Compact Edition is not available on this platform". It reads its catalogue as the
// SQLite writer does, which it never gets to.

#include "writers/SQLiteImporterDMUn.h"

namespace ferrolin {

class TSqlServerCEImporterDM : public TSQLiteImporterDM
{};

} // namespace ferrolin
