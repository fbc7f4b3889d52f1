#include "foundation/ZelException.h"

namespace ferrolin {

EZelError::EZelError(const QString &message)
    : FMessage(message)
    , FUtf8(message.toUtf8())
{
}

} // namespace ferrolin
