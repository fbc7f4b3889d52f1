/*
 * Edits the ODBC data sources of the user and of the system, each kept in an ini file, and lists
 * the installed drivers. Each data source page holds its file in memory; adding, configuring and
 * removing change that copy and mark the page as changed, and the files are written only when the
 * administrator dialog is confirmed with OK. A second dialog turns one ini section into fields and
 * back and checks the input before it closes. The driver names gathered for the Drivers tab are
 * also the choices that this second dialog offers, so they are loaded before the user can open it.
 */
#include "workbench/import/OdbcAdminUn.h"

#include "odbc/ODBCUnBinding.h"
#include "ui/ZelPartNames.h"
#include "ui/ZelPrompts.h"
#include "workbench/import/ConnectionTextDlgUn.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ferrolin {

namespace {

// Key names are compared without regard to case, so "DRIVER" and "driver" both match "Driver".
bool isSectionKey(const QString &Key, const char *Name)
{
    return Key.compare(QLatin1String(Name), Qt::CaseInsensitive) == 0;
}

// A file can be changed when it, or for a new file its folder, is writable by this user.
bool writable(const QString &FileName)
{
    const QFileInfo file(FileName);
    return file.exists() ? file.isWritable() : QFileInfo(file.absolutePath()).isWritable();
}

} // namespace

