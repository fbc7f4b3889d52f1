#pragma once

// The MariaDB bulk loader: each batch is one LOAD DATA LOCAL INFILE whose rows come from memory
// through the client's local-infile callbacks (the file name in the statement is never opened),
// in a transaction of its own. The server takes such a load with warnings where it would refuse a
// row (it cannot stop the stream), so a batch with warnings or with fewer rows than were sent is
// rolled back; refused again when it runs alone, it is halved, and each half loaded again the same
// way, down to pieces of a few hundred rows, whose rows are inserted one by one behind a savepoint,
// many in one block of statements: a row that the server refuses or changes is reported with its
// message and left out, the others are written.
// Batches run on ordered lanes (DbOrderedLanes) while the next one is built: on the loader's own
// connection and, where the table allows it (TMariaDbConnection::LaneSafe), at once on connections
// beside it, since the server works on one connection's load with one processor; they are
// committed in the order of their rows, so that a row refused for an earlier row's key is the later
// one, as on one connection. A batch is narrowed on its lane's connection.
// A load on one connection (the table allows no more, or none are asked for) sends each batch
// while it is filled: its LOAD DATA starts with its first rows and takes the others as they come
// (TStream), so that the server works from the first rows to the last; the verdict is still the
// batch's. Which loads run on lanes is decided as before, at the first full batch: the table is
// asked at the first row.
// On one connection, where every column takes its value in a binary form (integers, doubles,
// dates, texts: TBulk), a batch whose every value's text is the canonical text of that value goes
// first as one array-bound INSERT, which costs the server less than the same rows as text; the
// same verdict holds (every row taken, no warning), and a batch refused so, or with a value of
// another text, is rolled back and goes by LOAD DATA as above. Such batches are sent once full;
// after a batch with a value of another text the batches go while they fill again.

#include "platform/dbaccess/DbAccess.h"
#include "platform/dbaccess/DbBackground.h"
#include "platform/dbaccess/DbOrderedLanes.h"

#include <memory>
#include <vector>

typedef struct st_mysql_stmt MYSQL_STMT;

namespace ferrolin {

class TMariaDbConnection;

class TMariaDbLoader : public TDbLoader
{
public:
    TMariaDbLoader(TMariaDbConnection &Connection, const QString &Table, std::vector<TDbColumn> Columns,
                   const TDbLoaderOptions &Options);
    ~TMariaDbLoader() override;

    void SetNull(int Column) override;
    void SetText(int Column, QStringView Value) override;
    void EndRow(qint64 Tag) override;
    void Finish() override;
    qint64 PendingRows() const override { return static_cast<qint64>(FFilling->Tags.size()) + FHandedRows; }
    // The connections the batches run on, chosen at the first row where the table allows one only,
    // else at the first batch (0 before it).
    int Lanes() const { return FLanes ? FLanes->Lanes() : 0; }
    QString LanesNote() const override { return LanesNoteOf(Lanes(), FLanesReason); }

private:
    using TBatch = TEncodedBatch;
    // One batch as the lanes run it.
    class TWork;
    // The rows of a batch still being filled, for its load.
    class TStream;
    // A batch as arrays of binary values and its array-bound INSERT.
    class TBulk;

