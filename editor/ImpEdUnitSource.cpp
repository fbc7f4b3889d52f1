// The editor frame's source data grid: the sample of the source, its columns and their commands, the
// source file, folder and table controls.

#include "editor/ImpEdMappingCommands.h"
#include "editor/ImpEdMappingTableModel.h"
#include "editor/ImpEdSourceGridModel.h"
#include "editor/ImpEdUnit.h"
#include "editor/ReaderPropUn.h"
#include "foundation/ZelException.h"
#include "reader/DataReader.h"
#include "reader/SourceKind.h"
#include "ui/DMToolsUn.h"
#include "ui/ZelFileNameEdit.h"
#include "ui/ZelListText.h"
#include "ui/ZelPrompts.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace ferrolin {

namespace {

// The editor's facts of Kind; a kind without an entry of its own has none.
const TSourceEditor &EditorOf(TDataSourceType Kind)
{
    // The empty entry is static because a reference to it is returned and has to outlive the call.
    static const TSourceEditor none;
    const TSourceKind *entry = FindSourceKind(Kind);
    return entry ? entry->Editor : none;
}

} // namespace

void TImpEdFrm::BuildTargetPage()
{
    tsTarget = new QWidget(pc);
    auto *layout = new QVBoxLayout(tsTarget);
    layout->setContentsMargins(0, 0, 0, 0);
    TargetSplitter = new QSplitter(Qt::Vertical, tsTarget);

    auto *mappingArea = new QWidget(TargetSplitter);
    auto *mappingLayout = new QHBoxLayout(mappingArea);
    mappingLayout->setContentsMargins(0, 0, 0, 0);
    // The model reads the frame's Model directly and holds no package of its own, so code that
    // changes the mappings has to tell it afterwards through RowChanged or a reset.
    FieldsListModel = new TImpEdMappingTableModel(Model, this);
    gFieldsList = new QTableView(mappingArea);
    gFieldsList->setObjectName(QStringLiteral("gFieldsList"));
    gFieldsList->setModel(FieldsListModel);
    mappingLayout->addWidget(gFieldsList, 1);
    mappingLayout->addWidget(BuildMappingPanel(mappingArea));
    TargetSplitter->addWidget(mappingArea);
    TargetSplitter->addWidget(BuildSourceArea(TargetSplitter));
    // Equal stretch factors let both halves take the same share when the window grows or shrinks.
    TargetSplitter->setStretchFactor(0, 1);
    TargetSplitter->setStretchFactor(1, 1);
    // Equal halves at first: the mapping details' minimum height would otherwise leave the sample
    // only a few rows.
    TargetSplitter->setSizes({1000, 1000});
    layout->addWidget(TargetSplitter);
    pc->addTab(tsTarget, QStringLiteral("Target Table"));
}

