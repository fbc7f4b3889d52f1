/*
 * Builds the auto-map dialog and turns its settings into an editable table of matched fields.
 * AutoMap copies the field lists into members and runs the dialog modally; while it is open, a
 * click on "Map Now" reads the controls through Options, passes them to AutoMatch and refills the
 * table. The caller gets back a flag, not the rows: it reads those afterwards through Rows.
 * FMapped carries that flag, set by a mapping run and cleared by a new AutoMap call or by reject.
 */
#include "editor/AutoMapUn.h"

#include "editor/ImpEdMappingCommands.h"
#include "ui/ZelFormStorage.h"
#include "ui/ZelPickListDelegate.h"
#include "ui/ZelTheme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ferrolin {

namespace {

// Column positions in the result table. The order must agree with the header labels set in the
// constructor, and colCount stays last because it gives the table its width.
enum
{
    colNo,
    colSourceField,
    colTargetField,
    colDateFormat,
    colCount
};

// Offered in the date column of the result table. The date box among the options takes its list
// from DefaultDateFormats() instead.
const QStringList DateFormatPickList = {"DDMMYY",
                                        "DDMMYYYY",
                                        "DDMMYYYY HHNNSS",
                                        "DD/MM/YY",
                                        "D/M/YY",
                                        "DD/MM/YYYY",
                                        "YYMMDD",
                                        "YYYYMMDD",
                                        "YYYYMMDD",
                                        "DD-MMM-YYYY",
                                        "DD-MMM-YY",
                                        "DD-MM-YY",
                                        "D-M-YY",
                                        "MM/DD/YY",
                                        "MM/DD/YYYY",
                                        "MM/DD/YYYY HH:NN:SS",
                                        "MM/DD/YYYY HH:NN:SS TT"};

// Hands back the same pointer with its concrete type, so a widget can be created, named and stored
// in one expression.
template<typename T>
T *Named(T *Widget, const char *Name)
{
    Widget->setObjectName(QString::fromLatin1(Name));
    return Widget;
}

} // namespace

// Plain pointers, because the widgets belong to their Qt parents: the group box for the options,
// Panel2 for the table. Destroying this struct deletes no widget.
struct TAutoMapFrm::TUi
{
    QRadioButton *rbNumbers = nullptr;
    QRadioButton *rbFieldNumbers = nullptr;
    QCheckBox *cbIngnoreCase = nullptr;
    QCheckBox *cbIgnoreSpecial = nullptr;
    QLineEdit *SpecialCharactersEdt = nullptr;
    QCheckBox *cbUseSourcePrefix = nullptr;
    QLineEdit *SourcePrefixEdt = nullptr;
    QCheckBox *cbUseSourceSuffix = nullptr;
    QLineEdit *SourceSuffixEdt = nullptr;
    QCheckBox *cbUseTargetPrefix = nullptr;
    QLineEdit *TargetPrefixEdt = nullptr;
    QCheckBox *cbUseTargetSuffix = nullptr;
    QLineEdit *TargetSuffixEdt = nullptr;
    QCheckBox *cbSetDateFormat = nullptr;
    QComboBox *cbDateFormats = nullptr;
    QCheckBox *cbDeleteAllObjects = nullptr;
    QPushButton *GoButton = nullptr;
    QTableWidget *gFieldsList = nullptr;
};

// Defaulted here and not in the header, because unique_ptr can delete TUi only where the struct is
// complete.
TAutoMapFrm::~TAutoMapFrm() = default;

