/*
 * Presents the editor's model and its source sample as the cells of a Qt table. Column 0 holds the
 * row labels, and a data column c stands for source field c - 1, both in the captions and in the
 * sample rows under them. data() works each cell out on demand from the two objects it refers to,
 * through Caption and Background for those roles. Whoever changes them must therefore call Reset
 * when the number of rows or columns changed, or Refresh when only contents did. A dropped mapping
 * row leaves as a signal, and the mapping itself is changed by the receiver.
 */
#include "editor/ImpEdSourceGridModel.h"

#include "editor/ImpEdMappingCommands.h"
#include "editor/ImpEdModel.h"
#include "editor/ImpEdSourceSample.h"
#include "reader/SourceKind.h"
#include "ui/ZelTheme.h"

#include <QBrush>
#include <QFont>
#include <QLinearGradient>
#include <QMimeData>
#include <QPalette>

namespace ferrolin {

namespace {

// Colours of the grid in the red-green-blue order.
const QColor CurrentRowColor(0x8E, 0xCE, 0xF0);
const QColor HeaderLineColor(0xC0, 0xDC, 0xC0);
const QColor BlockStartColor(0xA6, 0xCA, 0xF0);
const QColor BlockColor(0xFF, 0xFB, 0xF0);
const QColor CaptionColor(0xEC, 0xEC, 0xE6);

} // namespace

TImpEdSourceGridModel::TImpEdSourceGridModel(TImpEdModel &Editor, TImpEdSourceSample &Sample, QObject *Parent)
    : QAbstractTableModel(Parent)
    , E(Editor)
    , S(Sample)
{}

int TImpEdSourceGridModel::rowCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : FixedRows + int(S.Rows().size());
}

int TImpEdSourceGridModel::columnCount(const QModelIndex &Parent) const
{
    // ColWidths has an entry for the label column too, so its size is the column count. Two is the
    // least, so the grid keeps one data column even while no widths are set.
    return Parent.isValid() ? 0 : std::max(int(E.ColWidths.size()), 2);
}

QString TImpEdSourceGridModel::Caption(int Row, int Column) const
{
    // Column must be 1 or more; data() answers column 0 itself before it comes here.
    const qsizetype field = Column - 1;
    switch (Row) {
    case 0:
        return MappedTargetNames(E, field);
    case 1:
        // The column count comes from ColWidths, so there can be more columns than source fields;
        // the surplus ones get an empty name.
        return field < qsizetype(E.FSourceFields.size()) ? E.FSourceFields[size_t(field)].FieldName
                                                         : QString();
    case 2:
        return QString::number(Column);
    case 3:
        return QString::number(E.GetColumnEndPos(Column) - E.GetColumnStartPos(Column));
    case 4:
        return QString::number(E.GetColumnStartPos(Column));
    default:
        return QString();
    }
}

// The order of the tests is the precedence of the colours: caption cells, then the current row,
// header lines, cross table blocks, and the plain gradient last.
QVariant TImpEdSourceGridModel::Background(int Row, int Column) const
{
    const TReaderConnection &r = E.FRConnection;
    if (Row < FixedRows || Column == 0)
        return QBrush(CaptionColor);
    if (Row == FCurrentRow)
        return QBrush(CurrentRowColor);
    // Sample rows start at grid row 5, so 2 header lines colour the rows up to 2 + 4 = 6, which
    // are the rows numbered 1 and 2.
    if (r.HeaderLines > 0 && Row <= int(r.HeaderLines) + 4 &&
        SourceEditorOf(r.ConnectionType).ColoursHeaderLines)
        return QBrush(HeaderLineColor);
    if (r.CrossTable && r.ConnectionType == dsText && r.BlockLength > 0) {
        // With FirstField 3, 2 blocks and a BlockLength of 4, last is 3 + 8 - 1 = 10: columns 3 to
        // 10 are coloured, and 3 and 7 get the block start colour. BlockLength is above 0 here,
        // which the remainder below needs.
        const qint64 first = r.FirstField;
        const qint64 last = first + qint64(r.Blocks) * r.BlockLength - 1;
        if (Column >= first && Column <= last)
            return QBrush((Column - first) % r.BlockLength == 0 ? BlockStartColor : BlockColor);
    }
    QLinearGradient gradient(0, 0, 0, 1);
    // In object mode the coordinates run from 0 to 1 over the painted area, so the gradient needs
    // no cell height.
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, ZelTheme().PanelColor());
    return QBrush(gradient);
}

QVariant TImpEdSourceGridModel::data(const QModelIndex &Index, int Role) const
{
    if (!Index.isValid())
        return QVariant();
    const int row = Index.row();
    const int column = Index.column();
    switch (Role) {
    case Qt::DisplayRole:
        if (column == 0)
            return row >= FixedRows ? QString::number(row - 4) : QString();
        if (row < FixedRows)
            return Caption(row, column);
        if (FRepaintGrid) {
            const size_t sample = size_t(row - FixedRows);
            const size_t field = size_t(column - 1);
            // A sample row may have fewer values than the grid has columns; such cells stay blank,
            // as null values do.
            if (sample < S.Rows().size() && field < S.Rows()[sample].size()) {
                const TTrValue &value = S.Rows()[sample][field];
                if (!value.ValueIsNull)
                    return value.StrValue.left(MaxShownCharacters);
            }
        }
        return QString();
    case Qt::BackgroundRole:
        return Background(row, column);
    case Qt::FontRole:
        if (row <= 1) {
            QFont font = FFont;
            font.setBold(true);
            return font;
        }
        return QVariant();
    case Qt::TextAlignmentRole:
        // Row 4, the start position, is left out on purpose of the range and aligns left like the
        // data below it.
        if (row <= 3 || column == 0)
            return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

Qt::ItemFlags TImpEdSourceGridModel::flags(const QModelIndex &Index) const
{
    Qt::ItemFlags result = QAbstractTableModel::flags(Index);
    if (Index.isValid() && Index.column() > 0)
        result |= Qt::ItemIsDropEnabled;
    return result;
}

QStringList TImpEdSourceGridModel::mimeTypes() const
{
    return {QString::fromLatin1(MappingRowMimeType)};
}

Qt::DropActions TImpEdSourceGridModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

bool TImpEdSourceGridModel::canDropMimeData(const QMimeData *Data, Qt::DropAction, int, int,
                                            const QModelIndex &) const
{
    return Data && Data->hasFormat(QString::fromLatin1(MappingRowMimeType));
}

bool TImpEdSourceGridModel::dropMimeData(const QMimeData *Data, Qt::DropAction, int, int,
                                         const QModelIndex &Parent)
{
    // A drop on the empty area of the grid has no parent cell and is refused.
    if (!Data || !Parent.isValid() || Parent.column() == 0)
        return false;
    if (Parent.row() == 0) {
        const int mappingRow = Data->data(QString::fromLatin1(MappingRowMimeType)).toInt();
        emit MappingRowDropped(mappingRow, Parent.column());
    }
    Refresh();
    return true;
}

void TImpEdSourceGridModel::Reset()
{
    beginResetModel();
    endResetModel();
}

void TImpEdSourceGridModel::Refresh()
{
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void TImpEdSourceGridModel::SetCurrentRow(int Row)
{
    if (Row == FCurrentRow)
        return;
    FCurrentRow = Row;
    // The old and the new current row both change colour, so the whole grid is repainted.
    Refresh();
}

void TImpEdSourceGridModel::SetRepaintGrid(bool Value)
{
    FRepaintGrid = Value;
}

} // namespace ferrolin
