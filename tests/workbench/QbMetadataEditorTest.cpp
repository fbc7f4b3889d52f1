// The query builder's metadata container editor and add-object window: a table described offline is
// what the builder builds on, the description is kept in XML and read back (and a broken file is
// named), each kind of object (a synonym too) is listed, added and kept, and the add-object window
// adds the objects chosen in it.
#include "workbench/querybuilder/QbMetadataEditor.h"
#include "foundation/ZelException.h"
#include "platform/dbaccess/DbAccess.h"
#include "workbench/querybuilder/QbAddObjectDialog.h"
#include "workbench/querybuilder/QbQueryTreeUn.h"
#include "workbench/querybuilder/fuAQBuilder.h"

#include "support/ModalHelpers.h"
#include "support/NamedChild.h"
#include "support/QtTestApplication.h"
#include "support/RecordingPrompts.h"
#include "support/TestServers.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

// Each test gets a fresh fixture object from gtest, so the errors recorded in Prompts and the
// answers queued in it start empty every time. The checks for an empty or one-entry error list
// rest on that.
class QbMetadata : public ::testing::Test
{
protected:
    // Qt widgets cannot be constructed before an application object exists, so it is ensured here,
    // ahead of the first test body that makes a builder.
    static void SetUpTestSuite() { test::EnsureApplication(); }
    test::RecordingPrompts Prompts;
};

// Flattens the whole tree into the texts of column 0 and loses the depth. A contains() check on
// the result says that a name or a group heading is somewhere in the tree, not which heading the
// name stands under.
QStringList treeTexts(const QTreeWidget &Tree)
{
    QStringList texts;
    // The iterator takes a non-const tree, hence the cast; the loop reads texts and changes
    // nothing.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(&Tree)); *it; ++it)
        texts << (*it)->text(0);
    return texts;
}