TAutoMapFrm::TAutoMapFrm(QWidget *Parent)
    : TDlgFrm(Parent)
    , Ui(std::make_unique<TUi>())
{
    setObjectName(QStringLiteral("AutoMapFrm"));
    setWindowTitle(QStringLiteral("Auto Map"));
    auto *layout = new QVBoxLayout(Panel2);

    auto *options = new QGroupBox(QStringLiteral("Auto Map Fields using:"), Panel2);
    auto *grid = new QGridLayout(options);
    Ui->rbNumbers = Named(new QRadioButton(QStringLiteral("Match By Field Position"), options), "rbNumbers");
    // Both radio buttons have the group box as parent, so Qt keeps them exclusive. That is why
    // Options reads only this one: unchecked means matching by names.
    Ui->rbNumbers->setChecked(true);
    Ui->rbFieldNumbers =
        Named(new QRadioButton(QStringLiteral("Match by Field Names"), options), "rbFieldNumbers");
    Ui->cbIngnoreCase =
        Named(new QCheckBox(QStringLiteral("Ignore Case Differences"), options), "cbIngnoreCase");
    Ui->cbIgnoreSpecial =
        Named(new QCheckBox(QStringLiteral("Ignore Special Characters"), options), "cbIgnoreSpecial");
    const auto edit = [options](const char *Name, const char *Hint, const char *Text) {
        auto *box = Named(new QLineEdit(QString::fromLatin1(Text), options), Name);
        box->setToolTip(QString::fromLatin1(Hint));
        return box;
    };
    Ui->SpecialCharactersEdt = edit("SpecialCharactersEdt", "Special Characters", "");
    Ui->cbUseSourcePrefix =
        Named(new QCheckBox(QStringLiteral("Use Source Field Prefix"), options), "cbUseSourcePrefix");
    Ui->cbUseSourcePrefix->setChecked(true);
    Ui->SourcePrefixEdt = edit("SourcePrefixEdt", "Source Field Prefix", "[");
    Ui->cbUseSourceSuffix =
        Named(new QCheckBox(QStringLiteral("Use Source Field Suffix"), options), "cbUseSourceSuffix");
    Ui->cbUseSourceSuffix->setChecked(true);
    Ui->SourceSuffixEdt = edit("SourceSuffixEdt", "Source Field Suffix", "]");
    Ui->cbUseTargetPrefix =
        Named(new QCheckBox(QStringLiteral("Use Target Field Prefix"), options), "cbUseTargetPrefix");
    Ui->TargetPrefixEdt = edit("TargetPrefixEdt", "Target Field Prefix", "");
    Ui->cbUseTargetSuffix =
        Named(new QCheckBox(QStringLiteral("Use Target Field Suffix"), options), "cbUseTargetSuffix");
    Ui->TargetSuffixEdt = edit("TargetSuffixEdt", "Target Field Suffix", "");
    Ui->cbSetDateFormat =
        Named(new QCheckBox(QStringLiteral("Set Date Format to"), options), "cbSetDateFormat");
    Ui->cbDateFormats = Named(new QComboBox(options), "cbDateFormats");
    Ui->cbDateFormats->setEditable(true);
    Ui->cbDateFormats->setInsertPolicy(QComboBox::NoInsert);
    Ui->cbDateFormats->setToolTip(QStringLiteral("Format for date fields"));
    // Filling an empty combo box selects its first entry, so the edit text is cleared afterwards
    // to start with no format. With NoInsert a typed format can be used without joining the list.
    Ui->cbDateFormats->addItems(DefaultDateFormats());
    Ui->cbDateFormats->setEditText(QString());
    Ui->cbDeleteAllObjects =
        Named(new QCheckBox(QStringLiteral("Delete All Objects First"), options), "cbDeleteAllObjects");
    Ui->GoButton = Named(new QPushButton(QStringLiteral("Map Now"), options), "GoButton");
    // Keeps Enter in one of the edit boxes from pressing this button and rerunning the match.
    Ui->GoButton->setAutoDefault(false);

    grid->addWidget(Ui->rbNumbers, 0, 0);
    grid->addWidget(Ui->rbFieldNumbers, 0, 1);
    grid->addWidget(Ui->cbIngnoreCase, 1, 0);
    grid->addWidget(Ui->cbIgnoreSpecial, 2, 0);
    grid->addWidget(Ui->SpecialCharactersEdt, 2, 1);
    grid->addWidget(Ui->cbUseSourcePrefix, 3, 0);
    grid->addWidget(Ui->SourcePrefixEdt, 3, 1);
    grid->addWidget(Ui->cbUseSourceSuffix, 4, 0);
    grid->addWidget(Ui->SourceSuffixEdt, 4, 1);
    grid->addWidget(Ui->cbUseTargetPrefix, 5, 0);
    grid->addWidget(Ui->TargetPrefixEdt, 5, 1);
    grid->addWidget(Ui->cbUseTargetSuffix, 6, 0);
    grid->addWidget(Ui->TargetSuffixEdt, 6, 1);
    grid->addWidget(Ui->cbSetDateFormat, 7, 0);
    grid->addWidget(Ui->cbDateFormats, 7, 1);
    grid->addWidget(Ui->cbDeleteAllObjects, 8, 0);
    grid->addWidget(Ui->GoButton, 8, 1, Qt::AlignRight);
    layout->addWidget(options);

    Ui->gFieldsList = Named(new QTableWidget(0, colCount, Panel2), "gFieldsList");
    Ui->gFieldsList->setHorizontalHeaderLabels({QStringLiteral("No"), QStringLiteral("Source Field"),
                                                QStringLiteral("Target Fields"),
                                                QStringLiteral("Date Format")});
    Ui->gFieldsList->verticalHeader()->hide();
    Ui->gFieldsList->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Must follow the call for the whole header, which sets the mode of every section and would
    // undo this exception for the number column.
    Ui->gFieldsList->horizontalHeader()->setSectionResizeMode(colNo, QHeaderView::ResizeToContents);
    Ui->gFieldsList->horizontalHeader()->setSortIndicatorShown(true);
    // Set before sorting is enabled, because setSortingEnabled(true) sorts at once by the column
    // and order the indicator shows.
    Ui->gFieldsList->horizontalHeader()->setSortIndicator(colNo, Qt::AscendingOrder);
    Ui->gFieldsList->setSortingEnabled(true);
    Ui->gFieldsList->verticalHeader()->setDefaultSectionSize(20);
    QPalette titles = Ui->gFieldsList->horizontalHeader()->palette();
    titles.setColor(QPalette::Button, ZelTheme().PanelColor());
    Ui->gFieldsList->horizontalHeader()->setPalette(titles);
    // The list is built from FSourceFields when the delegate asks for it, so it follows the fields
    // given to the latest AutoMap call. At construction that member is still empty.
    Ui->gFieldsList->setItemDelegateForColumn(colSourceField,
                                              new TZelPickListDelegate(
                                                  [this] {
                                                      QStringList names;
                                                      for (const TFieldMap &field : FSourceFields)
                                                          names.append(field.FieldName);
                                                      return names;
                                                  },
                                                  false, 0, Ui->gFieldsList));
    Ui->gFieldsList->setItemDelegateForColumn(
        colDateFormat, new TZelPickListDelegate([] { return DateFormatPickList; }, true, 0, Ui->gFieldsList));
    layout->addWidget(Ui->gFieldsList, 1);

    connect(Ui->GoButton, &QPushButton::clicked, this, &TAutoMapFrm::GoButtonClick);
    resize(520, 600);
    fs = std::make_unique<TZelFormStorage>(this, QStringLiteral("AutoMapFrm\\"));
    fs->Storage = &LocalMachineStorage();
    fs->KeepPosition = true;
    // The part before each dot is an object name given through Named above, and the part after it
    // a property. A renamed widget needs the same change here, including the spelling of
    // cbIngnoreCase.
    fs->StoredValues = {
        "rbNumbers.Checked",         "cbSetDateFormat.Checked",   "cbDeleteAllObjects.Checked",
        "cbIgnoreSpecial.Checked",   "cbIngnoreCase.Checked",     "cbUseSourcePrefix.Checked",
        "cbUseSourceSuffix.Checked", "cbUseTargetPrefix.Checked", "cbUseTargetSuffix.Checked",
        "cbDateFormats.Text",        "SourcePrefixEdt.Text",      "SourceSuffixEdt.Text",
        "SpecialCharactersEdt.Text", "TargetPrefixEdt.Text",      "TargetSuffixEdt.Text",
        "rbFieldNumbers.Checked"};
}

