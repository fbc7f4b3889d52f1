/*
 * Fills the current row from a service's row. The current row's width bounds the loop, so surplus
 * values are ignored.
 */
#include "reader/sources/ServiceColumns.h"

namespace ferrolin {

void TakeServiceRow(TSourceRead &Source, const TTrValues &Values)
{
    TTrValues &row = Source.Row();
    for (size_t i = 0; i < row.size(); ++i) {
        if (i < Values.size()) {
            row[i].StrValue = Values[i].StrValue;
            row[i].ValueIsNull = Values[i].ValueIsNull;
        } else {
            // Clearing removes any text left from an earlier row.
            row[i].StrValue.clear();
            row[i].ValueIsNull = true;
        }
    }
}

} // namespace ferrolin