TEST_F(QbMetadata, ATableDescribedOfflineIsWhatTheBuilderBuildsOn)
{
    // The null provider is what makes the builder offline, so whatever it knows of tables must
    // come from the metadata editor.
    TfmAQBuilder builder(40, nullptr);
    ASSERT_FALSE(builder.Online());
    const QString file = QDir(test::makeTempDir()).filePath(QStringLiteral("metadata.xml"));
    // The callback has to be registered before the action is triggered, because the action opens
    // the editor modally and the steps below run while it is open. A failed ASSERT inside the
    // lambda leaves the lambda, not the test, so the checks after trigger() are still reached.
    test::OnNextModal([&](QWidget *Dialog) {
        auto *editor = qobject_cast<TQbMetadataEditor *>(Dialog);
        ASSERT_TRUE(editor);
        editor->AddObject(QString(), QStringLiteral("orders"), QStringLiteral("Table"));
        editor->AddField(QStringLiteral("id"));
        editor->AddField(QStringLiteral("total"));
        // AddField takes no object name: a field goes to the object added last. From here on the
        // fields belong to sales.big_orders, while id and total above went to orders, as the file
        // read back further down confirms.
        editor->AddObject(QStringLiteral("sales"), QStringLiteral("big_orders"), QStringLiteral("View"));
        editor->AddField(QStringLiteral("total"));
        // A second field of one name is refused, and the editor stays open.
        editor->AddField(QStringLiteral("TOTAL"));
        test::NamedChild<QPushButton>(*editor, "OKBtn").click();
        // Field names are compared without regard to case, so "TOTAL" collides with "total", and
        // the message quotes the later spelling.
        EXPECT_EQ(Prompts.Errors,
                  QStringList{QStringLiteral("\"big_orders\" has two fields named \"TOTAL\".")});
        EXPECT_TRUE(editor->isVisible());
        // Errors accumulate in Prompts, and the check after the dialog closes expects none, so the
        // expected one is dropped here.
        Prompts.Errors.clear();
        // Row 1 is the refused "TOTAL". Deleting row 0 instead would also satisfy OK, but then the
        // saved file would hold "TOTAL" and the comparison with "total" below would fail.
        test::NamedChild<QListWidget>(*editor, "lbFields").setCurrentRow(1);
        test::NamedChild<QPushButton>(*editor, "btDeleteField").click();
        // The answer is the file name that saving asks for, so it must be queued before the click.
        // Saving comes before OK because OK closes the editor.
        Prompts.Answers = {file};
        test::NamedChild<QPushButton>(*editor, "btSave").click();
        test::NamedChild<QPushButton>(*editor, "OKBtn").click();
    });
    test::NamedChild<QAction>(builder, "tbMetadata").trigger();
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
    const QStringList tree = treeTexts(test::NamedChild<QTreeWidget>(builder, "tvMetadata"));
    EXPECT_TRUE(tree.contains(QStringLiteral("orders")) && tree.contains(QStringLiteral("big_orders")))
        << tree.join(u',').toStdString();
    EXPECT_TRUE(tree.contains(QStringLiteral("Views")));
    ASSERT_TRUE(builder.AddObject(QString(), QStringLiteral("orders")));
    builder.ToggleField(0, QStringLiteral("total"));
    // orders was described with an empty schema, so the statement names it without a prefix. The 0
    // passed to ToggleField is the position of the table in the query, not in the metadata.
    EXPECT_EQ(builder.Sql(), QStringLiteral("SELECT orders.total\nFROM orders"));

    // Kept in XML and read back as it was.
    const TQbMetadataContainer loaded = LoadMetadataXml(file);
    // The objects come back in the order they were added, so index 1 is the view. The ASSERT
    // guards the indexing that follows.
    ASSERT_EQ(loaded.Objects.size(), 2u);
    EXPECT_EQ(loaded.Objects[1].Schema, QStringLiteral("sales"));
    EXPECT_TRUE(loaded.Objects[1].View);
    // Fields are keyed by the pair of schema and name, with an empty string for no schema. A
    // missing key yields an empty list, so a wrong key shows up as a mismatch here.
    EXPECT_EQ(loaded.Fields.value(qMakePair(QString(), QStringLiteral("orders"))),
              (QStringList{QStringLiteral("id"), QStringLiteral("total")}));
    EXPECT_EQ(loaded.Fields.value(qMakePair(QStringLiteral("sales"), QStringLiteral("big_orders"))),
              QStringList{QStringLiteral("total")});

    // A broken file is named with its line and what is wrong; the editor keeps what it had.
    QFile broken(file);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("<metadata>\n<object name=\"t\" kind=\"sheet\"/>\n</metadata>\n");
    broken.close();
    try {
        LoadMetadataXml(file);
        ADD_FAILURE() << "a kind it does not know was taken";
    } catch (const EZelError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("line 2: the kind \"sheet\" of \"t\"")))
            << e.message().toStdString();
    }
    test::OnNextModal([&](QWidget *Dialog) {
        auto *editor = qobject_cast<TQbMetadataEditor *>(Dialog);
        ASSERT_TRUE(editor);
        // Loaded through the editor, the same broken file raises no exception in the test but ends
        // as one recorded error. The grid keeps its two rows, and OK then hands the builder the
        // two objects it already had.
        editor->LoadFromFile(file);
        EXPECT_EQ(test::NamedChild<QTableWidget>(*editor, "gObjects").rowCount(), 2);
        test::NamedChild<QPushButton>(*editor, "OKBtn").click();
    });
    test::NamedChild<QAction>(builder, "tbMetadata").trigger();
    EXPECT_EQ(Prompts.Errors.size(), 1);
    EXPECT_EQ(builder.Metadata().Objects.size(), 2u);
}

