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

enum
{
    colNo,
    colSourceField,
    colTargetField,
    colDateFormat,
    colCount
};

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

template<typename T>
T *Named(T *Widget, const char *Name)
{
    Widget->setObjectName(QString::fromLatin1(Name));
    return Widget;
}

} // namespace

TAutoMapFrm::TAutoMapFrm(QWidget *Parent)
    : TDlgFrm(Parent)
{
    setObjectName(QStringLiteral("AutoMapFrm"));
    setWindowTitle(QStringLiteral("Auto Map"));
    auto *layout = new QVBoxLayout(Panel2);

    auto *options = new QGroupBox(QStringLiteral("Auto Map Fields using:"), Panel2);
    auto *grid = new QGridLayout(options);
    rbNumbers = Named(new QRadioButton(QStringLiteral("Match By Field Position"), options), "rbNumbers");
    rbNumbers->setChecked(true);
    rbFieldNumbers =
        Named(new QRadioButton(QStringLiteral("Match by Field Names"), options), "rbFieldNumbers");
    cbIngnoreCase = Named(new QCheckBox(QStringLiteral("Ignore Case Differences"), options), "cbIngnoreCase");
    cbIgnoreSpecial =
        Named(new QCheckBox(QStringLiteral("Ignore Special Characters"), options), "cbIgnoreSpecial");
    const auto edit = [options](const char *Name, const char *Hint, const char *Text) {
        auto *box = Named(new QLineEdit(QString::fromLatin1(Text), options), Name);
        box->setToolTip(QString::fromLatin1(Hint));
        return box;
    };
    SpecialCharactersEdt = edit("SpecialCharactersEdt", "Special Characters", "");
    cbUseSourcePrefix =
        Named(new QCheckBox(QStringLiteral("Use Source Field Prefix"), options), "cbUseSourcePrefix");
    cbUseSourcePrefix->setChecked(true);
    SourcePrefixEdt = edit("SourcePrefixEdt", "Source Field Prefix", "[");
    cbUseSourceSuffix =
        Named(new QCheckBox(QStringLiteral("Use Source Field Suffix"), options), "cbUseSourceSuffix");
    cbUseSourceSuffix->setChecked(true);
    SourceSuffixEdt = edit("SourceSuffixEdt", "Source Field Suffix", "]");
    cbUseTargetPrefix =
        Named(new QCheckBox(QStringLiteral("Use Target Field Prefix"), options), "cbUseTargetPrefix");
    TargetPrefixEdt = edit("TargetPrefixEdt", "Target Field Prefix", "");
    cbUseTargetSuffix =
        Named(new QCheckBox(QStringLiteral("Use Target Field Suffix"), options), "cbUseTargetSuffix");
    TargetSuffixEdt = edit("TargetSuffixEdt", "Target Field Suffix", "");
    cbSetDateFormat = Named(new QCheckBox(QStringLiteral("Set Date Format to"), options), "cbSetDateFormat");
    cbDateFormats = Named(new QComboBox(options), "cbDateFormats");
    cbDateFormats->setEditable(true);
    cbDateFormats->setInsertPolicy(QComboBox::NoInsert);
    cbDateFormats->setToolTip(QStringLiteral("Format for date fields"));
    cbDateFormats->addItems(DefaultDateFormats());
    cbDateFormats->setEditText(QString());
    cbDeleteAllObjects =
        Named(new QCheckBox(QStringLiteral("Delete All Objects First"), options), "cbDeleteAllObjects");
    GoButton = Named(new QPushButton(QStringLiteral("Map Now"), options), "GoButton");
    GoButton->setAutoDefault(false);

    grid->addWidget(rbNumbers, 0, 0);
    grid->addWidget(rbFieldNumbers, 0, 1);
    grid->addWidget(cbIngnoreCase, 1, 0);
    grid->addWidget(cbIgnoreSpecial, 2, 0);
    grid->addWidget(SpecialCharactersEdt, 2, 1);
    grid->addWidget(cbUseSourcePrefix, 3, 0);
    grid->addWidget(SourcePrefixEdt, 3, 1);
    grid->addWidget(cbUseSourceSuffix, 4, 0);
    grid->addWidget(SourceSuffixEdt, 4, 1);
    grid->addWidget(cbUseTargetPrefix, 5, 0);
    grid->addWidget(TargetPrefixEdt, 5, 1);
    grid->addWidget(cbUseTargetSuffix, 6, 0);
    grid->addWidget(TargetSuffixEdt, 6, 1);
    grid->addWidget(cbSetDateFormat, 7, 0);
    grid->addWidget(cbDateFormats, 7, 1);
    grid->addWidget(cbDeleteAllObjects, 8, 0);
    grid->addWidget(GoButton, 8, 1, Qt::AlignRight);
    layout->addWidget(options);

    gFieldsList = Named(new QTableWidget(0, colCount, Panel2), "gFieldsList");
    gFieldsList->setHorizontalHeaderLabels({QStringLiteral("No"), QStringLiteral("Source Field"),
                                            QStringLiteral("Target Fields"), QStringLiteral("Date Format")});
    gFieldsList->verticalHeader()->hide();
    gFieldsList->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    gFieldsList->horizontalHeader()->setSectionResizeMode(colNo, QHeaderView::ResizeToContents);
    gFieldsList->horizontalHeader()->setSortIndicatorShown(true);
    gFieldsList->horizontalHeader()->setSortIndicator(colNo, Qt::AscendingOrder);
    gFieldsList->setSortingEnabled(true);
    gFieldsList->verticalHeader()->setDefaultSectionSize(20);
    QPalette titles = gFieldsList->horizontalHeader()->palette();
    titles.setColor(QPalette::Button, ZelTheme().PanelColor());
    gFieldsList->horizontalHeader()->setPalette(titles);
    gFieldsList->setItemDelegateForColumn(colSourceField, new TZelPickListDelegate(
                                                              [this] {
                                                                  QStringList names;
                                                                  for (const TFieldMap &field : FSourceFields)
                                                                      names.append(field.FieldName);
                                                                  return names;
                                                              },
                                                              false, 0, gFieldsList));
    gFieldsList->setItemDelegateForColumn(
        colDateFormat, new TZelPickListDelegate([] { return DateFormatPickList; }, true, 0, gFieldsList));
    layout->addWidget(gFieldsList, 1);

    connect(GoButton, &QPushButton::clicked, this, &TAutoMapFrm::GoButtonClick);
    resize(520, 600);
    fs = std::make_unique<TZelFormStorage>(this, QStringLiteral("AutoMapFrm\\"));
    fs->Storage = &LocalMachineStorage();
    fs->KeepPosition = true;
    fs->StoredValues = {
        "rbNumbers.Checked",         "cbSetDateFormat.Checked",   "cbDeleteAllObjects.Checked",
        "cbIgnoreSpecial.Checked",   "cbIngnoreCase.Checked",     "cbUseSourcePrefix.Checked",
        "cbUseSourceSuffix.Checked", "cbUseTargetPrefix.Checked", "cbUseTargetSuffix.Checked",
        "cbDateFormats.Text",        "SourcePrefixEdt.Text",      "SourceSuffixEdt.Text",
        "SpecialCharactersEdt.Text", "TargetPrefixEdt.Text",      "TargetSuffixEdt.Text",
        "rbFieldNumbers.Checked"};
}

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
    cbDeleteAllObjects->hide();
}

