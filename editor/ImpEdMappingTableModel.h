#pragma once

// The rows of the package editor's mapping table, one per target field: where the field's value comes
// from, its format, its null and error policies, its default and whether it is an update key. Edits
// are written back into the editor's target field list at once.

#include <QAbstractTableModel>

namespace ferrolin {

class TImpEdModel;
struct TMappingRow;

class TImpEdMappingTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum TColumn
    {
        colNo,
        colField,
        colDataType,
        colLength,
        colScale,
        colPK,
        colKey,
        colMandatory,
        colDBDefault,
        colComments,
        colMappedTo,
        colMappingType,
        colExpression,
        colDateFormat,
        colIfNull,
        colIfError,
        colDefault,
        colCount
    };

    explicit TImpEdMappingTableModel(TImpEdModel &Editor, QObject *Parent = nullptr);

    int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role = Qt::EditRole) override;
    void sort(int Column, Qt::SortOrder Order = Qt::AscendingOrder) override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &Indexes) const override;
    Qt::DropActions supportedDragActions() const override;

    static int ColumnWidth(int Column);
    static bool IsReadOnly(int Column);

    // The table was rebuilt or changed as a whole.
    void Reset();
    // A row changed outside the table (the mapping panel, a drop).
    void RowChanged(int Row);
    // A row the user adds at the end (no target field of its own); -1 while the table is not open.
    // It is posted (FieldsListBeforePost) when the user leaves it or adds the next one.
    int AppendRow();
    void PostRow(int Row);
    int InsertedRow() const { return FInsertedRow; }

signals:
    // A row was edited and written back.
    void RowEdited(int Row);

private:
    static QString Text(const TMappingRow &Row, int Column);

    TImpEdModel &E;
    int FInsertedRow = -1;
};

} // namespace ferrolin
