#pragma once

// How a column or parameter that the catalogue describes is fetched, held and bound, by the SQL type
// the driver reports.

#include "foundation/ZelODBCFieldDesc.h"

#include <sql.h>

namespace ferrolin {

// Sets the binding types of one catalogue description from the reported SQL type. BIGINT, NUMERIC
// and DECIMAL are bound as wide text converted by the driver, so no digit is lost.
void OdbcMapParamTypes(SQLSMALLINT SqlType, TODBCFieldDesc &Desc);

} // namespace ferrolin
