#pragma once

// The MariaDB bulk loader: each batch is one LOAD DATA LOCAL INFILE whose rows come from memory
// through the client's local-infile callbacks (the file name in the statement is never opened),
// in a transaction of its own. The server takes such a load with warnings where it would refuse a
// row (it cannot stop the stream), so a batch with warnings or with fewer rows than were sent is
// rolled back and its rows are inserted one by one, each behind a savepoint: a row that the
// server refuses or changes is reported with its message and left out, the others are written.

#include "platform/dbaccess/DbAccess.h"

namespace ferrolin {

class TMariaDbConnection;

class TMariaDbLoader : public TDbLoader
{
public:
    TMariaDbLoader(TMariaDbConnection &Connection, const QString &Table, std::vector<TDbColumn> Columns,
                   const TDbLoaderOptions &Options);
    ~TMariaDbLoader() override;

    void SetNull(int Column) override;
    void SetText(int Column, const QString &Value) override;
    void EndRow(qint64 Tag) override;
    void Finish() override;
    qint64 PendingRows() const override { return static_cast<qint64>(FTags.size()); }

    // The rows being sent, read by the local-infile callbacks.
    const char *FFeed = nullptr;
    qsizetype FFeedLeft = 0;

private:
    void SendBatch();
    // One LOAD DATA of the whole batch; true when the server took every row unchanged.
    bool LoadBatch();
    void InsertOneByOne();

    TMariaDbConnection &FConnection;
    QByteArray FLoadCommand;
    QByteArray FInsertStart;
    int FBatchRows;
    std::vector<QByteArray> FCells;
    std::vector<char> FNullCells;
    QByteArray FBatch;
    std::vector<qsizetype> FRowStarts;
    std::vector<qint64> FTags;
};

} // namespace ferrolin
