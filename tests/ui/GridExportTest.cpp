// The grid export: what each format writes of a grid (the text formats its visible columns, the
// workbooks every column of its model, in typed cells read back with the program's own workbook
// reader), and that a failed export keeps the file it was to replace.

#include "platform/workbook/Workbook.h"
#include "ui/ZelGridExport.h"
#include "ui/ZelGridExportCommand.h"

#include "foundation/ZelItemRoles.h"
#include "foundation/ZelSettings.h"
#include "support/CheckedFiles.h"
#include "support/QtTestApplication.h"
#include "support/RecordingPrompts.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardItemModel>
#include <QTableView>
#include <QTime>

#include <gtest/gtest.h>

#include <map>

using namespace ferrolin;

namespace {

const QString Quoted = QStringLiteral("He said \"hi\"");
const QString NonLatin = QStringLiteral("Łódź 東京 Ωμέγα");

// Each test gets its own temporary folder, prompts, and a two-row model shown by a view. The model
// has seven columns and the view shows six, so an export that follows the view can be told from
// one that follows the model. Tests run the real command through Export, then check the file's
// content together with the questions and errors that Prompts recorded.
class GridExport : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::EnsureApplication(); }

    void SetUp() override
    {
        // The expected texts, such as 3/5/2024 and 1:45:30 PM, are written in this format; under
        // other settings the byte comparisons would fail.
        SetRegionalSettings(TFormatSettings::fixedEnglish());
        Dir = test::makeTempDir();
        Model.setHorizontalHeaderLabels({"Name", "Count", "Secret", "Day", "At", "When", "Ok"});
        AddRow({Quoted, 42, "hidden", QDate(2024, 3, 5), QTime(13, 45, 30),
                QDateTime(QDate(2024, 3, 5), QTime(6, 7, 8)), true});
        AddRow({NonLatin, -7, "hidden", QDate(1999, 12, 31), QTime(0, 0, 1),
                QDateTime(QDate(2000, 1, 1), QTime(0, 0)), false});
        View.setModel(&Model);
        // The column is hidden in the view only; its values stay in the model, where the workbook
        // test expects to find them.
        View.setColumnHidden(2, true);
    }

    // Each value is stored as a variant under the display role, not turned into a string first, so
    // numbers, dates and booleans reach the export with their types. The model owns the items once
    // the row is appended.
    void AddRow(const QVariantList &Values)
    {
        QList<QStandardItem *> items;
        for (const QVariant &value : Values) {
            auto *item = new QStandardItem;
            item->setData(value, Qt::DisplayRole);
            items.append(item);
        }
        Model.appendRow(items);
    }

    // Runs the export command with the save dialog answering FileName.
    void Export(const QString &FileName)
    {
        // The answer has to be queued before the command runs, since the command asks for the file
        // name while it is exporting.
        Prompts.Answers.push_back(FileName);
        ZelGridExportCommand().ExportGrid(View);
    }

    test::RecordingPrompts Prompts;
    QString Dir;
    QStandardItemModel Model;
    QTableView View;
};

