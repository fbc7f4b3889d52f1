#pragma once

// The MariaDB bulk loader: each batch is one LOAD DATA LOCAL INFILE whose rows come from memory
// through the client's local-infile callbacks (the file name in the statement is never opened),
// in a transaction of its own. The server takes such a load with warnings where it would refuse a
// row (it cannot stop the stream), so a batch with warnings or with fewer rows than were sent is
// rolled back, halved, and each half loaded again the same way, down to the single rows, which are
// inserted behind a savepoint: a row that the server refuses or changes is reported with its
// message and left out, the others are written.
// Batches are loaded on a thread of their own while the next one is built: a batch handed over
// while the one before is still loading waits there and goes out as soon as that one is committed,
// so the server never waits for the building thread between batches. A batch not taken whole halts
// the loading thread: the connection is then the building thread's until the batch is narrowed.

#include "platform/dbaccess/DbAccess.h"
#include "platform/dbaccess/DbBackground.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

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
    qint64 PendingRows() const override
    {
        return static_cast<qint64>(FFilling->Tags.size()) + FHandedRows;
    }

private:
    using TBatch = TEncodedBatch;

    // A batch handed to the loading thread, and its verdict once it is loaded.
    struct THanded
    {
        std::unique_ptr<TBatch> Batch;
        bool Loaded = false;
        bool Taken = false;
        std::exception_ptr Raised;
    };

    // Hands the batch being filled to the loading thread, then takes the verdicts of the batches
    // before it.
    void SendBatch();
    // Takes the verdicts of the batches loaded, in their order, waiting until at most Keep batches
    // are left with the loading thread; a batch that was not taken whole is narrowed to the rows the
    // server refuses.
    void TakeVerdicts(size_t Keep);
    // The loading thread: loads the handed batches in their order, until a batch is not taken whole.
    void LoadHanded();
    THanded *NextToLoad();
    // Loads the batch of Handed and notes its verdict there.
    void Load(THanded &Handed);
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
    std::unique_ptr<TBatch> FFilling;
    std::vector<std::unique_ptr<TBatch>> FSpare;
    // The batches handed over, oldest first, and their rows (the building thread's count).
    std::deque<THanded> FHanded;
    qint64 FHandedRows = 0;
    // The loading thread waits while a batch not taken whole has its verdict open.
    bool FHalted = false;
    bool FStopping = false;
    // A load raised: the rows handed since keep no verdict.
    bool FRaised = false;
    std::mutex FLock;
    std::condition_variable FChanged;
    std::thread FThread;
};

} // namespace ferrolin
