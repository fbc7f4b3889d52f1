// The table browser and its SQL workbench as a user meets them, offscreen with recorded prompts:
// the tables of each database kind listed, previewed and counted (a name with a quote and a blank
// among them), a statement, a script that stops at its failing statement, the selection alone,
// edits through the grid, a read-only result that says so, the history after a restart, the
// stored SQL text over the opener's, the result grid grouped by a column, and the record view.
#include "support/TestBackends.h"

#include "foundation/ZelException.h"
#include "platform/workbook/Workbook.h"
#include "query/SqlConnection.h"
#include "query/SqlNames.h"
#include "query/SqlResultModel.h"
#include "ui/SqlLogFrameUn.h"
#include "ui/TextEditorFrameUn.h"
#include "ui/ZelFormStorage.h"
#include "ui/ZelGroupedGrid.h"
#include "ui/ZelGroupingModel.h"
#include "ui/ZelGroupingPanel.h"
#include "workbench/import/DatasetImportWizardUn.h"
#include "workbench/sql/SqlSelectDlgUn.h"
#include "workbench/sql/SqlUn.h"
#include "workbench/sql/TableBrowserUn.h"

#include "support/FocusOrder.h"
#include "support/ModalHelpers.h"
#include "support/ModelTester.h"
#include "support/NamedChild.h"
#include "support/QStringPrinter.h"
#include "support/QtTestApplication.h"
#include "support/RecordingPrompts.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTreeView>

namespace ferrolin::test {
namespace {

class WorkbenchTest : public testing::TestWithParam<TTestBackend>
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        FERROLIN_REQUIRE_BACKEND(backend, GetParam());
        Connection = backend.readerConnection();
        Db = std::make_unique<TSqlConnection>(Connection);
        Table = TestTable("tb");
        Exec(QStringLiteral("drop table ") + Table, true);
        Exec(QStringLiteral("create table %1 (id int not null primary key, name varchar(20))").arg(Table));
        Exec(QStringLiteral("insert into %1 (id, name) values (1, 'one')").arg(Table));
        Browser = std::make_unique<TTableBrowserFrm>();
        Browser->SetConnection(Connection);
        Sql = &test::NamedChild<TSqlFrm>(*Browser, "sql");
    }

    void TearDown() override
    {
        Browser.reset();
        if (Db)
            for (const QString &table : Dropped << Table)
                Exec(QStringLiteral("drop table ") + table, true);
    }

    void Exec(const QString &Statement, bool MayFail = false)
    {
        try {
            Db->Run(Statement, false);
        } catch (const EZelError &e) {
            if (!MayFail)
                ADD_FAILURE() << Statement.toStdString() << ": " << e.message().toStdString();
        }
    }
    QStringList Column(const QString &Query)
    {
        QStringList values;
        std::unique_ptr<TDbQuery> c = Db->Run(Query, true);
        while (c && c->Next())
            values << c->Text(0).trimmed();
        return values;
    }
    // The listed name of a table created under a raw name: its last part names the same table.
    QString Listed(const QString &Raw)
    {
        const QString stored = TableNameParts(Connection, QuoteTableName(Connection, Raw)).constLast().Stored;
        for (const QString &name : Sql->Tables())
            if (TableNameParts(Connection, name).constLast().Stored.compare(stored, Qt::CaseInsensitive) == 0)
                return name;
        return QString();
    }
    TSqlResultModel &Grid() { return *Sql->Result; }
    TSqlLogFrame &Log() const { return test::NamedChild<TSqlLogFrame>(*Sql, "LogPanel"); }
    QString LastLog(TSqlLogFrame::TColumn Column) { return Log().Cell(Log().RowCount() - 1, Column); }

    RecordingPrompts Prompts;
    TReaderConnection Connection;
    std::unique_ptr<TSqlConnection> Db;
    std::unique_ptr<TTableBrowserFrm> Browser;
    TSqlFrm *Sql = nullptr;
    QString Table;
    QStringList Dropped;
};