TEST_F(GridExport, EachFormatWritesTheVisibleColumnsOfEveryRow)
{
    // Files are compared as bytes, so the UTF-8 mark, the line ends and the encoding of the
    // non-Latin name all have to match exactly.
    const QByteArray bom("\xEF\xBB\xBF");
    struct TCase
    {
        const char *Name;
        QByteArray Expected;
    };
    // The two expectations differ only in the separator. Headings and numbers are quoted like
    // texts, a quote inside a value is doubled, and the last row ends in CR LF too.
    const TCase cases[] = {
        {"grid.csv", bom +
                         "\"Name\",\"Count\",\"Day\",\"At\",\"When\",\"Ok\"\r\n"
                         "\"He said \"\"hi\"\"\",\"42\",\"3/5/2024\",\"1:45:30 PM\",\"3/5/2024 6:07:08 "
                         "AM\",\"True\"\r\n\"" +
                         NonLatin.toUtf8() +
                         "\",\"-7\",\"12/31/1999\",\"12:00:01 AM\",\"1/1/2000 12:00:00 AM\",\"False\"\r\n"},
        {"grid.tab",
         bom +
             "\"Name\"\t\"Count\"\t\"Day\"\t\"At\"\t\"When\"\t\"Ok\"\r\n"
             "\"He said \"\"hi\"\"\"\t\"42\"\t\"3/5/2024\"\t\"1:45:30 PM\"\t\"3/5/2024 6:07:08 "
             "AM\"\t\"True\"\r\n\"" +
             NonLatin.toUtf8() +
             "\"\t\"-7\"\t\"12/31/1999\"\t\"12:00:01 AM\"\t\"1/1/2000 12:00:00 AM\"\t\"False\"\r\n"},
    };
    for (const TCase &c : cases) {
        const QString file = Dir + "/" + c.Name;
        Export(file);
        EXPECT_EQ(test::CheckedReadBytes(file), c.Expected) << c.Name;
    }
    // A comma export after a tab export uses the comma again.
    Export(Dir + "/again.csv");
    EXPECT_EQ(test::CheckedReadBytes(Dir + "/again.csv"), cases[0].Expected);
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join("\n").toStdString();
    // Three exports have run by now, two from the table and again.csv, and each asked once whether
    // to open its file. No yes was queued, so nothing was opened.
    ASSERT_EQ(Prompts.Confirmations.size(), 3);
    EXPECT_EQ(Prompts.Confirmations.at(0),
              "File is saved.\nWould you like to open file \"" + Dir + "/grid.csv\" ?");
    EXPECT_TRUE(Prompts.Opened.isEmpty());

    // The markup formats: every value escaped, the hidden column left out.
    Export(Dir + "/grid.html");
    const QString html = QString::fromUtf8(test::CheckedReadBytes(Dir + "/grid.html"));
    EXPECT_TRUE(html.contains("<th>Name</th><th>Count</th><th>Day</th>")) << html.toStdString();
    EXPECT_TRUE(html.contains("<td>He said &quot;hi&quot;</td><td>42</td>"));
    EXPECT_TRUE(html.contains("<td>" + NonLatin + "</td>"));
    EXPECT_FALSE(html.contains("hidden"));
    // The new value holds characters special to each markup: angle brackets for HTML, braces and a
    // backslash for RTF. RTF must keep the brackets as they are and put a backslash before each of
    // the others.
    Model.setData(Model.index(0, 0), "<b>{x}\\</b>");
    Export(Dir + "/grid.rtf");
    const QByteArray rtf = test::CheckedReadBytes(Dir + "/grid.rtf");
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_TRUE(rtf.contains(" <b>\\{x\\}\\\\</b>\\cell")) << rtf.constData();
    // Characters outside ASCII are written as decimal code points: Ł is U+0141, so 321, ó is 243
    // and ź is 378, while the d between them stays plain. The question mark is what a reader
    // without Unicode support shows instead.
    EXPECT_TRUE(rtf.contains("\\u321?\\u243?d\\u378?")) << rtf.constData();
    EXPECT_FALSE(rtf.contains("hidden"));
    Export(Dir + "/again.html");
    EXPECT_FALSE(test::CheckedReadBytes(Dir + "/again.html").contains("<b>"));
}

