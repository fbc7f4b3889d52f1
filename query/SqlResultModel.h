#pragma once

// The rows of a query result for a grid. The rows come in pages as the grid scrolls down (the
// server's rows are read as they are needed, never all before the first show), on the job
// runner's worker, so a slow page can be cancelled. Edited, added, cloned and deleted rows are
// written back to their table (TSqlEditTarget) with generated statements whose values are bound,
// keyed by the values the rows were read with; every post is one transaction, and a post that
// fails is rolled back and keeps the user's edit with the server's message.

#include "query/SqlConnection.h"
#include "query/SqlEditTarget.h"
#include "query/SqlJobRunner.h"

#include <QAbstractTableModel>

#include <memory>
#include <vector>

namespace ferrolin {

class TSqlResultModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // A result as a job prepares it on the worker: the cursor, the first page, the target.
    struct TPrepared
    {
        std::unique_ptr<TDbQuery> Cursor;
        std::vector<TDbColumn> Columns;
        TSqlEditTarget Target;
        struct TRows;
        std::shared_ptr<TRows> FirstPage;
        bool AtEnd = false;
    };

    TSqlResultModel(TSqlJobRunner &Runner, QObject *Parent = nullptr);
    ~TSqlResultModel() override;

    // On the worker: reads the first page of Cursor (the result of Sql) and the target of its rows.
    static TPrepared Prepare(TSqlConnection &Session, const QString &Sql, std::unique_ptr<TDbQuery> Cursor,
                             int PageRows);
    // Shows a prepared result; the session writes its rows back and must outlive it (Close).
    void Show(TSqlConnection &Session, TPrepared Result);
    // Forgets the result (a page being read is waited for).
    void Close();
    bool Active() const { return FCursor || !FColumns.empty(); }

    // Rows read per page; with LoadAll pages follow one another until the end.
    int PageRows = 1000;
    bool LoadAll = false;

    const std::vector<TDbColumn> &Columns() const { return FColumns; }
    const TSqlEditTarget &Target() const { return FTarget; }
    // No row can be changed: no key, or switched to read-only.
    bool ReadOnly() const { return !FTarget.Editable || FForcedReadOnly; }
    void SetForcedReadOnly(bool Value);
    // Every row of the result has been read.
    bool AtEnd() const { return !FCursor; }
    bool Fetching() const { return FFetching; }

    // Row editing. Post and DeleteRows are one transaction each; false with the server's message
    // in Error (the rows stay as the user left them).
    int AddRow(int Before = -1);
    // A copy of the row below it; the columns the database fills are left to it. (The grid tools
    // call it by name, as they do for every model that copies its own rows.)
    Q_INVOKABLE int CloneRow(int Row);
    bool Post(int Row, QString &Error);
    bool PostAll(QString &Error);
    bool DeleteRows(QList<int> Rows, QString &Error);
    // Drops a row's edits (an added row that was not posted goes), or every row's.
    void CancelEdits(int Row);
    void CancelAllEdits();
    bool RowPending(int Row) const;
    bool HasPendingEdits() const;
    QString RowError(int Row) const;
    // The row's values as the grid shows them.
    bool IsNull(int Row, int Column) const;
    QString Text(int Row, int Column) const;

    int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role = Qt::EditRole) override;
    // The grid tools' row commands: an added row (AddRow), and deleted rows (DeleteRows; a
    // refusal is reported through WriteFailed).
    bool insertRows(int Row, int Count, const QModelIndex &Parent = QModelIndex()) override;
    bool removeRows(int Row, int Count, const QModelIndex &Parent = QModelIndex()) override;
    // Sorts the rows read so far by a column's values (numbers as numbers, empty values first);
    // pages read later are sorted in. Column -1 keeps the order the rows are in.
    void sort(int Column, Qt::SortOrder Order = Qt::AscendingOrder) override;
    bool canFetchMore(const QModelIndex &Parent) const override;
    void fetchMore(const QModelIndex &Parent) override;

signals:
    // A page arrived (or none could be read: Error holds the reason).
    void PageLoaded(const QString &Error);
    // A change asked through the item-model interface was refused: the server's message.
    void WriteFailed(const QString &Error);

public:
    enum TRowState
    {
        rsUnchanged,
        rsModified,
        rsInserted
    };
    struct TRow
    {
        std::vector<QString> Texts;
        std::vector<bool> Nulls;
        // The values as read, once the row was edited: its key for the WHERE.
        std::vector<QString> OrigTexts;
        std::vector<bool> OrigNulls;
        std::vector<bool> Changed;
        TRowState State = rsUnchanged;
        // Added without a key that could be read back: it can no longer be written.
        bool Unkeyed = false;
        QString Error;
    };

private:
    void AppendRows(std::vector<TRow> &&Rows);
    bool CellEditable(int Row, int Column) const;
    void SetRowValues(TRow &Row, const std::vector<QString> &Texts, const std::vector<bool> &Nulls);

    TSqlJobRunner &FRunner;
    TSqlConnection *FSession = nullptr;
    std::unique_ptr<TDbQuery> FCursor;
    std::vector<TDbColumn> FColumns;
    TSqlEditTarget FTarget;
    std::vector<TRow> FRows;
    bool FForcedReadOnly = false;
    bool FFetching = false;
    int FSortColumn = -1;
    Qt::SortOrder FSortOrder = Qt::AscendingOrder;
    // Pages of an earlier result that arrive late are dropped.
    quint64 FGeneration = 0;
};

struct TSqlResultModel::TPrepared::TRows
{
    std::vector<TSqlResultModel::TRow> Rows;
};

} // namespace ferrolin
