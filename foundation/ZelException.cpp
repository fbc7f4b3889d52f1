/*
 * Converts the message once, so what() can return a lasting pointer.
 */
#include "foundation/ZelException.h"

namespace ferrolin {

EZelError::EZelError(const QString &Message)
    : FMessage(Message)
    , FUtf8(Message.toUtf8())
{}

} // namespace ferrolin