TEST_F(GridExport, AWorkbookHoldsEachValueInTheCellTypeOfItsKind)
{
    for (const QString &name : {QStringLiteral("grid.xlsx"), QStringLiteral("grid.xls")}) {
        SCOPED_TRACE(name.toStdString());
        const QString file = Dir + "/" + name;
        // A yes for this round's question, so the file just written must also be the last one
        // opened.
        Prompts.ConfirmAnswers.push_back(true);
        Export(file);
        ASSERT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join("\n").toStdString();
        ASSERT_FALSE(Prompts.Opened.isEmpty());
        EXPECT_EQ(Prompts.Opened.back().toLocalFile(), file);

        std::unique_ptr<TWorkbook> book = TWorkbook::Open(file);
        std::map<int, std::vector<TWorkbookCell>> rows;
        book->ReadRows(1, [&](int Row, const std::vector<TWorkbookCell> &Cells) {
            rows[Row] = Cells;
            return true;
        });
        // One heading row and two data rows. The count is asserted first because indexing the map
        // with a missing row would quietly add an empty one.
        ASSERT_EQ(rows.size(), 3u);
        const auto texts = [&](int Row) {
            QStringList shown;
            for (const TWorkbookCell &cell : rows[Row])
                shown << book->DisplayText(cell);
            return shown.join("|");
        };
        // Every field of the rows, the one the grid hides too.
        EXPECT_EQ(texts(1), "Name|Count|Secret|Day|At|When|Ok");
        // Read back from the workbook, dates show the day first, unlike the month-first texts of
        // the CSV export.
        EXPECT_EQ(texts(2), Quoted + "|42|hidden|05/03/2024|13:45:30|05/03/2024 06:07:08|True");
        EXPECT_EQ(texts(3), NonLatin + "|-7|hidden|31/12/1999|00:00:01|01/01/2000 00:00:00|False");
        // Sheet row 2 is the model's first row. Indexes count the hidden column as well, so the
        // day is at 3.
        const std::vector<TWorkbookCell> &first = rows[2];
        ASSERT_EQ(first.size(), 7u);
        EXPECT_EQ(first[1].Kind, TCellKind::Number);
        EXPECT_EQ(first[2].Kind, TCellKind::Text);
        EXPECT_EQ(first[3].Kind, TCellKind::Number);
        EXPECT_DOUBLE_EQ(first[3].Number, 45356.0);
        EXPECT_EQ(first[4].Kind, TCellKind::Number);
        // A time is the fraction of a day gone by: 13:45:30 is 49530 seconds of 86400, about
        // 0.5733. A date with a time adds that fraction to its day number.
        EXPECT_NEAR(first[4].Number, (13 * 3600 + 45 * 60 + 30) / 86400.0, 1e-9);
        EXPECT_NEAR(first[5].Number, 45356.0 + (6 * 3600 + 7 * 60 + 8) / 86400.0, 1e-9);
        EXPECT_EQ(first[6].Kind, TCellKind::Text);
    }
    // Another reader of the old format takes the same kinds: xlrd's text 1, number 2, date 3.
    QProcess python;
    // The path after the script arrives as sys.argv[1]. xlrd counts rows from 0, so row 1 is the
    // first data row, and it returns numbers as floats, hence 42.0. The machine needs this
    // interpreter with xlrd installed.
    python.start("/usr/bin/python3",
                 {"-c",
                  "import sys, xlrd\n"
                  "s = xlrd.open_workbook(sys.argv[1], formatting_info=True).sheet_by_index(0)\n"
                  "print(s.nrows, [c.ctype for c in s.row(1)], s.cell_value(1, 0), s.cell_value(1, 1))",
                  Dir + "/grid.xls"});
    ASSERT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
              "3 [1, 2, 1, 3, 3, 3, 1] " + Quoted + " 42.0")
        << python.readAllStandardError().toStdString();
}

