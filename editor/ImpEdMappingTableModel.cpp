/*
 * Shows the editor's FieldsList to Qt views as a grid without keeping a copy, so each read and
 * edit reaches the shared vector through a row position. An accepted edit changes the row in
 * setData, is written back, then announced to the views and through RowEdited. FInsertedRow
 * remembers one appended row that is still unposted, and sort and AppendRow post it before they
 * change the list. Code that rebuilds FieldsList elsewhere has to call Reset, because the views
 * learn of it no other way.
 */
#include "editor/ImpEdMappingTableModel.h"

#include "editor/ImpEdMappingCommands.h"
#include "editor/ImpEdModel.h"
#include "editor/ImpEdSourceGridModel.h"

#include <QBrush>
#include <QFont>
#include <QMimeData>

#include <algorithm>

namespace ferrolin {

namespace {

struct TColumnInfo
{
    const char *Title;
    int Width;
};

// Indexed by TColumn, so the entries must stay in the enum's order, one for each value before
// colCount: Columns[colKey] is entry 6, "Key" with width 22.
constexpr TColumnInfo Columns[] = {
    {"No", 34},         {"Field", 181},       {"Data Type", 67},    {"Size/Precision", 37}, {"Scale", 31},
    {"Pk", 17},         {"Key", 22},          {"Not Null", 42},     {"DB Default", 62},     {"Comments", 60},
    {"Mapped To", 100}, {"Mapping Type", 79}, {"Calculation", 145}, {"Date Format", 73},    {"If Null", 61},
    {"If Error", 60},   {"Default", 69},
};

} // namespace

TImpEdMappingTableModel::TImpEdMappingTableModel(TImpEdModel &Editor, QObject *Parent)
    : QAbstractTableModel(Parent)
    , E(Editor)
{}

int TImpEdMappingTableModel::rowCount(const QModelIndex &Parent) const
{
    // A closed list counts as empty even if the vector holds rows. The bounds checks elsewhere in
    // this class go through rowCount(), so they also keep a closed list from being read. A valid
    // parent has no children, as this is a table and not a tree.
    return Parent.isValid() || !E.FieldsListOpen ? 0 : int(E.FieldsList.size());
}

int TImpEdMappingTableModel::columnCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : colCount;
}

int TImpEdMappingTableModel::ColumnWidth(int Column)
{
    return Column >= 0 && Column < colCount ? Columns[Column].Width : 60;
}

bool TImpEdMappingTableModel::IsReadOnly(int Column)
{
    // Relies on the enum's order: the columns up to colComments describe the target field, those
    // after it the mapping. Key lies among the first group but belongs to the user. So
    // colMandatory (7) is read-only and colMappedTo (10) is not.
    return Column <= colComments && Column != colKey;
}

QString TImpEdMappingTableModel::Text(const TMappingRow &Row, int Column)
{
    switch (Column) {
    case colNo:
        // A row the target lacks has no number, length or scale to report, so these cells stay
        // blank instead of showing a number.
        return Row.Missing ? QString() : QString::number(Row.No);
    case colField:
        return Row.Field;
    case colDataType:
        return Row.DataType;
    case colLength:
        return Row.Missing ? QString() : QString::number(Row.Length);
    case colScale:
        return Row.Missing ? QString() : QString::number(Row.Scale);
    case colDBDefault:
        return Row.DBDefault;
    case colComments:
        return Row.Missing ? QStringLiteral("Not in the target") : Row.Comments;
    case colMappedTo:
        return Row.MappedTo;
    case colMappingType:
        return Row.MappingType;
    case colExpression:
        return Row.Expression;
    case colDateFormat:
        return Row.DateFormat;
    case colIfNull:
        return Row.IfNull;
    case colIfError:
        return Row.IfError;
    case colDefault:
        return Row.Default;
    default:
        return QString();
    }
}

