// Pictures of the main window with the sample package on each editor page, of the progress window
// after the sample run, of the log and rejected-records views, of the print previews of a text and
// of a grid, and of the editor's helper dialogs, written into build/screenshots.

#include "editor/AutoMapUn.h"
#include "editor/CalculationPropUn.h"
#include "editor/DataPreviewUn.h"
#include "editor/ExEdUn.h"
#include "editor/ImpEdUnit.h"
#include "editor/ReaderPropUn.h"
#include "editor/WriterPropUn.h"
#include "editor/ZelTEdit.h"
#include "editor/zelProgrUn.h"
#include "query/SqlResultModel.h"
#include "shell/KoMainUn.h"
#include "ui/SePrintPreviewUn.h"
#include "ui/SqlLogFrameUn.h"
#include "ui/TextEditorFrameUn.h"
#include "ui/ZelFilterHeader.h"
#include "ui/ZelGridExport.h"
#include "ui/ZelGroupedGrid.h"
#include "ui/ZelGroupingModel.h"
#include "ui/ZelPrinting.h"
#include "ui/ZelTheme.h"
#include "ui/zelPrvFrmEh.h"
#include "workbench/import/ConnectionTextDlgUn.h"
#include "workbench/import/DatasetImportWizardUn.h"
#include "workbench/import/ODBCDlgUn.h"
#include "workbench/import/OdbcAdminUn.h"
#include "workbench/querybuilder/QbAddObjectDialog.h"
#include "workbench/querybuilder/QbDataPage.h"
#include "workbench/querybuilder/QbMetadataEditor.h"
#include "workbench/querybuilder/fuAQBuilder.h"
#include "workbench/sql/DBConnectionDialogUn.h"
#include "workbench/sql/SqlUn.h"
#include "workbench/sql/TableBrowserUn.h"

#include "support/ModalHelpers.h"
#include "support/NamedChild.h"
#include "support/QtTestApplication.h"
#include "support/RecordingPrompts.h"
#include "support/SamplePackage.h"
#include "support/WorkbookFixture.h"

#include "platform/dbaccess/DbAccess.h"
#include "ui/ZelDropDownComboBox.h"
#include "ui/ZelFileNameEdit.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

