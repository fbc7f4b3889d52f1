#pragma once

// What a row did in the target, as a batching writer tells it once the row's batch has run.

namespace ferrolin {

enum class TRowWrite : char
{
    Inserted,
    Updated,
    Deleted
};

} // namespace ferrolin