QWidget *TImpEdFrm::BuildSourceArea(QWidget *Parent)
{
    auto *area = new QWidget(Parent);
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    auto *bar = new QWidget(area);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(2, 0, 2, 0);
    tbSource = new QToolBar(bar);
    tbSource->setIconSize(QSize(16, 16));
    // The hint serves as both the action's text and its tool tip. The text matters because some of
    // these actions also appear in the context menu, where it is the caption.
    const auto button = [this](const char *Hint, int Image) {
        QAction *action = tbSource->addAction(dmTools().Image(Image), QString::fromLatin1(Hint));
        action->setToolTip(QString::fromLatin1(Hint));
        return action;
    };
    tbSourceProperties = button("Data Source Options", imgProperties);
    tbSource->addSeparator();
    tbSourceRefresh = button("Refresh", imgRefresh);
    tbAddColumn = button("Add New Column", imgAddColumn);
    tbRemoveColumn = button("Delete Last Column", imgDeleteColumn);
    tbAutomap = button("Auto Map Data", imgAutoMap);
    tbFilter = button("Filter", imgFilter);
    tbEditFile = button("Open File/Directory", imgFolder);
    barLayout->addWidget(tbSource);
    rseRecords = new QSpinBox(bar);
    rseRecords->setToolTip(QStringLiteral("Records to Show"));
    // The range has to be set before the value: a new spin box ends at 99 and would cut the 100
    // below down to 99.
    rseRecords->setRange(0, 1000000);
    rseRecords->setValue(100);
    barLayout->addWidget(rseRecords);
    // The first argument tells a file box (false) from a directory box (true). Both boxes and the
    // table list are built once; ApplySourceControls then shows those the source kind needs.
    fe = new TZelFileNameEdit(false, bar);
    fe->setToolTip(QStringLiteral("Source File"));
    barLayout->addWidget(fe, 1);
    de = new TZelFileNameEdit(true, bar);
    de->setToolTip(QStringLiteral("Source Directory"));
    de->hide();
    barLayout->addWidget(de, 1);
    cbTables = new QComboBox(bar);
    cbTables->setToolTip(QStringLiteral("Source Table"));
    cbTables->setMinimumWidth(200);
    cbTables->hide();
    barLayout->addWidget(cbTables, 1);
    layout->addWidget(bar);

    gDataModel = new TImpEdSourceGridModel(Model, Sample, this);
    gData = new QTableView(area);
    gData->setObjectName(QStringLiteral("gData"));
    gData->setModel(gDataModel);
    gData->horizontalHeader()->hide();
    gData->verticalHeader()->hide();
    gData->verticalHeader()->setDefaultSectionSize(20);
    gData->setAcceptDrops(true);
    gData->setDragDropMode(QAbstractItemView::DropOnly);
    // A table takes a drag on the cell under the mouse, which the indicator outlines: without it the
    // view takes a drag only over an empty area of the grid, and a mapping row dropped on a column
    // never lands.
    gData->setDropIndicatorShown(true);
    gData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Column widths stand for characters at 7 pixels each: the grid's font is sized to match.
    QFont gridFont = gData->font();
    gridFont.setPointSize(8);
    gData->setFont(gridFont);
    gDataModel->SetFont(gridFont);
    gData->setContextMenuPolicy(Qt::CustomContextMenu);
    // The horizontal header is hidden, but its sections still carry the column widths.
    gData->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    layout->addWidget(gData, 1);

    GridMnu = new QMenu(this);
    // The menu shares the tool bar's actions, so hiding the column commands in ApplySourceControls
    // takes them out of this menu as well.
    GridMnu->addAction(tbSourceProperties);
    GridMnu->addAction(QStringLiteral("Generate Table Creation Script"), this,
                       &TImpEdFrm::Generatetablecreationscript1Click);
    GridMnu->addSeparator();
    GridMnu->addAction(tbAddColumn);
    GridMnu->addAction(tbRemoveColumn);
    GridMnu->addSeparator();
    GridMnu->addAction(QStringLiteral("Clear All Mappings"), this, [this] {
        // The model is changed first; MappingTableChanged then brings the widgets in line with it.
        ClearAllMappings(Model);
        MappingTableChanged();
    });
    GridMnu->addAction(QStringLiteral("Set First Line As Field's Names"), this,
                       &TImpEdFrm::SetFirstLineAsFieldsNamesClick);
    GridMnu->addAction(QStringLiteral("Use Field Numbers"), this, &TImpEdFrm::UseFieldNumbersClick);
    GridMnu->addSeparator();
    GridMnu->addAction(QStringLiteral("Auto Format Grid"), this, &TImpEdFrm::AutoFormatGridClick);
    GridMnu->addAction(tbAutomap);
    GridMnu->addAction(QStringLiteral("Refresh Data"), this, &TImpEdFrm::LoadBufGuarded);
    GridMnu->addAction(QStringLiteral("Set number of fields"), this, &TImpEdFrm::SetGridWidthClick);
    // For a scrolling view the position comes in the coordinates of its viewport, so it is the
    // viewport that maps it to the screen.
    connect(gData, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &At) { GridMnu->popup(gData->viewport()->mapToGlobal(At)); });

    connect(tbSourceProperties, &QAction::triggered, this, &TImpEdFrm::tbSourcePropertiesClick);
    connect(tbSourceRefresh, &QAction::triggered, this, &TImpEdFrm::LoadBufGuarded);
    connect(tbAddColumn, &QAction::triggered, this, &TImpEdFrm::tbAddColumnClick);
    connect(tbRemoveColumn, &QAction::triggered, this, &TImpEdFrm::tbRemoveColumnClick);
    connect(tbAutomap, &QAction::triggered, this, &TImpEdFrm::AutoMapDataClick);
    connect(tbFilter, &QAction::triggered, this, &TImpEdFrm::tbFilterClick);
    connect(tbEditFile, &QAction::triggered, this, &TImpEdFrm::tbEditFileClick);
    // The sample is loaded again when editing ends and not on each digit: typing 500 reads the
    // source once, not for 5 and 50 as well.
    connect(rseRecords, &QSpinBox::editingFinished, this, &TImpEdFrm::LoadBufGuarded);
    connect(fe, &TZelFileNameEdit::AfterDialog, this, &TImpEdFrm::SourceFileChosen);
    connect(fe, &TZelFileNameEdit::EditingFinished, this, [this] {
        // Leaving the box also ends editing, so without this comparison each pass through it would
        // load the source again.
        if (fe->Text() != Model.FRConnection.SourceFile)
            SourceFileChosen(fe->Text());
    });
    connect(de, &TZelFileNameEdit::AfterDialog, this, [this](const QString &Name) {
        Model.FRConnection.Directory = Name;
        LoadBufGuarded();
    });
    // The activated signal comes only from a choice by the user. Filling the list in
    // ApplySourceControls therefore does not start another load, which a signal for any index
    // change would do.
    connect(cbTables, &QComboBox::activated, this, &TImpEdFrm::TablesChanged);
    connect(gData->horizontalHeader(), &QHeaderView::sectionResized, this, &TImpEdFrm::ColumnResized);
    connect(gData, &QTableView::clicked, this, &TImpEdFrm::GridCellClicked);
    // This has to come after setModel, which gives the view a new selection model; a connection to
    // the earlier one would not report the current row.
    connect(gData->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &Current) { gDataModel->SetCurrentRow(Current.row()); });
    connect(gDataModel, &TImpEdSourceGridModel::MappingRowDropped, this, &TImpEdFrm::MapCurrentRowToColumn);
    return area;
}