TEST_P(WorkbenchTest, TablesAreListedPreviewedAndCountedAQuotedNameAmongThem)
{
    const QString raw = QStringLiteral("it's a \"t\" ") + Table.right(4);
    const QString quoted = QuoteTableName(Connection, raw);
    Dropped << quoted;
    Exec(QStringLiteral("drop table ") + quoted, true);
    Exec(QStringLiteral("create table %1 (id int not null primary key, name varchar(20))").arg(quoted));
    Exec(QStringLiteral("insert into %1 (id, name) values (7, 'seven')").arg(quoted));
    Browser->UpdateTablesList();
    const QString plain = Listed(Table);
    const QString odd = Listed(raw);
    ASSERT_FALSE(plain.isEmpty()) << Sql->Tables().join(", ").toStdString();
    ASSERT_FALSE(odd.isEmpty()) << Sql->Tables().join(", ").toStdString();

    for (const QString &name : {plain, odd}) {
        Sql->SelectTable(name);
        Sql->PreviewTable(name);
        EXPECT_EQ(Log().Status(Log().RowCount() - 1), 0) << LastLog(TSqlLogFrame::colMessage).toStdString();
        EXPECT_EQ(Grid().rowCount(), 1) << name.toStdString();
        EXPECT_FALSE(Grid().ReadOnly()) << Grid().Target().Reason.toStdString();
        // The editor keeps its text; the count goes into it and runs from there.
        EXPECT_TRUE(Sql->SqlText().isEmpty());
    }
    Sql->SetSqlText(TableCountSql(Connection, odd));
    Sql->RunSql();
    ASSERT_EQ(Grid().rowCount(), 1);
    EXPECT_EQ(Grid().Text(0, 0).trimmed(), QStringLiteral("1"));
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join("\n").toStdString();
}

TEST_P(WorkbenchTest, AScriptStopsAtItsFailingStatementAndASelectionRunsAlone)
{
    Sql->SetSqlText(QStringLiteral("insert into %1 (id, name) values (10, 'a')\nGO\n-- the second one fails\n"
                                   "insert into no_such_table_here (id) values (1)\nGO\n"
                                   "insert into %1 (id, name) values (11, 'b')")
                        .arg(Table));
    Sql->RunScript();
    ASSERT_EQ(Log().RowCount(), 2);
    EXPECT_EQ(Log().Status(0), 0);
    EXPECT_EQ(Log().Status(1), 2);
    EXPECT_TRUE(LastLog(TSqlLogFrame::colMessage).startsWith(QLatin1String("Statement 2 of 3 (line 3): ")))
        << LastLog(TSqlLogFrame::colMessage).toStdString();
    EXPECT_TRUE(LastLog(TSqlLogFrame::colMessage).endsWith(QLatin1String("The script stopped here.")));
    EXPECT_EQ(Column(QStringLiteral("select id from %1 order by id").arg(Table)), (QStringList{"1", "10"}));

    // Only the selected statement runs, by either command; Run SQL runs a query into the grid.
    QsciScintilla &editor = test::NamedChild<TTextEditorFrame>(*Sql, "se").Editor();
    Sql->SetSqlText(QStringLiteral("insert into %1 (id, name) values (20, 'x')\nGO\n"
                                   "insert into %1 (id, name) values (21, 'y')")
                        .arg(Table));
    editor.setSelection(2, 0, 2, editor.lineLength(2));
    Sql->RunScript();
    Sql->SetSqlText(QStringLiteral("select name from %1 where id = 21\nGO\nselect 1 from %1").arg(Table));
    editor.setCursorPosition(0, 3);
    Sql->RunSql();
    EXPECT_EQ(Column(QStringLiteral("select id from %1 order by id").arg(Table)),
              (QStringList{"1", "10", "21"}));
    ASSERT_EQ(Grid().rowCount(), 1);
    EXPECT_EQ(Grid().Text(0, 0), QStringLiteral("y"));
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join("\n").toStdString();
}