// The members are filled before exec because GoButtonClick and the source field delegate read them
// while the dialog is open. FMapped is reset so that a second call on the same dialog does not
// report the first one's run. The result of exec is not used.
bool TAutoMapFrm::AutoMap(const TZELFieldDefs &TargetFields, const TFieldMaps &SourceFields)
{
    FTargetFields = TargetFields;
    FSourceFields = SourceFields;
    FMapped = false;
    exec();
    return FMapped;
}

void TAutoMapFrm::HideDeleteAllObjects()
{
    Ui->cbDeleteAllObjects->hide();
}

// Texts are copied even when their check box is off, so the Use, Ignore and Set flags must be
// looked at before the text beside them. The date format is the edit text, which need not be in
// the list.
TAutoMapOptions TAutoMapFrm::Options() const
{
    TAutoMapOptions o;
    o.ByPosition = Ui->rbNumbers->isChecked();
    o.IgnoreCase = Ui->cbIngnoreCase->isChecked();
    o.IgnoreSpecial = Ui->cbIgnoreSpecial->isChecked();
    o.SpecialCharacters = Ui->SpecialCharactersEdt->text();
    o.UseSourcePrefix = Ui->cbUseSourcePrefix->isChecked();
    o.SourcePrefix = Ui->SourcePrefixEdt->text();
    o.UseSourceSuffix = Ui->cbUseSourceSuffix->isChecked();
    o.SourceSuffix = Ui->SourceSuffixEdt->text();
    o.UseTargetPrefix = Ui->cbUseTargetPrefix->isChecked();
    o.TargetPrefix = Ui->TargetPrefixEdt->text();
    o.UseTargetSuffix = Ui->cbUseTargetSuffix->isChecked();
    o.TargetSuffix = Ui->TargetSuffixEdt->text();
    o.SetDateFormat = Ui->cbSetDateFormat->isChecked();
    o.DateFormat = Ui->cbDateFormats->currentText();
    return o;
}