// Taken lists the names the data source may not have. When an existing one is edited, the caller
// must leave out its own name, or OK would refuse it unchanged.
TOdbcDsnDlgFrm::TOdbcDsnDlgFrm(const QStringList &Drivers, const QStringList &Taken, QWidget *Parent)
    : TDlgFrm(Parent)
    , FTaken(Taken)
{
    setWindowTitle(QStringLiteral("ODBC Data Source"));
    auto *layout = new QVBoxLayout(Panel2);
    auto *form = new QFormLayout;
    eName = new QLineEdit(Panel2);
    cbDriver = new QComboBox(Panel2);
    cbDriver->addItems(Drivers);
    // Nothing is chosen at first, so a new data source cannot get the first driver by accident:
    // OKBtnClick insists on a choice.
    cbDriver->setCurrentIndex(-1);
    eDescription = new QLineEdit(Panel2);
    form->addRow(QStringLiteral("Data Source Name:"), eName);
    form->addRow(QStringLiteral("Driver:"), cbDriver);
    form->addRow(QStringLiteral("Description:"), eDescription);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Settings of the driver:"), Panel2));
    Attributes = new TConnectionAttributesGrid(Panel2);
    layout->addWidget(Attributes, 1);
    setTabOrder(eName, cbDriver);
    setTabOrder(cbDriver, eDescription);
    // The grid places its own parts between the description and the OK button, so the tab chain
    // goes on from OK below.
    Attributes->PlaceInTabOrder(eDescription, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
    resize(460, 420);
    NameParts({{eName, "eName"},
               {cbDriver, "cbDriver"},
               {eDescription, "eDescription"},
               {Attributes, "Attributes"}});
}

void TOdbcDsnDlgFrm::SetSection(const TOdbcIniSection &Value)
{
    eName->setText(Value.Name);
    const QString driver = Value.Value(QStringLiteral("Driver"));
    // The section may name a driver that is not in the list, or write it in another case, as
    // findText compares exactly here. It is added as a choice of its own; otherwise nothing would
    // be selected and the stored value would be lost.
    if (!driver.isEmpty() && cbDriver->findText(driver) < 0)
        cbDriver->addItem(driver);
    // With no driver in the section findText gives -1, which leaves the box without a choice.
    cbDriver->setCurrentIndex(cbDriver->findText(driver));
    eDescription->setText(Value.Value(QStringLiteral("Description")));
    TConnectionAttributes rest;
    // Driver and Description have fields of their own, so just the other keys go to the grid, in
    // their order in the section.
    for (const auto &attribute : Value.Values)
        if (!isSectionKey(attribute.first, "Driver") && !isSectionKey(attribute.first, "Description"))
            rest.push_back(attribute);
    Attributes->SetAttributes(rest);
}

// Reverse of SetSection: the section is built from scratch with Driver first, then Description
// unless blank, then the grid's rows. A key that was deleted in the grid is therefore missing from
// the result.
TOdbcIniSection TOdbcDsnDlgFrm::Section() const
{
    TOdbcIniSection section;
    section.Name = eName->text().trimmed();
    section.Values.emplace_back(QStringLiteral("Driver"), cbDriver->currentText());
    if (!eDescription->text().trimmed().isEmpty())
        section.Values.emplace_back(QStringLiteral("Description"), eDescription->text().trimmed());
    // A Driver or Description row typed into the grid is skipped, so the fields above win and
    // neither key appears twice.
    for (const auto &attribute : Attributes->Attributes())
        if (!isSectionKey(attribute.first, "Driver") && !isSectionKey(attribute.first, "Description"))
            section.Values.push_back(attribute);
    return section;
}

void TOdbcDsnDlgFrm::OKBtnClick()
{
    // Must come first: a cell still being edited has not yet handed its text to the grid, and
    // Section below would miss it.
    Attributes->FinishEditing();
    QString error;
    // Trimmed just as in Section, so the name that is checked is the name that is stored.
    const QString name = eName->text().trimmed();
    if (!IsValidDataSourceName(name, error)) {
        Prompts().ShowError(error);
        eName->setFocus();
        return;
    }
    // Case does not tell names apart: with "Sales" taken, "sales" is refused.
    if (FTaken.contains(name, Qt::CaseInsensitive)) {
        Prompts().ShowError(QStringLiteral("A data source named ") + name +
                            QStringLiteral(" exists already"));
        eName->setFocus();
        return;
    }
    if (cbDriver->currentText().trimmed().isEmpty()) {
        Prompts().ShowError(QStringLiteral("Please choose the driver of the data source"));
        cbDriver->setFocus();
        return;
    }
    // The file must be able to hold what was typed; the check is the writer's own.
    TOdbcIniFile probe;
    // The probe is an empty file in memory that is never saved. Trying the section on it here
    // keeps the dialog open on a refusal, with the input still in place, instead of failing after
    // it has closed.
    if (!probe.SetSection(Section(), error)) {
        Prompts().ShowError(error);
        return;
    }
    accept();
}

// State of one data source tab. The widgets belong to their Qt parents, so the pointers here own
// nothing and stay null until BuildDsnPage has run.
struct TOdbcAdminFrm::TDsnPage
{
    // The working copy; edits stay here until OKBtnClick saves it.
    TOdbcIniFile File;
    bool Writable = false;
    // Set after an edit has succeeded and cleared after a save, so that an untouched file is not
    // written.
    bool Changed = false;
    QTreeWidget *List = nullptr;
    QPushButton *AddBtn = nullptr;
    QPushButton *ConfigureBtn = nullptr;
    QPushButton *RemoveBtn = nullptr;
};

TOdbcAdminFrm::TOdbcAdminFrm(QWidget *Parent)
    : TDlgFrm(Parent)
    , UserPage(std::make_unique<TDsnPage>())
    , SystemPage(std::make_unique<TDsnPage>())
{
    setWindowTitle(QStringLiteral("ODBC Data Sources"));
    const TOdbcIniPaths paths = OdbcIniPaths();
    UserPage->File = TOdbcIniFile(paths.UserDataSources);
    SystemPage->File = TOdbcIniFile(paths.SystemDataSources);
    auto *layout = new QVBoxLayout(Panel2);
    pc = new QTabWidget(Panel2);
    layout->addWidget(pc);
    pc->addTab(BuildDsnPage(*UserPage, QStringLiteral("Your data sources, kept in ") + paths.UserDataSources),
               QStringLiteral("User DSN"));
    pc->addTab(BuildDsnPage(*SystemPage, QStringLiteral("The data sources of every user, kept in ") +
                                             paths.SystemDataSources),
               QStringLiteral("System DSN"));
    auto *drivers = new QWidget(pc);
    auto *driversLayout = new QVBoxLayout(drivers);
    auto *driversHint =
        new QLabel(QStringLiteral("The installed drivers, kept in ") + paths.Drivers, drivers);
    driversHint->setWordWrap(true);
    driversLayout->addWidget(driversHint);
    lvDrivers = new QTreeWidget(drivers);
    lvDrivers->setHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Driver file"), QStringLiteral("Description")});
    lvDrivers->setRootIsDecorated(false);
    driversLayout->addWidget(lvDrivers);
    pc->addTab(drivers, QStringLiteral("Drivers"));

    // The tabs must exist by now, as FillDsnList needs the list widget. A load error is shown but
    // does not stop the dialog: the page then lists what the file object holds.
    for (TDsnPage *page : {UserPage.get(), SystemPage.get()}) {
        QString error;
        if (!page->File.Load(error))
            Prompts().ShowError(error);
        page->Writable = writable(page->File.FileName());
        FillDsnList(*page);
    }
    FillDrivers();
    // The lists stay enabled, so the system's data sources can still be looked at without the
    // right to change them.
    if (!SystemPage->Writable)
        for (QPushButton *button : {SystemPage->AddBtn, SystemPage->ConfigureBtn, SystemPage->RemoveBtn}) {
            button->setEnabled(false);
            button->setToolTip(
                QStringLiteral("Only the administrator can change the data sources of every user"));
        }
    resize(560, 420);
    NameParts({{pc, "pc"},
               {lvDrivers, "lvDrivers"},
               {UserPage->List, "UserList"},
               {UserPage->AddBtn, "UserAddBtn"},
               {UserPage->ConfigureBtn, "UserConfigureBtn"},
               {UserPage->RemoveBtn, "UserRemoveBtn"},
               {SystemPage->List, "SystemList"},
               {SystemPage->AddBtn, "SystemAddBtn"},
               {SystemPage->ConfigureBtn, "SystemConfigureBtn"},
               {SystemPage->RemoveBtn, "SystemRemoveBtn"}});
}

// Defined here, where TDsnPage is complete, because the destructor of a unique_ptr needs the full
// type.
TOdbcAdminFrm::~TOdbcAdminFrm() = default;

// Creates the widgets and stores them in Page, so it must run before anything uses Page.List or
// the buttons. The handlers keep a reference to Page, which stays valid because the page is a heap
// object held by the form.
QWidget *TOdbcAdminFrm::BuildDsnPage(TDsnPage &Page, const QString &Hint)
{
    auto *page = new QWidget(pc);
    auto *layout = new QVBoxLayout(page);
    auto *hint = new QLabel(Hint, page);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    auto *row = new QHBoxLayout;
    Page.List = new QTreeWidget(page);
    Page.List->setHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Driver"), QStringLiteral("Description")});
    Page.List->setRootIsDecorated(false);
    row->addWidget(Page.List, 1);
    auto *buttons = new QVBoxLayout;
    Page.AddBtn = new QPushButton(QStringLiteral("Add..."), page);
    Page.ConfigureBtn = new QPushButton(QStringLiteral("Configure..."), page);
    Page.RemoveBtn = new QPushButton(QStringLiteral("Remove"), page);
    for (QPushButton *button : {Page.AddBtn, Page.ConfigureBtn, Page.RemoveBtn})
        buttons->addWidget(button);
    buttons->addStretch(1);
    row->addLayout(buttons);
    layout->addLayout(row);
    connect(Page.AddBtn, &QPushButton::clicked, this, [this, &Page] { AddDataSource(Page); });
    connect(Page.ConfigureBtn, &QPushButton::clicked, this, [this, &Page] { ConfigureDataSource(Page); });
    connect(Page.RemoveBtn, &QPushButton::clicked, this, [this, &Page] { RemoveDataSource(Page); });
    connect(Page.List, &QTreeWidget::itemDoubleClicked, this, [this, &Page] {
        // A disabled Configure button does not stop a double click, so the right to write is asked
        // for here as well.
        if (Page.Writable)
            ConfigureDataSource(Page);
    });
    return page;
}

void TOdbcAdminFrm::FillDsnList(TDsnPage &Page)
{
    // The list is rebuilt from the file in memory after each change, which also drops the
    // selection.
    Page.List->clear();
    for (const QString &name : Page.File.SectionNames()) {
        const TOdbcIniSection section = Page.File.Section(name);
        // The parent passed to the constructor takes ownership of the item, and clear deletes it
        // on the next fill.
        new QTreeWidgetItem(Page.List, {name, section.Value(QStringLiteral("Driver")),
                                        section.Value(QStringLiteral("Description"))});
    }
    for (int column = 0; column < Page.List->columnCount(); ++column)
        Page.List->resizeColumnToContents(column);
}

void TOdbcAdminFrm::FillDrivers()
{
    lvDrivers->clear();
    // Emptied together with the list and filled in the same loop, so the choices in the data
    // source dialog match the Drivers tab.
    FDrivers.clear();
    ShowingErrors([&] {
        std::vector<TOdbcDriver> drivers;
        QString error;
        // An error is shown, but the drivers that were found are still listed.
        if (!OdbcListDriversWithAttributes(drivers, error))
            Prompts().ShowError(error);
        for (const TOdbcDriver &driver : drivers) {
            QString file;
            QString description;
            for (const auto &[key, value] : driver.Attributes) {
                if (isSectionKey(key, "Driver"))
                    file = value;
                else if (isSectionKey(key, "Description"))
                    description = value;
            }
            new QTreeWidgetItem(lvDrivers, {driver.Name, file, description});
            FDrivers.append(driver.Name);
        }
    });
    for (int column = 0; column < lvDrivers->columnCount(); ++column)
        lvDrivers->resizeColumnToContents(column);
}

QString TOdbcAdminFrm::CurrentName(const TDsnPage &Page) const
{
    const QTreeWidgetItem *item = Page.List->currentItem();
    // Column 0 holds the section name as FillDsnList put it there. With no current row the result
    // is empty, and the callers take that as nothing to do.
    return item ? item->text(0) : QString();
}

void TOdbcAdminFrm::AddDataSource(TDsnPage &Page)
{
    // For a new data source all names in the file are taken. The user and system files are checked
    // apart, so the same name may stand in both.
    TOdbcDsnDlgFrm dialog(FDrivers, Page.File.SectionNames(), this);
    dialog.setWindowTitle(QStringLiteral("New ODBC Data Source"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString error;
    if (!Page.File.SetSection(dialog.Section(), error)) {
        Prompts().ShowError(error);
        return;
    }
    // Reached only when the section was stored, so a refusal leaves the page unmarked and the list
    // as it was.
    Page.Changed = true;
    FillDsnList(Page);
}

void TOdbcAdminFrm::ConfigureDataSource(TDsnPage &Page)
{
    const QString name = CurrentName(Page);
    if (name.isEmpty())
        return;
    QStringList taken = Page.File.SectionNames();
    // Its own name is free for it, so the data source can be confirmed without renaming or changed
    // in case alone, such as "Sales" to "SALES".
    taken.removeAll(name);
    TOdbcDsnDlgFrm dialog(FDrivers, taken, this);
    dialog.SetSection(Page.File.Section(name));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const TOdbcIniSection section = dialog.Section();
    QString error;
    // The rename comes first so that SetSection meets the section under its new name. From "Sales"
    // to "Sales2", the section is renamed and then gets its new values; with the name unchanged
    // the rename is skipped, and if the rename fails SetSection is not called.
    if ((section.Name != name && !Page.File.RenameSection(name, section.Name, error)) ||
        !Page.File.SetSection(section, error)) {
        Prompts().ShowError(error);
        return;
    }
    Page.Changed = true;
    FillDsnList(Page);
}

void TOdbcAdminFrm::RemoveDataSource(TDsnPage &Page)
{
    const QString name = CurrentName(Page);
    // Without a selected row, or when the file did not remove the section, the page is neither
    // marked nor refilled.
    if (name.isEmpty() || !Page.File.RemoveSection(name))
        return;
    // The section is gone from the copy in memory only; the file on disk keeps it until OK.
    Page.Changed = true;
    FillDsnList(Page);
}

// Saves the user's file, then the system's, and stays open at the first failure so that the edits
// are not lost.
void TOdbcAdminFrm::OKBtnClick()
{
    for (TDsnPage *page : {UserPage.get(), SystemPage.get()}) {
        if (!page->Changed)
            continue;
        QString error;
        if (!page->File.Save(error)) {
            Prompts().ShowError(error);
            return;
        }
        // Cleared file by file. If the user's file is saved and the system's is refused, pressing
        // OK again tries just the system's.
        page->Changed = false;
    }
    accept();
}

void ShowOdbcAdministrator(QWidget *Parent)
{
    TOdbcAdminFrm dialog(Parent);
    dialog.exec();
}

} // namespace ferrolin
