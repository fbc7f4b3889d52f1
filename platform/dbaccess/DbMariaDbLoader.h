#pragma once

// The MariaDB bulk loader: each batch is one LOAD DATA LOCAL INFILE whose rows come from memory
// through the client's local-infile callbacks (the file name in the statement is never opened),
// in a transaction of its own. The server takes such a load with warnings where it would refuse a
// row (it cannot stop the stream), so a batch with warnings or with fewer rows than were sent is
// rolled back and its rows are inserted one by one, each behind a savepoint: a row that the
// server refuses or changes is reported with its message and left out, the others are written.
// A batch is loaded on a thread of its own while the next one is built; the connection serves only
// that load until its verdict is taken, before the next batch goes out.

#include "platform/dbaccess/DbAccess.h"
#include "platform/dbaccess/DbBackground.h"

#include <future>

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
    qint64 PendingRows() const override { return FBatches.PendingRows(); }

private:
    using TBatch = TEncodedBatch;

    // Takes the verdict of the batch being loaded, then starts loading the one being filled.
    void SendBatch();
    // Waits for the batch being loaded; a batch that was not taken whole is inserted row by row.
    void CollectSent();
    // One LOAD DATA of the whole batch; true when the server took every row unchanged.
    bool LoadBatch(const TBatch &Batch);
    void InsertOneByOne(const TBatch &Batch);
    // Makes Column the next cell of the row being filled: the row is started (or started anew),
    // and the columns left out before it are null; the separator before it is written.
    void MoveTo(int Column);

    TMariaDbConnection &FConnection;
    QByteArray FLoadCommand;
    QByteArray FInsertStart;
    int FBatchRows;
    // The row being filled, straight in the batch: open since its first value, where it starts
    // and the column of its next cell.
    bool FRowOpen = false;
    qsizetype FRowStart = 0;
    int FNextColumn = 0;
    // The batch being filled, and the one sent last.
    TDoubleBatch<TBatch> FBatches;
    std::future<bool> FLoading;
};

} // namespace ferrolin