// Both export commands of the result grid write each value in a workbook cell of its kind, as the
// rows come from the database: numbers, dates, times and date-times as numbers with their formats.
TEST_P(WorkbenchTest, TheResultGridExportsAWorkbookWithValuesOfTheirKind)
{
    const TTestBackend backend = GetParam();
    const bool mariaDb = backend == TTestBackend::MariaDB;
    const QString typed = Table + QStringLiteral("_x");
    Dropped << typed;
    Exec(QStringLiteral("create table %1 (id int not null primary key, amount numeric(10,2), ratio double "
                        "precision, on_day date, at_time time, stamp %2, ok %3, name varchar(20))")
             .arg(typed, mariaDb ? QStringLiteral("datetime") : QStringLiteral("timestamp"),
                  backend == TTestBackend::SQLite || backend == TTestBackend::OdbcSQLite
                      ? QStringLiteral("bool")
                      : QStringLiteral("boolean")));
    Exec(QStringLiteral(
             "insert into %1 values (7, 12.50, 0.25, '2024-03-05', '13:45:30', '2024-03-05 06:07:08', "
             "%2, 'seven')")
             .arg(typed, backend == TTestBackend::SQLite || backend == TTestBackend::OdbcSQLite
                             ? QStringLiteral("1")
                             : QStringLiteral("true")));
    Sql->SetSqlText(QStringLiteral("select * from %1").arg(typed));
    Sql->RunSql();
    ASSERT_EQ(Grid().rowCount(), 1) << LastLog(TSqlLogFrame::colMessage).toStdString();

    const QString dir = makeTempDir();
    Prompts.Answers = {dir + QStringLiteral("/export.xlsx"), dir + QStringLiteral("/excel.xlsx")};
    test::NamedChild<QAction>(*Sql, "tbExport").trigger();
    test::NamedChild<QAction>(*Sql, "tbExcel").trigger();
    ASSERT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join("\n").toStdString();
    for (const QString &file : {dir + QStringLiteral("/export.xlsx"), dir + QStringLiteral("/excel.xlsx")}) {
        std::unique_ptr<TWorkbook> book = TWorkbook::Open(file);
        std::vector<TWorkbookCell> cells;
        book->ReadRows(1, [&](int Row, const std::vector<TWorkbookCell> &Cells) {
            if (Row == 2)
                cells = Cells;
            return true;
        });
        ASSERT_EQ(cells.size(), 8u) << file.toStdString();
        struct TCase
        {
            const char *Column;
            TCellKind Kind;
            const char *Shown;
        };
        // A MariaDB boolean is a small integer; PostgreSQL's ODBC driver hands Booleans over as
        // the characters "1" and "0".
        const bool odbcPg = backend == TTestBackend::OdbcPostgreSQL;
        const TCase cases[] = {
            {"id", TCellKind::Number, "7"},
            {"amount", TCellKind::Number, "12.5"},
            {"ratio", TCellKind::Number, "0.25"},
            {"on_day", TCellKind::Number, "05/03/2024"},
            {"at_time", TCellKind::Number, "13:45:30"},
            {"stamp", TCellKind::Number, "05/03/2024 06:07:08"},
            {"ok", mariaDb ? TCellKind::Number : TCellKind::Text, mariaDb || odbcPg ? "1" : "True"},
            {"name", TCellKind::Text, "seven"},
        };
        for (size_t i = 0; i < cells.size(); ++i) {
            EXPECT_EQ(cells[i].Kind, cases[i].Kind) << cases[i].Column << " " << cells[i].Text.toStdString();
            EXPECT_EQ(book->DisplayText(cells[i]), QString::fromLatin1(cases[i].Shown)) << cases[i].Column;
        }
    }
}

FERROLIN_SQL_BACKENDS(WorkbenchTest);

class SqliteWorkbenchTest : public WorkbenchTest
{};

TEST_P(SqliteWorkbenchTest, GridEditsAreWrittenAndDeletesAsked)
{
    Sql->PreviewTable(Table);
    QTableView &grid = test::NamedChild<QTableView>(*Sql, "grid");
    grid.setCurrentIndex(Grid().index(0, 1));
    ASSERT_TRUE(Grid().setData(Grid().index(0, 1), QStringLiteral("uno")));
    Sql->AddRecord();
    // Leaving the edited row wrote it.
    EXPECT_EQ(Column(QStringLiteral("select name from %1").arg(Table)), QStringList{"uno"});
    const int added = grid.currentIndex().row();
    ASSERT_TRUE(Grid().setData(Grid().index(added, 0), 2));
    ASSERT_TRUE(Grid().setData(Grid().index(added, 1), QStringLiteral("two")));
    EXPECT_TRUE(Sql->PostRecords());
    EXPECT_EQ(Column(QStringLiteral("select id from %1 order by id").arg(Table)), (QStringList{"1", "2"}));

    grid.setCurrentIndex(Grid().index(0, 0));
    grid.selectRow(0);
    Prompts.ConfirmAnswers = {false, true};
    Sql->DeleteRecords();
    EXPECT_EQ(Grid().rowCount(), 2);
    Sql->DeleteRecords();
    EXPECT_EQ(Prompts.Confirmations, (QStringList{"Delete selected records?", "Delete selected records?"}));
    EXPECT_EQ(Grid().rowCount(), 1);
    EXPECT_EQ(Column(QStringLiteral("select count(*) from %1").arg(Table)), QStringList{"1"});

    // An edit not written yet is not lost to the next preview: kept, or dropped when the user says so.
    const QString written = Grid().Text(0, 1);
    ASSERT_TRUE(Grid().setData(Grid().index(0, 1), QStringLiteral("kept")));
    Prompts.SaveAnswers = {saCancel, saDiscard};
    Sql->PreviewTable(Table);
    EXPECT_EQ(Grid().Text(0, 1), QStringLiteral("kept"));
    Sql->PreviewTable(Table);
    EXPECT_EQ(Prompts.Questions.size(), 2);
    EXPECT_EQ(Grid().Text(0, 1), written);
    EXPECT_FALSE(Grid().HasPendingEdits());
    // Esc on the grid drops the edits of the current row.
    ASSERT_TRUE(Grid().setData(Grid().index(0, 1), QStringLiteral("dropped")));
    grid.setCurrentIndex(Grid().index(0, 1));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&grid, &escape);
    EXPECT_FALSE(Grid().HasPendingEdits());
    EXPECT_EQ(Grid().Text(0, 1), written);
}

