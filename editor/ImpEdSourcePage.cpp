// The editor's source area: the sample of the source, its columns and their commands, the source
// file, folder and table controls.

#include "editor/ImpEdSourcePage.h"

#include "editor/ImpEdMappingCommands.h"
#include "editor/ImpEdModel.h"
#include "editor/ImpEdSourceGridModel.h"
#include "editor/ImpEdSourceSample.h"
#include "foundation/ZelException.h"
#include "foundation/ZelToolsFiles.h"
#include "reader/DataReader.h"
#include "reader/SourceKind.h"
#include "ui/ZelFileNameEdit.h"
#include "ui/ZelImages.h"
#include "ui/ZelListText.h"
#include "ui/ZelPrompts.h"
#include "ui/ZelShellOpen.h"

#include <QAction>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace ferrolin {

// The widgets that the methods need after construction. These are plain pointers: each object
// belongs to its Qt parent, and deleting this struct deletes none of them.
struct TImpEdSourcePage::TUi
{
    QAction *tbSourceProperties = nullptr;
    QAction *tbAddColumn = nullptr;
    QAction *tbRemoveColumn = nullptr;
    QAction *tbAutomap = nullptr;
    QAction *tbEditFile = nullptr;
    QSpinBox *rseRecords = nullptr;
    TZelFileNameEdit *fe = nullptr;
    TZelFileNameEdit *de = nullptr;
    QComboBox *cbTables = nullptr;
    QTableView *gData = nullptr;
    QMenu *GridMnu = nullptr;
};

// Defined here because the unique_ptr needs the complete TUi to delete it.
TImpEdSourcePage::~TImpEdSourcePage() = default;

