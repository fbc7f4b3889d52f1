#pragma once

// The row helper shared by the web-service sources (BrightPearl, Slemma, and the pushed rows of
// PushedRows.h).

#include "reader/SourceRead.h"

namespace ferrolin {

// Copies the texts and null flags of Values into the current row by position; columns without a
// value become null.
void TakeServiceRow(TSourceRead &Source, const TTrValues &Values);

} // namespace ferrolin