// The record view beside the grid: the current row's values by column name, following the
// current row, and an edit in it written to the table as one in the grid is.
TEST_P(SqliteWorkbenchTest, TheRecordViewShowsAndEditsTheCurrentRow)
{
    Exec(QStringLiteral("insert into %1 (id, name) values (2, 'two'), (3, 'three')").arg(Table));
    Sql->PreviewTable(Table);
    ASSERT_EQ(Grid().rowCount(), 3);
    QTableView &grid = test::NamedChild<QTableView>(*Sql, "grid");
    QTableView &record = test::NamedChild<QTableView>(*Sql, "vgrid");
    QAbstractItemModel &values = *record.model();
    const auto recordCheck = ModelTester(values);
    const auto shown = [&values] {
        QStringList row;
        for (int r = 0; r < values.rowCount(); ++r)
            row << values.headerData(r, Qt::Vertical).toString() + u'=' +
                       values.index(r, 0).data().toString();
        return row;
    };
    EXPECT_EQ(shown(), (QStringList{"id=1", "name=one"})) << "a new result shows its first row";
    grid.setCurrentIndex(Grid().index(2, 1));
    EXPECT_EQ(shown(), (QStringList{"id=3", "name=three"}));
    grid.setCurrentIndex(Grid().index(1, 0));
    EXPECT_EQ(shown(), (QStringList{"id=2", "name=two"}));

    // Edited in the record view: the grid shows it, and leaving the row writes it.
    ASSERT_TRUE(values.flags(values.index(1, 0)) & Qt::ItemIsEditable);
    ASSERT_TRUE(values.setData(values.index(1, 0), QStringLiteral("zwei")));
    EXPECT_EQ(Grid().Text(1, 1), QStringLiteral("zwei"));
    grid.setCurrentIndex(Grid().index(0, 0));
    EXPECT_EQ(Column(QStringLiteral("select name from %1 order by id").arg(Table)),
              (QStringList{"one", "zwei", "three"}));
    // Edited in the grid: the record view shows it.
    ASSERT_TRUE(Grid().setData(Grid().index(0, 1), QStringLiteral("uno")));
    EXPECT_EQ(shown(), (QStringList{"id=1", "name=uno"}));
    EXPECT_TRUE(Sql->PostRecords());
    EXPECT_EQ(Column(QStringLiteral("select name from %1 where id = 1").arg(Table)), QStringList{"uno"});

    // Typed into the record view's own editor, as the user edits there.
    ASSERT_TRUE(ShowForKeys(Browser.get()));
    grid.setCurrentIndex(Grid().index(2, 0));
    record.setFocus();
    record.setCurrentIndex(values.index(1, 0));
    QTest::keyClick(&record, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("drei"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits Enter's edit once the key has been handled.
    QCoreApplication::processEvents();
    EXPECT_EQ(Grid().Text(2, 1), QStringLiteral("drei"));
    grid.setCurrentIndex(Grid().index(0, 0));
    EXPECT_EQ(Column(QStringLiteral("select name from %1 where id = 3").arg(Table)), QStringList{"drei"});
    Browser->hide();

    // A result without rows shows none.
    Sql->SetSqlText(QStringLiteral("select * from %1 where id > 9").arg(Table));
    Sql->RunSql();
    EXPECT_EQ(values.rowCount(), 0);
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join('\n').toStdString();
}

TEST_P(SqliteWorkbenchTest, AResultWithoutAKeyIsReadOnlyAndSaysSo)
{
    const QString keyless = Table + QStringLiteral("_k");
    Dropped << keyless;
    Exec(QStringLiteral("create table %1 (a int, b varchar(5))").arg(keyless));
    Exec(QStringLiteral("insert into %1 values (1, 'x')").arg(keyless));
    Sql->PreviewTable(keyless);
    EXPECT_TRUE(Grid().ReadOnly());
    EXPECT_FALSE(test::NamedChild<QAction>(*Sql, "tbAdd").isEnabled());
    EXPECT_NE(LastLog(TSqlLogFrame::colMessage).indexOf(QLatin1String("read-only")), -1);
    EXPECT_TRUE(
        test::NamedChild<QLabel>(*Sql, "lbResultState").text().startsWith(QLatin1String("Read-only: ")));
    EXPECT_FALSE(Grid().flags(Grid().index(0, 1)) & Qt::ItemIsEditable);

    // Rows can still be imported into the table.
    bool wizard = false;
    OnNextModal([&wizard](QWidget *Modal) {
        wizard = qobject_cast<TDatasetImportWizardFrm *>(Modal) != nullptr;
        static_cast<QDialog *>(Modal)->reject();
    });
    test::NamedChild<QAction>(*Sql, "tbImport").trigger();
    EXPECT_TRUE(wizard);
    // And exported to a workbook the user names.
    const QString workbook = makeTempDir() + QStringLiteral("/rows.xlsx");
    Prompts.Answers = {workbook};
    test::NamedChild<QAction>(*Sql, "tbExcel").trigger();
    EXPECT_TRUE(QFileInfo(workbook).size() > 0);
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join("\n").toStdString();
}

TEST_P(SqliteWorkbenchTest, OneConnectionServesTheTableClicksAndAnEmptyEditorPreviewsTheTable)
{
    // A temporary table lives as long as its connection.
    Sql->SetSqlText(QStringLiteral("create temp table wb_session (a int)"));
    Sql->RunSql();
    Sql->SelectTable(Table);
    Sql->PreviewTable(Table);
    Sql->SetSqlText(QStringLiteral("select count(*) from wb_session"));
    Sql->RunSql();
    EXPECT_EQ(Log().Status(Log().RowCount() - 1), 0) << LastLog(TSqlLogFrame::colMessage).toStdString();

    // A short text of the user's own runs as it is; only an empty editor takes the preview.
    Sql->SetTables({Table});
    Sql->SelectTable(Table);
    Sql->SetSqlText(QStringLiteral("x"));
    Sql->RunSql();
    EXPECT_EQ(Sql->SqlText(), QStringLiteral("x"));
    EXPECT_EQ(Log().Status(Log().RowCount() - 1), 2);
    Sql->SetSqlText(QString());
    Sql->RunSql();
    EXPECT_EQ(Sql->SqlText(), Sql->TablePreviewSql(Table));
    EXPECT_EQ(Grid().rowCount(), 1);

    // A kind without SQL here says so.
    TReaderConnection compact;
    compact.ConnectionType = dsSqlServerCE;
    compact.Logon.Database = QStringLiteral("orders.sdf");
    Sql->SetConnection(compact);
    Sql->PreviewTable(QStringLiteral("orders"));
    EXPECT_EQ(Prompts.Errors, QStringList{"SQL Server Compact Edition is not available on this platform"});
}

TEST_P(SqliteWorkbenchTest, TheHistorySurvivesARestart)
{
    Sql->SetSqlText(QStringLiteral("select 'é' as a"));
    Sql->RunSql();
    Sql->SetSqlText(QStringLiteral("select 2 as b"));
    Sql->RunSql();
    Sql->RunSql();
    Browser.reset();

    TTableBrowserFrm again;
    TSqlFrm &sql = test::NamedChild<TSqlFrm>(again, "sql");
    ASSERT_GE(sql.History().Entries().size(), 2);
    EXPECT_EQ(sql.History().Entries().mid(sql.History().Entries().size() - 2),
              (QStringList{"select 'é' as a", "select 2 as b"}));
    sql.PreviousStatement();
    EXPECT_EQ(sql.SqlText(), QStringLiteral("select 'é' as a"));
    sql.NextStatement();
    EXPECT_EQ(sql.SqlText(), QStringLiteral("select 2 as b"));
    OnNextModal([](QWidget *Modal) {
        auto *dialog = qobject_cast<TSqlSelectFrm *>(Modal);
        ASSERT_NE(dialog, nullptr);
        dialog->SetSelectedIndex(test::NamedChild<QTableWidget>(*dialog, "lbStatements").rowCount() - 2);
        test::NamedChild<QPushButton>(*dialog, "OKBtn").click();
    });
    sql.ShowHistory();
    EXPECT_EQ(sql.SqlText(), QStringLiteral("select 'é' as a"));

    // Clearing the history asks first.
    TSqlSelectFrm dialog(sql.History());
    Prompts.ConfirmAnswers = {false, true};
    test::NamedChild<QAction>(dialog, "tbClear").trigger();
    EXPECT_FALSE(sql.History().Entries().isEmpty());
    test::NamedChild<QAction>(dialog, "tbClear").trigger();
    EXPECT_TRUE(sql.History().Entries().isEmpty());
    EXPECT_EQ(Prompts.Confirmations.size(), 2);
}

// The opener's text stands while nothing is stored; once a browser closed, its text comes back in
// the next one over the opener's text. A browser whose opener asks for no restore keeps the
// opener's text.
TEST_P(SqliteWorkbenchTest, TheStoredTextReplacesTheOpenersAndEnterKeepsTheBrowserOpen)
{
    LocalMachineStorage().Write(QStringLiteral("SQL\\"), QStringLiteral("se.Lines"), QVariant());
    Browser->SetSqlText(QStringLiteral("select 'first'"));
    Browser->show();
    EXPECT_EQ(Browser->SqlText(), QStringLiteral("select 'first'")) << "nothing stored yet";
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(Browser.get(), &enter);
    EXPECT_TRUE(Browser->isVisible());
    Sql->SetSqlText(QStringLiteral("select 'edited'"));
    EXPECT_TRUE(Browser->SqlTextChanged());
    test::NamedChild<QPushButton>(*Browser, "OKBtn").click();
    EXPECT_FALSE(Browser->isVisible());

    const struct
    {
        const char *Opener;
        bool Restore;
        const char *Shown;
        bool Changed;
    } cases[] = {
        {"select 'second'", true, "select 'edited'", true},
        {"", true, "select 'edited'", true},
        {"select 'third'", false, "select 'third'", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Opener);
        TTableBrowserFrm next;
        next.RestoreSQL = c.Restore;
        next.SetSqlText(QString::fromUtf8(c.Opener));
        next.show();
        EXPECT_EQ(next.SqlText(), QString::fromUtf8(c.Shown));
        EXPECT_EQ(next.SqlTextChanged(), c.Changed);
        // Cancel stores the text shown too.
        test::NamedChild<QPushButton>(next, "CancelBtn").click();
    }
}

// The browser opens on its SQL editor, the history on its list; Tab walks both in the order their
// fields are shown.
TEST_P(SqliteWorkbenchTest, TabWalksTheBrowserAndTheHistoryInTheOrderTheirFieldsAreShown)
{
    Browser->UpdateTablesList();
    Browser->SetSqlText(QStringLiteral("select * from ") + Table);
    ASSERT_TRUE(ShowForKeys(Browser.get()));
    EXPECT_EQ(QApplication::focusWidget(), &test::NamedChild<TTextEditorFrame>(*Sql, "se").Editor())
        << "it opens on its SQL editor";
    Sql->RunSql();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Sql->Busy(); }, 30000));
    const TTabWalk browser = WalkTabs(Browser.get());
    ASSERT_GE(browser.Shown.size(), 4);
    EXPECT_EQ(browser.Walked, browser.Shown);

    TSqlSelectFrm history(Sql->History());
    ASSERT_TRUE(ShowForKeys(&history));
    const TTabWalk walk = WalkTabs(&history);
    ASSERT_GE(walk.Shown.size(), 3);
    EXPECT_EQ(walk.OpensOn, walk.Shown.mid(0, 1)) << "it opens on its first field";
    EXPECT_EQ(walk.Walked, walk.Shown);
    history.hide();
    Browser->hide();
}