// Brings the file, directory and table controls in line with the reader connection. LoadBuf calls
// it first, so a load also puts back what the user typed but the model did not take.
void TImpEdFrm::ApplySourceControls()
{
    const TReaderConnection &r = Model.FRConnection;
    const TDataSourceType kind = r.ConnectionType;
    fe->SetText(r.SourceFile);
    de->SetText(r.Directory);
    fe->InitialDir = r.Directory;
    const TSourceEditor &editor = EditorOf(kind);
    de->setVisible(editor.ShowsDirectory);
    fe->setVisible(editor.ShowsFile);
    tbEditFile->setVisible(editor.EditsFile);
    cbTables->setVisible(editor.ShowsTables);
    tbAddColumn->setVisible(editor.ColumnCommands);
    tbRemoveColumn->setVisible(editor.ColumnCommands);
    // A text source has no table list, so the box is left alone for it. For a table it lists the
    // known tables, and for a statement the lines of its text.
    if (kind != dsText) {
        cbTables->clear();
        if (r.IsTable) {
            cbTables->addItems(SplitListText(r.Tables, QLatin1Char(';')));
            // The search is exact and minds case. A table that is not in the list is appended and
            // selected: with A and B listed and C in use, the box shows A, B and C with index 2
            // current.
            const int found = cbTables->findText(r.Table);
            if (found >= 0)
                cbTables->setCurrentIndex(found);
            else {
                cbTables->addItem(r.Table);
                cbTables->setCurrentIndex(cbTables->count() - 1);
            }
        } else {
            const QStringList lines =
                r.SelectStatement.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
            cbTables->addItems(lines);
            if (!r.SelectStatement.trimmed().isEmpty())
                cbTables->setCurrentIndex(0);
        }
    }
    fe->Filter = SourceKindOf(kind).Form.FileFilter;
}

void TImpEdFrm::tbSourcePropertiesClick()
{
    TReaderPropFrm dialog(this);
    dialog.DescriptionIsMandatory = false;
    dialog.SetConnection(GetRConnection());
    dialog.DisableEditorKinds();
    // The dialog is cut down to what the editor needs: the page for rejected records and the
    // description are hidden, and the description is no longer required, since the user could not
    // fill it in.
    dialog.PageControl1->setTabVisible(dialog.PageControl1->indexOf(dialog.tsRejected), false);
    dialog.eDescription->hide();
    dialog.lDescription->hide();
    dialog.setWindowTitle(QStringLiteral("Data Source Options"));
    const TDataSourceType kind = Model.FRConnection.ConnectionType;
    // The editor's own refresh keeps quiet about a source it cannot reach.
    if (UpdateTablesList && SourceKindOf(kind).Kind == kind && SourceKindOf(kind).Form.EditorListsOnLoad)
        dialog.UpdateTablesList(false);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The connection goes into the model first, because the load that follows reads it from there.
    SetRConnection(dialog.Connection());
    LoadBufGuarded();
}

