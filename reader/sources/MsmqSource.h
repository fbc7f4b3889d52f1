#pragma once

// The message queue kind (dsMQ) over a queue opener of the caller's: a host with a queue service
// of its own, or a test, reads through its queues with UseSourceKind(MsmqSourceKindWith(...)).

#include "platform/msmq/MessageQueue.h"
#include "reader/SourceKind.h"

namespace ferrolin {

TSourceKind MsmqSourceKindWith(TMessageQueueOpener Open);

} // namespace ferrolin