// The group rows of the result grid as text: "caption (count)" for each outermost group.
QStringList GroupCaptions(const TZelGroupingModel &Model)
{
    QStringList captions;
    for (int r = 0; r < Model.rowCount(); ++r)
        captions << Model.index(r, 0).data().toString();
    return captions;
}

TEST_P(SqliteWorkbenchTest, TheGroupingPanelIsStoredAndItsLevelsGoWithTheResultAndEditsGoThrough)
{
    Exec(QStringLiteral("insert into %1 (id, name) values (2, 'two'), (3, 'one'), (4, 'two'), (5, 'one')")
             .arg(Table));
    Browser->show();
    TZelGroupedGrid &groups = test::NamedChild<TZelGroupedGrid>(*Sql, "gridGroups");
    EXPECT_EQ(test::NamedChild<QAction>(*Sql, "tbShowGroupping").text(), QStringLiteral("Gropping"));
    EXPECT_EQ(test::NamedChild<QAction>(*Sql, "tbShowGroupping").toolTip(), QStringLiteral("Show Groupping"));
    EXPECT_FALSE(test::NamedChild<QAction>(*Sql, "tbShowGroupping").isChecked());
    EXPECT_FALSE(groups.Panel()->isVisible());
    // The check works before any result is open.
    test::NamedChild<QAction>(*Sql, "tbShowGroupping").trigger();
    EXPECT_TRUE(groups.Panel()->isVisible());

    // Pages of two rows: the groups grow as the tree reads the rest.
    test::NamedChild<QSpinBox>(*Sql, "seRecords").setValue(2);
    Sql->SetSqlText(QStringLiteral("select id, name from %1 order by id").arg(Table));
    Sql->RunSql();
    groups.AddLevel(1);
    TZelGroupingModel &model = *groups.Model();
    EXPECT_TRUE(groups.Tree()->isVisible());
    EXPECT_EQ(GroupCaptions(model), (QStringList{"name: one (1)", "name: two (1)"}));
    QSignalSpy pages(&Grid(), &TSqlResultModel::PageLoaded);
    // The tree may have asked for a page itself.
    while (!Grid().AtEnd()) {
        model.fetchMore(QModelIndex());
        if (Grid().Fetching()) {
            ASSERT_TRUE(pages.wait(20000));
        }
    }
    EXPECT_EQ(GroupCaptions(model), (QStringList{"name: one (3)", "name: two (2)"}));

    // An edit in the tree is written to the table when the tree leaves the row.
    QTreeView &tree = *groups.Tree();
    const QModelIndex two = model.index(1, 0);
    tree.expand(two);
    tree.setCurrentIndex(model.index(0, 1, two));
    EXPECT_EQ(test::NamedChild<QTableView>(*Sql, "grid").currentIndex().row(), 1);
    ASSERT_TRUE(model.setData(model.index(0, 1, two), QStringLiteral("six")));
    tree.setCurrentIndex(model.index(0, 1, model.index(0, 0)));
    EXPECT_EQ(Column(QStringLiteral("select name from %1 where id = 2").arg(Table)), QStringList{"six"});
    EXPECT_EQ(GroupCaptions(model), (QStringList{"name: one (3)", "name: six (1)", "name: two (1)"}));

    // A result read again comes ungrouped (whole: no page is being read when the browser closes).
    test::NamedChild<QSpinBox>(*Sql, "seRecords").setValue(0);
    Sql->Refresh();
    EXPECT_FALSE(groups.Grouped());
    EXPECT_TRUE(test::NamedChild<QTableView>(*Sql, "grid").isVisible());
    EXPECT_TRUE(groups.Panel()->Captions().isEmpty());
    groups.AddLevel(1);
    Sql->SetSqlText(QStringLiteral("select name, id from %1").arg(Table));
    Sql->RunSql();
    EXPECT_FALSE(groups.Grouped());

    // The check is kept with the browser's settings and shows the panel again.
    test::NamedChild<QPushButton>(*Browser, "OKBtn").click();
    Browser = std::make_unique<TTableBrowserFrm>();
    Browser->show();

    EXPECT_TRUE(test::NamedChild<QAction>(*Browser, "tbShowGroupping").isChecked());
    EXPECT_TRUE(test::NamedChild<TZelGroupedGrid>(*Browser, "gridGroups").Panel()->isVisible());
    test::NamedChild<QAction>(*Browser, "tbShowGroupping").trigger();
    EXPECT_FALSE(test::NamedChild<TZelGroupedGrid>(*Browser, "gridGroups").Panel()->isVisible());
    test::NamedChild<QPushButton>(*Browser, "OKBtn").click();
    TTableBrowserFrm third;
    third.show();
    EXPECT_FALSE(test::NamedChild<QAction>(third, "tbShowGroupping").isChecked());
    EXPECT_FALSE(test::NamedChild<TZelGroupedGrid>(third, "gridGroups").Panel()->isVisible());
    test::NamedChild<QPushButton>(third, "CancelBtn").click();
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join("\n").toStdString();
}

