/*
 * Gives listener kinds a common entry, whose Connect step turns off table handling when neither a
 * table list nor a mask is set, and the check their read loops make after each pass.
 */
#include "reader/sources/ListenerKinds.h"
#include "reader/RowSink.h"

namespace ferrolin {

TSourceKind ListenerSourceKind(TDataSourceType Kind, void (*Read)(TSourceRead &Source), bool StatusPerRow)
{
    TSourceKind entry;
    entry.Kind = Kind;
    entry.FixedColumnNames = true;
    entry.WaitsForPeers = true;
    entry.Drive = TSourceDrive::Tables;
    entry.StatusPerRow = StatusPerRow;
    // Without a table list the listener runs once.
    entry.Connect = [](TSourceRead &Source, QString &) {
        if (Source.Connection().Tables.trimmed().isEmpty() && !Source.Connection().UseTablesMask)
            Source.SetIsTable(false);
        return true;
    };
    entry.Read = Read;
    return entry;
}

bool ListenerPassEnds(TSourceRead &Source)
{
    if (Source.Aborted())
        return true;
    // The status update comes before the limit check because its progress handler may ask for a
    // stop, which ReadOn then has to see.
    Source.UpdateStatus();
    return !TRowSink(Source, TRowLimit::Messages).ReadOn();
}

} // namespace ferrolin
