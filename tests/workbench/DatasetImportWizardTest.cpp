// The data import wizard on a workbook written here, into a real SQLite table: typed values by
// column name, the title row left out, one run only, nothing kept after Cancel or a refused row.
#include "platform/dbaccess/DbAccess.h"
#include "workbench/DatasetImportWizardUn.h"

#include "support/FocusOrder.h"
#include "support/QtTestApplication.h"
#include "support/RecordingPrompts.h"
#include "support/WorkbookFixture.h"

#include "ui/ZelFileNameEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

// Takes the import wizard from its welcome page to Finish or Cancel and compares its status grid
// with what the table then holds. Before each test SetUp writes a workbook with a good sheet and a
// refused one, and makes a new SQLite database with an empty table, so no test meets another's
// rows. The wizard writes through FTarget, which is made on the connection in FDb. Rows() reads
// through that same connection, so it also sees rows that are not yet committed.
class ImportWizard : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::EnsureApplication(); }
    void SetUp() override
    {
        const QString dir = test::makeTempDir();
        FBook = QDir(dir).filePath(QStringLiteral("sales.xlsx"));
        {
            // The block ends the workbook's life before the test begins: libxlsxwriter writes the
            // file when the workbook is closed, and the wizard needs it complete on disk.
            test::TTestWorkbook book(FBook);
            lxw_worksheet *sheet = book.AddSheet("Sales");
            // A workbook stores a date as a plain number, and its format is what marks it as a
            // date. The amount's format is also what makes 1234.5 appear as "1,234.50" in the
            // grid.
            lxw_format *date = book.NumberFormat("dd/mm/yyyy");
            lxw_format *money = book.NumberFormat("#,##0.00");
            // The columns in another order than the table's; the title row names them.
            worksheet_write_string(sheet, 0, 0, "Amount", nullptr);
            worksheet_write_string(sheet, 0, 1, "Name", nullptr);
            worksheet_write_string(sheet, 0, 2, "Sold_On", nullptr);
            // With day 5 and month 3 a swapped reading would still be a valid date, but another
            // one, so the stored text would give it away.
            lxw_datetime d1{2024, 3, 5, 0, 0, 0};
            lxw_datetime d2{2024, 12, 31, 0, 0, 0};
            worksheet_write_number(sheet, 1, 0, 1234.5, money);
            worksheet_write_string(sheet, 1, 1, "Ann", nullptr);
            worksheet_write_datetime(sheet, 1, 2, &d1, date);
            worksheet_write_number(sheet, 2, 0, 7, money);
            worksheet_write_string(sheet, 2, 1, "Bob", nullptr);
            worksheet_write_datetime(sheet, 2, 2, &d2, date);
            // The same rows and one without a name, which the table refuses.
            lxw_worksheet *refused = book.AddSheet("Refused");
            worksheet_write_string(refused, 0, 0, "Name", nullptr);
            worksheet_write_string(refused, 0, 1, "Amount", nullptr);
            worksheet_write_string(refused, 1, 0, "Ann", nullptr);
            // Only the amount is written in this row, so its name is missing. The rows on either
            // side have a name and can go in.
            worksheet_write_number(refused, 2, 1, 1, money);
            worksheet_write_string(refused, 3, 0, "Cid", nullptr);
        }
        const QString file = QDir(dir).filePath(QStringLiteral("t.db"));
        QFile(file).open(QIODevice::WriteOnly);
        TDbLogon logon;
        logon.Database = file;
        FDb = TDbConnection::Open(TDbKind::SQLite, logon);
        // The id is left for SQLite to number, and NOT NULL on the name is what refuses a row.
        FDb->ExecDirect(QStringLiteral("CREATE TABLE sales (id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                                       "amount NUMERIC, sold_on DATE)"));
        FTarget = CreateTableImportTarget(*FDb, QStringLiteral("sales"));
    }

    // The wizard on its ready page with a sheet, named as a user may type it.
    void ToReadyPage(TDatasetImportWizardFrm &Wizard, const QString &Sheet)
    {
        // The first next() leaves the welcome page; the later ones follow once their page's field
        // is filled. The page is checked on the way, so a page that does not let go is reported
        // where it happens. An ASSERT here returns from this helper only.
        Wizard.show();
        Wizard.next();
        Wizard.edFileName->SetText(FBook);
        Wizard.next();
        ASSERT_EQ(Wizard.currentId(), TDatasetImportWizardFrm::pgSheet);
        Wizard.cbSheet->setEditText(Sheet);
        Wizard.next();
        ASSERT_EQ(Wizard.currentId(), TDatasetImportWizardFrm::pgReady);
    }

    // typeof() shows how SQLite stored a value, which its text alone would not tell. Ordering by
    // id gives the rows in the order they were numbered.
    std::vector<QStringList> Rows()
    {
        std::vector<QStringList> rows;
        const auto query = FDb->Query(QStringLiteral(
            "SELECT name, amount, typeof(amount), sold_on, typeof(sold_on) FROM sales ORDER BY id"));
        while (query->Next()) {
            QStringList row;
            for (int i = 0; i < query->ColumnCount(); ++i)
                row << query->Text(i);
            rows.push_back(row);
        }
        return rows;
    }

    QString Status(TDatasetImportWizardFrm &Wizard, int Row)
    {
        // The sheet's columns start at grid column 1, so the status comes right after the last
        // one: for the three columns of "Sales" it is column 4.
        return Wizard.Grid->item(Row, Wizard.ColCount + 1)->text();
    }

    test::RecordingPrompts Prompts;
    QString FBook;
    std::unique_ptr<TDbConnection> FDb;
    // Declared after the connection it was made on, so it is destroyed first and does not outlive
    // it.
    std::unique_ptr<TImportTarget> FTarget;
};