// The pictures are saved but not compared with anything; what fails the test is a picture that
// can't be saved, a run that does not succeed or an error message. The steps share one window and
// editor, so their order matters: the package is loaded before the pages are shown, and the run
// comes before the log and rejected-records pictures that display its outcome.
TEST(Screenshots, TheMainWindowsWithTheSamplePackage)
{
    test::EnsureApplication();
    test::RecordingPrompts prompts;
    const QString dir = test::CopySamplePackage();
    const QString previous = QDir::currentPath();
    // The current directory belongs to the whole process, so the old one is kept in previous and
    // put back at the end of the test.
    QDir::setCurrent(dir);
    qputenv("FERROLIN_COMMON_DOCUMENTS", dir.toUtf8());
    const QString out = QStringLiteral(FERROLIN_SCREENSHOTS_DIR);
    // Saving a picture does not create folders, so the output path is made first. mkpath also
    // succeeds when the folder is already there.
    QDir().mkpath(out);

    TKoMainFrm window({"ferrolin"});
    window.setWindowTitle("Ferrolin (64bit)");
    window.resize(1280, 860);
    window.show();
    TImpEdFrm &editor = test::NamedChild<TZelTEdit>(window, "ZelTEdit1").Editor();
    editor.SetTemplateFileName(dir + "/customers.qpk");
    test::NamedChild<QTableView>(editor, "gFieldsList").selectRow(2);
    // Brings a page to the front, lets pending layout and paint events run, then grabs the whole
    // window and not just the page. Without processEvents() the picture could show the state
    // before the switch.
    const auto shoot = [&](QWidget *Page, const char *Name) {
        test::NamedChild<QTabWidget>(editor, "pc").setCurrentWidget(Page);
        QCoreApplication::processEvents();
        const QString file = out + "/" + QString::fromLatin1(Name) + ".png";
        EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
    };
    shoot(&test::NamedChild<QWidget>(editor, "tsTarget"), "main-target-table");
    // The mapping grid's search panel keeps the rows that hold its text.
    test::NamedChild<QLineEdit>(editor, "edMappingSearch").setText("DD/MM");
    shoot(&test::NamedChild<QWidget>(editor, "tsTarget"), "main-mapping-search");
    // Emptied again so that the pictures that follow show the full list of mappings.
    test::NamedChild<QLineEdit>(editor, "edMappingSearch").clear();
    // Another theme restyles the tool bars, menus, tabs and status bar at once.
    ZelTheme().SetTheme(3);
    shoot(&test::NamedChild<QWidget>(editor, "tsTarget"), "main-theme-office2007luna");
    // The theme is set on an object outside the window, so it stays until it is set again. This
    // puts theme 2 in force for the remaining pictures.
    ZelTheme().SetTheme(2);
    shoot(&test::NamedChild<QWidget>(editor, "tsSql"), "main-sql");
    shoot(&test::NamedChild<QWidget>(editor, "tsScript"), "main-template");

    test::NamedChild<QTabWidget>(editor, "pc").setCurrentWidget(&test::NamedChild<QWidget>(editor, "tsLog"));
    // The second function decides when the first may run: it holds off until the modal window is
    // the progress window and its button reads Close. A picture taken at once would show an
    // unfinished run. Clicking the button then dismisses the window, and the outcome of
    // ExecuteScript() can be checked.
    test::OnNextModal(
        [&out](QWidget *Modal) {
            EXPECT_TRUE(Modal->grab().save(out + "/progress-after-run.png"));
            test::NamedChild<QPushButton>(*Modal, "BtnCancel").click();
        },
        [](QWidget *Modal) {
            auto *progress = qobject_cast<TProgresFrm *>(Modal);
            return progress && test::NamedChild<QPushButton>(*progress, "BtnCancel").text() == "Close";
        });
    const TRunOutcome outcome = editor.ExecuteScript();
    EXPECT_EQ(outcome.Code, recSucceeded) << outcome.Message.toStdString();
    shoot(&test::NamedChild<QWidget>(editor, "tsLog"), "main-transformation-log");
    shoot(&test::NamedChild<QWidget>(editor, "tsRejected"), "main-rejected-records");

    // The helper dialogs, each as the command that needs it opens it.
    const auto grabModal = [&out](const char *Name) {
        // Takes the picture but leaves the dialog open, so the handler that calls it must close
        // the dialog afterwards. Name is copied into the returned function, while out is held by
        // reference and has to outlive it.
        return [&out, Name](QWidget *Modal) {
            QCoreApplication::processEvents();
            EXPECT_TRUE(Modal->grab().save(out + "/" + QString::fromLatin1(Name) + ".png"));
        };
    };
    // The last picture left the editor on the rejected-records page. The target page and the third
    // mapping, row 2 counted from 0, are chosen again before the expression and auto-map commands
    // are called.
    test::NamedChild<QTabWidget>(editor, "pc")
        .setCurrentWidget(&test::NamedChild<QWidget>(editor, "tsTarget"));
    test::NamedChild<QTableView>(editor, "gFieldsList").selectRow(2);
    // The order inside the handler matters: fill the dialog, take the picture, then click Cancel.
    // The command below waits for the dialog, so a handler that did not close it would hold up the
    // test.
    test::OnNextModal([&](QWidget *Modal) {
        auto *expression = static_cast<TExpressionFrm *>(Modal);
        expression->SetText("Trim([city]) + ', ' + UpperCase([status])");
        test::NamedChild<QListWidget>(*expression, "lbFormulas").setCurrentRow(3);
        grabModal("expression-editor")(Modal);
        test::NamedChild<QPushButton>(*expression, "CancelBtn").click();
    });
    editor.dceExpressionButtonClick();

    // GoButton is clicked with the field-numbers choice set, so the picture shows the dialog after
    // its mapping step. Cancel then closes it.
    test::OnNextModal([&](QWidget *Modal) {
        auto *automap = static_cast<TAutoMapFrm *>(Modal);
        test::NamedChild<QRadioButton>(*automap, "rbFieldNumbers").setChecked(true);
        test::NamedChild<QPushButton>(*automap, "GoButton").click();
        grabModal("auto-map")(Modal);
        test::NamedChild<QPushButton>(*automap, "CancelBtn").click();
    });
    editor.AutoMapDataClick();

    // The picture waits for the status label to contain "records shown", so the rows are there
    // when a cell is chosen. The row is FixedRows + 1, the second one past the fixed rows, and
    // column 5 is the sixth.
    test::OnNextModal(
        [&](QWidget *Modal) {
            auto &grid = test::NamedChild<QTableView>(*Modal, "sg");
            grid.setCurrentIndex(grid.model()->index(TDataPreviewFrm::FixedRows + 1, 5));
            grabModal("data-preview")(Modal);
            test::NamedChild<QPushButton>(*Modal, "OKBtn").click();
        },
        [](QWidget *Modal) {
            auto *preview = qobject_cast<TDataPreviewFrm *>(Modal);
            return preview && test::NamedChild<QLabel>(*preview, "lbStatus").text().contains("records shown");
        });
    editor.tbDataPreviewClick();

    // This dialog is opened with show(), which returns at once, so the test drives it directly and
    // needs no modal handler. Parameters and test values match by position: [PRICE] is 12.50 and
    // [QUANTITY] is 3, so the script's product is 37.5.
    TCalculationPropFrm calculation(&window);
    calculation.Parameters = {"[PRICE]", "[QUANTITY]"};
    calculation.TestValues = {"12.50", "3"};
    calculation.AddParameters();
    test::NamedChild<TTextEditorFrame>(calculation, "se")
        .SetText("begin\n  Result := StrToFloat([PRICE]) * StrToInt([QUANTITY]);\nend;\n");
    calculation.show();
    test::NamedChild<QTabWidget>(calculation, "PageControl1")
        .setCurrentWidget(&test::NamedChild<QWidget>(calculation, "TabSheet1"));
    // The script is run before the first picture so that the test page shows its result; the
    // second picture is the parameters page of the same dialog.
    calculation.RunBtnClick();
    QCoreApplication::processEvents();
    EXPECT_TRUE(calculation.grab().save(out + "/calculation-test.png"));
    test::NamedChild<QTabWidget>(calculation, "PageControl1")
        .setCurrentWidget(&test::NamedChild<QWidget>(calculation, "tsParameters"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(calculation.grab().save(out + "/calculation-parameters.png"));
    calculation.reject();

    // Covers everything from loading the package to the calculation test: none of these steps may
    // have reported an error.
    EXPECT_TRUE(prompts.Errors.isEmpty()) << prompts.Errors.join("\n").toStdString();

    // The reader dialog on a text, a database, an Excel and a mail source, each on its connection
    // (or text) tab and on the general tab for the first.
    const auto reader = [&](const TReaderConnection &Connection, const char *Tab, const char *Name) {
        // Each picture gets a dialog of its own, filled before it is shown and destroyed on
        // return, so nothing set for one source shows up in the next one's picture.
        TReaderPropFrm dialog;
        dialog.SetConnection(Connection);
        dialog.show();
        test::NamedChild<QTabWidget>(dialog, "PageControl1")
            .setCurrentWidget(&test::NamedChild<QWidget>(dialog, Tab));
        QCoreApplication::processEvents();
        const QString file = out + "/" + QString::fromLatin1(Name) + ".png";
        EXPECT_TRUE(dialog.grab().save(file)) << file.toStdString();
    };
    // The text source is the connection of the loaded package; the other three are built by hand
    // below.
    TReaderConnection text = editor.GetRConnection();
    reader(text, "tsGeneral", "reader-general");
    reader(text, "tsText", "reader-text");
    TReaderConnection database;
    database.ConnectionType = dsSqLite;
    database.Logon.Database = dir + "/sample.db";
    database.IsTable = true;
    // As characters this is """customers""": the name in its own quotes, those quotes doubled, and
    // the whole quoted once more, as for an entry in a quoted list. The sheet name further down is
    // given plain.
    database.Tables = "\"\"\"customers\"\"\"";
    database.ShowSystemTables = true;
    reader(database, "tsODBC", "reader-database");
    reader(database, "tsSourceData", "reader-database-tables");
    TReaderConnection excel;
    excel.ConnectionType = dsExcel;
    excel.SourceFile = dir + "/book.xlsx";
    excel.HeaderLines = 1;
    excel.IsTable = true;
    excel.Tables = "Sheet1";
    reader(excel, "tsODBC", "reader-excel");
    TReaderConnection mail;
    mail.ConnectionType = dsImap;
    mail.Logon.Server = "mail.example.com";
    mail.Logon.Port = 993;
    mail.Tls.Mode = 2;
    // A mail source keeps its folder in the field that holds the database name or file for the
    // other kinds.
    mail.Logon.Database = "INBOX";
    mail.Logon.UserName = "reader";
    mail.Logon.Password = "secret";
    reader(mail, "tsODBC", "reader-mail");

    // The writer dialog on an ODBC and a PostgreSQL target, on the kind and the connection pages.
    const auto writer = [&](const TWriterConnection &Connection, const char *Page, const char *Name) {
        // Works as the reader's helper does, with a new dialog for each picture, but the pages
        // here belong to the tab widget named pc.
        TWriterPropFrm dialog;
        dialog.SetConnection(Connection);
        dialog.show();
        test::NamedChild<QTabWidget>(dialog, "pc").setCurrentWidget(&test::NamedChild<QWidget>(dialog, Page));
        QCoreApplication::processEvents();
        const QString file = out + "/" + QString::fromLatin1(Name) + ".png";
        EXPECT_TRUE(dialog.grab().save(file)) << file.toStdString();
    };
    // The ODBC pictures start from the target of the loaded package, the PostgreSQL ones from a
    // connection filled in here.
    TWriterConnection odbc = editor.GetWConnection();
    writer(odbc, "tsConnectionType", "writer-kinds");
    writer(odbc, "tsConnection", "writer-odbc");
    TWriterConnection postgres;
    postgres.ConnectionType = dtPostgreSQL;
    postgres.Logon.Server = "db.example.com";
    postgres.Logon.Port = 5432;
    postgres.Logon.Database = "sales";
    postgres.Logon.UserName = "loader";
    postgres.Logon.Password = "secret";
    postgres.TargetTable = "public.customers";
    postgres.Tls.Mode = 1;
    writer(postgres, "tsConnection", "writer-postgresql");
    writer(postgres, "tsTransformation", "writer-transformation");

    // The ODBC data-source dialog and the connection builder with its keyword grid.
    {
        // Two data sources of the user's own, in a file of the test's.
        const QByteArray savedIni = qgetenv("ODBCINI");
        // ODBCINI names the file in which unixODBC looks for the user's data sources. Pointing it
        // at a file in the test's folder makes the list the same on each machine and leaves the
        // user's own file alone.
        const QString ini = dir + "/screenshot-odbc.ini";
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Sales]\nDriver = SQLite3\nDescription = The sample's customers\nDatabase = " +
                   (dir + "/sample.db").toUtf8() +
                   "\n\n[Warehouse]\nDriver = PostgreSQL Unicode\n"
                   "Description = Stock and orders\nServername = db.example.com\nDatabase = stock\n");
        // Closing writes out the buffered text. It has to happen before the dialog is constructed,
        // since the dialog gets at the file by its name.
        file.close();
        qputenv("ODBCINI", ini.toUtf8());
        TOdbcAdminFrm admin;
        // The old value is put back as soon as the dialog is constructed, so the data sources must
        // be read in its constructor. A dialog that read them later, on show() for instance, would
        // not find Sales and Warehouse.
        qputenv("ODBCINI", savedIni);
        admin.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(admin.grab().save(out + "/odbc-data-sources.png"));
        test::NamedChild<QTabWidget>(admin, "pc").setCurrentIndex(2);
        QCoreApplication::processEvents();
        EXPECT_TRUE(admin.grab().save(out + "/odbc-drivers.png"));
    }
    {
        TODBCDlgFrm builder;
        builder.SetConnectionString("DRIVER={SQLite3};Database=" + dir + "/sample.db");
        builder.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(builder.grab().save(out + "/odbc-builder.png"));
        TConnectionTextDlgFrm grid(TConnectionTextDlgFrm::csOdbc);
        // The driver is given as the fixed part and the remaining keywords as the text, so DRIVER
        // does not occur in the text set next.
        grid.SetFixedPart("DRIVER={PostgreSQL Unicode}");
        grid.SetConnectionText("SERVER=db.example.com;PORT=5432;DATABASE=sales;UID=loader;PWD=secret");
        grid.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(grid.grab().save(out + "/odbc-builder-keywords.png"));
    }
    QDir::setCurrent(previous);
}