// Day numbers count as workbook programs count them, with their 29 February 1900; an earlier date
// has none and goes as the text the grid shows. A typed value behind a text wins over the text.
TEST_F(GridExport, DatesBecomeTheDayNumbersOfWorkbooks)
{
    struct TCase
    {
        QVariant Value;
        TWorkbookValueKind Kind;
        double Number;
    };
    // 28 February 1900 is day 31 + 28 = 59, and 1 March is 61 because 60 belongs to the 29
    // February that never was. 18:00 adds 0.75 to its day.
    const TCase cases[] = {
        {QDate(1900, 1, 1), TWorkbookValueKind::Date, 1},
        {QDate(1900, 2, 28), TWorkbookValueKind::Date, 59},
        {QDate(1900, 3, 1), TWorkbookValueKind::Date, 61},
        {QDateTime(QDate(2024, 3, 5), QTime(18, 0)), TWorkbookValueKind::DateTime, 45356.75},
        {QTime(6, 0), TWorkbookValueKind::Time, 0.25},
        {QVariant(), TWorkbookValueKind::Empty, 0},
        {QDate(1899, 12, 31), TWorkbookValueKind::Text, 0},
    };
    QStandardItemModel model(1, 1);
    for (const TCase &c : cases) {
        // Without a role this sets the edit role, which a standard item keeps as one with the
        // display role.
        model.setData(model.index(0, 0), c.Value);
        const TWorkbookValue cell = GridWorkbookValue(WholeModel(model), 0, 0);
        EXPECT_EQ(cell.Kind, c.Kind) << c.Value.toString().toStdString();
        EXPECT_DOUBLE_EQ(cell.Number, c.Number) << c.Value.toString().toStdString();
    }
    // The model still holds the last case, so the 1899 date has to stay at the end of the table.
    EXPECT_EQ(GridWorkbookValue(WholeModel(model), 0, 0).Text, "12/31/1899");
    model.setData(model.index(0, 0), QStringLiteral("7"));
    model.setData(model.index(0, 0), 7, ZelValueRole);
    EXPECT_EQ(GridWorkbookValue(WholeModel(model), 0, 0).Kind, TWorkbookValueKind::Number);
}

TEST_F(GridExport, AFailedExportKeepsTheFileItWasToReplace)
{
    // Listed in name order, because the folder listings below are compared with this list
    // directly.
    const QStringList files = {"kept.xls", "kept.xlsx"};
    for (const QString &name : files) {
        // The file is closed when it leaves the loop body, so its text is on disk before the
        // export starts.
        QFile old(Dir + "/" + name);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the earlier export");
    }
    // More text than a workbook cell holds.
    Model.setData(Model.index(1, 0), QString(40000, QLatin1Char('x')));
    for (const QString &name : files) {
        const QString file = Dir + "/" + name;
        const qsizetype errors = Prompts.Errors.size();
        Export(file);
        ASSERT_EQ(Prompts.Errors.size(), errors + 1) << name.toStdString();
        // The long text is in model row 1, column 0. The message counts from 1 and includes the
        // heading row, which makes it row 3, column 1.
        EXPECT_TRUE(Prompts.Errors.last().contains("row 3, column 1")) << Prompts.Errors.last().toStdString();
        EXPECT_TRUE(Prompts.Errors.last().contains(file)) << Prompts.Errors.last().toStdString();
        EXPECT_EQ(test::CheckedReadBytes(file), "the earlier export");
    }
    EXPECT_TRUE(Prompts.Confirmations.isEmpty());
    // Hidden files are listed too, so a temporary file left behind by a failed export would show
    // up here.
    EXPECT_EQ(QDir(Dir).entryList(QDir::Files | QDir::Hidden), files);

    // An old workbook's sheet has 65,536 rows.
    Model.setData(Model.index(1, 0), QStringLiteral("short"));
    // With the heading this makes 65,537 rows, one too many. The long text was replaced first, so
    // that the size is what fails.
    Model.setRowCount(65536);
    Export(Dir + "/kept.xls");
    ASSERT_EQ(Prompts.Errors.size(), 3);
    EXPECT_TRUE(
        Prompts.Errors.last().contains("65536 rows and 7 columns do not fit on a sheet of an old workbook"))
        << Prompts.Errors.last().toStdString();

    // Cancelling the dialog writes nothing and asks nothing more.
    ZelGridExportCommand().ExportGrid(View);
    // No answer was queued for this export, which stands for a cancelled dialog; the count stays
    // at the three errors from before.
    EXPECT_EQ(Prompts.Errors.size(), 3);
    EXPECT_EQ(QDir(Dir).entryList(QDir::Files | QDir::Hidden), files);
}

} // namespace