// The wizard opens on its first field, and Tab walks each page up to the ready one in the order
// its fields are shown.
TEST_F(ImportWizard, TabWalksEachPageInTheOrderItsFieldsAreShown)
{
    TDatasetImportWizardFrm wizard(*FTarget);
    ASSERT_TRUE(test::ShowForKeys(&wizard));
    const test::TTabWalk opened = test::WalkTabs(&wizard);
    EXPECT_EQ(opened.OpensOn, opened.Shown.mid(0, 1)) << "it opens on its first field";
    for (int page = TDatasetImportWizardFrm::pgWelcome; page <= TDatasetImportWizardFrm::pgReady; ++page) {
        SCOPED_TRACE(page);
        ASSERT_EQ(wizard.currentId(), page);
        const test::TTabWalk walk = test::WalkTabs(&wizard);
        ASSERT_GE(walk.Shown.size(), 2);
        EXPECT_EQ(walk.Walked, walk.Shown);
        // The field is filled after the walk, so Tab is tried on the page as it opens, and before
        // next(), which needs the value.
        if (page == TDatasetImportWizardFrm::pgSourceFile)
            wizard.edFileName->SetText(FBook);
        if (page == TDatasetImportWizardFrm::pgSheet)
            wizard.cbSheet->setEditText(QStringLiteral("Sales"));
        if (page < TDatasetImportWizardFrm::pgReady)
            wizard.next();
    }
}

TEST_F(ImportWizard, RowsGoInOnceWithTheirTypesAndOnlyFinishKeepsThem)
{
    {
        TDatasetImportWizardFrm wizard(*FTarget);
        // The sheet's name is typed with quote marks around it, and the wizard has to find the
        // sheet all the same.
        ToReadyPage(wizard, QStringLiteral("\"Sales\""));
        EXPECT_EQ(wizard.Grid->item(1, 2)->text(), QStringLiteral("Ann"));
        EXPECT_EQ(wizard.Grid->item(1, 1)->text(), QStringLiteral("1,234.50"));
        EXPECT_EQ(Status(wizard, 0), QStringLiteral("Column names"));
        wizard.btProcess->click();
        EXPECT_EQ(Status(wizard, 1), QStringLiteral("OK"));
        EXPECT_EQ(Status(wizard, 2), QStringLiteral("OK"));
        EXPECT_FALSE(wizard.btProcess->isEnabled());
        // A second press posts nothing again.
        wizard.ProcessNow();
        // Both rows can already be read here, before Finish, so the empty table after the block
        // shows that Cancel took them back.
        EXPECT_EQ(Rows().size(), 2u);
        wizard.button(QWizard::CancelButton)->click();
    }
    EXPECT_TRUE(Rows().empty());

    {
        TDatasetImportWizardFrm wizard(*FTarget);
        ToReadyPage(wizard, QStringLiteral("\"Sales\""));
        wizard.btProcess->click();
        wizard.button(QWizard::FinishButton)->click();
        EXPECT_TRUE(wizard.Kept);
    }
    // The columns were matched by name, though the sheet has the amount first. In the NUMERIC
    // column 1234.5 is stored as a real and 7 as an integer, while the dates are stored as text
    // with the year first.
    EXPECT_EQ(Rows(), (std::vector<QStringList>{
                          {"Ann", "1234.5", "real", "2024-03-05", "text"},
                          {"Bob", "7", "integer", "2024-12-31", "text"},
                      }));
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
}

TEST_F(ImportWizard, ARefusedRowKeepsNothingAndAWrongSheetNameStaysOnThePage)
{
    TDatasetImportWizardFrm wizard(*FTarget);
    ToReadyPage(wizard, QStringLiteral("Refused"));
    wizard.btProcess->click();
    EXPECT_EQ(Status(wizard, 1), QStringLiteral("OK"));
    EXPECT_TRUE(Status(wizard, 2).startsWith(QLatin1String("Failed-"))) << Status(wizard, 2).toStdString();
    EXPECT_TRUE(Status(wizard, 2).contains(QLatin1String("NOT NULL"))) << Status(wizard, 2).toStdString();
    // A refused row does not stop the run: the row after it is still tried and reported as OK,
    // though in the end none is kept.
    EXPECT_EQ(Status(wizard, 3), QStringLiteral("OK"));
    EXPECT_TRUE(wizard.lStatus->text().contains(QLatin1String("nothing was imported")));
    // After a failed run the button can be pressed again, unlike after a good one.
    EXPECT_TRUE(wizard.btProcess->isEnabled());
    EXPECT_TRUE(Rows().empty());

    wizard.back();
    wizard.cbSheet->setEditText(QStringLiteral("Missing"));
    wizard.next();
    // next() was refused: the wizard stays on the sheet page and names the wrong entry in a
    // message.
    EXPECT_EQ(wizard.currentId(), TDatasetImportWizardFrm::pgSheet);
    EXPECT_EQ(Prompts.Informations, QStringList{QStringLiteral("Wrong selection: Missing")});

    // Without a title row the columns go by position: the title row is then a row too.
    wizard.cbSheet->setEditText(QStringLiteral("Sales"));
    wizard.cbHeaderRow->setChecked(false);
    wizard.next();
    // By position the sheet's three columns go to the table's first three, so the amounts in
    // column 1 are set against id and sold_on gets nothing.
    EXPECT_EQ(wizard.lMapping->text(),
              QStringLiteral("Columns: 1 \u2192 id, 2 \u2192 name, 3 \u2192 amount"));
    // Left without a run; only the mapping text was wanted.
    wizard.reject();
}

} // namespace
