#pragma once

// A window keeps its parts to itself; each part carries the name of the member that holds it as its
// object name, which is how the form storage and the tests find it.

#include <initializer_list>

class QObject;

namespace ferrolin {

struct TPartName
{
    QObject *Part;
    const char *Name;
};

// Gives each part its name; every part must exist when it is named.
void NameParts(std::initializer_list<TPartName> Parts);

} // namespace ferrolin
