#pragma once

// The PostgreSQL bulk loader: rows streamed with COPY ... FROM STDIN, in text format or in binary
// format, one COPY per batch. COPY is all or nothing: when the server refuses a batch, the batch
// is split in halves and each half sent again, down to pieces of a few hundred rows, whose rows
// then run each in a transaction of its own, all sent at once; the rows the server refuses are
// reported with its message, the rest is written.
//
// The server's reading of the rows costs more than their building, so batches run on several
// connections at once where the table allows it (TPgConnection::LaneSafe), each in a transaction
// of its own, committed in their order (TDbOrderedLanes); elsewhere one batch is in flight while
// the next is filled. The owner's thread only writes down the values it is given: the lane that
// runs a batch encodes it while it sends it (TPgCopyEncoder).
//
// The binary format covers the common column types (Boolean, integers, floating-point and numeric
// numbers, text, dates, times, time stamps without time zone, bytea, uuid); a table with a column
// of another type is loaded in text format, which the server takes for every type.

#include "platform/dbaccess/DbAccess.h"
#include "platform/dbaccess/DbBackground.h"
#include "platform/dbaccess/DbOrderedLanes.h"
#include "platform/dbaccess/DbPostgresCopyEncoder.h"

#include <memory>

namespace ferrolin {

class TPgConnection;

class TPgCopyLoader : public TDbLoader
{
public:
    TPgCopyLoader(TPgConnection &Connection, const QString &Table, std::vector<TDbColumn> Columns,
                  const TDbLoaderOptions &Options);
    ~TPgCopyLoader() override;

    // True when the rows travel in the binary format (asked for, and every column's type has a
    // binary form here).
    bool Binary() const { return FBinary; }
    // The connections the batches run on.
    int Lanes() const { return FLanes->Lanes(); }
    QString LanesNote() const override;

    void SetNull(int Column) override;
    void SetText(int Column, QStringView Value) override;
    void SetInteger(int Column, qint64 Value, QStringView Text) override;
    void SetDate(int Column, const TSQLTimeStamp &Value) override;
    void EndRow(qint64 Tag) override;
    void Finish() override;
    qint64 PendingRows() const override;

private:
    class TLaneBatch;
    using TBatch = TPgCopyBatch;

    // Hands the batch being filled to the lanes, after the batches of lanes that broke off.
    void SendBatch();
    // At the first full batch: the connections the load runs on. A load of one batch stays on the
    // loader's own, which spares the server the sessions it would not use.
    void ChooseLanes();
    // After a failure that stopped the lanes: the batches they did not write come back to be sent
    // again first once the load goes on, on the connections that still reach the server (a lane
    // lost is noted in LanesLost, and its owner does not go on).
    void Restart();
    // A batch whose lanes stopped before its verdicts were all reported.
    void Unsent(std::unique_ptr<TBatch> Batch);
    // The connection of a lane: 0 is the loader's own.
    TPgConnection &Lane(int Index) const;
    // Sends rows First .. Last - 1 of an encoded Batch as one COPY on Connection and waits for the
    // verdict: the server's message when it refused the rows, else empty. Raises EDbError when the
    // server refuses the COPY itself or the connection is lost. Runs on a lane's thread, or in a
    // narrowing on the owner's.
    QString CopyRows(TPgConnection &Connection, const TBatch &Batch, size_t First, size_t Last) const;
    // The same for the whole of a batch not encoded yet, sent piece by piece as it is encoded; the
    // batch is encoded whole when it returns. Runs on a lane's thread.
    QString EncodeAndCopy(TPgConnection &Connection, TBatch &Batch) const;
    // The parts of one COPY: the command (false when the binary header could not be sent), rows
    // From .. To - 1 of the bytes of Batch, and the end with the server's verdict.
    bool StartCopy(TPgConnection &Connection) const;
    static bool PutRows(TPgConnection &Connection, const TBatch &Batch, qsizetype From, qsizetype To);
    QString EndCopy(TPgConnection &Connection, bool Sent) const;
    // The verdicts of a batch (on the owner's thread): written whole, or split on Connection until
    // the refused rows are found (Error: the server's message for the whole batch).
    void Settle(TBatch &Batch);
    void Narrow(TPgConnection &Connection, TBatch &Batch, const QString &Error);
    void SplitRefused(TPgConnection &Connection, TBatch &Batch, size_t First, size_t Last,
                      const QString &Error);
    // Rows First .. Last - 1 of a refused piece, each in a transaction of its own, all sent before
    // their verdicts are read (libpq's pipeline): false, with nothing of them written, where rows
    // cannot run so (the table has a rule for inserts, which a COPY does not follow; a text value
    // holds a zero byte; the server does not prepare the insert).
    bool RowsAlone(TPgConnection &Connection, TBatch &Batch, size_t First, size_t Last);
    // The insert of one row for RowsAlone, looked up once: empty where rows cannot run alone.
    const QByteArray &AloneInsert(TPgConnection &Connection);
    // Reports the early refusals of Batch not reported yet that come before its row Row (all of
    // them for the end).
    void ReportEarly(TBatch &Batch, size_t Row);
    // A batch whose verdicts are all reported: its buffers take the next batch's rows.
    void Recycle(std::unique_ptr<TBatch> Batch);

    TPgConnection &FConnection;
    QByteArray FCommand;
    bool FBinary = false;
    int FBatchRows;
    std::vector<TPgCopyEncoding> FEncodings;
    // The batch being filled, batches sealed but not handed to the lanes (in their order), and
    // batches whose verdicts are reported, for their buffers.
    std::unique_ptr<TBatch> FFilling;
    std::vector<std::unique_ptr<TBatch>> FUnsent;
    std::vector<std::unique_ptr<TBatch>> FSpare;
    qint64 FSealed = 0;
    QString FLanesReason;
    QString FTable;
    bool FAloneChecked = false;
    QByteArray FAloneInsert;
    // The connections asked for, until the first full batch chooses them.
    int FWantedLanes = 1;
    // The connections of lanes 1 and up.
    std::vector<std::unique_ptr<TPgConnection>> FExtraLanes;
    // Last: its threads end, and what they left open is rolled back, before the connections go.
    std::unique_ptr<TDbOrderedLanes> FLanes;
};

} // namespace ferrolin