// Builds the tool bar, the grid and the menu, and connects their signals last. No sample is read
// here: the grid fills once LoadBuf runs. The model, the sample and the application source text
// are kept by reference and must outlive the page.
TImpEdSourcePage::TImpEdSourcePage(TImpEdModel &PackageModel, TImpEdSourceSample &SourceSample,
                                   const QString &ApplicationSourceData, QWidget *Parent)
    : QWidget(Parent)
    , Model(PackageModel)
    , Sample(SourceSample)
    , FApplicationSourceData(ApplicationSourceData)
    , Ui(std::make_unique<TUi>())
{
    setObjectName(QStringLiteral("SourcePage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    auto *bar = new QWidget(this);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(2, 0, 2, 0);
    auto *tbSource = new QToolBar(bar);
    tbSource->setObjectName(QStringLiteral("tbSource"));
    tbSource->setIconSize(QSize(16, 16));
    // The hint is both the tool tip and the action's text, so an action that is also put in the
    // grid's menu reads the same there.
    const auto button = [tbSource](const char *Hint, int Image) {
        QAction *action = tbSource->addAction(ZelImages().Image(Image), QString::fromLatin1(Hint));
        action->setToolTip(QString::fromLatin1(Hint));
        return action;
    };
    Ui->tbSourceProperties = button("Data Source Options", imgProperties);
    tbSource->addSeparator();
    QAction *tbSourceRefresh = button("Refresh", imgRefresh);
    Ui->tbAddColumn = button("Add New Column", imgAddColumn);
    Ui->tbRemoveColumn = button("Delete Last Column", imgDeleteColumn);
    Ui->tbAutomap = button("Auto Map Data", imgAutoMap);
    QAction *tbFilter = button("Filter", imgFilter);
    Ui->tbEditFile = button("Open File/Directory", imgFolder);
    barLayout->addWidget(tbSource);
    Ui->rseRecords = new QSpinBox(bar);
    Ui->rseRecords->setObjectName(QStringLiteral("rseRecords"));
    Ui->rseRecords->setToolTip(QStringLiteral("Records to Show"));
    // Zero can be entered, but LoadBuf raises the value to the sample's minimum before it reads.
    Ui->rseRecords->setRange(0, 1000000);
    Ui->rseRecords->setValue(100);
    barLayout->addWidget(Ui->rseRecords);
    Ui->fe = new TZelFileNameEdit(false, bar);
    Ui->fe->setObjectName(QStringLiteral("fe"));
    Ui->fe->setToolTip(QStringLiteral("Source File"));
    barLayout->addWidget(Ui->fe, 1);
    Ui->de = new TZelFileNameEdit(true, bar);
    Ui->de->setObjectName(QStringLiteral("de"));
    Ui->de->setToolTip(QStringLiteral("Source Directory"));
    // The folder edit and the table box start hidden; ApplySourceControls shows what the source
    // type calls for.
    Ui->de->hide();
    barLayout->addWidget(Ui->de, 1);
    Ui->cbTables = new QComboBox(bar);
    Ui->cbTables->setObjectName(QStringLiteral("cbTables"));
    Ui->cbTables->setToolTip(QStringLiteral("Source Table"));
    Ui->cbTables->setMinimumWidth(200);
    Ui->cbTables->hide();
    barLayout->addWidget(Ui->cbTables, 1);
    layout->addWidget(bar);

    gDataModel = new TImpEdSourceGridModel(Model, Sample, this);
    gDataModel->setObjectName(QStringLiteral("gDataModel"));
    Ui->gData = new QTableView(this);
    Ui->gData->setObjectName(QStringLiteral("gData"));
    Ui->gData->setModel(gDataModel);
    Ui->gData->horizontalHeader()->hide();
    Ui->gData->verticalHeader()->hide();
    Ui->gData->verticalHeader()->setDefaultSectionSize(20);
    Ui->gData->setAcceptDrops(true);
    Ui->gData->setDragDropMode(QAbstractItemView::DropOnly);
    // A table takes a drag on the cell under the mouse, which the indicator outlines: without it the
    // view takes a drag only over an empty area of the grid, and a mapping row dropped on a column
    // never lands.
    Ui->gData->setDropIndicatorShown(true);
    Ui->gData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Column widths stand for characters at 7 pixels each: the grid's font is sized to match.
    QFont gridFont = Ui->gData->font();
    gridFont.setPointSize(8);
    Ui->gData->setFont(gridFont);
    // The model needs the font as well, because it derives the bold caption font from it rather
    // than from the view.
    gDataModel->SetFont(gridFont);
    Ui->gData->setContextMenuPolicy(Qt::CustomContextMenu);
    // The horizontal header is hidden, but its sections still carry the column widths.
    Ui->gData->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    layout->addWidget(Ui->gData, 1);

    Ui->GridMnu = new QMenu(this);
    // The menu shares these actions with the tool bar, so hiding the column commands in
    // ApplySourceControls removes them from both places.
    Ui->GridMnu->addAction(Ui->tbSourceProperties);
    Ui->GridMnu->addAction(QStringLiteral("Generate Table Creation Script"), this,
                           &TImpEdSourcePage::TableScriptRequested);
    Ui->GridMnu->addSeparator();
    Ui->GridMnu->addAction(Ui->tbAddColumn);
    Ui->GridMnu->addAction(Ui->tbRemoveColumn);
    Ui->GridMnu->addSeparator();
    Ui->GridMnu->addAction(QStringLiteral("Clear All Mappings"), this, [this] {
        ClearAllMappings(Model);
        emit MappingsChanged();
    });
    Ui->GridMnu->addAction(QStringLiteral("Set First Line As Field's Names"), this,
                           &TImpEdSourcePage::SetFirstLineAsFieldsNamesClick);
    Ui->GridMnu->addAction(QStringLiteral("Use Field Numbers"), this,
                           &TImpEdSourcePage::UseFieldNumbersClick);
    Ui->GridMnu->addSeparator();
    Ui->GridMnu->addAction(QStringLiteral("Auto Format Grid"), this, &TImpEdSourcePage::AutoFormatGridClick);
    Ui->GridMnu->addAction(Ui->tbAutomap);
    Ui->GridMnu->addAction(QStringLiteral("Refresh Data"), this, &TImpEdSourcePage::LoadBufGuarded);
    Ui->GridMnu->addAction(QStringLiteral("Set number of fields"), this,
                           &TImpEdSourcePage::SetGridWidthClick);
    connect(Ui->gData, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &At) { Ui->GridMnu->popup(Ui->gData->viewport()->mapToGlobal(At)); });

    connect(Ui->tbSourceProperties, &QAction::triggered, this, &TImpEdSourcePage::PropertiesRequested);
    connect(tbSourceRefresh, &QAction::triggered, this, &TImpEdSourcePage::LoadBufGuarded);
    connect(Ui->tbAddColumn, &QAction::triggered, this, &TImpEdSourcePage::tbAddColumnClick);
    connect(Ui->tbRemoveColumn, &QAction::triggered, this, &TImpEdSourcePage::tbRemoveColumnClick);
    connect(Ui->tbAutomap, &QAction::triggered, this, &TImpEdSourcePage::AutoMapRequested);
    connect(tbFilter, &QAction::triggered, this, &TImpEdSourcePage::FilterRequested);
    connect(Ui->tbEditFile, &QAction::triggered, this, &TImpEdSourcePage::tbEditFileClick);
    // The signal comes on Enter and also when the box loses focus, so leaving the box reloads the
    // sample too.
    connect(Ui->rseRecords, &QSpinBox::editingFinished, this, &TImpEdSourcePage::LoadBufGuarded);
    connect(Ui->fe, &TZelFileNameEdit::AfterDialog, this, &TImpEdSourcePage::SourceFileChosen);
    connect(Ui->fe, &TZelFileNameEdit::EditingFinished, this, [this] {
        // Finishing the edit with the name unchanged must not estimate the columns and load the
        // sample again.
        if (Ui->fe->Text() != Model.FRConnection.SourceFile)
            SourceFileChosen(Ui->fe->Text());
    });
    connect(Ui->de, &TZelFileNameEdit::AfterDialog, this, [this](const QString &Name) {
        Model.FRConnection.Directory = Name;
        LoadBufGuarded();
    });
    // The box sends activated on a user's choice and not when code sets the index, so filling it
    // in ApplySourceControls starts no reload.
    connect(Ui->cbTables, &QComboBox::activated, this, &TImpEdSourcePage::TablesChanged);
    // This signal also comes when code sets a width, which is why ColumnResized checks
    // FApplyingWidths.
    connect(Ui->gData->horizontalHeader(), &QHeaderView::sectionResized, this,
            &TImpEdSourcePage::ColumnResized);
    connect(Ui->gData, &QTableView::clicked, this, &TImpEdSourcePage::GridCellClicked);
    // The selection model exists only since setModel above, and another setModel call would
    // replace it and lose this connection. With no current cell the row is -1, which matches no
    // grid row.
    connect(Ui->gData->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &Current) { gDataModel->SetCurrentRow(Current.row()); });
    connect(gDataModel, &TImpEdSourceGridModel::MappingRowDropped, this,
            &TImpEdSourcePage::MapCurrentRowToColumn);
}

