// The query builder dialog's union subqueries, query tree, query properties and syntax controls,
// on a SQLite database: a union built as a user builds it runs, a copied subquery keeps its
// statement and its boxes' places, the tree names what the query holds, a server version changes
// the statement, and SQL it cannot read is said so or kept in sleep mode.
#include "platform/dbaccess/DbAccess.h"
#include "query/SqlResultModel.h"
#include "ui/TextEditorFrameUn.h"
#include "workbench/querybuilder/QbDataPage.h"
#include "workbench/querybuilder/QbDiagramUn.h"
#include "workbench/querybuilder/QbQueryPropertiesUn.h"
#include "workbench/querybuilder/QbQueryTreeUn.h"
#include "workbench/querybuilder/QbSyntaxSettingsUn.h"
#include "workbench/querybuilder/QbUnionSubqueriesUn.h"
#include "workbench/querybuilder/fuAQBuilder.h"

#include "support/ModalHelpers.h"
#include "support/NamedChild.h"
#include "support/QtTestApplication.h"
#include "support/RecordingPrompts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

// Gives each test its own SQLite file with two tables and a connected provider on it. The rows are
// chosen for set operators: Bob with id 2 is in both tables, so a UNION merges him and an EXCEPT
// removes him, while Ann is in staff alone.
class QbUnionDialog : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::EnsureApplication(); }

    void SetUp() override
    {
        const QString file = QDir(test::makeTempDir()).filePath(QStringLiteral("people.db"));
        QFile(file).open(QIODevice::WriteOnly);
        TDbLogon logon;
        logon.Database = file;
        // This connection lives until the end of SetUp. The provider opens its own on the same
        // file, so the builder works on what was really stored.
        const std::unique_ptr<TDbConnection> db = TDbConnection::Open(TDbKind::SQLite, logon);
        for (const char *s :
             {"CREATE TABLE staff (id INTEGER PRIMARY KEY, name VARCHAR(20), city VARCHAR(20))",
              "CREATE TABLE clients (id INTEGER PRIMARY KEY, name VARCHAR(20), staff_id INTEGER REFERENCES "
              "staff (id))",
              "INSERT INTO staff VALUES (1, 'Ann', 'Oslo'), (2, 'Bob', 'Rome')",
              "INSERT INTO clients VALUES (1, 'Cid', 1), (2, 'Bob', 2), (3, 'Dan', 1)"})
            db->ExecDirect(QString::fromLatin1(s));
        TReaderConnection c;
        c.ConnectionType = dsSqLite;
        c.Logon.Database = file;
        Provider = CreateMetadataProvider(c);
        Provider->Connect();
        File = file;
    }

    test::RecordingPrompts Prompts;
    // The builders are locals of the test bodies and hold a raw pointer to this provider. Fixture
    // members are destroyed after the body has returned, so the provider outlives them.
    std::unique_ptr<TQueryMetadataProvider> Provider;
    // Kept so that a test can open a second connection and change the database behind the
    // builder's back.
    QString File;
};

// The values are sorted because a union without ORDER BY promises no row order. Duplicates stay in
// the list, so its length still shows whether equal rows were merged.
QStringList firstColumn(const QAbstractItemModel &Model)
{
    QStringList values;
    for (int r = 0; r < Model.rowCount(); ++r)
        values << Model.index(r, 0).data().toString();
    values.sort();
    return values;
}

// Takes the direct children only, in their order, so a comparison checks one level of the tree
// exactly.
QStringList childTexts(const QTreeWidgetItem *Item)
{
    QStringList texts;
    for (int i = 0; i < Item->childCount(); ++i)
        texts << Item->child(i)->text(0);
    return texts;
}

