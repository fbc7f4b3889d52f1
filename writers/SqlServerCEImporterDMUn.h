#pragma once

// The SQL Server Compact Edition writer. Compact Edition has no client on Linux: the writer
// exists so that a package of this kind loads, and every connection it tries fails with
// "SQL Server Compact Edition is not available on this platform".

#include "writers/UnImporterDMUn.h"

namespace ferrolin {

class TSqlServerCEImporterDM : public TUnImporterDM
{};

} // namespace ferrolin
