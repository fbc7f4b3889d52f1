#include "workbench/QueryMetadataUn.h"

#include "foundation/ZelToolsConnectionStrings.h"

namespace ferrolin {

TQbRows::~TQbRows() = default;
TQueryMetadataProvider::~TQueryMetadataProvider() = default;

std::unique_ptr<TQueryMetadataProvider> CreateMetadataProvider(const TReaderConnection &C)
{
    const TReaderConnection c = ExpandReaderConnection(C);
    switch (c.ConnectionType) {
    case dsMySql:
    case dsPostgreSQL:
    case dsInterbase:
    case dsSqLite:
        return CreateNativeMetadataProvider(c);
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
