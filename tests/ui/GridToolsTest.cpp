// The Delete and Clone commands of editable grids and the column fitting, on a plain item model.

#include "ui/ZelGridTools.h"

#include "support/QtTestApplication.h"
#include "support/RecordingPrompts.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

// Runs the grid commands on a real QTableView over a three-row model. SetUp fills a fresh model
// for each test and then attaches the view, while the prompts object records confirmations and
// hands out queued answers in place of a user. Names() flattens the model to text such as
// "1:Ada,2:Alan", so one comparison checks both the order and the content of the rows.
class GridTools : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::EnsureApplication(); }
    void SetUp() override
    {
        Model.setHorizontalHeaderLabels({"id", "name"});
        for (const char *name : {"Ada", "Alan", "Grace"}) {
            // The number is taken before the row is appended, so the ids run 1, 2, 3.
            auto *id = new QStandardItem(QString::number(Model.rowCount() + 1));
            // A key the grid counts itself.
            id->setEditable(false);
            Model.appendRow({id, new QStandardItem(QString::fromLatin1(name))});
        }
        View.setModel(&Model);
    }
    QString Names() const
    {
        QStringList names;
        for (int row = 0; row < Model.rowCount(); ++row)
            names << Model.index(row, 0).data().toString() + ":" + Model.index(row, 1).data().toString();
        return names.join(",");
    }

    test::RecordingPrompts Prompts;
    QStandardItemModel Model;
    QTableView View;
};

TEST_F(GridTools, DeleteAsksAndDeletesTheCurrentOrTheSelectedRows)
{
    View.setCurrentIndex(Model.index(1, 1));
    // Setting the current index also selected the cell; clearing leaves a current row without a
    // selection.
    View.selectionModel()->clearSelection();
    DeleteGridSelection(View);
    // No answer was queued, which counts as a refusal: the question is recorded and the rows stay.
    EXPECT_EQ(Prompts.Confirmations, QStringList{"Delete record?"});
    EXPECT_EQ(Names(), "1:Ada,2:Alan,3:Grace");
    Prompts.ConfirmAnswers.push_back(true);
    DeleteGridSelection(View);
    EXPECT_EQ(Names(), "1:Ada,3:Grace");

    View.selectRow(0);
    // Select without Clear adds to row 0, so both remaining rows go under one question.
    View.selectionModel()->select(Model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Prompts.ConfirmAnswers.push_back(true);
    DeleteGridSelection(View);
    EXPECT_EQ(Model.rowCount(), 0);
    // An empty grid asks nothing.
    DeleteGridSelection(View);
    EXPECT_EQ(Prompts.Confirmations.size(), 3);
}

TEST_F(GridTools, CloneCopiesTheCurrentRowButWhatItMayNotWrite)
{
    View.setCurrentIndex(Model.index(0, 1));
    DuplicateRecord(View);
    // The copy lands below its original, with an empty id because that cell is not editable.
    EXPECT_EQ(Names(), "1:Ada,:Ada,2:Alan,3:Grace");
    EXPECT_EQ(View.currentIndex(), Model.index(1, 1));

    View.resize(300, 200);
    Model.setData(Model.index(2, 1), QString(400, QLatin1Char('w')));
    OptimizeGrid(View);
    EXPECT_LE(View.columnWidth(1), View.viewport()->width());
}

} // namespace
