#pragma once

// The MariaDB bulk loader: each batch is one LOAD DATA LOCAL INFILE whose rows come from memory
// through the client's local-infile callbacks (the file name in the statement is never opened),
// in a transaction of its own. The server takes such a load with warnings where it would refuse a
// row (it cannot stop the stream), so a batch with warnings or with fewer rows than were sent is
// rolled back, halved, and each half loaded again the same way, down to the single rows, which are
// inserted behind a savepoint: a row that the server refuses or changes is reported with its
// message and left out, the others are written.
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
    // Waits for the batch being loaded; a batch that was not taken whole is narrowed to the rows
    // the server refuses.
    void CollectSent();
    // One LOAD DATA of the whole batch; true when the server took every row unchanged.
    bool LoadBatch(const TBatch &Batch);
    // One LOAD DATA of rows From..To (not To) of Batch in a transaction of its own: true when the
    // server took every row unchanged, else nothing of them stays.
    bool LoadRows(const TBatch &Batch, size_t From, size_t To);
    // Rows the server did not take whole: halved, and each half loaded again, down to the single
    // rows it refuses, which are inserted alone for the server's message.
    void Narrow(const TBatch &Batch, size_t From, size_t To);
    void InsertOneByOne(const TBatch &Batch, size_t From, size_t To);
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