    // Raises where the lanes raised before.
    void CheckNotRaised() const;
    // Hands Work to the lanes (Filling: still being filled, TDbOrderedLanes::Hand).
    void Hand(std::unique_ptr<TWork> Work, bool Filling);
    // Hands the batch being filled to the lanes, or seals it where they have it already; Last: no
    // rows follow it.
    void SendBatch(bool Last);
    // The lanes raised Message: the rows handed since keep no verdict, and the load cannot go on
    // (LanesLost).
    void LanesRaised(const QString &Message);
    // The lanes of the load: one for a load of one batch (Alone), else as many as the options ask
    // for where the table allows them and the connections open.
    void StartLanes(bool Alone);
    // At the first row: a load that runs on one connection whatever its size (the table allows no
    // lanes, or the options ask for none) gets its lane now, and its batches go while they fill.
    void ChooseLanes();
    // Hands the batch being filled, its first row ended, to the lane.
    void HandFilling();
    // One LOAD DATA after the other of the rows of Stream as they come, in a transaction of its own
    // on Connection, left open: true when the server took every row of the batch unchanged, else
    // nothing of them stays. Returns once the batch is sealed or abandoned.
    bool LoadWhileFilled(TMariaDbConnection &Connection, TStream &Stream);
    TMariaDbConnection &LaneConnection(int Lane);
    // The batch, its values in binary form (Values), as one array-bound INSERT in a transaction of
    // its own on Connection, left open: true when the server took every row unchanged, else
    // nothing of them stays.
    bool LoadInBulk(TMariaDbConnection &Connection, const TBatch &Batch, TBulk &Values);
    // One LOAD DATA of rows From..To (not To) of Batch in a transaction of its own on Connection,
    // left open: true when the server took every row unchanged, else nothing of them stays.
    bool Load(TMariaDbConnection &Connection, const TBatch &Batch, size_t From, size_t To);
    // Rows the server did not take whole: halved, and each half loaded again and committed, down
    // to pieces of a few hundred rows, whose rows are inserted one by one for the server's verdict
    // of each (InsertRows).
    void Narrow(TMariaDbConnection &Connection, const TBatch &Batch, size_t From, size_t To);
    // Rows From..To (not To) inserted one by one, each behind a savepoint: a row the server refuses
    // or changes is reported with its message and left out, the others are committed. A group of
    // rows goes to the server as one block of statements (InsertInBlock) that leaves the rows out
    // itself; a server that does not run such blocks gets each row's statements in turn
    // (InsertOneByOne).
    void InsertRows(TMariaDbConnection &Connection, const TBatch &Batch, size_t From, size_t To);
    // Runs Block (rows From..To) and reports its verdicts: false, with nothing of it written, where
    // the server did not run it.
    bool InsertInBlock(TMariaDbConnection &Connection, const TBatch &Batch, size_t From, size_t To,
                       const QByteArray &Block);
    void InsertOneByOne(TMariaDbConnection &Connection, const TBatch &Batch, size_t From, size_t To);
    // Appends the insert of the row Row of Batch to Sql.
    void AppendInsert(TMariaDbConnection &Connection, const TBatch &Batch, size_t Row, QByteArray &Sql);
    // Makes Column the next cell of the row being filled: the row is started (or started anew),
    // and the columns left out before it are null; the separator before it is written.
    void MoveTo(int Column);

    TMariaDbConnection &FConnection;
    const QString FTable;
    QString FColumnList;
    QByteArray FLoadCommand;
    QByteArray FInsertStart;
    int FBatchRows;
    int FWantedLanes;
    // Why the load runs on fewer connections than it wanted (empty when not).
    QString FLanesReason;
    // The row being filled, straight in the batch: open since its first value, where it starts
    // and the column of its next cell.
    bool FRowOpen = false;
    qsizetype FRowStart = 0;
    int FNextColumn = 0;
    std::unique_ptr<TBatch> FFilling;
    std::vector<std::unique_ptr<TBatch>> FSpare;
    // Whether the table allows lanes, asked at the first row (ChooseLanes).
    bool FChosen = false;
    bool FLaneSafe = false;
    // Why the table allows no lanes: the run log's reason once the load has more than one batch.
    QString FOneLaneReason;
    // The batches go while they fill; the work of the one being filled, handed at its first row,
    // and the end of the rows its stream was last offered.
    bool FStreamed = false;
    TWork *FFillingWork = nullptr;
    qsizetype FOffered = 0;
    std::vector<std::unique_ptr<TStream>> FSpareStreams;
    // The lanes raised: the rows handed since keep no verdict.
    bool FRaised = false;
    // The server runs no block of statements (InsertInBlock).
    bool FNoBlock = false;
    // A row's cells, for its insert.
    std::vector<QByteArray> FCells;
    std::vector<char> FNulls;
    // The batches of a load on one connection go first as array-bound INSERTs (null where a column
    // has no binary form, or the server no such INSERT): the columns' binary forms, the arrays of
    // batches that have been sent and the statement (the lane's); off once a batch had a value of
    // another text.
    std::unique_ptr<TBulk> FBulk;
    std::vector<std::unique_ptr<TBulk>> FSpareValues;
    MYSQL_STMT *FBulkStmt = nullptr;
    bool FBulkOff = false;
    // The connections of the lanes after the first (the loader's own); they outlive the lanes.
    std::vector<std::unique_ptr<TMariaDbConnection>> FLaneConnections;
    std::unique_ptr<TDbOrderedLanes> FLanes;
};

} // namespace ferrolin