TEST_F(QbUnionDialog, AUnionOfTwoSubqueriesBuiltRunsAndACopyKeepsItsStatementAndLayout)
{
    TfmAQBuilder builder(40, Provider.get());
    ASSERT_TRUE(builder.AddObject(QString(), QStringLiteral("staff")));
    builder.ToggleField(0, QStringLiteral("name"));
    // Adding a union subquery also makes it the active one, and AddObject, ToggleField and Query
    // work on the active one. That is why the query is empty next and table 0 below means clients,
    // not staff. Active counts from zero, so 1 is the second subquery.
    test::NamedChild<QAction>(builder, "tbAddUnion").trigger();
    EXPECT_EQ(builder.Union().Subqueries.size(), 2u);
    EXPECT_EQ(builder.Union().Active, 1);
    EXPECT_TRUE(builder.Query().Empty());
    ASSERT_TRUE(builder.AddObject(QString(), QStringLiteral("clients")));
    builder.ToggleField(0, QStringLiteral("name"));
    EXPECT_EQ(builder.Sql(),
              QStringLiteral("SELECT staff.name\nFROM staff\nUNION\nSELECT clients.name\nFROM clients"));
    // Going to the second page puts the statement's rows in the result model. Two staff names and
    // three client names make five, and Bob is merged by UNION, which leaves four.
    test::NamedChild<QTabWidget>(builder, "pc").setCurrentIndex(1);
    EXPECT_EQ(firstColumn(test::NamedChild<TQbDataPage>(builder, "DataPage").ResultModel()),
              (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Cid"),
                           QStringLiteral("Dan")}));
    test::NamedChild<QTabWidget>(builder, "pc").setCurrentIndex(0);

    // The operator of the second subquery, chosen in the properties.
    test::OnNextModal([](QWidget *Dialog) {
        auto *properties = qobject_cast<TQbQueryPropertiesDlg *>(Dialog);
        ASSERT_TRUE(properties);
        // The operator stands between a subquery and the one before it, so it can be chosen here,
        // with the second subquery active. A query of one subquery has this box disabled, as the
        // syntax test shows.
        EXPECT_TRUE(test::NamedChild<QComboBox>(*properties, "cbUnionOp").isEnabled());
        test::NamedChild<QComboBox>(*properties, "cbUnionOp")
            .setCurrentIndex(
                test::NamedChild<QComboBox>(*properties, "cbUnionOp").findText(QStringLiteral("EXCEPT")));
        properties->accept();
    });
    test::NamedChild<QAction>(builder, "tbQueryProperties").trigger();
    EXPECT_TRUE(builder.Sql().contains(QLatin1String("\nEXCEPT\n")));
    test::NamedChild<QTabWidget>(builder, "pc").setCurrentIndex(1);
    // Staff gives Ann and Bob, clients gives Cid, Bob and Dan; taking the second set from the
    // first leaves Ann.
    EXPECT_EQ(firstColumn(test::NamedChild<TQbDataPage>(builder, "DataPage").ResultModel()),
              QStringList{QStringLiteral("Ann")});
    test::NamedChild<QTabWidget>(builder, "pc").setCurrentIndex(0);

    // A copy of the first subquery, with its box where the user moved it.
    test::NamedChild<QTabBar>(test::NamedChild<TQbUnionBar>(builder, "pnUnions"), "tsSubqueries")
        .setCurrentIndex(0);
    EXPECT_EQ(builder.Union().Active, 0);
    builder.show();
    const QPoint start =
        test::NamedChild<TQbDiagram>(builder, "QueryDiagram").ColumnPosition(0, QStringLiteral("name"));
    // The id column is the first row of the staff box, so a point 20 pixels above it lies in the
    // title, the part by which a box is dragged. Pressing on a column would not be the same
    // gesture.
    const QPoint title =
        test::NamedChild<TQbDiagram>(builder, "QueryDiagram").ColumnPosition(0, QStringLiteral("id")) -
        QPoint(0, 20);
    QTest::mousePress(test::NamedChild<TQbDiagram>(builder, "QueryDiagram").viewport(), Qt::LeftButton, {},
                      title);
    const QPoint to = title + QPoint(150, 60);
    // A move in the middle of a drag has no button of its own but reports the left one as held.
    // The event is built by hand to carry exactly that, between the press and the release.
    QMouseEvent move(
        QEvent::MouseMove, QPointF(to),
        test::NamedChild<TQbDiagram>(builder, "QueryDiagram").viewport()->mapToGlobal(QPointF(to)),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(test::NamedChild<TQbDiagram>(builder, "QueryDiagram").viewport(), &move);
    QTest::mouseRelease(test::NamedChild<TQbDiagram>(builder, "QueryDiagram").viewport(), Qt::LeftButton, {},
                        title + QPoint(150, 60));
    const QPoint moved =
        test::NamedChild<TQbDiagram>(builder, "QueryDiagram").ColumnPosition(0, QStringLiteral("name"));
    // Without this check the comparison after copying could pass for a box that was never dragged,
    // since the copy would simply sit at the default place.
    ASSERT_NE(moved, start);
    test::NamedChild<QAction>(builder, "tbCopyUnion").trigger();
    // The copy goes in directly behind its source and becomes active, which moves the clients
    // subquery from index 1 to 2. It joins with UNION, while clients keeps the EXCEPT chosen
    // before.
    EXPECT_EQ(builder.Union().Active, 1);
    EXPECT_EQ(test::NamedChild<TQbDiagram>(builder, "QueryDiagram").ColumnPosition(0, QStringLiteral("name")),
              moved);
    EXPECT_EQ(builder.Sql(),
              QStringLiteral("SELECT staff.name\nFROM staff\nUNION\nSELECT staff.name\nFROM staff\n"
                             "EXCEPT\nSELECT clients.name\nFROM clients"));
    // The statement read back gives the same subqueries.
    builder.SetSql(builder.Sql());
    EXPECT_EQ(builder.Union().Subqueries.size(), 3u);
    EXPECT_FALSE(builder.SleepMode());
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
}

