#pragma once

// Column and row helpers shared by the web-service sources (Salesforce, OData, BrightPearl,
// Slemma): those kinds name their columns themselves instead of by the bracket rule.

#include "reader/DataReader.h"

namespace ferrolin {

// Names column Index Name in the row, the source field list and the descriptions (FieldNo and
// FieldID from 1), with the description's type text and length.
void DefineServiceColumn(TDataReader &Reader, qsizetype Index, const QString &Name, const QString &DataType,
                         qint32 Length);

// Copies the texts and null flags of Values into the current row by position; columns without a
// value become null.
void TakeServiceRow(TDataReader &Reader, const TTrValues &Values);

// True, after logging "Read first N ...", when the row limit of the configuration is reached.
bool ServiceRowLimitReached(TDataReader &Reader);

} // namespace ferrolin

namespace ferrolin {

// The row handler of the sources whose client pushes rows (Salesforce, OData). RunningNo is the
// client's number of the row (1 for the first of the read), Total its count of rows (0 when not
// known yet). At the first row it defines the columns from the row when the source is a query,
// and sets the progress maximum to the rows that will be delivered; rows numbered below
// HeaderLines are skipped. Stop is set when the read is to end.
void DeliverServiceRow(TDataReader &Reader, const TTrValues &Values, qint32 RunningNo, qint64 Total,
                       bool &Stop);

} // namespace ferrolin