QVariant TImpEdMappingTableModel::data(const QModelIndex &Index, int Role) const
{
    if (!Index.isValid() || Index.row() >= rowCount())
        return QVariant();
    const TMappingRow &row = E.FieldsList[size_t(Index.row())];
    const int column = Index.column();
    // These three columns are drawn as check boxes alone; their text roles return nothing, so no
    // text appears beside the box.
    const bool flag = column == colPK || column == colKey || column == colMandatory;
    switch (Role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return flag ? QVariant() : QVariant(Text(row, column));
    case Qt::CheckStateRole:
        if (flag) {
            const bool on = column == colPK ? row.PK : column == colKey ? row.Key : row.Mandatory;
            return on ? Qt::Checked : Qt::Unchecked;
        }
        return QVariant();
    case Qt::ForegroundRole:
        // Tested before the mapping type, because a missing row usually has a mapping too and
        // would otherwise turn blue.
        if (row.Missing)
            return QBrush(Qt::darkGray);
        if (row.MappingType.toUpper() != QLatin1String("NOT MAPPED"))
            return QBrush(Qt::blue);
        return QVariant();
    case Qt::FontRole:
        if (row.Missing) {
            QFont italic;
            italic.setItalic(true);
            return italic;
        }
        return QVariant();
    case Qt::ToolTipRole:
        if (row.Missing)
            return QStringLiteral("The target has no field %1: its mapping is kept in the package, not run")
                .arg(row.Field);
        return QVariant();
    case Qt::TextAlignmentRole:
        if (column == colNo || column == colLength || column == colScale)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant TImpEdMappingTableModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation == Qt::Horizontal && Role == Qt::DisplayRole && Section >= 0 && Section < colCount)
        return QString::fromLatin1(Columns[Section].Title);
    return QVariant();
}

Qt::ItemFlags TImpEdMappingTableModel::flags(const QModelIndex &Index) const
{
    // The root is no row that could be dragged.
    Qt::ItemFlags result = QAbstractTableModel::flags(Index);
    if (!Index.isValid())
        return result;
    // A mapping kept for a field the target does not have is shown as it is, to keep or drop.
    if (Index.row() < rowCount() && E.FieldsList[size_t(Index.row())].Missing)
        return result;
    result |= Qt::ItemIsDragEnabled;
    if (Index.column() == colKey)
        result |= Qt::ItemIsUserCheckable;
    else if (!IsReadOnly(Index.column()))
        result |= Qt::ItemIsEditable;
    return result;
}

bool TImpEdMappingTableModel::setData(const QModelIndex &Index, const QVariant &Value, int Role)
{
    if (!Index.isValid() || Index.row() >= rowCount())
        return false;
    TMappingRow &row = E.FieldsList[size_t(Index.row())];
    const int column = Index.column();
    if (row.Missing)
        return false;
    // The key changes through its check box alone. A partially checked value counts as off, since
    // it differs from Qt::Checked.
    if (column == colKey && Role == Qt::CheckStateRole) {
        row.Key = Value.toInt() == Qt::Checked;
    } else if (Role == Qt::EditRole && !IsReadOnly(column)) {
        const QString text = Value.toString();
        switch (column) {
        case colMappedTo:
            row.MappedTo = text;
            break;
        case colMappingType:
            row.MappingType = text;
            break;
        case colExpression:
            // Longer text is cut to the limit and the edit still succeeds, so the stored
            // expression can be shorter than what was typed.
            row.Expression = text.left(MaxExpressionLength);
            break;
        case colDateFormat:
            row.DateFormat = text;
            break;
        case colIfNull:
            row.IfNull = text;
            break;
        case colIfError:
            row.IfError = text;
            break;
        case colDefault:
            row.Default = text;
            break;
        // Reached by an EditRole edit of the Key column, which IsReadOnly lets through. Returning
        // here skips the write-back and the signals.
        default:
            return false;
        }
    } else {
        return false;
    }
    // Written back before anyone is told, so that slots run by the two notifications find the
    // editor already up to date. The whole row is repainted because a new mapping type changes the
    // colour of every cell.
    WriteBackRow(E, Index.row());
    RowChanged(Index.row());
    emit RowEdited(Index.row());
    return true;
}

