// The base dialogs' keyboard and closing rules, the compact tool bars, the find and replace
// dialogs' histories and stored options, and the file dialogs' size.

#include "ui/DefDlgUn.h"
#include "ui/DgUn.h"
#include "ui/DlgPCUn.h"
#include "ui/SePrintPreviewUn.h"
#include "ui/ZelEditorSearch.h"
#include "ui/ZelFormStorage.h"
#include "ui/ZelGridExport.h"
#include "ui/ZelGridPrinter.h"
#include "ui/ZelPrompts.h"
#include "ui/ZelTBU.h"
#include "ui/ZelTextPrinter.h"
#include "ui/dlgReplaceText.h"
#include "ui/zelPrvFrmEh.h"

#include <Qsci/qsciscintilla.h>

#include "support/FocusOrder.h"
#include "support/ModalHelpers.h"
#include "support/NamedChild.h"
#include "support/QtTestApplication.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace ferrolin;

namespace {

class Dialogs : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::EnsureApplication(); }
};

// A dialog with a grid whose OK action takes the first cell's text.
class TGridDialog : public TDlgFrm
{
public:
    TGridDialog()
    {
        auto *layout = new QVBoxLayout(Panel2);
        Grid = new QTableWidget(1, 2, Panel2);
        Grid->setItem(0, 0, new QTableWidgetItem(QStringLiteral("old")));
        layout->addWidget(Grid);
    }
    QTableWidget *Grid;
    QString Taken;

protected:
    void OKBtnClick() override
    {
        Taken = Grid->item(0, 0)->text();
        accept();
    }
};

// A dialog whose OK action accepts only when its line box holds text.
class TCheckingDialog : public TDlgFrm
{
public:
    TCheckingDialog()
    {
        auto *layout = new QVBoxLayout(Panel2);
        Line = new QLineEdit(Panel2);
        Memo = new QPlainTextEdit(Panel2);
        layout->addWidget(Line);
        layout->addWidget(Memo);
    }
    QLineEdit *Line;
    QPlainTextEdit *Memo;
    int OkRuns = 0;

protected:
    void OKBtnClick() override
    {
        ++OkRuns;
        if (!Line->text().isEmpty())
            accept();
    }
};

int RunWithKeys(QDialog &Dialog, QWidget *Focus, Qt::Key Key)
{
    test::OnNextModal([Focus, Key](QWidget *) {
        Focus->setFocus();
        QTest::keyClick(Focus, Key);
        // A dialog still open after the key is closed, so exec returns.
        if (QApplication::activeModalWidget())
            static_cast<QDialog *>(QApplication::activeModalWidget())->done(42);
    });
    return Dialog.exec();
}

TEST_F(Dialogs, EnterRunsTheOkActionExceptInAMultiLineBox)
{
    {
        TCheckingDialog dialog;
        EXPECT_EQ(RunWithKeys(dialog, dialog.Memo, Qt::Key_Return), 42) << "a multi-line box keeps its Enter";
        EXPECT_EQ(dialog.OkRuns, 0);
        EXPECT_EQ(dialog.Memo->toPlainText(), "\n");
    }
    {
        TCheckingDialog dialog;
        EXPECT_EQ(RunWithKeys(dialog, dialog.Line, Qt::Key_Return), 42) << "the OK action refused";
        EXPECT_EQ(dialog.OkRuns, 1);
    }
    {
        TCheckingDialog dialog;
        dialog.Line->setText("x");
        EXPECT_EQ(RunWithKeys(dialog, dialog.Line, Qt::Key_Enter), int(QDialog::Accepted));
    }
    {
        TDlgFrm plain;
        auto *line = new QLineEdit(&test::NamedChild<QWidget>(plain, "Panel2"));
        EXPECT_EQ(RunWithKeys(plain, line, Qt::Key_Return), int(QDialog::Accepted))
            << "no OK action of its own";
    }
    {
        TCheckingDialog dialog;
        dialog.Line->setText("x");
        EXPECT_EQ(RunWithKeys(dialog, dialog.Line, Qt::Key_Escape), int(QDialog::Rejected));
        EXPECT_EQ(dialog.OkRuns, 0);
    }
}

