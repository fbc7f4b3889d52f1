#include "writers/SqlServerCEImporterDMUn.h"

#include "writers/WriterKind.h"

namespace ferrolin {

// The connection settings of this kind name the Compact Edition provider, which the
// database-access layer refuses as not available on this platform.
const TWriterKind &SqlServerCEWriterKind()
{
    static const TWriterKind kind{dtSqlServerCE, &MakeWriter<TSqlServerCEImporterDM>,
                                  QStringLiteral("SQLSERVERCE")};
    return kind;
}

} // namespace ferrolin