// Run SQL takes the editor's text as it is at the press: typed over a selection of all, the text
// from the caret's line on is run, not a selection that is no more.
TEST_P(SqliteWorkbenchTest, RunSqlRunsTheTextAsItIsAtThePress)
{
    ASSERT_TRUE(ShowForKeys(Browser.get()));
    QsciScintilla &editor = test::NamedChild<TTextEditorFrame>(*Sql, "se").Editor();
    struct TCase
    {
        const char *Before;
        const char *Typed;
        QString Expected;
    };
    const TCase cases[] = {
        {"select 1 as x\nfrom tb\n\n-- old\n", "select 2 as x", "2"},
        {"select 1 as x", "select 3 as x", "3"},
        // The caret's line on: typed over everything, the caret ends on the last typed line.
        {"select 1 as x\n\n\n", "select 5 as y\nGO\nselect 4 as x", "4"},
    };
    for (const TCase &c : cases) {
        Sql->SetSqlText(QString::fromLatin1(c.Before));
        editor.setFocus();
        editor.setCursorPosition(editor.lines() - 1, 0);
        QTest::keyClick(&editor, Qt::Key_A, Qt::ControlModifier);
        const QStringList parts = QString::fromLatin1(c.Typed).split(u'\n');
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0)
                QTest::keyClick(&editor, Qt::Key_Return);
            QTest::keyClicks(&editor, parts[i]);
        }
        QTest::keyClick(&editor, Qt::Key_F6);
        EXPECT_TRUE(Prompts.Errors.isEmpty()) << c.Typed << ": " << Prompts.Errors.join("\n").toStdString();
        Prompts.Errors.clear();
        ASSERT_EQ(Grid().rowCount(), 1) << c.Typed;
        EXPECT_EQ(Grid().Text(0, 0), c.Expected) << c.Typed;
    }
}

