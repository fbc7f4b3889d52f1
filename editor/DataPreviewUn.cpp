/*
 * Runs the importer and shows the records it hands over in a grid whose top rows describe the
 * target fields. RunPreview() empties the model and calls ImportData(); records come back through
 * the onPreview callback to ZELImpPreview(), which appends them and asks the engine to stop once
 * enough are shown. Window events are processed while the import is still on the stack, so
 * FRunning keeps a second run out, and done() only notes a close request that RunPreview() carries
 * out at its end. FWanted, FStopRequested and FCloseResult pass the user's wishes between these
 * calls.
 */
#include "editor/DataPreviewUn.h"

#include "engine/ZELImporter.h"
#include "foundation/ZelToolsEnums.h"
#include "ui/ZelFormStorage.h"
#include "ui/ZelImages.h"
#include "ui/ZelPartNames.h"
#include "ui/ZelTheme.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace ferrolin {

// The preview grid's rows: nine header rows that describe the target fields, then one row per
// previewed record.
class TDataPreviewModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    struct TRow
    {
        qint32 RecNo = 0;
        qint32 Step = 0;
        bool Rejected = false;
        // One text per field, in the order of the record's field definitions, so an index into
        // FFields is also an index into this list.
        QStringList Values;
    };

    // Drops the field definitions along with the rows, so the next run's first record defines the
    // columns afresh. Until then only the four fixed columns remain.
    void Clear()
    {
        beginResetModel();
        FFields.clear();
        FRows.clear();
        endResetModel();
    }

    // Adds one record at the bottom. The first record after Clear() also supplies the field
    // definitions for the header rows, which changes the column count and therefore needs a full
    // model reset; later records only insert a row.
    void Append(const TZELFieldDefs &Data, bool Rejected, qint32 RecNo, qint32 Step)
    {
        if (FFields.empty()) {
            beginResetModel();
            FFields = Data;
            // The definitions are kept for the header alone; the record's values are stored in
            // FRows.
            for (TZELFieldDef &field : FFields)
                field.StrValue.clear();
            endResetModel();
        }
        TRow row;
        row.RecNo = RecNo;
        row.Step = Step;
        row.Rejected = Rejected;
        for (const TZELFieldDef &field : Data)
            row.Values.append(field.StrValue.left(TDataPreviewFrm::MaxCellText));
        // The new row's index counts the header rows too: with two records present it is 9 + 2 =
        // 11. The view must be told before the push, because rowCount() is computed from FRows.
        const int at = TDataPreviewFrm::FixedRows + int(FRows.size());
        beginInsertRows(QModelIndex(), at, at);
        FRows.push_back(std::move(row));
        endInsertRows();
    }

    int Rows() const { return int(FRows.size()); }

    // A table has no child rows, so a valid parent gets 0 here and in columnCount().
    int rowCount(const QModelIndex &Parent = QModelIndex()) const override
    {
        return Parent.isValid() ? 0 : TDataPreviewFrm::FixedRows + int(FRows.size());
    }

    int columnCount(const QModelIndex &Parent = QModelIndex()) const override
    {
        return Parent.isValid() ? 0 : TDataPreviewFrm::FixedCols + int(FFields.size());
    }

    // Serves the whole grid from two sources: the header rows read FFields, the rows below read
    // FRows. The left four columns are handled first, since they belong to no field. The tool tip
    // gets the same text as the cell, which lets it show what the delegate cuts off.
    QVariant data(const QModelIndex &Index, int Role) const override
    {
        const int r = Index.row();
        const int c = Index.column();
        if (Role == Qt::TextAlignmentRole) {
            if (r < TDataPreviewFrm::FixedRows || c < TDataPreviewFrm::FixedCols)
                return int(Qt::AlignCenter);
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
        if (Role != Qt::DisplayRole && Role != Qt::ToolTipRole)
            return QVariant();
        if (c < TDataPreviewFrm::FixedCols) {
            // The captions stand in the last header row, index 8, directly above the first record;
            // the left cells of the header rows above it stay empty.
            if (r == TDataPreviewFrm::FixedRows - 1) {
                static const char *const captions[] = {"", "Line No", "Block", "Rejected"};
                return QString::fromLatin1(captions[c]);
            }
            if (r < TDataPreviewFrm::FixedRows)
                return QVariant();
            const TRow &row = FRows[size_t(r - TDataPreviewFrm::FixedRows)];
            switch (c) {
            case 0:
                // Numbers the records from 1: the first one is at grid row 9, and 9 - 8 = 1.
                return r - (TDataPreviewFrm::FixedRows - 1);
            case 1:
                return row.RecNo;
            case 2:
                return row.Step;
            default:
                return row.Rejected ? QStringLiteral("[ x ]") : QStringLiteral("[   ]");
            }
        }
        // Column 4 is field 0. The bounds check covers a model that has no field definitions yet.
        const size_t f = size_t(c - TDataPreviewFrm::FixedCols);
        if (f >= FFields.size())
            return QVariant();
        if (r >= TDataPreviewFrm::FixedRows) {
            const TRow &row = FRows[size_t(r - TDataPreviewFrm::FixedRows)];
            // A record with fewer values than there are columns shows empty cells instead of
            // reading past its list.
            return f < size_t(row.Values.size()) ? row.Values.at(qsizetype(f)) : QString();
        }
        const TZELFieldDef &field = FFields[f];
        switch (r) {
        case 0:
            return int(f) + 1;
        case 1:
            return field.FieldName;
        case 2:
            return field.DataType;
        case 3:
            return field.Length;
        case 4:
            return field.Scale;
        case 5:
            return MappingTypeToStr(field.MappingType);
        case 6:
            // The mapping text is shown just for mapped and calculated fields; for the other
            // mapping types the cell stays empty.
            return field.MappingType == fmtMappedTo || field.MappingType == fmtCalculation ? field.MappedTo
                                                                                           : QString();
        case 7:
            return field.PK ? QStringLiteral("PK") : QString();
        default:
            return field.Mandatory ? QStringLiteral("Not Null") : QStringLiteral("Null");
        }
    }

private:
    TZELFieldDefs FFields;
    std::vector<TRow> FRows;
};