class TCountingDefDialog : public TDefDlgFrm
{
public:
    int Cancels = 0;
    int Oks = 0;

protected:
    void OKBtnClick(QObject *Sender) override
    {
        ++Oks;
        TDefDlgFrm::OKBtnClick(Sender);
    }
    void CancelBtnClick(QObject *Sender) override
    {
        ++Cancels;
        TDefDlgFrm::CancelBtnClick(Sender);
    }
};

// A value typed into a grid cell and not committed yet is what OK takes, also when OK comes without
// the focus leaving the cell (a shortcut, a button that takes no focus). Enter in the cell commits
// the cell and leaves the dialog open.
TEST_F(Dialogs, OkTakesTheValueTypedIntoAnOpenGridCell)
{
    for (const bool byEnter : {false, true}) {
        TGridDialog dialog;
        test::OnNextModal([&](QWidget *) {
            dialog.Grid->setCurrentCell(0, 0);
            dialog.Grid->editItem(dialog.Grid->item(0, 0));
            auto *editor = dialog.Grid->viewport()->findChild<QLineEdit *>();
            ASSERT_NE(editor, nullptr);
            editor->setText("new");
            if (byEnter) {
                QTest::keyClick(editor, Qt::Key_Return);
                QApplication::processEvents();
                EXPECT_TRUE(dialog.isVisible());
                EXPECT_EQ(dialog.Grid->item(0, 0)->text(), "new");
            }
            test::NamedChild<QPushButton>(dialog, "OKBtn").click();
            if (QApplication::activeModalWidget())
                static_cast<QDialog *>(QApplication::activeModalWidget())->done(42);
        });
        EXPECT_EQ(dialog.exec(), int(QDialog::Accepted)) << byEnter;
        EXPECT_EQ(dialog.Taken, "new") << byEnter;
    }
}

TEST_F(Dialogs, TheCancelActionRunsOnceHoweverTheDialogIsLeftButByOk)
{
    const auto leave = [](const std::function<void(TCountingDefDialog &)> &How) {
        auto dialog = std::make_unique<TCountingDefDialog>();
        TCountingDefDialog &d = *dialog;
        test::OnNextModal([&d, How](QWidget *) { How(d); });
        d.exec();
        return std::pair{d.Cancels, d.Oks};
    };
    EXPECT_EQ(leave([](TCountingDefDialog &D) { QTest::keyClick(&D, Qt::Key_Escape); }), std::pair(1, 0));
    EXPECT_EQ(leave([](TCountingDefDialog &D) { D.close(); }), std::pair(1, 0));
    EXPECT_EQ(leave([](TCountingDefDialog &D) { test::NamedChild<QPushButton>(D, "CancelBtn").click(); }),
              std::pair(1, 0));
    EXPECT_EQ(leave([](TCountingDefDialog &D) { test::NamedChild<QPushButton>(D, "OKBtn").click(); }),
              std::pair(0, 1));
}

TEST_F(Dialogs, DialogsWithTheDefaultStorageShareOnePosition)
{
    {
        TDlgFrm first;
        test::OnNextModal([&first](QWidget *) {
            first.move(123, 77);
            first.reject();
        });
        first.exec();
    }
    TCheckingDialog second;
    test::OnNextModal([&second](QWidget *) { second.reject(); });
    second.exec();
    EXPECT_EQ(second.pos(), QPoint(123, 77));
}

