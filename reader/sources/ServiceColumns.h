#pragma once

// The row helpers shared by the web-service sources (Salesforce, OData, BrightPearl, Slemma).

#include "reader/SourceRead.h"

namespace ferrolin {

// Copies the texts and null flags of Values into the current row by position; columns without a
// value become null.
void TakeServiceRow(TSourceRead &Source, const TTrValues &Values);

} // namespace ferrolin

namespace ferrolin {

// The row handler of the sources whose client pushes rows (Salesforce, OData). RunningNo is the
// client's number of the row (1 for the first of the read), Total its count of rows (0 when not
// known yet). At the first row it defines the columns from the row when the source is a query,
// and sets the progress maximum to the rows that will be delivered; rows numbered below
// HeaderLines are skipped. Stop is set when the read is to end.
void DeliverServiceRow(TSourceRead &Source, const TTrValues &Values, qint32 RunningNo, qint64 Total,
                       bool &Stop);

} // namespace ferrolin