// The editor's layout points: the tool bars with large icons, the mapping panel of a target without
// fields beside the kept mappings, the same panel on a mapped field, the calculation dialog in
// Python, and the Help menu with the update check at start.
TEST(Screenshots, TheEditorsLayoutPoints)
{
    test::EnsureApplication();
    test::RecordingPrompts prompts;
    const QString dir = test::CopySamplePackage();
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir);
    qputenv("FERROLIN_COMMON_DOCUMENTS", dir.toUtf8());
    const QString out = QStringLiteral(FERROLIN_SCREENSHOTS_DIR);
    QDir().mkpath(out);

    // Large icons: every caption whole, and the bars as wide as the frame lets them be.
    {
        TReaderConnection connection;
        connection.ConnectionType = dsSqLite;
        connection.Logon.Database = dir + "/sample.db";
        TTableBrowserFrm browser;
        browser.SetConnection(connection);
        browser.resize(1000, 600);
        browser.show();
        TSqlFrm &sql = test::NamedChild<TSqlFrm>(browser, "sql");
        // The icon size changes after the browser is shown, so the bars have to lay themselves out
        // again. processEvents() lets that happen before the picture.
        sql.SetUseLargeIcons(true);
        QCoreApplication::processEvents();
        EXPECT_TRUE(browser.grab().save(out + "/workbench-large-icons.png"));
    }

    // A target table that does not exist: the mappings kept and marked; with none to keep, the
    // panel keeps its place, disabled.
    const auto chooseTable = [&](TImpEdFrm &Editor, const char *Table) {
        // Registered first, because the click below opens the writer dialog and waits for it. The
        // handler picks SQLite, the sample database and the given table, then confirms with OK, so
        // the editor takes the new target over. Table is captured by value and dir by reference,
        // which is enough as the handler runs before the click returns.
        test::OnNextModal([&dir, Table](QWidget *Modal) {
            auto *writer = qobject_cast<TWriterPropFrm *>(Modal);
            ASSERT_NE(writer, nullptr);
            writer->KindButton(dtSqLite)->setChecked(true);
            test::NamedChild<TZelFileNameEdit>(*writer, "feDatabase").SetText(dir + "/sample.db");
            test::NamedChild<TZelDropDownComboBox>(*writer, "cbTarget").setCurrentText(Table);
            test::NamedChild<QPushButton>(*writer, "OKBtn").click();
        });
        Editor.tbTargetPropertiesClick();
        QCoreApplication::processEvents();
    };
    {
        // This window has the package loaded, so there are mappings to keep when the table turns
        // out to be missing. The block ends it before the second window, which loads no package
        // and so has none to keep, is created.
        TKoMainFrm window({"ferrolin"});
        window.resize(1280, 860);
        window.show();
        TImpEdFrm &editor = test::NamedChild<TZelTEdit>(window, "ZelTEdit1").Editor();
        editor.SetTemplateFileName(dir + "/customers.qpk");
        test::NamedChild<QTabWidget>(editor, "pc")
            .setCurrentWidget(&test::NamedChild<QWidget>(editor, "tsTarget"));
        chooseTable(editor, "no_such_table");
        test::NamedChild<QTableView>(editor, "gFieldsList").selectRow(3);
        QCoreApplication::processEvents();
        EXPECT_TRUE(window.grab().save(out + "/main-target-kept-mappings.png"));
    }
    TKoMainFrm window({"ferrolin"});
    window.setWindowTitle("Ferrolin (64bit)");
    window.resize(1280, 860);
    window.show();
    TImpEdFrm &editor = test::NamedChild<TZelTEdit>(window, "ZelTEdit1").Editor();
    test::NamedChild<QTabWidget>(editor, "pc")
        .setCurrentWidget(&test::NamedChild<QWidget>(editor, "tsTarget"));
    chooseTable(editor, "no_such_table");
    EXPECT_TRUE(window.grab().save(out + "/main-target-no-fields.png"));
    // One error for each call of chooseTable with the missing table: both windows report to the
    // same prompts, so the count is 2 and not 0 as in the other tests.
    EXPECT_EQ(prompts.Errors.size(), 2) << prompts.Errors.join("\n").toStdString();

    TCalculationPropFrm calculation(&window);
    calculation.show();
    // The script is shown but not run. It holds a comment, a function, numbers, a string and
    // keywords, so the picture shows how the editor colours Python once the type is chosen.
    test::NamedChild<QComboBox>(calculation, "cbScriptType").setCurrentText("Python");
    test::NamedChild<TTextEditorFrame>(calculation, "se")
        .SetText(
            "# the price with tax\ndef total(price, rate=0.2):\n    return round(price * (1 + rate), 2)\n"
            "Result = total(12.5, 'x' and 0.07)\n");
    test::NamedChild<QTabWidget>(calculation, "PageControl1")
        .setCurrentWidget(&test::NamedChild<QWidget>(calculation, "TabSheet1"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(calculation.grab().save(out + "/calculation-python.png"));
    calculation.reject();

    // The menu is looked up by its caption and not by its position; without a Help entry the
    // pointer stays null and the test stops below.
    QMenu *help = nullptr;
    for (QAction *action : window.menuBar()->actions())
        if (action->text() == "Help")
            help = action->menu();
    ASSERT_NE(help, nullptr);
    // popup() returns at once, where exec() would wait for a choice. An open menu is a window of
    // its own and would be missing from a grab of the main window, so the menu itself is grabbed.
    help->popup(window.mapToGlobal(QPoint(40, 20)));
    QCoreApplication::processEvents();
    EXPECT_TRUE(help->grab().save(out + "/main-help-menu.png"));
    help->hide();
    QDir::setCurrent(previous);
}

// The two previews are reached in different ways. The text preview is modal and is handled from
// inside OnNextModal, while PrintPreviewGrid returns with its window still open, and that window
// is then fetched through CurrentGridPreview().
TEST(Screenshots, ThePrintPreviews)
{
    test::EnsureApplication();
    test::RecordingPrompts prompts;
    const QString dir = test::CopySamplePackage();
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir);
    const QString out = QStringLiteral(FERROLIN_SCREENSHOTS_DIR);
    QDir().mkpath(out);

    TKoMainFrm window({"ferrolin"});
    window.resize(1280, 860);
    window.show();
    TImpEdFrm &editor = test::NamedChild<TZelTEdit>(window, "ZelTEdit1").Editor();
    editor.SetTemplateFileName(dir + "/customers.qpk");
    test::NamedChild<QTabWidget>(editor, "pc")
        .setCurrentWidget(&test::NamedChild<QWidget>(editor, "tsScript"));
    QCoreApplication::processEvents();
    // Starts as false, so the test fails both when the picture can't be saved and when no preview
    // opens at all.
    bool shot = false;
    test::OnNextModal([&](QWidget *Modal) {
        auto *form = qobject_cast<TSePrintPreviewFrm *>(Modal);
        ASSERT_NE(form, nullptr);
        // The offscreen screen does not maximise.
        form->resize(1100, 820);
        QCoreApplication::processEvents();
        shot = form->grab().save(out + "/print-preview-text.png");
        form->close();
    });
    test::NamedChild<TTextEditorFrame>(editor, "seScript").Command(TTextEditorFrame::ecPreview)->trigger();
    EXPECT_TRUE(shot);

    // The sample's target rows as a grid.
    QStandardItemModel model;
    model.setHorizontalHeaderLabels({"id", "name", "city", "status", "joined"});
    const char *rows[][5] = {{"1", "Ada Lovelace", "London", "active", "2024-01-15"},
                             {"2", "Alan Turing", "Manchester", "active", "2024-02-01"},
                             {"3", "Grace Hopper", "Arlington", "inactive", "2024-03-10"}};
    for (const auto &row : rows) {
        QList<QStandardItem *> items;
        for (const char *value : row)
            items.append(new QStandardItem(QString::fromUtf8(value)));
        // appendRow() hands the items over to the model, which deletes them. The grid does not own
        // the model; the model is declared first and so outlives it.
        model.appendRow(items);
    }
    QTableView grid;
    grid.setModel(&model);
    grid.resize(700, 300);
    ZelPrinting().PrintPreviewGrid(grid, "Customers");
    TzelPreviewFormEh *preview = ZelPrinting().CurrentGridPreview();
    // The pointer is not owned here and is checked before use, as it would be null if no preview
    // had opened.
    ASSERT_NE(preview, nullptr);
    preview->resize(1100, 820);
    QCoreApplication::processEvents();
    EXPECT_TRUE(preview->grab().save(out + "/print-preview-grid.png"));
    preview->close();
    EXPECT_TRUE(prompts.Errors.isEmpty()) << prompts.Errors.join("\n").toStdString();
    EXPECT_TRUE(prompts.Informations.isEmpty()) << prompts.Informations.join("\n").toStdString();
    QDir::setCurrent(previous);
}

