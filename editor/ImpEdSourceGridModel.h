#pragma once

// The cells of the package editor's source data grid: five caption rows above the sample (the target
// fields mapped to each column, the field name, the column number, its width and its first character)
// and the sample rows, numbered in the first column.

#include <QAbstractTableModel>
#include <QFont>

namespace ferrolin {

class TImpEdModel;
class TImpEdSourceSample;

class TImpEdSourceGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int FixedRows = 5;
    // A drawn value shows at most this many characters.
    static constexpr int MaxShownCharacters = 3000;
    // The mime type of a mapping row being dragged onto a column.
    static constexpr char MappingRowMimeType[] = "application/x-ferrolin-mapping-row";

    TImpEdSourceGridModel(TImpEdModel &Editor, TImpEdSourceSample &Sample, QObject *Parent = nullptr);

    int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(const QMimeData *Data, Qt::DropAction Action, int Row, int Column,
                         const QModelIndex &Parent) const override;
    bool dropMimeData(const QMimeData *Data, Qt::DropAction Action, int Row, int Column,
                      const QModelIndex &Parent) override;

    // The rows and columns changed (a new sample, other columns).
    void Reset();
    // The captions or colours changed.
    void Refresh();
    void SetCurrentRow(int Row);
    // Off while a sample loads: nothing is drawn from the sample meanwhile.
    void SetRepaintGrid(bool Value);
    bool RepaintGrid() const { return FRepaintGrid; }

    // The font of the grid; the caption rows show it in bold.
    void SetFont(const QFont &Value) { FFont = Value; }

    // The caption cell texts of a data column (rows 0 to 4), as the grid shows them.
    QString Caption(int Row, int Column) const;

signals:
    // A mapping row was dropped on the top caption row of a data column.
    void MappingRowDropped(int MappingRow, int Column);

private:
    QVariant Background(int Row, int Column) const;

    TImpEdModel &E;
    TImpEdSourceSample &S;
    QFont FFont;
    int FCurrentRow = -1;
    bool FRepaintGrid = true;
};

} // namespace ferrolin
