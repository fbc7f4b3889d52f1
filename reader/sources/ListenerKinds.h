#pragma once

// What the two listener kinds (HL7 and HTTP) share: their entries, read once when no table list is
// given, and the end of each pass of their read loop.

#include "reader/SourceRead.h"

#include <chrono>

namespace ferrolin {

// How long a read loop waits for an arrival before it reports progress again.
constexpr std::chrono::milliseconds ListenerWaitStep(100);

// The entry of a listener kind with the routine that runs the listener.
TSourceKind ListenerSourceKind(TDataSourceType Kind, void (*Read)(TSourceRead &Source), bool StatusPerRow);

// The end of one pass of the read loop, after the arrivals were served: true when the loop ends
// (stopped, a stop asked for by the progress handler, or the limit reached, which is logged).
bool ListenerPassEnds(TSourceRead &Source);

} // namespace ferrolin