// The query builder with two joined tables and its Data page, the import wizard's review page and
// the database connection dialog.
TEST(Screenshots, TheWorkbenchDialogs)
{
    test::EnsureApplication();
    test::RecordingPrompts prompts;
    const QString out = QStringLiteral(FERROLIN_SCREENSHOTS_DIR);
    QDir().mkpath(out);
    const QString dir = test::makeTempDir();
    const QString file = dir + "/sales.db";
    // Leaves an empty file, which SQLite accepts as a database without tables. The temporary QFile
    // is closed at the end of the statement, before the database is opened.
    QFile(file).open(QIODevice::WriteOnly);
    TDbLogon logon;
    logon.Database = file;
    const std::unique_ptr<TDbConnection> db = TDbConnection::Open(TDbKind::SQLite, logon);
    // The order counts: customers comes before orders, which refers to it, and the view comes
    // after the table it selects from. The reference from customer_id to customers gives the
    // builder the link for its join.
    for (const char *sql :
         {"CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT NOT NULL, city TEXT, status TEXT)",
          "CREATE TABLE orders (id INTEGER PRIMARY KEY, customer_id INTEGER REFERENCES customers (id), "
          "ordered_on DATE, total NUMERIC)",
          "CREATE VIEW big_orders AS SELECT * FROM orders WHERE total > 100",
          "INSERT INTO customers VALUES (1, 'Ann Lee', 'Oslo', 'active'), (2, 'Bob Ray', 'Rome', 'active'), "
          "(3, 'Cid Moe', 'Oslo', 'closed')",
          "INSERT INTO orders VALUES (10, 1, '2024-03-05', 120.5), (11, 1, '2024-04-01', 80), "
          "(12, 2, '2024-04-11', 310), (13, 3, '2024-05-20', 45.25)"})
        db->ExecDirect(QString::fromLatin1(sql));

    TReaderConnection c;
    c.ConnectionType = dsSqLite;
    c.Logon.Database = file;
    // The builders below receive a plain pointer to the provider, so it has to be connected before
    // the first of them and outlive both.
    std::unique_ptr<TQueryMetadataProvider> provider = CreateMetadataProvider(c);
    provider->Connect();
    {
        TfmAQBuilder builder(40, provider.get());
        builder.resize(1200, 800);
        builder.show();
        // ToggleField takes the object's number in the order of adding: customers is 0 and orders
        // is 1.
        builder.AddObject(QString(), "customers");
        builder.AddObject(QString(), "orders");
        builder.ToggleField(0, "name");
        builder.ToggleField(0, "city");
        builder.ToggleField(1, "ordered_on");
        builder.ToggleField(1, "total");
        // Fields are numbered in the order they were ticked: name, city, ordered_on, total, so
        // total is 3. The field is copied, changed and handed back through SetField(). Of the four
        // orders the criterion drops 45.25, and the descending sort leaves 310, 120.5 and 80 for
        // the Data page.
        TQbField total = builder.Query().Fields[3];
        total.Criteria = "> 50";
        total.Sort = soDescending;
        builder.SetField(3, total);
        QCoreApplication::processEvents();
        EXPECT_TRUE(builder.grab().save(out + "/query-builder.png"));
        test::NamedChild<QTabWidget>(builder, "pc").setCurrentIndex(1);
        QCoreApplication::processEvents();
        EXPECT_TRUE(builder.grab().save(out + "/query-builder-data.png"));
        test::NamedChild<QTabWidget>(builder, "pc").setCurrentIndex(0);

        // A union of two subqueries, the query tree showing both.
        builder.SetQueryTreeVisible(true);
        // The new subquery counts its objects from 0 again, so big_orders is object 0. Four fields
        // are ticked to match the four of the first query, since both sides of a union need the
        // same number of columns.
        builder.AddUnionSubquery();
        builder.AddObject(QString(), "big_orders");
        builder.ToggleField(0, "customer_id");
        builder.ToggleField(0, "ordered_on");
        builder.ToggleField(0, "total");
        builder.ToggleField(0, "id");
        QCoreApplication::processEvents();
        EXPECT_TRUE(builder.grab().save(out + "/query-builder-union.png"));

        // Both dialogs are opened with show() over the builder, so the test can select something,
        // take the picture and reject them without a modal handler.
        TQbAddObjectDialog addObject(builder.Metadata().Objects, &builder);
        addObject.show();
        test::NamedChild<QListWidget>(addObject, "lbTables").item(0)->setSelected(true);
        QCoreApplication::processEvents();
        EXPECT_TRUE(addObject.grab().save(out + "/query-builder-add-object.png"));
        addObject.reject();
        TQbMetadataEditor metadata(builder.Metadata(), {}, &builder);
        metadata.show();
        test::NamedChild<QTableWidget>(metadata, "gObjects").setCurrentCell(1, 1);
        QCoreApplication::processEvents();
        EXPECT_TRUE(metadata.grab().save(out + "/query-builder-metadata.png"));
        metadata.reject();
    }
    {
        // One table's rows: editable, a row being added, the search panel filtering.
        TfmAQBuilder builder(40, provider.get());
        builder.resize(1200, 600);
        builder.show();
        builder.AddObject(QString(), "customers");
        test::NamedChild<QTabWidget>(builder, "pc").setCurrentIndex(1);
        TQbDataPage &page = test::NamedChild<TQbDataPage>(builder, "DataPage");
        // The search panel is opened before its text is set. "Rome" matches Bob Ray alone, so the
        // picture has one row found beside the row being added.
        test::NamedChild<QAction>(page, "tbSearch").setChecked(true);
        test::NamedChild<QLineEdit>(page, "edSearch").setText("Rome");
        test::NamedChild<QTableView>(page, "DBGridEh1").setCurrentIndex(page.ResultModel().index(0, 1));
        test::NamedChild<QAction>(page, "tbAdd").trigger();
        // The row number is read from the grid after tbAdd, which makes the new row the current
        // one; a fixed number would depend on the filter. Column 1 is the name.
        page.ResultModel().setData(
            page.ResultModel().index(test::NamedChild<QTableView>(page, "DBGridEh1").currentIndex().row(), 1),
            "Dee Fox");
        QCoreApplication::processEvents();
        EXPECT_TRUE(builder.grab().save(out + "/query-builder-data-edit.png"));
        // Drops the row being added once the picture is taken, so the builder closes with no edit
        // pending.
        page.ResultModel().CancelAllEdits();
    }

    // The scope ends before the wizard opens the book, because libxlsxwriter writes the file only
    // when the workbook is closed.
    const QString book = dir + "/orders.xlsx";
    {
        test::TTestWorkbook workbook(book);
        lxw_worksheet *sheet = workbook.AddSheet("Orders");
        lxw_format *date = workbook.NumberFormat("dd/mm/yyyy");
        lxw_format *money = workbook.NumberFormat("#,##0.00");
        worksheet_write_string(sheet, 0, 0, "customer_id", nullptr);
        worksheet_write_string(sheet, 0, 1, "ordered_on", nullptr);
        worksheet_write_string(sheet, 0, 2, "total", nullptr);
        // Row 0 holds the headings, named as columns of orders, so data starts at 1. (r % 3) + 1
        // gives 2, 3, 1, 2, 3, 1, customers that exist; the dates run from 3 to 18 June in steps
        // of three days, and the totals fall from 1000 to about 166.67.
        for (int r = 1; r <= 6; ++r) {
            lxw_datetime d{2024, 6, r * 3, 0, 0, 0};
            worksheet_write_number(sheet, lxw_row_t(r), 0, (r % 3) + 1, nullptr);
            worksheet_write_datetime(sheet, lxw_row_t(r), 1, &d, date);
            worksheet_write_number(sheet, lxw_row_t(r), 2, 1000.0 / r, money);
        }
    }
    {
        // The target uses db and the wizard uses the target, so they are created in this order and
        // destroyed in reverse.
        std::unique_ptr<TImportTarget> target = CreateTableImportTarget(*db, "orders");
        TDatasetImportWizardFrm wizard(*target);
        wizard.show();
        // The pages are walked as a user would: past the first page, the file name on the second,
        // then two pages on to the one with btProcess. The name must be set before its page is
        // left.
        wizard.next();
        test::NamedChild<TZelFileNameEdit>(wizard, "edFileName").SetText(book);
        wizard.next();
        wizard.next();
        test::NamedChild<QPushButton>(wizard, "btProcess").click();
        QCoreApplication::processEvents();
        EXPECT_TRUE(wizard.grab().save(out + "/import-wizard-review.png"));
        wizard.reject();
    }

    TDBConnectionDlgFrm connection;
    TReaderConnection pg;
    pg.ConnectionType = dsPostgreSQL;
    pg.Description = "Sales warehouse";
    pg.Logon.Server = "db.example.com";
    pg.Logon.Port = 5432;
    pg.Logon.Database = "sales";
    pg.Logon.UserName = "reporter";
    pg.Logon.Password = "secret";
    pg.Tls.Mode = 1;
    connection.SetConnection(pg);
    // The texts are set on the labels directly, with fixed times, so this part of the picture is
    // the same from run to run.
    test::NamedChild<QLabel>(connection, "lCreated").setText("Created 2024-05-02 09:14 by ann");
    test::NamedChild<QLabel>(connection, "lUpdated").setText("Updated 2024-06-11 16:40 by bob");
    connection.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(connection.grab().save(out + "/connection-dialog.png"));
    // The same dialog is switched to another type, so the second picture shows how it changes for
    // Oracle. On a list that can't be edited, setCurrentText() has an effect only if the text is
    // one of its entries.
    test::NamedChild<QComboBox>(connection, "cbType").setCurrentText("Oracle Database");
    QCoreApplication::processEvents();
    EXPECT_TRUE(connection.grab().save(out + "/connection-dialog-oracle.png"));
    EXPECT_TRUE(prompts.Errors.isEmpty()) << prompts.Errors.join("\n").toStdString();
}