// Carries the model's reader configuration to the controls, and shows or hides them by source
// type. It changes nothing in the model, so it also serves to undo a choice in the controls that
// was not accepted.
void TImpEdSourcePage::ApplySourceControls()
{
    const TReaderConnection &r = Model.FRConnection;
    const TDataSourceType kind = r.ConnectionType;
    Ui->fe->SetText(r.SourceFile);
    Ui->de->SetText(r.Directory);
    Ui->fe->InitialDir = r.Directory;
    const TSourceEditor &editor = SourceEditorOf(kind);
    Ui->de->setVisible(editor.ShowsDirectory);
    Ui->fe->setVisible(editor.ShowsFile);
    Ui->tbEditFile->setVisible(editor.EditsFile);
    Ui->cbTables->setVisible(editor.ShowsTables);
    Ui->tbAddColumn->setVisible(editor.ColumnCommands);
    Ui->tbRemoveColumn->setVisible(editor.ColumnCommands);
    if (kind != dsText) {
        Ui->cbTables->clear();
        if (r.IsTable) {
            Ui->cbTables->addItems(SplitListText(r.Tables, QLatin1Char(';')));
            // A table missing from the stored list is added at the end, so the box shows the table
            // the model really uses and not the first one of the list.
            const int found = Ui->cbTables->findText(r.Table);
            if (found >= 0)
                Ui->cbTables->setCurrentIndex(found);
            else {
                Ui->cbTables->addItem(r.Table);
                Ui->cbTables->setCurrentIndex(Ui->cbTables->count() - 1);
            }
        } else {
            // Without a table the box lists the select statement, one item a line. "\r\n" stands
            // first in the pattern so that a Windows line end counts as one break; after "\r"
            // alone, the "\n" would add an empty item.
            const QStringList lines =
                r.SelectStatement.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
            Ui->cbTables->addItems(lines);
            if (!r.SelectStatement.trimmed().isEmpty())
                Ui->cbTables->setCurrentIndex(0);
        }
    }
    Ui->fe->Filter = SourceKindOf(kind).Form.FileFilter;
}