// Replaces the whole table, so corrections the user made after an earlier run are lost. The
// options are read anew on each click.
void TAutoMapFrm::GoButtonClick()
{
    // With sorting on, filling a cell of the sorted column can move the row at once, and the next
    // setItem with the same r would then write into another row. Sorting therefore stays off until
    // the rows are complete.
    Ui->gFieldsList->setSortingEnabled(false);
    Ui->gFieldsList->setRowCount(0);
    for (const TAutoMapRow &row : AutoMatch(FTargetFields, FSourceFields, Options())) {
        const int r = Ui->gFieldsList->rowCount();
        Ui->gFieldsList->insertRow(r);
        auto *no = new QTableWidgetItem;
        // Stored as a number, not as text, so that sorting puts 2 before 10; as text "10" would
        // come before "2".
        no->setData(Qt::DisplayRole, row.No);
        no->setFlags(no->flags() & ~Qt::ItemIsEditable);
        Ui->gFieldsList->setItem(r, colNo, no);
        Ui->gFieldsList->setItem(r, colSourceField, new QTableWidgetItem(row.SourceField));
        auto *target = new QTableWidgetItem(row.TargetField);
        target->setFlags(target->flags() & ~Qt::ItemIsEditable);
        Ui->gFieldsList->setItem(r, colTargetField, target);
        Ui->gFieldsList->setItem(r, colDateFormat, new QTableWidgetItem(row.DateFormat));
    }
    Ui->gFieldsList->setSortingEnabled(true);
    Ui->gFieldsList->sortItems(colNo, Qt::AscendingOrder);
    // Set even when the match gave no rows: it records that a mapping ran, not that something was
    // found.
    FMapped = true;
}

// Relies on GoButtonClick having put an item into all four cells of a row, since item() gives null
// for a cell never filled. The cells are read back as the user edited them.
std::vector<TAutoMapRow> TAutoMapFrm::Rows() const
{
    std::vector<TAutoMapRow> rows;
    for (int r = 0; r < Ui->gFieldsList->rowCount(); ++r) {
        TAutoMapRow row;
        row.No = Ui->gFieldsList->item(r, colNo)->data(Qt::DisplayRole).toInt();
        row.SourceField = Ui->gFieldsList->item(r, colSourceField)->text();
        row.TargetField = Ui->gFieldsList->item(r, colTargetField)->text();
        row.DateFormat = Ui->gFieldsList->item(r, colDateFormat)->text();
        rows.push_back(row);
    }
    // A click on a header may have sorted the table by another column, so the rows are put back in
    // number order here. Rows with equal numbers keep their order in the table.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TAutoMapRow &A, const TAutoMapRow &B) { return A.No < B.No; });
    return rows;
}

// Puts the table back in number order before the base class handles OK. FMapped is left alone, so
// OK without a mapping run still makes AutoMap return false.
void TAutoMapFrm::OKBtnClick()
{
    Ui->gFieldsList->sortItems(colNo, Qt::AscendingOrder);
    TDlgFrm::OKBtnClick();
}

// Cancelling after "Map Now" must not count as a mapping, so the flag that GoButtonClick set is
// taken back.
void TAutoMapFrm::reject()
{
    FMapped = false;
    TDlgFrm::reject();
}

} // namespace ferrolin
