// GetExcelCellValue on a workbook written for the test: the text a cell shows, and an empty text
// for everything that cannot be read.

#include "ZelFunctionCases.h"

#include "support/TestEnv.h"
#include "support/WorkbookFixture.h"

#include <QFile>

using namespace ferrolin;
using ferrolin::test::ZelFunctionTest;

namespace {

// Writes a real workbook and a plain text file with an .xlsx name into a fresh temporary folder,
// then checks what GetExcelCellValue returns for them. SetUp builds both files anew for each test,
// and the table of cases passes their paths inside the script text. The expected number format
// rests on the English settings that the base class installs first.
class ZelExcelFunctionTest : public ZelFunctionTest
{
protected:
    void SetUp() override
    {
        ZelFunctionTest::SetUp();
        Dir = test::makeTempDir();
        test::TTestWorkbook book(Dir + QStringLiteral("/book.xlsx"));
        lxw_worksheet *sheet = book.AddSheet("Prices 2023");
        worksheet_write_string(sheet, 0, 0, "Item", nullptr);
        // Rows and columns count from 0 here, so row 1, column 0 is the cell A2. Day serial 45000
        // under this format shows as 15/03/2023.
        worksheet_write_number(sheet, 1, 0, 45000, book.NumberFormat("dd/mm/yyyy"));
        worksheet_write_number(sheet, 1, 1, 1234.5, book.NumberFormat("#,##0.00"));
        worksheet_write_number(sheet, 2, 2, 0.5, nullptr);
        // The workbook has to be closed before a script opens it, because libxlsxwriter writes the
        // file out on closing.
        book.Close();
        QFile text(Dir + QStringLiteral("/text.xlsx"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("no workbook");
    }

    QString Dir;
};

} // namespace

TEST_F(ZelExcelFunctionTest, TheCellShowsItsFormattedValue)
{
    const QString book = Dir + QStringLiteral("/book.xlsx");
    const QString text = Dir + QStringLiteral("/text.xlsx");
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("'%1', 'Prices 2023', 'A2'").arg(book), QStringLiteral("15/03/2023")},
        {QStringLiteral("'%1', 'Prices 2023', '$B$2'").arg(book), QStringLiteral("1,234.50")},
        {QStringLiteral("'%1', 'Prices 2023', 'A1'").arg(book), QStringLiteral("Item")},
        {QStringLiteral("'%1', 'Prices 2023', 'C3'").arg(book), QStringLiteral("0.5")},
        {QStringLiteral("'%1', 'Prices 2023', 'Z99'").arg(book), QString()},
        {QStringLiteral("'%1', 'prices 2023', 'A1'").arg(book), QString()},
        {QStringLiteral("'%1', '  ', 'A1'").arg(book), QString()},
        {QStringLiteral("'%1', 'Prices 2023', 'R1C1'").arg(book), QString()},
        {QStringLiteral("'%1', 'Prices 2023', 'A1'").arg(text), QString()},
        {QStringLiteral("'%1/missing.xlsx', 'Prices 2023', 'A1'").arg(Dir), QString()},
        {QStringLiteral("' ', 'Prices 2023', 'A1'"), QString()},
    };
    for (const auto &[arguments, shown] : cases) {
        SCOPED_TRACE(arguments.toStdString());
        // A null QString compares equal to an empty one, so the QString() cases ask for an empty
        // text and no more.
        EXPECT_EQ(Text(QStringLiteral("GetExcelCellValue(%1)").arg(arguments)), shown);
    }
}
