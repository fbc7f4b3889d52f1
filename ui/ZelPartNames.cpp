/*
 * Sets the object name of each listed object in order, asserting beforehand that its pointer is
 * not null.
 */
#include "ui/ZelPartNames.h"

#include "foundation/ZelAssert.h"

#include <QObject>

namespace ferrolin {

void NameParts(std::initializer_list<TPartName> Parts)
{
    for (const TPartName &part : Parts) {
        FERROLIN_ASSERT(part.Part, "a part is named after it is made");
        part.Part->setObjectName(QString::fromLatin1(part.Name));
    }
}

} // namespace ferrolin
