// Pictures of the main window with the sample package on each editor page, of the progress window
// after the sample run, and of the log and rejected-records views, written into build/screenshots.

#include "editor/ImpEdUnit.h"
#include "editor/ReaderPropUn.h"
#include "editor/ZelTEdit.h"
#include "editor/zelProgrUn.h"
#include "shell/KoMainUn.h"

#include "support/ModalHelpers.h"
#include "support/QtTestApplication.h"
#include "support/RecordingPrompts.h"
#include "support/SamplePackage.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

TEST(Screenshots, TheMainWindowsWithTheSamplePackage)
{
    test::EnsureApplication();
    test::RecordingPrompts prompts;
    const QString dir = test::CopySamplePackage();
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir);
    qputenv("FERROLIN_COMMON_DOCUMENTS", dir.toUtf8());
    const QString out = QStringLiteral(FERROLIN_SCREENSHOTS_DIR);
    QDir().mkpath(out);

    TKoMainFrm window({"ferrolin"});
    window.setWindowTitle("Ferrolin (64bit)");
    window.resize(1280, 860);
    window.show();
    TImpEdFrm &editor = window.ZelTEdit1->Editor();
    editor.SetTemplateFileName(dir + "/customers.qpk");
    editor.gFieldsList->selectRow(2);
    const auto shoot = [&](QWidget *Page, const char *Name) {
        editor.pc->setCurrentWidget(Page);
        QCoreApplication::processEvents();
        const QString file = out + "/" + QString::fromLatin1(Name) + ".png";
        EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
    };
    shoot(editor.tsTarget, "main-target-table");
    shoot(editor.tsSql, "main-sql");
    shoot(editor.tsScript, "main-template");

    editor.pc->setCurrentWidget(editor.tsLog);
    test::OnNextModal(
        [&out](QWidget *Modal) {
            EXPECT_TRUE(Modal->grab().save(out + "/progress-after-run.png"));
            static_cast<TProgresFrm *>(Modal)->BtnCancel->click();
        },
        [](QWidget *Modal) {
            auto *progress = qobject_cast<TProgresFrm *>(Modal);
            return progress && progress->BtnCancel->text() == "Close";
        });
    const TRunOutcome outcome = editor.ExecuteScript();
    EXPECT_EQ(outcome.Code, recSucceeded) << outcome.Message.toStdString();
    shoot(editor.tsLog, "main-transformation-log");
    shoot(editor.tsRejected, "main-rejected-records");
    EXPECT_TRUE(prompts.Errors.isEmpty()) << prompts.Errors.join("\n").toStdString();

    // The reader dialog on a text, a database, an Excel and a mail source, each on its connection
    // (or text) tab and on the general tab for the first.
    const auto reader = [&](const TReaderConnection &Connection, QWidget *TReaderPropFrm::*Tab,
                            const char *Name) {
        TReaderPropFrm dialog;
        dialog.SetConnection(Connection);
        dialog.show();
        dialog.PageControl1->setCurrentWidget(dialog.*Tab);
        QCoreApplication::processEvents();
        const QString file = out + "/" + QString::fromLatin1(Name) + ".png";
        EXPECT_TRUE(dialog.grab().save(file)) << file.toStdString();
    };
    TReaderConnection text = editor.GetRConnection();
    reader(text, &TReaderPropFrm::tsGeneral, "reader-general");
    reader(text, &TReaderPropFrm::tsText, "reader-text");
    TReaderConnection database;
    database.ConnectionType = dsSqLite;
    database.DataBase = dir + "/sample.db";
    database.IsTable = true;
    database.Tables = "\"\"\"customers\"\"\"";
    database.ShowSystemTables = true;
    reader(database, &TReaderPropFrm::tsODBC, "reader-database");
    reader(database, &TReaderPropFrm::tsSourceData, "reader-database-tables");
    TReaderConnection excel;
    excel.ConnectionType = dsExcel;
    excel.SourceFile = dir + "/book.xlsx";
    excel.HeaderLines = 1;
    excel.IsTable = true;
    excel.Tables = "Sheet1";
    reader(excel, &TReaderPropFrm::tsODBC, "reader-excel");
    TReaderConnection mail;
    mail.ConnectionType = dsImap;
    mail.Server = "mail.example.com";
    mail.Port = 993;
    mail.TLS = 2;
    mail.DataBase = "INBOX";
    mail.UserName = "reader";
    mail.Password = "secret";
    reader(mail, &TReaderPropFrm::tsODBC, "reader-mail");
    QDir::setCurrent(previous);
}

} // namespace
