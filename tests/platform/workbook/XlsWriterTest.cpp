// .xls workbooks written by our writer, read back through our reader and through python3-xlrd.

#include "platform/workbook/XlsWriter.h"

#include "foundation/ZelException.h"
#include "platform/workbook/Workbook.h"
#include "support/FormatFixtures.h"
#include "support/TestEnv.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

class XlsWriterTest : public ::testing::Test
{
protected:
    // Needed for the reader's half of the checks, which compares display texts such as
    // "31/03/2024".
    void SetUp() override { SetRegionalSettings(TFormatSettings::fixedEnglish()); }

    QString dir = makeTempDir();
};

// Every cell as xlrd reads it: "row:column:type:value", types as xlrd numbers them (1 text,
// 2 number, 3 date, 4 Boolean).
QStringList xlrdCells(const QString &File)
{
    // The first line printed is the sheet's name, the cells follow with rows and columns counted
    // from 0. Empty cells have type 0 and are left out. Numbers and Booleans go through repr, so
    // 42 comes back as "42.0".
    QProcess python;
    python.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral(
             "import sys, xlrd\n"
             "b = xlrd.open_workbook(sys.argv[1], formatting_info=True, ragged_rows=True)\n"
             "s = b.sheet_by_index(0)\n"
             "print(b.sheet_names()[0])\n"
             "for r in range(s.nrows):\n"
             "    for c in range(s.row_len(r)):\n"
             "        x = s.cell(r, c)\n"
             "        if x.ctype == 3: v = xlrd.xldate_as_datetime(x.value, b.datemode).isoformat()\n"
             "        elif x.ctype in (2, 4): v = repr(x.value)\n"
             "        else: v = x.value\n"
             "        if x.ctype: print('%d:%d:%d:%s' % (r, c, x.ctype, v))\n"),
         File});
    python.waitForFinished(60000);
    // An EXPECT, since the ASSERT macros need a function returning void. The caller therefore
    // checks for an empty list itself.
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // Splitting at line ends works because none of the texts written by the test holds one.
    return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

TEST_F(XlsWriterTest, WorkbooksReadBackThroughOurReaderAndXlrd)
{
    const QString file = dir + QStringLiteral("/out.xls");
    // Long enough to go on in CONTINUE records, with characters beyond the first 256.
    const QString longText = QStringLiteral("\u00fcber \u20ac ").repeated(4000);
    {
        // Cells have to come in ascending order of rows; the test below shows that going back is
        // refused. Closing and then leaving the block finishes the file before either reader opens
        // it.
        TXlsWriter book(file, QStringLiteral("Export"));
        // The number returned is what Number takes as its last argument to give a cell this
        // format.
        const int date = book.AddFormat(QStringLiteral("dd/mm/yyyy"));
        const int time = book.AddFormat(QStringLiteral("hh:mm:ss"));
        const int dateTime = book.AddFormat(QStringLiteral("dd/mm/yyyy hh:mm:ss"));
        book.Text(0, 0, QStringLiteral("id"));
        book.Text(0, 1, QStringLiteral("caf\u00e9 \u65e5"));
        book.Text(0, 2, QStringLiteral("id"));
        book.Number(1, 0, 42);
        book.Number(1, 1, -1234.5);
        book.Number(1, 2, 45382, date);
        // Noon and 15 of the day's 86400 seconds, shown as 12:00:15. In the next cell .75 of a day
        // is 18:00 on the last date there is.
        book.Number(1, 3, 0.5 + 15.0 / 86400, time);
        book.Number(1, 4, 2958465.75, dateTime);
        book.Boolean(1, 5, true);
        book.Boolean(1, 6, false);
        book.Text(2, 0, longText);
        // The last row and column of an .xls sheet, counted from 0; the reader reports it as
        // 65536:256.
        book.Text(65535, 255, QStringLiteral("last"));
        book.Close();
    }
    std::unique_ptr<TWorkbook> read = TWorkbook::Open(file);
    EXPECT_EQ(read->SheetNames(), QStringList{QStringLiteral("Export")});
    QStringList shown;
    read->ReadRows(1, [&](int Row, const std::vector<TWorkbookCell> &Cells) {
        for (const TWorkbookCell &cell : Cells)
            shown << QStringLiteral("%1:%2=%3").arg(Row).arg(cell.Column).arg(read->DisplayText(cell));
        return true;
    });
    // The whole list is compared, so cells that were never written would fail the test too.
    EXPECT_EQ(shown, (QStringList{"1:1=id", "1:2=caf\u00e9 \u65e5", "1:3=id", "2:1=42", "2:2=-1234.5",
                                  "2:3=31/03/2024", "2:4=12:00:15", "2:5=31/12/9999 18:00:00", "2:6=TRUE",
                                  "2:7=FALSE", "3:1=" + longText, "65536:256=last"}));

    const QStringList cells = xlrdCells(file);
    // Stops here because first() must not be called on an empty list.
    ASSERT_FALSE(cells.isEmpty());
    EXPECT_EQ(cells.first(), QStringLiteral("Export"));
    // A sample, looked up one by one. A time without a day comes out of xlrd on 1899-12-31, hence
    // the date before T12:00:15.
    for (const QString &cell :
         {QStringLiteral("0:1:1:caf\u00e9 \u65e5"), QStringLiteral("1:0:2:42.0"),
          QStringLiteral("1:2:3:2024-03-31T00:00:00"), QStringLiteral("1:3:3:1899-12-31T12:00:15"),
          QStringLiteral("1:4:3:9999-12-31T18:00:00"), QStringLiteral("1:5:4:1"),
          QStringLiteral("2:0:1:") + longText, QStringLiteral("65535:255:1:last")})
        EXPECT_TRUE(cells.contains(cell)) << cell.left(80).toStdString();
}