// A dialog that keeps its place opens where it was left, however often it is opened: the place
// saved is the one restored, the client area's (a window's frame is not known before it is on
// screen, so the client area is what a window can be put at).
TEST_F(Dialogs, ADialogOpenedTenTimesStaysWhereItWasLeft)
{
    {
        TDlgFrm dialog;
        test::OnNextModal([&dialog](QWidget *) {
            dialog.move(300, 200);
            dialog.reject();
        });
        dialog.exec();
        const QPoint client = dialog.geometry().topLeft();
        EXPECT_NE(client, dialog.pos()) << "the window has a frame";
        EXPECT_EQ(QPoint(LocalMachineStorage().Read("DlgFrm", "Left").toInt(),
                         LocalMachineStorage().Read("DlgFrm", "Top").toInt()),
                  client);
    }
    const std::function<std::unique_ptr<QDialog>()> makers[] = {
        [] { return std::make_unique<TDlgFrm>(); },
        [] {
            auto dialog = std::make_unique<TTextSearchDialog>();
            dialog->SetStorage(&CurrentUserStorage());
            return std::unique_ptr<QDialog>(std::move(dialog));
        },
    };
    for (const auto &make : makers) {
        {
            std::unique_ptr<QDialog> first = make();
            SCOPED_TRACE(first->metaObject()->className());
            QDialog *shown = first.get();
            test::OnNextModal([shown](QWidget *) {
                shown->move(211, 157);
                shown->reject();
            });
            first->exec();
        }
        for (int opening = 1; opening <= 10; ++opening) {
            std::unique_ptr<QDialog> dialog = make();
            SCOPED_TRACE(std::string(dialog->metaObject()->className()) + " opening " +
                         std::to_string(opening));
            QDialog *shown = dialog.get();
            QPoint at;
            test::OnNextModal([shown, &at](QWidget *) {
                at = shown->pos();
                shown->reject();
            });
            dialog->exec();
            EXPECT_EQ(at, QPoint(211, 157));
        }
    }
}

TEST_F(Dialogs, ToolBarsGetOneCompactHeight)
{
    QWidget frame;
    auto *dock = new QWidget(&frame);
    dock->setProperty(ToolBarDockProperty, true);
    dock->setFixedHeight(80);
    auto *bar = new QToolBar(dock);
    bar->setFixedHeight(60);
    QAction *action = bar->addAction("Run");
    bar->addSeparator();
    CompactToolBars(&frame);
    EXPECT_EQ(dock->height(), 30);
    EXPECT_EQ(bar->height(), 28);
    EXPECT_EQ(bar->widgetForAction(action)->height(), 24);
}

// Large buttons are 63 x 52; a caption that would be cut short at 63 widens its button until it
// shows whole, and one that fits leaves the button at 63.
TEST_F(Dialogs, LargeToolButtonsShowTheirCaptionsWhole)
{
    const struct
    {
        const char *Caption;
        bool Fits; // at 63 pixels, in the tests' font
    } cases[] = {
        {"Open", true},         {"Replace", true},     {"Preview", true},
        {"Auto Comp..", false}, {"Run Script", false}, {"Show the whole statement", false},
    };
    QWidget frame;
    auto *bar = new QToolBar(&frame);
    for (const auto &c : cases)
        bar->addAction(QString::fromLatin1(c.Caption));
    SizeToolBar(*bar, true);
    frame.resize(1200, 80);
    frame.show();
    QCoreApplication::processEvents();
    // The caption's strip, centred under the picture, as painted at a width.
    const auto caption = [](QToolButton &Button, int Width) {
        Button.setFixedWidth(Width);
        const QImage image = Button.grab().toImage();
        const int text = Button.fontMetrics().horizontalAdvance(Button.text());
        return image.copy(Width / 2 - text / 2 - 1, 30, text + 2, 20);
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Caption);
        auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(bar->actions().at(&c - cases)));
        ASSERT_NE(button, nullptr);
        const int width = button->width();
        EXPECT_EQ(button->height(), 52);
        if (c.Fits)
            EXPECT_EQ(width, 63);
        else
            EXPECT_GT(width, 63);
        // Painted 40 pixels wider, a whole caption looks the same.
        EXPECT_EQ(caption(*button, width), caption(*button, width + 40)) << "width " << width;
    }
}