namespace {

// Every cell a soft vertical gradient; the value cells of the current row light blue.
class TPreviewCellDelegate : public QStyledItemDelegate
{
public:
    TPreviewCellDelegate(QTableView *View)
        : QStyledItemDelegate(View)
        , FView(View)
    {}

    // Draws the cell completely without calling the base class, so the style's own selection and
    // focus marks do not appear. The highlight follows the view's current index, not its
    // selection, and leaves out the header rows and the fixed columns.
    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        Painter->save();
        const QRect cell = Option.rect;
        if (Index.column() >= TDataPreviewFrm::FixedCols && Index.row() >= TDataPreviewFrm::FixedRows &&
            FView->currentIndex().isValid() && Index.row() == FView->currentIndex().row()) {
            Painter->fillRect(cell, TDataPreviewFrm::SelectedColor());
        } else {
            QLinearGradient gradient(cell.topLeft(), cell.bottomLeft());
            gradient.setColorAt(0, QColor(Qt::white));
            gradient.setColorAt(1, ZelTheme().PanelColor());
            Painter->fillRect(cell, gradient);
        }
        const QString text = Index.data(Qt::DisplayRole).toString();
        const int alignment = Index.data(Qt::TextAlignmentRole).toInt();
        const QRect textRect = cell.adjusted(2, 0, -2, 0);
        Painter->setPen(Option.palette.color(QPalette::Text));
        Painter->setFont(Option.font);
        // Only the text up to the first line break is drawn, shortened with an ellipsis to the
        // width inside the margins: a cell 100 pixels wide leaves 96 for the text.
        const QString shown = Option.fontMetrics.elidedText(text.section(QLatin1Char('\n'), 0, 0),
                                                            Qt::ElideRight, textRect.width());
        Painter->drawText(textRect, alignment, shown);
        Painter->restore();
    }

private:
    // Asked for the current index while painting. The view is also this delegate's parent, so the
    // delegate does not outlive it.
    QTableView *FView;
};

} // namespace

QColor TDataPreviewFrm::SelectedColor()
{
    // The stored colour value 15780618 is in blue-green-red byte order.
    return QColor(10, 202, 240);
}