// The table list follows statements that change the schema, and its "Refresh" lists tables made
// elsewhere.
TEST_P(SqliteWorkbenchTest, TheTableListFollowsTheSchema)
{
    Browser->UpdateTablesList();
    const QString made = Table + QStringLiteral("_new");
    const QString outside = Table + QStringLiteral("_out");
    Dropped << made << outside;
    const auto listed = [&](const QString &Name) { return !Listed(Name).isEmpty(); };
    ASSERT_TRUE(listed(Table)) << Sql->Tables().join(", ").toStdString();
    struct TCase
    {
        QString Statement;
        QString Table;
        bool Listed;
    };
    const TCase cases[] = {
        {QStringLiteral("create table %1 (a int)").arg(made), made, true},
        {QStringLiteral("alter table %1 add column b int").arg(made), made, true},
        {QStringLiteral("drop table %1").arg(made), made, false},
    };
    for (const TCase &c : cases) {
        Sql->SetSqlText(c.Statement);
        Sql->RunSql();
        EXPECT_EQ(listed(c.Table), c.Listed) << c.Statement.toStdString();
    }
    Exec(QStringLiteral("create table %1 (a int)").arg(outside));
    EXPECT_FALSE(listed(outside));
    QMenu *menu = nullptr;
    for (QMenu *candidate : Sql->findChildren<QMenu *>())
        for (QAction *action : candidate->actions())
            if (action->text() == QStringLiteral("Refresh") &&
                candidate->actions().constFirst()->text() == QStringLiteral("Select * from table"))
                menu = candidate;
    ASSERT_NE(menu, nullptr);
    for (QAction *action : menu->actions())
        if (action->text() == QStringLiteral("Refresh"))
            action->trigger();
    EXPECT_TRUE(listed(outside));
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(SQLite, SqliteWorkbenchTest, testing::Values(TTestBackend::SQLite),
                         BackendParamName);

} // namespace
} // namespace ferrolin::test
