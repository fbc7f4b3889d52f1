#include "reader/sources/ListenerKinds.h"
#include "reader/RowSink.h"

namespace ferrolin {

TSourceKind ListenerSourceKind(TDataSourceType Kind, void (*Read)(TDataReader &Reader), bool StatusPerRow)
{
    TSourceKind entry;
    entry.Kind = Kind;
    entry.FixedColumnNames = true;
    entry.WaitsForPeers = true;
    entry.Drive = TSourceDrive::Tables;
    entry.StatusPerRow = StatusPerRow;
    // Without a table list the listener runs once.
    entry.Connect = [](TDataReader &Reader, QString &) {
        if (Reader.Connection().Tables.trimmed().isEmpty() && !Reader.Connection().UseTablesMask)
            Reader.Connection().IsTable = false;
        return true;
    };
    entry.Read = Read;
    return entry;
}

bool ListenerPassEnds(TDataReader &Reader)
{
    if (Reader.Aborted())
        return true;
    Reader.UpdateStatus();
    return !TRowSink(Reader, TRowLimit::Messages).ReadOn();
}

} // namespace ferrolin