// A shown window too narrow for its large bar grows until every control of the bar shows (a box on
// an overfull bar could not be reached at all), but never past its screen, and stays on it.
TEST_F(Dialogs, AWindowTooNarrowForItsLargeToolBarGrowsWithinItsScreen)
{
    const struct
    {
        const char *Name;
        int Buttons;
        bool Grows;
        bool ShowsAll;
    } cases[] = {
        {"a bar that fits", 2, false, true},
        {"a bar wider than the window", 6, true, true},
        {"a bar wider than the screen", 40, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // A side panel of its own width and a pane with the bar that takes the rest.
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto *side = new QWidget(&window);
        side->setFixedWidth(150);
        layout->addWidget(side);
        auto *pane = new QWidget(&window);
        layout->addWidget(pane, 1);
        auto *paneLayout = new QVBoxLayout(pane);
        auto *bar = new QToolBar(pane);
        paneLayout->addWidget(bar);
        paneLayout->addStretch();
        for (int i = 0; i < c.Buttons; ++i)
            bar->addAction(QStringLiteral("Run"));
        auto *box = new QSpinBox;
        bar->addWidget(box);
        window.resize(500, 300);
        window.move(150, 100);
        window.show();
        QCoreApplication::processEvents();
        SizeToolBar(*bar, true);
        QCoreApplication::processEvents();
        const QRect room = window.screen()->availableGeometry();
        EXPECT_EQ(window.width() > 500, c.Grows) << window.width();
        EXPECT_EQ(box->isVisible(), c.ShowsAll);
        EXPECT_LE(window.frameGeometry().width(), room.width());
        EXPECT_TRUE(room.contains(window.frameGeometry())) << window.x() << "," << window.width();
    }
}

TEST_F(Dialogs, SearchHistoryKeepsTheNewestFirstAndTheStoreRestoresOptions)
{
    TAppRegistryStorage &storage = CurrentUserStorage();
    const auto search = [&storage](const QString &Text, bool Ok, bool CaseSensitive) {
        TTextReplaceDialog dialog;
        dialog.SetStorage(&storage);
        dialog.SetSearchText(Text);
        dialog.SetReplaceText(Text + "!");
        test::OnNextModal([&dialog, Ok, CaseSensitive, Text](QWidget *) {
            dialog.SetSearchText(Text);
            dialog.SetSearchCaseSensitive(CaseSensitive);
            Ok ? dialog.accept() : dialog.reject();
        });
        dialog.exec();
        return std::pair{dialog.SearchTextHistory(), dialog.ReplaceTextHistory()};
    };
    search("abc", true, true);
    search("xyz", true, true);
    EXPECT_EQ(search("abc", true, true).first, "abc\r\nxyz");
    EXPECT_EQ(search("", true, true).first, "abc\r\nxyz") << "an empty text changes no list";
    EXPECT_EQ(search("zzz", false, true).first, "abc\r\nxyz") << "Cancel leaves the lists";

    // A new dialog opens with what was stored, whatever the opener set.
    {
        TTextSearchDialog first;
        first.SetStorage(&storage);
        test::OnNextModal([&first](QWidget *) {
            first.SetSearchCaseSensitive(true);
            first.accept();
        });
        first.exec();
    }
    TTextSearchDialog next;
    next.SetStorage(&storage);
    next.SetSearchCaseSensitive(false);
    next.SetSearchText("set by the opener");
    test::OnNextModal([&next](QWidget *) { next.reject(); });
    next.exec();
    EXPECT_TRUE(next.SearchCaseSensitive());

    TTextSearchDialog twelve;
    QStringList many;
    for (int i = 0; i < 12; ++i)
        many.append(QString::number(i));
    twelve.SetSearchTextHistory(many.join("\n"));
    EXPECT_EQ(twelve.SearchTextHistory().split("\r\n").size(), 10);
}

// A form of fields in a dialog's client area, as descendants of the base dialogs build them.
void AddFields(QWidget *Area, const QString &Prefix)
{
    auto *form = new QFormLayout(Area);
    for (const char *name : {"first", "second"}) {
        auto *line = new QLineEdit(Area);
        line->setObjectName(Prefix + name);
        form->addRow(QString::fromLatin1(name), line);
    }
    auto *check = new QCheckBox(QStringLiteral("an option"), Area);
    check->setObjectName(Prefix + "option");
    form->addRow(check);
}

// Every dialog opens on its first field, and Tab walks it in the order its fields are read on screen,
// the buttons last.
TEST_F(Dialogs, TabWalksEveryDialogInTheOrderItsFieldsAreShown)
{
    std::vector<std::unique_ptr<QDialog>> dialogs;
    dialogs.push_back(std::make_unique<TTextSearchDialog>());
    dialogs.push_back(std::make_unique<TTextReplaceDialog>());
    auto plain = std::make_unique<TDlgFrm>();
    AddFields(&test::NamedChild<QWidget>(*plain, "Panel2"), "plain ");
    dialogs.push_back(std::move(plain));
    auto paged = std::make_unique<TDlgPCFrm>();
    AddFields(&test::NamedChild<QWidget>(*paged, "TS1"), "paged ");
    dialogs.push_back(std::move(paged));
    auto pictured = std::make_unique<TDefDlgFrm>();
    AddFields(&test::NamedChild<QWidget>(*pictured, "TabSheet1"), "pictured ");
    dialogs.push_back(std::move(pictured));
    QsciScintilla text;
    text.setText("first\nsecond\n");
    TZelTextPrinter printer;
    dialogs.push_back(std::make_unique<TSePrintPreviewFrm>(printer, text));
    QStandardItemModel rows;
    rows.setHorizontalHeaderLabels({"No", "Name"});
    for (int row = 1; row <= 3; ++row)
        rows.appendRow({new QStandardItem(QString::number(row)), new QStandardItem("Name")});
    QTableView grid;
    grid.setModel(&rows);
    auto gridPreview =
        std::make_unique<TzelPreviewFormEh>(std::make_unique<TZelGridPrinter>(VisibleGrid(grid), "Rows"));
    gridPreview->Produce();
    dialogs.push_back(std::move(gridPreview));
    for (const std::unique_ptr<QDialog> &dialog : dialogs) {
        SCOPED_TRACE(dialog->metaObject()->className());
        ASSERT_TRUE(test::ShowForKeys(dialog.get()));
        const QList<QWidget *> shown = test::VisualOrder(dialog.get());
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(test::WidgetNames({test::GroupStop(QApplication::focusWidget())}),
                  test::WidgetNames({shown.first()}))
            << "it opens on its first field";
        EXPECT_EQ(test::WidgetNames(test::TabChain(dialog.get(), shown.first())), test::WidgetNames(shown));
        dialog->hide();
    }
}

// The replacement is typed where the user expects it: the search text, Tab, the replacement, Enter.
TEST_F(Dialogs, TheReplacementTypedAfterTabIsWhatReplaces)
{
    QsciScintilla editor;
    editor.setText("UPDATE customers SET name = trim(name)");
    SearchSettings() = TSearchSettings();
    test::OnNextModal([](QWidget *Modal) {
        auto *dialog = qobject_cast<TTextReplaceDialog *>(Modal);
        ASSERT_NE(dialog, nullptr);
        dialog->SetSearchText(QString());
        dialog->SetReplaceText(QString());
        // On a loaded machine the modal may not be active yet, and keys then reach no widget.
        ASSERT_TRUE(test::ShowForKeys(dialog));
        test::NamedChild<QComboBox>(*dialog, "cbSearchText").setFocus();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClicks(QApplication::focusWidget(), "trim");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), "TRIM");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (QApplication::activeModalWidget() == dialog)
            dialog->reject();
    });
    ShowEditorSearchDialog(true, editor);
    EXPECT_EQ(SearchSettings().ReplacementText, "TRIM");
    EXPECT_EQ(editor.text(), "UPDATE customers SET name = TRIM(name)");
}