TDataPreviewFrm::TDataPreviewFrm(QWidget *Parent)
    : TDlgFrm(Parent)
    , FZELImp(std::make_unique<tZELImporter>())
{
    setObjectName(QStringLiteral("DataPreviewFrm"));
    setWindowTitle(QStringLiteral("Data Preview"));
    setSizeGripEnabled(true);
    // The engine's callbacks capture this window, which owns the importer. They write their answer
    // into StopLoad, the reference through which the engine learns that it should stop.
    FZELImp->onPreview = [this](const TZELFieldDefs &Data, bool &StopLoad, bool Rejected, qint32 RecNo,
                                qint32 Step) { ZELImpPreview(Data, StopLoad, Rejected, RecNo, Step); };
    FZELImp->onProgress = [this](TStatusInfo &Value, bool &StopLoad) {
        ShowProgress(Value.Records.toLongLong());
        // A stop that is already set is kept; this callback can add one but not take it back.
        StopLoad = StopLoad || FStopRequested;
    };
    // Lets clicks, repaints and close requests through during an import, which is why RunPreview()
    // and done() have to cope with being called in the middle of a run.
    FZELImp->OnProcessMessages = [] { QCoreApplication::processEvents(); };

    auto *layout = new QVBoxLayout(Panel2);
    layout->setContentsMargins(4, 4, 4, 0);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Records to Show:"), Panel2));
    rseRecords = new QSpinBox(Panel2);
    rseRecords->setObjectName(QStringLiteral("rseRecords"));
    rseRecords->setToolTip(QStringLiteral("Records to Show"));
    rseRecords->setRange(0, 1000000);
    rseRecords->setValue(100);
    top->addWidget(rseRecords);
    tbRefresh = new QToolButton(Panel2);
    tbRefresh->setIcon(ZelImages().Image(imgRefresh));
    tbRefresh->setToolTip(QStringLiteral("Show the records again"));
    top->addWidget(tbRefresh);
    lbStatus = new QLabel(Panel2);
    top->addWidget(lbStatus, 1);
    layout->addLayout(top);

    sgModel = new TDataPreviewModel(this);
    sg = new QTableView(Panel2);
    sg->setObjectName(QStringLiteral("sg"));
    sg->setModel(sgModel);
    sg->horizontalHeader()->hide();
    sg->verticalHeader()->hide();
    QFont gridFont = sg->font();
    gridFont.setPointSize(8);
    sg->setFont(gridFont);
    sg->horizontalHeader()->setDefaultSectionSize(100);
    sg->verticalHeader()->setDefaultSectionSize(17);
    sg->verticalHeader()->setMinimumSectionSize(10);
    sg->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sg->setSelectionMode(QAbstractItemView::SingleSelection);
    sg->setItemDelegate(new TPreviewCellDelegate(sg));
    layout->addWidget(sg, 1);
    // Moving the current cell changes the colour of two entire rows, so the whole viewport is
    // repainted, not just the two cells concerned.
    connect(sg->selectionModel(), &QItemSelectionModel::currentChanged, sg->viewport(),
            [this] { sg->viewport()->update(); });
    // Both Clear() and the first Append() reset the model, and the widths are set again after each
    // reset. If "Line No" measures 40 pixels, its column gets max(45, 40 + 10) = 50.
    connect(sgModel, &QAbstractItemModel::modelReset, this, [this] {
        // The designed widths, widened where this font would cut a caption.
        const int widths[FixedCols] = {29, 45, 35, 51};
        const char *const captions[FixedCols] = {"000", "Line No", "Block", "Rejected"};
        for (int c = 0; c < FixedCols; ++c)
            sg->setColumnWidth(
                c, std::max(widths[c],
                            sg->fontMetrics().horizontalAdvance(QString::fromLatin1(captions[c])) + 10));
    });
    connect(tbRefresh, &QToolButton::clicked, this, &TDataPreviewFrm::RunPreview);

    CancelBtn->hide();
    resize(900, 520);
    fs = std::make_unique<TZelFormStorage>(this, QStringLiteral("DTPRV\\"));
    fs->Storage = &LocalMachineStorage();
    fs->KeepPosition = true;
    fs->KeepSize = true;
    fs->KeepState = true;
    NameParts({{tbRefresh, "tbRefresh"}, {lbStatus, "lbStatus"}});
}

TDataPreviewFrm::~TDataPreviewFrm() = default;

int TDataPreviewFrm::RowsShown() const
{
    return sgModel->Rows();
}

void TDataPreviewFrm::showEvent(QShowEvent *Event)
{
    TDlgFrm::showEvent(Event);
    // The run starts once the window is on screen, so "Records to Show" can be changed and the
    // reading of a slow source be followed.
    if (!FStarted) {
        // Set before the run is queued, so showing the window again later does not start another
        // one.
        FStarted = true;
        QTimer::singleShot(0, this, &TDataPreviewFrm::RunPreview);
    }
}