void TImpEdMappingTableModel::sort(int Column, Qt::SortOrder Order)
{
    if (Column < 0 || Column >= colCount || !E.FieldsListOpen)
        return;
    // FInsertedRow is a position, which would point at some other row once the order changes;
    // posting clears it first.
    PostRow(FInsertedRow);
    const auto key = [Column](const TMappingRow &Row) -> QString {
        switch (Column) {
        case colPK:
            return Row.PK ? QStringLiteral("1") : QStringLiteral("0");
        case colKey:
            return Row.Key ? QStringLiteral("1") : QStringLiteral("0");
        case colMandatory:
            return Row.Mandatory ? QStringLiteral("1") : QStringLiteral("0");
        default:
            return Text(Row, Column);
        }
    };
    // Compared as numbers so that 9 comes before 10. The blank cells of missing rows convert to 0
    // and sort with the zeros.
    const bool numeric = Column == colNo || Column == colLength || Column == colScale;
    beginResetModel();
    std::stable_sort(
        E.FieldsList.begin(), E.FieldsList.end(), [&](const TMappingRow &A, const TMappingRow &B) {
            const bool less = numeric ? key(A).toLongLong() < key(B).toLongLong()
                                      : QString::compare(key(A), key(B), Qt::CaseSensitive) < 0;
            // Descending order swaps the operands instead of negating less: the negation would be
            // true for equal rows, which breaks the strict ordering std::stable_sort requires.
            // Equal rows keep their previous order either way.
            const bool greater = numeric ? key(B).toLongLong() < key(A).toLongLong()
                                         : QString::compare(key(B), key(A), Qt::CaseSensitive) < 0;
            return Order == Qt::AscendingOrder ? less : greater;
        });
    endResetModel();
}

QStringList TImpEdMappingTableModel::mimeTypes() const
{
    return {QString::fromLatin1(TImpEdSourceGridModel::MappingRowMimeType)};
}

QMimeData *TImpEdMappingTableModel::mimeData(const QModelIndexList &Indexes) const
{
    if (Indexes.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    // Carries the first index's row position as decimal text, "12" for row 12, so it is valid only
    // while the order of rows stays the same. The caller takes ownership of the object.
    data->setData(QString::fromLatin1(TImpEdSourceGridModel::MappingRowMimeType),
                  QByteArray::number(Indexes.constFirst().row()));
    return data;
}

Qt::DropActions TImpEdMappingTableModel::supportedDragActions() const
{
    // Copy only, since a Qt view removes the dragged rows itself after a move.
    return Qt::CopyAction;
}

int TImpEdMappingTableModel::AppendRow()
{
    if (!E.FieldsListOpen)
        return -1;
    // Posts the earlier added row, as just one can be pending. The new row's position equals the
    // old size: with 5 rows it is inserted at 5, and 5 is returned.
    PostRow(FInsertedRow);
    TMappingRow row;
    FieldsListNewRecord(row);
    const int at = int(E.FieldsList.size());
    beginInsertRows(QModelIndex(), at, at);
    E.FieldsList.push_back(row);
    endInsertRows();
    FInsertedRow = at;
    return at;
}

void TImpEdMappingTableModel::PostRow(int Row)
{
    // Does nothing unless Row is the pending one, so it can be called for whichever row the user
    // leaves.
    if (Row < 0 || Row != FInsertedRow || Row >= rowCount())
        return;
    // Cleared before the notification, so a slot that calls PostRow again returns at once.
    FInsertedRow = -1;
    FieldsListBeforePost(E.FieldsList[size_t(Row)]);
    RowChanged(Row);
}

void TImpEdMappingTableModel::Reset()
{
    // Forgets the pending row without posting it, because the rebuilt list may hold another row at
    // that position.
    FInsertedRow = -1;
    beginResetModel();
    endResetModel();
}

void TImpEdMappingTableModel::RowChanged(int Row)
{
    if (Row >= 0 && Row < rowCount())
        emit dataChanged(index(Row, 0), index(Row, colCount - 1));
}

} // namespace ferrolin