void TImpEdFrm::SourceFileChosen(const QString &Name)
{
    TReaderConnection &r = Model.FRConnection;
    // For a kind whose database is itself a file, the chosen name is both the database and the
    // source file, and the two must stay the same.
    if (SourceKindOf(r.ConnectionType).Form.DatabaseIsFile)
        r.DataBase = Name;
    r.SourceFile = Name;
    LoadBufGuarded();
}

void TImpEdFrm::TablesChanged(int Index)
{
    TReaderConnection &r = Model.FRConnection;
    // Without a table list the box shows the lines of a statement, and picking one must not make
    // it a table name. The controls are set back from the model instead.
    if (r.Tables.isEmpty() || Index < 0) {
        ApplySourceControls();
        return;
    }
    r.Table = cbTables->itemText(Index);
    LoadBufGuarded();
}

void TImpEdFrm::LoadBufGuarded()
{
    // The form of LoadBuf for signals and menu commands, where no caller could handle an
    // exception. Code that has its own answer to a failure calls LoadBuf.
    ShowingErrors([&] { LoadBuf(); });
}

void TImpEdFrm::LoadBuf()
{
    ApplySourceControls();
    if (rseRecords->value() < TImpEdSourceSample::MinimumRows)
        rseRecords->setValue(TImpEdSourceSample::MinimumRows);
    // Repainting is off while the sample is replaced, since the grid model reads the same sample.
    // ColumnResized also ignores changes during this time. Both ways out of the load have to
    // switch it on again.
    gDataModel->SetRepaintGrid(false);
    int rows = -1;
    try {
        rows = Sample.Load(Model, rseRecords->value(), ApplicationSourceData);
    } catch (...) {
        gDataModel->SetRepaintGrid(true);
        throw;
    }
    // A negative result means that there is no row count to show, so the box keeps its number.
    if (rows >= 0)
        rseRecords->setValue(rows);
    // The reset comes first because the widths are set for the columns the grid model then has;
    // names and captions follow from the new sample. The refresh waits until repainting is on
    // again.
    gDataModel->Reset();
    ApplyColumnWidths();
    RefreshSourceFieldNames();
    ShowColumnCaptions();
    gDataModel->SetRepaintGrid(true);
    gDataModel->Refresh();
}

void TImpEdFrm::ApplyColumnWidths()
{
    // Setting a width makes the header report a resize. Without the flag ColumnResized would take
    // it for the user's, and for a fixed-width text it would load the sample again from within
    // this loop.
    FApplyingWidths = true;
    for (int c = 0; c < gDataModel->columnCount(); ++c) {
        // A column beyond the stored widths gets the default. The fixed column is kept at 30
        // pixels or more: a stored 12 is shown as 30, while 45 stays.
        const int width =
            c < int(Model.ColWidths.size()) ? Model.ColWidths[size_t(c)] : TImpEdModel::DefaultColWidth;
        gData->setColumnWidth(c, c == 0 ? std::max(width, 30) : width);
    }
    FApplyingWidths = false;
}

void TImpEdFrm::ColumnResized(int Column, int, int NewSize)
{
    // Only a drag by the user may change the model, so widths set by ApplyColumnWidths and resizes
    // during a load are left out.
    if (FApplyingWidths || !gDataModel->RepaintGrid() || Column < 0)
        return;
    // The list grows up to the resized column: with 3 widths and a resize of column 5 it gets 6
    // entries, where 3 and 4 hold the default and 5 the new size.
    if (Column >= int(Model.ColWidths.size()))
        Model.ColWidths.resize(size_t(Column) + 1, TImpEdModel::DefaultColWidth);
    Model.ColWidths[size_t(Column)] = NewSize;
    const TReaderConnection &r = Model.FRConnection;
    // The widths of a fixed-width text are its field positions: the sample is cut anew.
    if (r.ConnectionType == dsText && !r.Delimited && Column > 0)
        LoadBufGuarded();
    else
        gDataModel->Refresh();
}

void TImpEdFrm::RefreshSourceFieldNames()
{
    Model.RefreshSourceFieldNames();
    const QStringList names =
        Model.SourceFieldNames().mid(0, std::max<qsizetype>(Model.ColWidths.size() - 1, 0));
    // Clearing the list would lose the text in the box, so it is kept and put back. Signals are
    // blocked meanwhile so that the refill is not taken for the user's edit.
    const QString current = cbVariables->currentText();
    cbVariables->blockSignals(true);
    cbVariables->clear();
    cbVariables->addItems(names);
    cbVariables->setEditText(current);
    cbVariables->blockSignals(false);
    ShowMappingRow();
}

