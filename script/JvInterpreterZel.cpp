#include "script/JvInterpreterZel.h"

namespace ferrolin {

void RegisterZelFunctions(TScriptAdapter &Adapter)
{
    // The groups of the library register here as they are built.
    (void)Adapter;
}

} // namespace ferrolin