// A union the server would refuse is said so above the diagram, naming the subquery, until the
// user mends it; the sorted union then runs in its order.
TEST_F(QbUnionDialog, AUnionTheServerWouldRefuseIsSaidSoUntilItIsMended)
{
    TfmAQBuilder builder(40, Provider.get());
    // A child widget counts as visible only while its window is shown, so without this the
    // isVisible() checks on the problem label could never turn true.
    builder.show();
    ASSERT_TRUE(builder.AddObject(QString(), QStringLiteral("staff")));
    builder.ToggleField(0, QStringLiteral("name"));
    // The order of the toggles decides the order of the output: name is column 1 and id column 2,
    // which is the number in the ORDER BY expected below.
    builder.ToggleField(0, QStringLiteral("id"));
    test::NamedChild<QAction>(builder, "tbAddUnion").trigger();
    ASSERT_TRUE(builder.AddObject(QString(), QStringLiteral("clients")));
    builder.ToggleField(0, QStringLiteral("name"));
    const QLabel &problem = test::NamedChild<QLabel>(builder, "lProblem");
    EXPECT_FALSE(problem.isVisible());
    // Sorted by a column it does not show.
    TQbField byId;
    byId.Table = 0;
    byId.Column = QStringLiteral("id");
    byId.Output = false;
    byId.Sort = soDescending;
    // Index 1 is one past the single field of this subquery, so the call appends a field; the
    // second call with index 1 then replaces it. The message counts subqueries from 1, unlike
    // Active.
    builder.SetField(1, byId);
    EXPECT_TRUE(problem.isVisible());
    EXPECT_EQ(problem.text(),
              QStringLiteral("Union subquery 2: a union is sorted by its output columns only"));
    byId.Output = true;
    builder.SetField(1, byId);
    EXPECT_FALSE(problem.isVisible());
    // A union's order is written by position rather than by name. The hidden id became the second
    // output column, hence ORDER BY 2 DESC at the very end.
    EXPECT_EQ(builder.Sql(), QStringLiteral("SELECT staff.name, staff.id\nFROM staff\nUNION\nSELECT "
                                            "clients.name, clients.id\nFROM clients\nORDER BY 2 DESC"));
    test::NamedChild<QTabWidget>(builder, "pc").setCurrentIndex(1);
    const QAbstractItemModel &rows = *test::NamedChild<QTableView>(builder, "DBGridEh1").model();
    // The pairs are (Ann, 1), (Bob, 2) from staff and (Cid, 1), (Bob, 2), (Dan, 3) from clients.
    // The equal Bob rows merge, leaving four, and Dan has the highest id alone, so the first row
    // is certain.
    ASSERT_EQ(rows.rowCount(), 4);
    EXPECT_EQ(rows.index(0, 0).data().toString(), QStringLiteral("Dan"));
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
    builder.hide();
}