// Stores the new file in the model, fits the number of columns to it where nobody has shaped them,
// and loads the sample.
void TImpEdSourcePage::SourceFileChosen(const QString &Name)
{
    TReaderConnection &r = Model.FRConnection;
    // For these types Load copies Logon.Database over SourceFile, so a name stored in SourceFile
    // alone would be lost at the next load.
    if (SourceKindOf(r.ConnectionType).Form.DatabaseIsFile)
        r.Logon.Database = Name;
    r.SourceFile = Name;
    if (ColumnsUnshaped() && !TImpEdSourceSample::SourceFileMissing(Model)) {
        // The default columns are nobody's choice yet: the file says how many it has.
        TDataReader &reader = Sample.Reader();
        reader.SetConnection(Model.GetRConnection());
        const int columns = reader.EstimateNumberOfDelimiters();
        // One width more than columns, for the label column: 12 columns make 13 entries. Widths
        // that exist are kept and only new ones get the default. A result of 0 leaves the columns
        // alone. The source fields follow in StoreColumnPositions during the load below.
        if (columns > 0)
            Model.ColWidths.resize(size_t(columns) + 1, TImpEdModel::DefaultColWidth);
    }
    LoadBufGuarded();
}

// Looks at names and mappings only, so dragging a column wider does not count as shaping. With no
// source fields at all the answer is yes.
bool TImpEdSourcePage::ColumnsUnshaped() const
{
    const TReaderConnection &r = Model.FRConnection;
    if (r.ConnectionType != dsText || !r.TextLayout.Delimited)
        return false;
    for (size_t i = 0; i < Model.FSourceFields.size(); ++i) {
        const QString &name = Model.FSourceFields[i].FieldName;
        // The default name counts the fields from 1: the field at index 2 passes as unnamed if it
        // is called "[F3]", but "[F4]" there is taken for a chosen name.
        if (!name.isEmpty() && name != QStringLiteral("[F%1]").arg(i + 1))
            return false;
        if (!MappedTargetNames(Model, qsizetype(i)).isEmpty())
            return false;
    }
    return true;
}

void TImpEdSourcePage::TablesChanged(int Index)
{
    TReaderConnection &r = Model.FRConnection;
    // Without a list of tables the items are no tables to choose from, so nothing is stored and
    // the controls are set back from the model.
    if (r.Tables.isEmpty() || Index < 0) {
        ApplySourceControls();
        return;
    }
    r.Table = Ui->cbTables->itemText(Index);
    LoadBufGuarded();
}

// Loads the sample and shows a failure once per missing file. Several controls lead here, among
// them the record count on losing focus, and each would otherwise bring up the same message again.
void TImpEdSourcePage::LoadBufGuarded()
{
    const bool missing = TImpEdSourceSample::SourceFileMissing(Model);
    const QString name = Model.FRConnection.SourceFile;
    if (missing && name == FMissingReported) {
        try {
            // The load still runs, so that the controls follow the model and the grid drops the
            // rows of the former file. Errors other than EZelError pass through.
            LoadBuf();
        } catch (const EZelError &) {
            // Said when the name was given.
        }
        return;
    }
    // Clearing the name once a load finds the file lets a later disappearance of that same file be
    // reported again.
    FMissingReported = missing ? name : QString();
    ShowingErrors([&] { LoadBuf(); });
}