TEST_F(QbMetadata, EachKindOfObjectInTheFileIsListedAddedAndSavedBack)
{
    struct TCase
    {
        // One row drives four checks: Kind is the attribute value in the file and the start of the
        // object's name, Caption is the text in the editor's combo box, List is the object name of
        // the window's list, and Group is the heading in the metadata tree.
        const char *Kind;
        const char *Caption;
        const char *List;
        const char *Group;
    };
    // The order matters: the file is written in it, and both the grid rows and the saved objects
    // are compared with this array by index.
    const TCase cases[] = {
        {"table", "Table", "lbTables", "Tables"},
        {"view", "View", "lbViews", "Views"},
        {"procedure", "Procedure", "lbProcedures", "Procedures"},
        {"synonym", "Synonym", "lbSynonyms", "Synonyms"},
    };
    const QDir dir(test::makeTempDir());
    const QString file = dir.filePath(QStringLiteral("kinds.xml"));
    const QString saved = dir.filePath(QStringLiteral("saved.xml"));
    {
        // The block ends the life of the QFile, which flushes and closes it before the editor
        // reads the same path.
        QFile xml(file);
        ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
        xml.write("<metadata>\n");
        // Both %1 marks take the kind, so the first case writes an object named table_obj of kind
        // table in schema hr, with the fields id and name.
        for (const TCase &c : cases)
            xml.write(QStringLiteral("<object schema=\"hr\" name=\"%1_obj\" kind=\"%1\" fields=\"known\">"
                                     "<field name=\"id\"/><field name=\"name\"/></object>\n")
                          .arg(QLatin1String(c.Kind))
                          .toUtf8());
        xml.write("</metadata>\n");
    }
    TfmAQBuilder builder(40, nullptr);
    test::OnNextModal([&](QWidget *Dialog) {
        auto *editor = qobject_cast<TQbMetadataEditor *>(Dialog);
        ASSERT_TRUE(editor);
        editor->LoadFromFile(file);
        const QTableWidget &objects = test::NamedChild<QTableWidget>(*editor, "gObjects");
        ASSERT_EQ(objects.rowCount(), int(std::size(cases)));
        for (int r = 0; r < objects.rowCount(); ++r)
            EXPECT_EQ(qobject_cast<QComboBox *>(objects.cellWidget(r, 2))->currentText(),
                      QLatin1String(cases[r].Caption));
        Prompts.Answers = {saved};
        test::NamedChild<QPushButton>(*editor, "btSave").click();
        test::NamedChild<QPushButton>(*editor, "OKBtn").click();
    });
    test::NamedChild<QAction>(builder, "tbMetadata").trigger();
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
    const QStringList tree = treeTexts(test::NamedChild<QTreeWidget>(builder, "tvMetadata"));
    test::OnNextModal([&](QWidget *Dialog) {
        auto *window = qobject_cast<TQbAddObjectDialog *>(Dialog);
        ASSERT_TRUE(window);
        for (const TCase &c : cases) {
            const QString name = QLatin1String(c.Kind) + QLatin1String("_obj");
            EXPECT_TRUE(tree.contains(QLatin1String(c.Group)) && tree.contains(name)) << c.Kind;
            const QListWidget &list = test::NamedChild<QListWidget>(*window, c.List);
            // With one object of each kind in the file, a count of 1 shows that no kind leaks into
            // another's list. The window shows the schema as well, as in hr.table_obj, while the
            // tree is searched for the bare name.
            ASSERT_EQ(list.count(), 1) << c.Kind;
            EXPECT_EQ(list.item(0)->text(), QStringLiteral("hr.") + name);
        }
        test::NamedChild<QListWidget>(*window, "lbSynonyms").item(0)->setSelected(true);
        test::NamedChild<QPushButton>(*window, "OKBtn").click();
    });
    test::NamedChild<QAction>(builder, "tbAddObject").trigger();
    // A synonym is read like a table, with the fields the file gives it.
    ASSERT_EQ(builder.Query().Tables.size(), 1u);
    builder.ToggleField(0, QStringLiteral("name"));
    EXPECT_EQ(builder.Sql(), QStringLiteral("SELECT hr.synonym_obj.name\nFROM hr.synonym_obj"));
    // The path runs from the top item to the first subquery and on to its second child, the node
    // of objects. Four kinds are described but one synonym was added, so a single group is
    // expected there.
    const QTreeWidgetItem *objects =
        test::NamedChild<TQbQueryTree>(builder, "tvQuery").topLevelItem(0)->child(0)->child(1);
    ASSERT_EQ(objects->childCount(), 1);
    EXPECT_EQ(objects->child(0)->text(0), QStringLiteral("Synonyms"));

    // Saved as it was read.
    const TQbMetadataContainer loaded = LoadMetadataXml(saved);
    ASSERT_EQ(loaded.Objects.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(QbObjectKindCaption(loaded.Objects[i]), QLatin1String(cases[i].Caption));
        EXPECT_EQ(loaded.Fields.value(qMakePair(loaded.Objects[i].Schema, loaded.Objects[i].Name)),
                  (QStringList{QStringLiteral("id"), QStringLiteral("name")}));
    }
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
}