TEST_F(XlsWriterTest, CellsTheFormatCannotHoldAreRefusedAndNothingIsWritten)
{
    const QString file = dir + QStringLiteral("/kept.xls");
    // Gives the path contents that a refused workbook must leave as they are.
    WriteBytes(file, "old contents");
    // Each case pairs a part of the expected message with the calls that provoke it. The values
    // lie one past the limit: row index 65536, column index 256, 32768 characters.
    const std::pair<const char *, std::function<void(TXlsWriter &)>> cases[] = {
        {"the cell of row 65537, column 1 lies outside a sheet of 65536 rows and 256 columns",
         [](TXlsWriter &B) { B.Number(65536, 0, 1); }},
        {"the cell of row 1, column 257 lies outside", [](TXlsWriter &B) { B.Number(0, 256, 1); }},
        {"the cell of row 1, column 1 comes after row 2, column 1",
         [](TXlsWriter &B) {
             // A sound cell in row 2 first; the refusal is for the step back to row 1.
             B.Number(1, 0, 1);
             B.Number(0, 0, 1);
         }},
        {"the value in row 1, column 1 has more than 32767 characters",
         [](TXlsWriter &B) { B.Text(0, 0, QString(32768, QLatin1Char('x'))); }},
    };
    for (const auto &[message, write] : cases) {
        // The error may come from the cell or from Close, as both are inside. The writer is
        // destroyed before the handler runs, so the check of the old contents covers its
        // destructor as well.
        try {
            TXlsWriter book(file, QStringLiteral("S"));
            write(book);
            book.Close();
            ADD_FAILURE() << "no error: " << message;
        } catch (const EZelError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot write file ") + file))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String(message))) << e.message().toStdString();
        }
        EXPECT_EQ(ReadBytes(file), QByteArray("old contents"));
    }
    // Here the path itself cannot be written. Creating, filling and closing are all inside, so the
    // test does not fix which of them reports it.
    try {
        TXlsWriter book(dir + QStringLiteral("/missing/folder.xls"), QStringLiteral("S"));
        book.Number(0, 0, 1);
        book.Close();
        ADD_FAILURE() << "no error for a missing folder";
    } catch (const EZelError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("/missing/folder.xls"))) << e.message().toStdString();
    }
}