// Reads the sample and brings the controls, the grid and the listeners in line with it. Errors go
// on to the caller, and then SourceFieldsChanged is not sent. Use LoadBufGuarded where nobody
// catches them.
void TImpEdSourcePage::LoadBuf()
{
    ApplySourceControls();
    if (Ui->rseRecords->value() < TImpEdSourceSample::MinimumRows)
        Ui->rseRecords->setValue(TImpEdSourceSample::MinimumRows);
    // While this is off the model returns blank sample cells, and ColumnResized ignores width
    // changes, so neither works on half-loaded data. Both ways out of this method must switch it
    // on again.
    gDataModel->SetRepaintGrid(false);
    int rows = -1;
    try {
        rows = Sample.Load(Model, Ui->rseRecords->value(), FApplicationSourceData);
    } catch (...) {
        // The grid shows what the sample holds now (no rows once the file is missing).
        gDataModel->Reset();
        gDataModel->SetRepaintGrid(true);
        throw;
    }
    // The box takes the number of rows really read: 100 asked from a source of 37 rows leaves 37,
    // and the next load starts from that. A result of -1 means nothing was read, and the number
    // stays.
    if (rows >= 0)
        Ui->rseRecords->setValue(rows);
    // The reset must come before the widths, because the view has sections for new columns only
    // after it.
    gDataModel->Reset();
    ApplyColumnWidths();
    // Load may have renamed the source fields or changed their number, even when the same source
    // was read again.
    emit SourceFieldsChanged();
    ShowColumnCaptions();
    gDataModel->SetRepaintGrid(true);
    gDataModel->Refresh();
}

// Copies the model's widths to the view. The flag keeps ColumnResized from taking these changes
// for the user's, writing them back and, for a fixed-width text, starting another load.
void TImpEdSourcePage::ApplyColumnWidths()
{
    FApplyingWidths = true;
    for (int c = 0; c < gDataModel->columnCount(); ++c) {
        // The grid shows at least two columns, so ColWidths can be shorter than the column count.
        const int width =
            c < int(Model.ColWidths.size()) ? Model.ColWidths[size_t(c)] : TImpEdModel::DefaultColWidth;
        // The label column is shown at 30 pixels or more while the model keeps its own number: a
        // stored 12 appears as 30 and stays 12.
        Ui->gData->setColumnWidth(c, c == 0 ? std::max(width, 30) : width);
    }
    FApplyingWidths = false;
}

// Takes a width dragged by the user into the model. The view reports sizes throughout the drag, so
// for a fixed-width text the sample may be read many times in one drag. In the other cases a
// repaint is enough, since the width and position captions are worked out from ColWidths when
// drawn.
void TImpEdSourcePage::ColumnResized(int Column, int, int NewSize)
{
    if (FApplyingWidths || !gDataModel->RepaintGrid() || Column < 0)
        return;
    // The dragged column may have no entry yet; any gap before it is filled with default widths.
    if (Column >= int(Model.ColWidths.size()))
        Model.ColWidths.resize(size_t(Column) + 1, TImpEdModel::DefaultColWidth);
    Model.ColWidths[size_t(Column)] = NewSize;
    const TReaderConnection &r = Model.FRConnection;
    // The widths of a fixed-width text are its field positions: the sample is cut anew.
    if (r.ConnectionType == dsText && !r.TextLayout.Delimited && Column > 0)
        LoadBufGuarded();
    else
        gDataModel->Refresh();
}

// The model works the captions out while painting, so new names or mappings need a repaint and no
// reset.
void TImpEdSourcePage::ShowColumnCaptions()
{
    gDataModel->Refresh();
}

void TImpEdSourcePage::ResetGrid()
{
    gDataModel->Reset();
    ApplyColumnWidths();
}

void TImpEdSourcePage::tbEditFileClick()
{
    // isVisibleTo asks whether the edit itself is hidden within the page, so the answer holds even
    // when the page is not on screen.
    const QString target = Ui->fe->isVisibleTo(this) ? Ui->fe->Text() : Ui->de->Text();
    ShellOpen(CleanFileName(target));
}

// Adds a column at the right end. ColWidths keeps one entry more than there are source fields, and
// the two must be resized together: the reload does it in StoreColumnPositions, the other branch
// does it here.
void TImpEdSourcePage::tbAddColumnClick()
{
    Model.ColWidths.push_back(TImpEdModel::DefaultColWidth);
    const TDataSourceType kind = Model.FRConnection.ConnectionType;
    if (SourceEditorOf(kind).ReloadsOnColumns || kind == dsApplication) {
        LoadBufGuarded();
    } else {
        Model.FSourceFields.resize(Model.ColWidths.size() - 1);
        gDataModel->Reset();
        ApplyColumnWidths();
    }
    // After a successful reload LoadBuf has sent this already, so listeners can get it twice.
    // After a failed one this is the only notice of the new column.
    emit SourceFieldsChanged();
}

