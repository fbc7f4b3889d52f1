/*
 * Chooses the metadata provider by the kind of the expanded connection: SQL catalogue queries or
 * ODBC. A kind in neither list gives null, so the caller must test the result.
 */
#include "workbench/QueryMetadataUn.h"

#include "foundation/ZelToolsConnectionStrings.h"

namespace ferrolin {

TQueryMetadataProvider::~TQueryMetadataProvider() = default;

std::unique_ptr<TQueryMetadataProvider> CreateMetadataProvider(const TReaderConnection &C)
{
    const TReaderConnection c = ExpandReaderConnection(C);
    switch (c.ConnectionType) {
    case dsMySql:
    case dsPostgreSQL:
    case dsInterbase:
    case dsSqLite:
    case dsOracle:
        return CreateSqlMetadataProvider(c);
    case dsODBC:
    case dsSqlServer:
    case dsAccess:
    case dsExcel:
    case dsDbf:
    case dsOleDb:
        return CreateOdbcMetadataProvider(c);
    default:
        return nullptr;
    }
}

} // namespace ferrolin