void TImpEdFrm::ShowColumnCaptions()
{
    gDataModel->Refresh();
}

void TImpEdFrm::tbAddColumnClick()
{
    Model.ColWidths.push_back(TImpEdModel::DefaultColWidth);
    const TDataSourceType kind = Model.FRConnection.ConnectionType;
    // For these kinds the sample depends on the number of columns and is read again. Otherwise the
    // field list is just brought to one entry per data column: 4 widths become 5, and the fields
    // become 4.
    if (EditorOf(kind).ReloadsOnColumns || kind == dsApplication) {
        LoadBufGuarded();
    } else {
        Model.FSourceFields.resize(Model.ColWidths.size() - 1);
        gDataModel->Reset();
        ApplyColumnWidths();
    }
    RefreshSourceFieldNames();
}

void TImpEdFrm::tbRemoveColumnClick()
{
    // Two widths are the fixed column and one data column, and that last data column cannot be
    // removed.
    if (Model.ColWidths.size() <= 2)
        return;
    Model.ColWidths.pop_back();
    // The field list shrinks together with the widths, which drops the name of the removed column.
    // The grid is reset only after both agree.
    Model.FSourceFields.resize(Model.ColWidths.size() - 1);
    RefreshSourceFieldNames();
    gDataModel->Reset();
    ApplyColumnWidths();
}

void TImpEdFrm::SetSourceFieldsCount(int Count)
{
    // One width is added for the fixed column, and at least one data column stays: a count of 3
    // gives 4 widths, while 0 or a negative count gives 2.
    Model.ColWidths.resize(size_t(std::max(Count + 1, 2)), TImpEdModel::DefaultColWidth);
    if (EditorOf(Model.FRConnection.ConnectionType).ReloadsOnColumns) {
        // The error is dropped here because the new column count is already in the model and
        // stands even if the source cannot be read.
        try {
            LoadBuf();
        } catch (const EZelError &) {
        }
    } else {
        Model.FSourceFields.resize(Model.ColWidths.size() - 1);
        gDataModel->Reset();
        ApplyColumnWidths();
    }
    RefreshSourceFieldNames();
}

void TImpEdFrm::SetGridWidthClick()
{
    // The box proposes the present number of data columns, without the fixed one. An answer that
    // is no whole number changes nothing.
    QString answer = QString::number(Model.ColWidths.size() - 1);
    if (!Prompts().InputText(QStringLiteral("Set number of fields"), QString(), answer))
        return;
    bool ok = false;
    const int count = answer.trimmed().toInt(&ok);
    if (ok)
        SetSourceFieldsCount(count);
}

void TImpEdFrm::AutoFormatGridClick()
{
    const TReaderConnection &r = Model.FRConnection;
    // The widths of a fixed-width text are its field positions, so fitting them to the values
    // would cut the fields differently. Without a sample row there is nothing to measure.
    if ((r.ConnectionType == dsText && !r.Delimited) || Sample.Rows().empty() ||
        Sample.Rows().front().empty())
        return;
    if (EditorOf(r.ConnectionType).AutoFormatProbes) {
        TDataReader &reader = Sample.Reader();
        reader.SetConnection(GetRConnection());
        Model.ColWidths.resize(size_t(reader.EstimateNumberOfDelimiters()) + 1, TImpEdModel::DefaultColWidth);
        LoadBufGuarded();
    } else {
        Model.ColWidths.resize(Sample.Rows().front().size() + 1, TImpEdModel::DefaultColWidth);
    }
    // The load above may have left the sample empty, so it is tested again before the first row is
    // used. The reference to that row is taken only now, because a load replaces the rows.
    if (Sample.Rows().empty())
        return;
    const TTrValues &first = Sample.Rows().front();
    // Each column becomes as wide as the longest of its sample values, its field name and the
    // target names mapped to it. Rows shorter than the first are skipped where they have no value.
    for (size_t i = 0; i < first.size(); ++i) {
        qsizetype width = 0;
        for (const TTrValues &row : Sample.Rows())
            if (i < row.size())
                width = std::max(width, row[i].StrValue.size());
        if (i < Model.FSourceFields.size())
            width = std::max(width, Model.FSourceFields[i].FieldName.size());
        width = std::max(width, MappedTargetNames(Model, qsizetype(i)).size());
        // Field i sits in grid column i + 1. At 7 pixels a character and 5 to spare, a longest
        // text of 10 characters gives 75 pixels.
        if (i + 1 < Model.ColWidths.size())
            Model.ColWidths[i + 1] = int(width) * 7 + 5;
    }
    gDataModel->Reset();
    ApplyColumnWidths();
}