void TImpEdSourcePage::tbRemoveColumnClick()
{
    // Two entries are the label column and one data column, the fewest the editor keeps.
    if (Model.ColWidths.size() <= 2)
        return;
    Model.ColWidths.pop_back();
    // The sample is not read again: its rows keep the value of the removed column, and the grid no
    // longer asks for it.
    Model.FSourceFields.resize(Model.ColWidths.size() - 1);
    emit SourceFieldsChanged();
    gDataModel->Reset();
    ApplyColumnWidths();
}

// Sets the number of data columns, with one as the least: a Count of 5 makes 6 widths, and 0 or a
// negative Count makes 2.
void TImpEdSourcePage::SetSourceFieldsCount(int Count)
{
    Model.ColWidths.resize(size_t(std::max(Count + 1, 2)), TImpEdModel::DefaultColWidth);
    if (SourceEditorOf(Model.FRConnection.ConnectionType).ReloadsOnColumns) {
        try {
            // The new number of columns stands even if the source cannot be read, so an EZelError
            // is dropped here without a message.
            LoadBuf();
        } catch (const EZelError &) {
        }
    } else {
        Model.FSourceFields.resize(Model.ColWidths.size() - 1);
        gDataModel->Reset();
        ApplyColumnWidths();
    }
    emit SourceFieldsChanged();
}

void TImpEdSourcePage::SetGridWidthClick()
{
    QString answer = QString::number(Model.ColWidths.size() - 1);
    if (!Prompts().InputText(QStringLiteral("Set number of fields"), QString(), answer))
        return;
    bool ok = false;
    const int count = answer.trimmed().toInt(&ok);
    // Text that is not a whole number is ignored and the columns stay as they are.
    if (ok)
        SetSourceFieldsCount(count);
}

// Fits the columns to their contents. For types that probe, it first asks the reader for the
// number of columns and reloads; for the others, the first sample row gives the number. Then each
// column gets the width of its longest text, captions included.
void TImpEdSourcePage::AutoFormatGridClick()
{
    const TReaderConnection &r = Model.FRConnection;
    // The widths of a fixed-width text are its field positions, so fitting them to the contents
    // would cut the fields elsewhere.
    if ((r.ConnectionType == dsText && !r.TextLayout.Delimited) || Sample.Rows().empty() ||
        Sample.Rows().front().empty())
        return;
    if (SourceEditorOf(r.ConnectionType).AutoFormatProbes) {
        TDataReader &reader = Sample.Reader();
        reader.SetConnection(Model.GetRConnection());
        Model.ColWidths.resize(size_t(reader.EstimateNumberOfDelimiters()) + 1, TImpEdModel::DefaultColWidth);
        LoadBufGuarded();
    } else {
        Model.ColWidths.resize(Sample.Rows().front().size() + 1, TImpEdModel::DefaultColWidth);
    }
    // The reload above may have failed and left no rows, so the check is needed a second time.
    if (Sample.Rows().empty())
        return;
    // Taken only now, because a reload replaces the rows and would leave an earlier reference
    // dangling.
    const TTrValues &first = Sample.Rows().front();
    // Seven pixels a character, or what the text takes in the grid's fonts where that is more: the
    // captions are bold.
    const QFontMetrics plain(Ui->gData->font());
    QFont boldFont = Ui->gData->font();
    boldFont.setBold(true);
    const QFontMetrics bold(boldFont);
    constexpr int padding = 10;
    for (size_t i = 0; i < first.size(); ++i) {
        qsizetype width = 0;
        int pixels = 0;
        for (const TTrValues &row : Sample.Rows())
            if (i < row.size()) {
                width = std::max(width, row[i].StrValue.size());
                // Only the first 200 characters are measured, which bounds the work on long
                // values; the full length still counts through width.
                pixels = std::max(pixels, plain.horizontalAdvance(row[i].StrValue.left(200)) + padding);
            }
        for (const QString &caption :
             {i < Model.FSourceFields.size() ? Model.FSourceFields[i].FieldName : QString(),
              MappedTargetNames(Model, qsizetype(i))}) {
            width = std::max(width, caption.size());
            pixels = std::max(pixels, bold.horizontalAdvance(caption) + padding);
        }
        // Entry 0 is the label column, hence i + 1. A longest text of 12 characters gives 12 * 7 +
        // 5 = 89 pixels, or the measured width with its padding if that is more.
        if (i + 1 < Model.ColWidths.size())
            Model.ColWidths[i + 1] = std::max(int(width) * 7 + 5, pixels);
    }
    gDataModel->Reset();
    ApplyColumnWidths();
}