TEST_F(QbUnionDialog, TheQueryTreeNamesTheExpressionsAndObjectsOfEachSubquery)
{
    TfmAQBuilder builder(40, Provider.get());
    EXPECT_FALSE(test::NamedChild<QAction>(builder, "tbQueryTree").isChecked());
    test::NamedChild<QAction>(builder, "tbQueryTree").trigger();
    // This builder is never shown, so isVisible() would be false either way. isHidden() asks for
    // the widget's own state and works in a closed window.
    EXPECT_FALSE(test::NamedChild<TQbQueryTree>(builder, "tvQuery").isHidden());
    ASSERT_TRUE(builder.AddObject(QString(), QStringLiteral("staff")));
    ASSERT_TRUE(builder.AddObject(QString(), QStringLiteral("clients")));
    builder.ToggleField(0, QStringLiteral("name"));
    // Table 1 is clients, the second object added. The tree writes the aggregate and the alias as
    // the statement would: COUNT(clients.id) AS Clients.
    TQbField count;
    count.Table = 1;
    count.Column = QStringLiteral("id");
    count.Aggregate = agCount;
    count.Alias = QStringLiteral("Clients");
    builder.SetField(1, count);
    ASSERT_EQ(test::NamedChild<TQbQueryTree>(builder, "tvQuery").topLevelItemCount(), 1);
    const QTreeWidgetItem *unions = test::NamedChild<TQbQueryTree>(builder, "tvQuery").topLevelItem(0);
    EXPECT_EQ(unions->text(0), QStringLiteral("Unions"));
    ASSERT_EQ(childTexts(unions), QStringList{QStringLiteral("Subquery 1")});
    const QTreeWidgetItem *subquery = unions->child(0);
    EXPECT_EQ(childTexts(subquery), (QStringList{QStringLiteral("Expressions"), QStringLiteral("Objects")}));
    EXPECT_EQ(childTexts(subquery->child(0)),
              (QStringList{QStringLiteral("staff.name"), QStringLiteral("COUNT(clients.id) AS Clients")}));
    EXPECT_EQ(childTexts(subquery->child(1)), QStringList{QStringLiteral("Tables")});
    EXPECT_EQ(childTexts(subquery->child(1)->child(0)),
              (QStringList{QStringLiteral("staff"), QStringLiteral("clients")}));

    // A second subquery; a double click on the first makes it active again.
    builder.AddUnionSubquery();
    // The top item is fetched again after the query changed, so no item pointer taken before the
    // change is relied on. A later subquery shows its operator in front of its name; the first has
    // none.
    EXPECT_EQ(childTexts(unions = test::NamedChild<TQbQueryTree>(builder, "tvQuery").topLevelItem(0)),
              (QStringList{QStringLiteral("Subquery 1"), QStringLiteral("UNION Subquery 2")}));
    // The signal is emitted directly in place of a real double click, which would need the item's
    // position in a window that is shown.
    emit test::NamedChild<TQbQueryTree>(builder, "tvQuery")
        .itemDoubleClicked(test::NamedChild<TQbQueryTree>(builder, "tvQuery").topLevelItem(0)->child(0), 0);
    EXPECT_EQ(builder.Union().Active, 0);
    EXPECT_EQ(builder.Query().Tables.size(), 2u);

    // The options hide the tree; the toggle follows.
    test::OnNextModal([](QWidget *Dialog) {
        auto *tree = Dialog->findChild<QCheckBox *>(QStringLiteral("cbShowQueryTree"));
        ASSERT_TRUE(tree);
        tree->setChecked(false);
        static_cast<QDialog *>(Dialog)->accept();
    });
    test::NamedChild<QAction>(builder, "tbProperties").trigger();
    EXPECT_TRUE(test::NamedChild<TQbQueryTree>(builder, "tvQuery").isHidden());
    EXPECT_FALSE(test::NamedChild<QAction>(builder, "tbQueryTree").isChecked());
}