TAutoMapOptions TAutoMapFrm::Options() const
{
    TAutoMapOptions o;
    o.ByPosition = rbNumbers->isChecked();
    o.IgnoreCase = cbIngnoreCase->isChecked();
    o.IgnoreSpecial = cbIgnoreSpecial->isChecked();
    o.SpecialCharacters = SpecialCharactersEdt->text();
    o.UseSourcePrefix = cbUseSourcePrefix->isChecked();
    o.SourcePrefix = SourcePrefixEdt->text();
    o.UseSourceSuffix = cbUseSourceSuffix->isChecked();
    o.SourceSuffix = SourceSuffixEdt->text();
    o.UseTargetPrefix = cbUseTargetPrefix->isChecked();
    o.TargetPrefix = TargetPrefixEdt->text();
    o.UseTargetSuffix = cbUseTargetSuffix->isChecked();
    o.TargetSuffix = TargetSuffixEdt->text();
    o.SetDateFormat = cbSetDateFormat->isChecked();
    o.DateFormat = cbDateFormats->currentText();
    return o;
}

void TAutoMapFrm::GoButtonClick()
{
    gFieldsList->setSortingEnabled(false);
    gFieldsList->setRowCount(0);
    for (const TAutoMapRow &row : AutoMatch(FTargetFields, FSourceFields, Options())) {
        const int r = gFieldsList->rowCount();
        gFieldsList->insertRow(r);
        auto *no = new QTableWidgetItem;
        no->setData(Qt::DisplayRole, row.No);
        no->setFlags(no->flags() & ~Qt::ItemIsEditable);
        gFieldsList->setItem(r, colNo, no);
        gFieldsList->setItem(r, colSourceField, new QTableWidgetItem(row.SourceField));
        auto *target = new QTableWidgetItem(row.TargetField);
        target->setFlags(target->flags() & ~Qt::ItemIsEditable);
        gFieldsList->setItem(r, colTargetField, target);
        gFieldsList->setItem(r, colDateFormat, new QTableWidgetItem(row.DateFormat));
    }
    gFieldsList->setSortingEnabled(true);
    gFieldsList->sortItems(colNo, Qt::AscendingOrder);
    FMapped = true;
}

std::vector<TAutoMapRow> TAutoMapFrm::Rows() const
{
    std::vector<TAutoMapRow> rows;
    for (int r = 0; r < gFieldsList->rowCount(); ++r) {
        TAutoMapRow row;
        row.No = gFieldsList->item(r, colNo)->data(Qt::DisplayRole).toInt();
        row.SourceField = gFieldsList->item(r, colSourceField)->text();
        row.TargetField = gFieldsList->item(r, colTargetField)->text();
        row.DateFormat = gFieldsList->item(r, colDateFormat)->text();
        rows.push_back(row);
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TAutoMapRow &A, const TAutoMapRow &B) { return A.No < B.No; });
    return rows;
}

void TAutoMapFrm::OKBtnClick()
{
    gFieldsList->sortItems(colNo, Qt::AscendingOrder);
    TDlgFrm::OKBtnClick();
}

void TAutoMapFrm::reject()
{
    FMapped = false;
    TDlgFrm::reject();
}

} // namespace ferrolin