// Asks for the line that holds the field names and offers the number of header lines as the
// answer. Unlike the number of fields, a wrong entry is reported here.
void TImpEdSourcePage::SetFirstLineAsFieldsNamesClick()
{
    if (Sample.Rows().empty())
        return;
    QString answer = QString::number(Model.FRConnection.HeaderLines);
    if (!Prompts().InputText(QStringLiteral("Line No with field names"), QString(), answer))
        return;
    bool ok = false;
    const int line = answer.trimmed().toInt(&ok);
    if (!ok) {
        Prompts().ShowError(QStringLiteral("'%1' is not a valid integer value").arg(answer));
        return;
    }
    // The user counts lines from 1, as the grid's first column does, and the sample counts from 0.
    // An answer of 0 becomes -1, which the method ignores.
    SetFirstLineAsFieldsNames(line - 1);
}

// Takes the names from a row of the loaded sample, so a line beyond the rows shown has no effect.
// Columns for which the row has no value keep the names they have.
void TImpEdSourcePage::SetFirstLineAsFieldsNames(int Line)
{
    if (Line < 0 || Line >= int(Sample.Rows().size()))
        return;
    const TTrValues &row = Sample.Rows()[size_t(Line)];
    const size_t columns = Model.ColWidths.size() - 1;
    // Extends the fields to the grid's columns but never cuts them, so fields beyond the last
    // column survive.
    Model.FSourceFields.resize(std::max(Model.FSourceFields.size(), columns));
    for (size_t i = 0; i < columns && i < row.size(); ++i) {
        const QString value = row[i].StrValue;
        // A value "city" in the third column becomes "[CITY]", and an empty one becomes "[F3]".
        Model.FSourceFields[i].FieldName = value.isEmpty()
                                               ? QStringLiteral("[F%1]").arg(i + 1)
                                               : QLatin1Char('[') + value.toUpper() + QLatin1Char(']');
    }
    emit SourceFieldsChanged();
    ShowColumnCaptions();
}

// Replaces the field names of the grid's columns with "[F1]", "[F2]" and so on, including names
// given by the user. It does nothing while the sample is empty.
void TImpEdSourcePage::UseFieldNumbersClick()
{
    if (Sample.Rows().empty())
        return;
    const size_t columns = Model.ColWidths.size() - 1;
    Model.FSourceFields.resize(std::max(Model.FSourceFields.size(), columns));
    for (size_t i = 0; i < columns; ++i)
        Model.FSourceFields[i].FieldName = QStringLiteral("[F%1]").arg(i + 1);
    emit SourceFieldsChanged();
    ShowColumnCaptions();
}

void TImpEdSourcePage::GridCellClicked(const QModelIndex &Index)
{
    if (!Index.isValid() || Index.row() >= TImpEdSourceGridModel::FixedRows || Index.column() == 0)
        return;
    // Clicks on the captions clear mappings only while the switch is on and the fields list is
    // open; otherwise they just move the current cell.
    if (FClearMapping && Model.FieldsListOpen)
        ClearMappingOfColumn(Index.column());
}

void TImpEdSourcePage::ClearMappingOfColumn(int Column)
{
    // Column 0 would turn into the largest size_t here, and the range check below then refuses it.
    const size_t field = size_t(Column - 1);
    if (field >= Model.FSourceFields.size())
        return;
    // Mappings are looked up by field name and not by the column's position.
    ClearMappingsOf(Model, Model.FSourceFields[field].FieldName);
    emit MappingsChanged();
}

// Reached from a drop on the top caption row. Column counts from 1 in the grid and the source
// fields from 0. Only the one mapping row is announced, not the whole table.
void TImpEdSourcePage::MapCurrentRowToColumn(int MappingRow, int Column)
{
    MapRowToSourceField(Model, MappingRow, Column - 1);
    emit MappingRowChanged(MappingRow);
    ShowColumnCaptions();
}

} // namespace ferrolin
