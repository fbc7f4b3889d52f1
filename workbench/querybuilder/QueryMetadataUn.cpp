/*
 * Expands the connection, then lets its dialect's access choose the provider: SQL on the session
 * for Native and Oracle, the ODBC family for Odbc, and null for None, which callers must check
 * for.
 */
#include "workbench/querybuilder/QueryMetadataUn.h"

#include "foundation/DbDialect.h"
#include "foundation/ZelToolsConnectionStrings.h"

namespace ferrolin {

TQueryMetadataProvider::~TQueryMetadataProvider() = default;

std::unique_ptr<TQueryMetadataProvider> CreateMetadataProvider(const TReaderConnection &C)
{
    const TReaderConnection c = ExpandReaderConnection(C);
    switch (DbDialectOf(c.ConnectionType).Access) {
    case TSqlAccess::Native:
    case TSqlAccess::Oracle:
        return CreateSqlMetadataProvider(c);
    case TSqlAccess::Odbc:
        return CreateOdbcMetadataProvider(c);
    case TSqlAccess::None:
        break;
    }
    return nullptr;
}

} // namespace ferrolin