TEST_F(QbMetadata, TheAddObjectWindowAddsTheObjectsChosenInIt)
{
    const QString file = QDir(test::makeTempDir()).filePath(QStringLiteral("shop.db"));
    // An empty file is a valid empty SQLite database, so the connection below can create its
    // tables in it.
    QFile(file).open(QIODevice::WriteOnly);
    {
        TDbLogon logon;
        logon.Database = file;
        const std::unique_ptr<TDbConnection> db = TDbConnection::Open(TDbKind::SQLite, logon);
        db->ExecDirect(QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT)"));
        // The REFERENCES clause is what the join is later derived from: orders.customer_id points
        // at customers.id, which gives the INNER JOIN condition expected below.
        db->ExecDirect(QStringLiteral(
            "CREATE TABLE orders (id INTEGER PRIMARY KEY, customer_id INTEGER REFERENCES customers (id))"));
        db->ExecDirect(QStringLiteral("CREATE VIEW named AS SELECT name FROM customers"));
    }
    TReaderConnection c;
    c.ConnectionType = dsSqLite;
    c.Logon.Database = file;
    const std::unique_ptr<TQueryMetadataProvider> provider = CreateMetadataProvider(c);
    provider->Connect();
    // The builder gets a raw pointer and the test keeps ownership. As the provider is declared
    // first, it is destroyed after the builder that uses it.
    TfmAQBuilder builder(40, provider.get());
    test::OnNextModal([](QWidget *Dialog) {
        auto *window = qobject_cast<TQbAddObjectDialog *>(Dialog);
        ASSERT_TRUE(window);
        EXPECT_GE(window->width(), 430);
        EXPECT_GE(window->height(), 430);
        EXPECT_GE(window->minimumWidth(), 430);
        ASSERT_EQ(test::NamedChild<QListWidget>(*window, "lbTables").count(), 2);
        EXPECT_EQ(test::NamedChild<QListWidget>(*window, "lbViews").count(), 1);
        test::NamedChild<QListWidget>(*window, "lbTables").item(0)->setSelected(true);
        test::NamedChild<QListWidget>(*window, "lbTables").item(1)->setSelected(true);
        test::NamedChild<QPushButton>(*window, "OKBtn").click();
    });
    test::NamedChild<QAction>(builder, "tbAddObject").trigger();
    ASSERT_EQ(builder.Query().Tables.size(), 2u);
    // Joined on their foreign key, as the tree adds them.
    EXPECT_EQ(builder.Query().Joins.size(), 1u);
    EXPECT_EQ(builder.Sql(), QStringLiteral("SELECT *\nFROM customers\n  INNER JOIN orders ON customers.id = "
                                            "orders.customer_id"));

    // Cancel adds nothing.
    test::OnNextModal([](QWidget *Dialog) {
        auto *window = qobject_cast<TQbAddObjectDialog *>(Dialog);
        ASSERT_TRUE(window);
        // The view is selected before Cancel so that the check means something: with nothing
        // selected, the query would stay at two tables whichever button closed the window.
        test::NamedChild<QListWidget>(*window, "lbViews").item(0)->setSelected(true);
        test::NamedChild<QPushButton>(*window, "CancelBtn").click();
    });
    test::NamedChild<QAction>(builder, "tbAddObject").trigger();
    EXPECT_EQ(builder.Query().Tables.size(), 2u);
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
}

} // namespace