// The table browser on the sample's SQLite database with a previewed table, a query's result and
// the log, the result grouped by a column, and the history dialog.
TEST(Screenshots, TheTableBrowserOnTheSampleDatabase)
{
    test::EnsureApplication();
    test::RecordingPrompts prompts;
    const QString dir = test::CopySamplePackage();
    const QString db = dir + "/sample.db";
    // The rows go into this test's own copy of the database. Their cities and statuses are what
    // the queries and the grouping below show.
    test::Sqlite(db, "insert into customers values (1, 'Ada Lovelace', 'London', '2015-12-10', 'gold'), "
                     "(2, 'Alan Turing', 'Wilmslow', '2012-06-23', 'new'), (3, 'Grace Hopper', 'New York', "
                     "'2006-12-09', 'silver'), (5, 'Edsger Dijkstra', 'Nuenen', '2002-08-06', 'gold')");
    test::Sqlite(db, "create table visits (city varchar(40), visited date)");
    const QString out = QStringLiteral(FERROLIN_SCREENSHOTS_DIR);
    QDir().mkpath(out);

    TReaderConnection connection;
    connection.ConnectionType = dsSqLite;
    connection.Logon.Database = db;
    TTableBrowserFrm browser;
    browser.SetConnection(connection);
    browser.UpdateTablesList();
    browser.show();
    TSqlFrm &sql = test::NamedChild<TSqlFrm>(browser, "sql");
    sql.SelectTable("\"customers\"");
    sql.PreviewTable("\"customers\"");
    // GO on a line of its own parts the script into two statements. The update turns Alan Turing
    // from new to gold, so of the four rows inserted above three are gold and one is silver when
    // they are grouped later.
    sql.SetSqlText("select city, count(*) as customers\nfrom customers\ngroup by city\nGO\n"
                   "update customers set status = 'gold' where id = 2");
    sql.RunScript();
    // The script has run in between, so the table is previewed again to have its rows in the grid;
    // the cell chosen next is in the second row and second column.
    sql.PreviewTable("\"customers\"");
    test::NamedChild<QTableView>(sql, "grid").setCurrentIndex(sql.Result->index(1, 1));
    QCoreApplication::processEvents();
    EXPECT_TRUE(browser.grab().save(out + "/table-browser.png"));

    sql.SetSqlText("select city, count(*) as customers\nfrom customers\ngroup by city");
    sql.RunSql();
    // Hides the connections panel, which stays hidden for the pictures that follow.
    test::NamedChild<QAction>(sql, "tbShowConnections").setChecked(false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(browser.grab().save(out + "/workbench-result-and-log.png"));

    // The execution log's filter row keeps the statements that hold its text.
    QLineEdit &sqlFilter =
        *test::NamedChild<TZelFilterHeader>(sql, "FilterHeader").FilterBox(TSqlLogFrame::colSql);
    // The query with "group by" ran in the script and again on its own, so it stays in view, while
    // the update does not hold the text and is filtered out.
    sqlFilter.setText("group by");
    QCoreApplication::processEvents();
    EXPECT_TRUE(browser.grab().save(out + "/workbench-log-filter.png"));
    sqlFilter.clear();

    // The customers grouped by their status, one group open.
    test::NamedChild<QAction>(sql, "tbShowGroupping").setChecked(true);
    sql.PreviewTable("\"customers\"");
    auto &groups = test::NamedChild<TZelGroupedGrid>(sql, "gridGroups");
    // The column is found by its heading, so the test does not depend on where status stands in
    // the table. If none matched, no level would be added and the check below would stop the test.
    for (int c = 0; c < sql.Result->columnCount(); ++c)
        if (sql.Result->headerData(c, Qt::Horizontal).toString() == "status")
            groups.AddLevel(c);
    ASSERT_TRUE(groups.Grouped());
    groups.Tree()->expand(groups.Model()->index(0, 0));
    // Rows in the tree count from their parent: this is the first customer inside the first group,
    // in the second column. The group is expanded before, or the current row would not be visible.
    groups.Tree()->setCurrentIndex(groups.Model()->index(0, 1, groups.Model()->index(0, 0)));
    QCoreApplication::processEvents();
    EXPECT_TRUE(browser.grab().save(out + "/workbench-grouped.png"));
    test::NamedChild<QAction>(sql, "tbShowGroupping").setChecked(false);

    // A long line scrolled to its end, then replaced by a short text: the lines show from their start.
    const QString longLine = "select name, city, joined, status, id, name || ' of ' || city as label, "
                             "upper(name) as shout, lower(city) as quiet from customers where status "
                             "<> 'closed' order by joined desc, name";
    sql.SetSqlText(longLine);
    auto &editor = test::NamedChild<TTextEditorFrame>(sql, "se").Editor();
    // Line and position count from 0. The text is a single line, so its length is the position
    // after the last character, and making that visible scrolls the editor to the right.
    editor.setCursorPosition(0, int(longLine.size()));
    editor.ensureCursorVisible();
    QCoreApplication::processEvents();
    // The events run before this line, so the scrolling has taken place when the short text
    // arrives. A scroll offset kept from the long line would push these lines out of view.
    sql.SetSqlText("select *\nfrom customers\nwhere city = 'London'");
    QCoreApplication::processEvents();
    EXPECT_TRUE(browser.grab().save(out + "/workbench-long-line-replaced.png"));

    // Another theme: the panels and the grids' titles in its colours.
    sql.SetTheme(6);
    QCoreApplication::processEvents();
    EXPECT_TRUE(browser.grab().save(out + "/workbench-theme.png"));
    sql.SetTheme(0);

    bool shot = false;
    // ShowHistory() waits for its dialog, so the picture is taken and the dialog rejected in the
    // handler set beforehand.
    test::OnNextModal([&](QWidget *Modal) {
        QCoreApplication::processEvents();
        shot = Modal->grab().save(out + "/sql-history.png");
        static_cast<QDialog *>(Modal)->reject();
    });
    sql.ShowHistory();
    EXPECT_TRUE(shot);

    // The export's file dialog of the program's own, on the sample's folder.
    shot = false;
    // shot is true from the history dialog and was reset just above; otherwise the last check
    // would pass even if no file dialog opened.
    test::OnNextModal([&](QWidget *Modal) {
        QCoreApplication::processEvents();
        shot = Modal->grab().save(out + "/file-dialog-export.png");
        static_cast<QDialog *>(Modal)->reject();
    });
    TSaveFileChoice choice;
    choice.Filter = GridExportFilter();
    choice.FileName = dir + "/customers-export.csv";
    // The dialog class is called directly to bring the real file dialog up, with the export's
    // filter and a proposed name. The handler rejects it, so no file is chosen and nothing is
    // exported.
    TDialogPrompts().ChooseSaveFile(choice);
    EXPECT_TRUE(shot);
    test::NamedChild<QPushButton>(browser, "CancelBtn").click();
    EXPECT_TRUE(prompts.Errors.isEmpty()) << prompts.Errors.join("\n").toStdString();
}

} // namespace