void TDataPreviewFrm::keyPressEvent(QKeyEvent *Event)
{
    // Enter in "Records to Show" shows that many records instead of closing the window.
    const bool enter = Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
    QWidget *focus = QApplication::focusWidget();
    // The focus may be on the line edit inside the spin box, hence the ancestor test as well.
    if (enter && focus && (focus == rseRecords || rseRecords->isAncestorOf(focus))) {
        // Commits the typed digits first, because RunPreview() reads the number from value().
        rseRecords->interpretText();
        RunPreview();
        return;
    }
    TDlgFrm::keyPressEvent(Event);
}

void TDataPreviewFrm::done(int Result)
{
    // A window closed while it reads stops the run first and closes when the engine has let go.
    if (FRunning) {
        // Only notes the wish. The callbacks pass the stop on to the engine, and RunPreview()
        // closes the window with this result once ImportData() has returned.
        FStopRequested = true;
        FCloseResult = Result;
        return;
    }
    TDlgFrm::done(Result);
}

void TDataPreviewFrm::ShowProgress(qint64 Records)
{
    // Skips a repeated count, so the label is not rewritten for nothing. RunPreview() sets the
    // remembered value to -1, which lets a first report of 0 through.
    if (Records == FProgressShown)
        return;
    FProgressShown = Records;
    lbStatus->setText(QStringLiteral("Reading the source: %1 records read, %2 shown")
                          .arg(std::max<qint64>(Records, 0))
                          .arg(RowsShown()));
}

void TDataPreviewFrm::RunPreview()
{
    // Events handled during a run can lead back here; such a call does nothing.
    if (FRunning)
        return;
    FRunning = true;
    FStopRequested = false;
    FRunError.clear();
    FProgressShown = -1;
    // The target is fixed for the whole run, so setting the spin box at the end affects only the
    // next one.
    FWanted = rseRecords->value();
    sgModel->Clear();
    // The controls that are off while the run reads give the focus back when they are on again.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    tbRefresh->setEnabled(false);
    rseRecords->setEnabled(false);
    lbStatus->setText(QStringLiteral("Reading the source..."));
    // Paints the emptied grid and the status text before the import begins.
    QCoreApplication::processEvents();

    QString error;
    const bool succeeded = FZELImp->ImportData(error);
    // A run cut short because enough rows arrived, or because the user closed the window, is no
    // failure, whatever ImportData() returns. With 0 records wanted, 0 >= 0 already counts as
    // complete.
    const bool complete = RowsShown() >= FWanted;
    FRunning = false;
    if (!succeeded && !complete && !FStopRequested)
        FRunError = error.isEmpty() ? QStringLiteral("The source could not be read") : error;
    rseRecords->setValue(RowsShown());
    rseRecords->setEnabled(true);
    tbRefresh->setEnabled(true);
    // The guarded pointer turns null if the widget was destroyed while events were processed. The
    // focus is not pulled back from another window.
    if (focus && focus->isEnabled() && focus->window() == this)
        focus->setFocus();
    // The error text is filled in last, so a percent sign and digit inside it are not taken for a
    // placeholder.
    lbStatus->setText(
        FRunError.isEmpty()
            ? QStringLiteral("%1 records shown").arg(RowsShown())
            : QStringLiteral("%1 records shown; the run stopped: %2").arg(RowsShown()).arg(FRunError));
    // FCloseResult is -1 while no close is waiting. It is reset before closing, so a window shown
    // again does not close itself after its next run.
    if (FCloseResult >= 0) {
        const int result = FCloseResult;
        FCloseResult = -1;
        TDlgFrm::done(result);
    }
}

void TDataPreviewFrm::ZELImpPreview(const TZELFieldDefs &Data, bool &StopLoad, bool Rejected, qint32 RecNo,
                                    qint32 Step)
{
    // "Records to Show" at 0 shows none.
    if (RowsShown() < FWanted)
        sgModel->Append(Data, Rejected, RecNo, Step);
    // Comes after the append, so the number of rows shown in the status includes this record.
    ShowProgress(RecNo);
    // The stop is requested together with the last wanted row: with 100 wanted, the call that
    // appends row 100 sets it.
    StopLoad = FStopRequested || RowsShown() >= FWanted;
}

} // namespace ferrolin
