// The target kinds that have no writer on this platform: each keeps its entry so that a package of
// the kind opens and is saved as it was; the engine then finds no writer to create.

#include "writers/WriterKind.h"

namespace ferrolin {

const TWriterKind &BdeWriterKind()
{
    static const TWriterKind kind{dtBDE, nullptr, QStringLiteral("BDE")};
    return kind;
}

} // namespace ferrolin