TEST_F(QbUnionDialog, TheSyntaxControlsChooseTheFormsTheStatementIsWrittenIn)
{
    // The number picks the syntax, not the server: 12 selects SQL Server 2005 although the
    // provider is on SQLite. The statements are therefore compared as text in this test and never
    // run.
    TfmAQBuilder builder(12, Provider.get());
    TQbSyntaxSettings &settings = test::NamedChild<TQbSyntaxSettings>(builder, "SyntaxSettings");
    EXPECT_EQ(test::NamedChild<QComboBox>(builder, "cbSyntaxProvider").count(), 15);
    EXPECT_EQ(test::NamedChild<QComboBox>(builder, "cbSyntaxProvider").itemText(0),
              QStringLiteral("Universal"));
    EXPECT_EQ(test::NamedChild<QComboBox>(builder, "cbSyntaxProvider").currentText(),
              QStringLiteral("Microsoft SQL Server"));
    EXPECT_FALSE(test::NamedChild<QWidget>(settings, "pnVersion").isHidden());
    EXPECT_EQ(test::NamedChild<QComboBox>(settings, "cbMSVersion").currentText(),
              QStringLiteral("SQL Server 2005"));
    ASSERT_TRUE(builder.AddObject(QString(), QStringLiteral("staff")));
    builder.ToggleField(0, QStringLiteral("name"));
    test::OnNextModal([](QWidget *Dialog) {
        auto *properties = qobject_cast<TQbQueryPropertiesDlg *>(Dialog);
        ASSERT_TRUE(properties);
        EXPECT_FALSE(test::NamedChild<QComboBox>(*properties, "cbUnionOp").isEnabled());
        test::NamedChild<QSpinBox>(*properties, "edTop").setValue(5);
        properties->accept();
    });
    test::NamedChild<QAction>(builder, "tbQueryProperties").trigger();
    // The same limit of 5 has two spellings within one product: the 2005 form puts the number in
    // parentheses, and the first entry of the version list, chosen next, writes it bare.
    EXPECT_EQ(builder.Sql(), QStringLiteral("SELECT TOP (5) staff.name\nFROM staff"));
    test::NamedChild<QComboBox>(settings, "cbMSVersion").setCurrentIndex(0);
    EXPECT_EQ(builder.Sql(), QStringLiteral("SELECT TOP 5 staff.name\nFROM staff"));
    EXPECT_EQ(builder.SyntaxProvider().Version, 0);

    // MySQL: the version text is normalised, LIMIT ends the statement.
    test::NamedChild<QComboBox>(builder, "cbSyntaxProvider").setCurrentIndex(skMySql);
    EXPECT_EQ(builder.SyntaxProvider().Kind, skMySql);
    test::NamedChild<QLineEdit>(settings, "edMyVersion").setText(QStringLiteral("8.0.36-log"));
    // setText() does not emit editingFinished, the signal after which the text is cut to 8.0.36,
    // so the test emits it. The limit set under SQL Server survives the change and is now written
    // as LIMIT 5.
    emit test::NamedChild<QLineEdit>(settings, "edMyVersion").editingFinished();
    EXPECT_EQ(test::NamedChild<QLineEdit>(settings, "edMyVersion").text(), QStringLiteral("8.0.36"));
    EXPECT_EQ(builder.Sql(), QStringLiteral("SELECT staff.name\nFROM staff\nLIMIT 5"));

    // Syntaxes without versions hide the panel; Universal detects the server (SQLite here has no
    // name to give, so it stays ANSI). Online, a change of syntax reads the objects again.
    {
        TDbLogon logon;
        logon.Database = File;
        // The temporary connection closes at the end of the statement, leaving in the file a table
        // that the builder has not read. The tree must lack it before the syntax changes and hold
        // it after, which proves the second reading.
        TDbConnection::Open(TDbKind::SQLite, logon)
            ->ExecDirect(QStringLiteral("CREATE TABLE late (id INTEGER)"));
    }
    const QTreeWidget &tree = test::NamedChild<QTreeWidget>(builder, "tvMetadata");
    EXPECT_TRUE(tree.findItems(QStringLiteral("late"), Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
    test::NamedChild<QComboBox>(builder, "cbSyntaxProvider").setCurrentIndex(skPostgreSql);
    EXPECT_TRUE(test::NamedChild<QWidget>(settings, "pnVersion").isHidden());
    EXPECT_FALSE(tree.findItems(QStringLiteral("late"), Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
    test::NamedChild<QComboBox>(builder, "cbSyntaxProvider").setCurrentIndex(skUniversal);
    EXPECT_TRUE(builder.SyntaxProvider().ServerDetection);

    // Every identifier quoted, as for Excel.
    builder.SetQuoteAll(true);
    // The row limit of 5 set earlier is missing from this statement because the Universal syntax
    // has no form to write one in.
    EXPECT_EQ(builder.Sql(), QStringLiteral("SELECT \"staff\".\"name\"\nFROM \"staff\""));
}

TEST_F(QbUnionDialog, SqlItCannotReadIsSaidSoAndSqlItCannotHoldSleeps)
{
    TfmAQBuilder builder(40, Provider.get());
    builder.SetSql(QStringLiteral("SELECT name FROM staff"));
    // A copy taken before the failed reading, so that the query can be compared with its former
    // state rather than with itself.
    const TQbQuery before = builder.Query();
    // ORDER without BY: the error box, the caret one past the start of the token where reading
    // stopped, and the query unchanged.
    test::NamedChild<TTextEditorFrame>(builder, "editSQL")
        .SetText(QStringLiteral("SELECT name FROM staff\nORDER name"));
    builder.ApplySqlText();
    EXPECT_EQ(Prompts.Errors, QStringList{QStringLiteral("BY expected")});
    EXPECT_FALSE(builder.SleepMode());
    EXPECT_EQ(builder.Query().Fields, before.Fields);
    EXPECT_EQ(builder.Query().Tables.size(), 1u);
    int line = 0;
    int index = 0;
    test::NamedChild<TTextEditorFrame>(builder, "editSQL").Editor().getCursorPosition(&line, &index);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(index, 7);

    // A statement it can hold but not take apart sleeps, and asks before it is replaced.
    builder.SetSql(QStringLiteral("SELECT name FROM staff WHERE id = 1 OR id = 2"));
    EXPECT_TRUE(builder.SleepMode());
    // Still the one error from the ORDER case: going to sleep is not reported as an error, unlike
    // a statement that cannot be read.
    EXPECT_EQ(Prompts.Errors.size(), 1);
    // The user declines the replacement, so AddUnionSubquery returns false and the loaded
    // statement stays as it was, still asleep.
    Prompts.ConfirmAnswers = {false};
    EXPECT_FALSE(builder.AddUnionSubquery());
    EXPECT_EQ(Prompts.Confirmations,
              QStringList{QStringLiteral("Replace Loaded SQL by the new SELECT query?")});
    EXPECT_TRUE(builder.SleepMode());
}

TEST_F(QbUnionDialog, ACompactEditionSourceOpensWithTheSqliteSyntax)
{
    TReaderConnection ce;
    ce.ConnectionType = dsSqlServerCE;
    QString caption;
    test::OnNextModal([&caption](QWidget *Dialog) {
        auto *builder = qobject_cast<TfmAQBuilder *>(Dialog);
        ASSERT_TRUE(builder);
        // The caption is copied out through the captured string because the dialog belongs to the
        // function under test and is not available once that returns.
        caption = test::NamedChild<QComboBox>(*builder, "cbSyntaxProvider").currentText();
        // The text is set without ApplySqlText, as when a user types and clicks OK at once, so
        // closing with OK has to pick up the pending text by itself.
        test::NamedChild<TTextEditorFrame>(*builder, "editSQL").SetText(QStringLiteral("SELECT a FROM t"));
        test::NamedChild<QPushButton>(*builder, "OKBtn").click();
    });
    // OK without leaving the editor returns the text typed.
    EXPECT_EQ(BuildSqlWithQueryBuilder(ce, QStringLiteral("SELECT 1")), QStringLiteral("SELECT a FROM t"));
    EXPECT_EQ(caption, QStringLiteral("SQLite"));
}

} // namespace