void TImpEdFrm::SetFirstLineAsFieldsNamesClick()
{
    if (Sample.Rows().empty())
        return;
    // The proposal is the number of header lines, since the names often stand in the last of them.
    QString answer = QString::number(Model.FRConnection.HeaderLines);
    if (!Prompts().InputText(QStringLiteral("Line No with field names"), QString(), answer))
        return;
    bool ok = false;
    const int line = answer.trimmed().toInt(&ok);
    if (!ok) {
        Prompts().ShowError(QStringLiteral("'%1' is not a valid integer value").arg(answer));
        return;
    }
    // The user counts lines from 1 and the sample from 0, so the answer 1 means row 0. An answer
    // of 0 or one past the sample is turned away by the range test in SetFirstLineAsFieldsNames.
    SetFirstLineAsFieldsNames(line - 1);
}

void TImpEdFrm::SetFirstLineAsFieldsNames(int Line)
{
    if (Line < 0 || Line >= int(Sample.Rows().size()))
        return;
    const TTrValues &row = Sample.Rows()[size_t(Line)];
    const size_t columns = Model.ColWidths.size() - 1;
    // The list only grows here, so fields beyond the visible columns keep their entries.
    Model.FSourceFields.resize(std::max(Model.FSourceFields.size(), columns));
    // When the line has fewer values than there are columns, the remaining fields keep the names
    // they had.
    for (size_t i = 0; i < columns && i < row.size(); ++i) {
        const QString value = row[i].StrValue;
        // The value is put in upper case and brackets: city becomes [CITY]. An empty value in the
        // third column gives [F3], so that no field is left without a name.
        Model.FSourceFields[i].FieldName = value.isEmpty()
                                               ? QStringLiteral("[F%1]").arg(i + 1)
                                               : QLatin1Char('[') + value.toUpper() + QLatin1Char(']');
    }
    RefreshSourceFieldNames();
    ShowColumnCaptions();
}

void TImpEdFrm::UseFieldNumbersClick()
{
    if (Sample.Rows().empty())
        return;
    const size_t columns = Model.ColWidths.size() - 1;
    Model.FSourceFields.resize(std::max(Model.FSourceFields.size(), columns));
    // Numbering starts at 1 and covers each data column, so three columns become [F1], [F2] and
    // [F3].
    for (size_t i = 0; i < columns; ++i)
        Model.FSourceFields[i].FieldName = QStringLiteral("[F%1]").arg(i + 1);
    RefreshSourceFieldNames();
    ShowColumnCaptions();
}

void TImpEdFrm::GridCellClicked(const QModelIndex &Index)
{
    // Only the fixed rows at the top react to a click; the data rows and the fixed first column do
    // not.
    if (!Index.isValid() || Index.row() >= TImpEdSourceGridModel::FixedRows || Index.column() == 0)
        return;
    // A click clears a mapping only while the clear button is held down and there is a field list.
    if (tbClearMapping->isChecked() && Model.FieldsListOpen)
        ClearMappingOfColumn(Index.column());
}

void TImpEdFrm::ClearMappingOfColumn(int Column)
{
    // Grid column 1 is field 0. A column without a source field has no name to look for and is
    // left alone.
    const size_t field = size_t(Column - 1);
    if (field >= Model.FSourceFields.size())
        return;
    ClearMappingsOf(Model, Model.FSourceFields[field].FieldName);
    MappingTableChanged();
}

void TImpEdFrm::MapCurrentRowToColumn(int MappingRow, int Column)
{
    // The grid column is turned into a field index by taking off the fixed column. The changed
    // row, the detail controls and the captions are then refreshed one by one, as the rest of the
    // mapping table is unchanged.
    MapRowToSourceField(Model, MappingRow, Column - 1);
    FieldsListModel->RowChanged(MappingRow);
    ShowMappingRow();
    ShowColumnCaptions();
}

} // namespace ferrolin