// Each file dialog opens on the details of its folder's files, large enough to show every column
// of the list whole.
TEST_F(Dialogs, FileDialogsShowTheColumnsOfTheirListWhole)
{
    const QString folder = test::makeTempDir();
    QFile file(folder + "/a file with a rather long name to show.csv");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QDir(folder).mkdir("a folder"));
    TDialogPrompts prompts;
    const struct
    {
        const char *Name;
        std::function<void()> Open;
    } cases[] = {
        {"open", [&] { prompts.OpenFileName("Text|*.csv", folder); }},
        {"save", [&] { prompts.SaveFileName("Text|*.csv", "csv"); }},
        {"folder", [&] { prompts.DirectoryName(folder); }},
        {"export",
         [&] {
             TSaveFileChoice choice;
             choice.Filter = GridExportFilter();
             choice.FileName = folder + "/export.csv";
             prompts.ChooseSaveFile(choice);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        bool seen = false;
        test::OnNextModal([&](QWidget *Modal) {
            auto *dialog = qobject_cast<QFileDialog *>(Modal);
            ASSERT_NE(dialog, nullptr);
            seen = true;
            auto *list = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
            ASSERT_NE(list, nullptr);
            EXPECT_TRUE(list->isVisible());
            QHeaderView *header = list->header();
            ASSERT_GE(header->count(), 4);
            const QAbstractItemView *view = list;
            // Every column as wide as its values (the names at least as wide as the one file's),
            // and all of them within the list.
            const auto whole = [&] {
                int width = 0;
                for (int column = 0; column < header->count(); ++column) {
                    if (header->isSectionHidden(column))
                        continue;
                    if (header->sectionSize(column) < view->sizeHintForColumn(column))
                        return false;
                    width += header->sectionSize(column);
                }
                return list->model()->rowCount(list->rootIndex()) > 0 && width <= list->viewport()->width();
            };
            EXPECT_TRUE(QTest::qWaitFor(whole, 5000));
            for (int column = 0; column < header->count(); ++column)
                EXPECT_GE(header->sectionSize(column), view->sizeHintForColumn(column)) << column;
            dialog->reject();
        });
        c.Open();
        EXPECT_TRUE(seen);
    }
}

// The export takes the file type of the extension typed, whichever type the dialog shows; a name
// with no known extension keeps the type chosen.
TEST_F(Dialogs, TheExportTakesTheFileTypeOfTheExtensionTyped)
{
    const QString folder = test::makeTempDir();
    const struct
    {
        const char *Typed;
        int Chosen;
        int Expected;
    } cases[] = {{"orders.xlsx", 0, 3}, {"orders.CSV", 1, 0}, {"orders.tab", 5, 1}, {"orders.txt", 4, 4}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Typed);
        test::OnNextModal([&](QWidget *Modal) {
            auto *dialog = qobject_cast<QFileDialog *>(Modal);
            ASSERT_NE(dialog, nullptr);
            // Typed into the name box as a user types it, with Enter.
            dialog->setDirectory(folder);
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromLatin1(c.Typed));
            QTest::keyClick(name, Qt::Key_Return);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog took no name";
                dialog->reject();
            }
        });
        TSaveFileChoice choice;
        choice.Filter = GridExportFilter();
        choice.FilterIndex = c.Chosen;
        ASSERT_TRUE(TDialogPrompts().ChooseSaveFile(choice));
        EXPECT_EQ(QFileInfo(choice.FileName).fileName(), c.Typed);
        EXPECT_EQ(choice.FilterIndex, c.Expected);
    }
}

} // namespace
