#pragma once

// The originals of the rows a source delivered, for a source whose data leaves it once let go (a
// message taken off a queue): each original stays the source's until its row is final, that is
// written into the target for good, dropped by the package, or kept in the rejected-records file;
// whatever is not final when they are closed goes back to the source.
//
// A source's routine hands its originals to the reader (TRowTarget::HoldOriginals). The reader
// says which rows were rejected into the file and which were rejected without one; its host says
// which rows its target holds (TDataReader::RowsFinal) and when the load is over
// (TDataReader::ReleaseOriginals). Rows are numbered as CurRecNo counts them.

#include <QString>
#include <QtGlobal>

namespace ferrolin {

class TRowOriginals
{
public:
    virtual ~TRowOriginals() = default;

    // Row RecordNo's original goes back, whatever is said of the row later.
    virtual void Return(qint32 RecordNo) = 0;
    // What became of row RecordNo is kept elsewhere (the rejected-records file): its original goes
    // at Close at the latest, unless the row is returned before.
    virtual void Kept(qint32 RecordNo) = 0;
    // Every row up to RecordNo is final, but those returned: their originals may go.
    virtual void FinalUpTo(qint32 RecordNo) = 0;
    // Lets the kept originals go, gives back every other one that is not final and lets the source
    // go. What went wrong in letting originals go (the source took some back after all), for the
    // run's log; empty when nothing did. Called once; never raises.
    virtual QString Close() = 0;
};

} // namespace ferrolin
