// The host-application target (dtApplication): the writer base itself, which hands every row to
// the host as one TAB-separated line through onWriteData.

#include "writers/WriterKind.h"

namespace ferrolin {

const TWriterKind &ApplicationWriterKind()
{
    static const TWriterKind kind{dtApplication, &MakeWriter<TImporterDM>, QStringLiteral("APPLICATION")};
    return kind;
}

} // namespace ferrolin
