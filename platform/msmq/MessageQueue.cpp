#include "platform/msmq/MessageQueue.h"

#include "foundation/ZelException.h"

namespace ferrolin {

std::unique_ptr<TMessageQueue> OpenMessageQueue(const QString &)
{
    throw EZelError(QStringLiteral("Message queues are not available on this platform"));
}

} // namespace ferrolin
