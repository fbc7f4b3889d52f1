// The workbook source on workbooks written for each test: sheets and named ranges, header and
// footer lines, row limits, empty cells and rows, and workbooks that cannot be read.

#include "ReaderFixture.h"

#include "foundation/ZelSettings.h"
#include "support/WorkbookFixture.h"

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

class ExcelSource : public ReaderTest
{
protected:
    ExcelSource() { SetRegionalSettings(TFormatSettings::fixedEnglish()); }

    // Sheet "Data": row r (from 1), column c (from 1) holds "r<r>c<c>" for rows 1..20, columns 1..5;
    // a range Prices on Data (B5:D20), a workbook-wide range Total that refers to Data!C3:D4, and
    // with DottedSheet a sheet "Data.Prices".
    QString Book(bool DottedSheet = false)
    {
        const QString file =
            Dir + (DottedSheet ? QStringLiteral("/dotted.xlsx") : QStringLiteral("/book.xlsx"));
        TTestWorkbook book(file);
        lxw_worksheet *data = book.AddSheet("Data");
        for (int r = 0; r < 20; ++r)
            for (int c = 0; c < 5; ++c)
                worksheet_write_string(
                    data, r, c, QStringLiteral("r%1c%2").arg(r + 1).arg(c + 1).toUtf8().constData(), nullptr);
        if (DottedSheet)
            worksheet_write_string(book.AddSheet("Data.Prices"), 0, 0, "own sheet", nullptr);
        workbook_define_name(book.Book(), "Data!Prices", "=Data!$B$5:$D$20");
        workbook_define_name(book.Book(), "Total", "=Data!$C$3:$D$4");
        return file;
    }

    TReaderConnection Source(const QString &File, const QString &Table)
    {
        TReaderConnection c;
        c.ConnectionType = dsExcel;
        c.SourceFile = File;
        c.IsTable = true;
        c.Tables = Table;
        c.ReadAllData = true;
        c.ReadAllTables = true;
        return c;
    }

    bool Read(const TReaderConnection &C, int Fields)
    {
        Configure(C, Fields);
        return Reader.ReadData();
    }
};

TEST_F(ExcelSource, NamedRangeWithHeaderLine)
{
    TReaderConnection c = Source(Book(), QStringLiteral("Data.Prices"));
    c.HeaderLines = 1;
    ASSERT_TRUE(Read(c, 3));
    ASSERT_EQ(Rows.size(), 15u);
    EXPECT_EQ(Values().first(), QStringLiteral("r6c2|r6c3|r6c4"));
    EXPECT_EQ(Values().last(), QStringLiteral("r20c2|r20c3|r20c4"));
    EXPECT_TRUE(Logged(QStringLiteral("Information: Data Source has: 15 Record(s)")));
    EXPECT_EQ(Rows.back().LastFile, 1);
    EXPECT_EQ(Rows[13].LastFile, 0);
}

TEST_F(ExcelSource, SheetChoiceAndRowLimits)
{
    const QString file = Book();
    const QString dotted = Book(true);
    struct Case
    {
        const char *File;
        const char *Table;
        quint32 Header, Footer;
        bool All;
        quint32 Limit;
        const char *First;
        const char *Last;
        size_t Count;
    };
    const Case cases[] = {
        // A sheet named like the whole text wins over the sheet and its range.
        {"dotted", "Data.Prices", 0, 0, true, 0, "own sheet", "own sheet", 1},
        {"", "\"Data\"", 0, 0, true, 0, "r1c1", "r20c1", 20},
        {"", "Data", 1, 2, true, 0, "r2c1", "r18c1", 17},
        {"", "Data", 1, 0, false, 5, "r2c1", "r6c1", 5},
        // Header lines of a range do not cost rows of the limit.
        {"", "Data.Prices", 2, 0, false, 5, "r7c2", "r11c2", 5},
        // A workbook-wide name is read on the sheet it refers to.
        {"", "Data.Total", 0, 0, true, 0, "r3c3", "r4c3", 2},
    };
    for (const Case &k : cases) {
        Rows.clear();
        Log.clear();
        TReaderConnection c = Source(*k.File ? dotted : file, QString::fromUtf8(k.Table));
        c.HeaderLines = k.Header;
        c.FooterLines = k.Footer;
        c.ReadAllData = k.All;
        c.NoOfRecordsToRead = k.Limit;
        ASSERT_TRUE(Read(c, 1)) << k.Table;
        ASSERT_EQ(Rows.size(), k.Count) << k.Table << " " << k.Header;
        EXPECT_EQ(Rows.front().Values.first(), QString::fromUtf8(k.First)) << k.Table;
        EXPECT_EQ(Rows.back().Values.first(), QString::fromUtf8(k.Last)) << k.Table;
        EXPECT_EQ(Rows.back().LastFile, 1) << k.Table;
        if (!k.All) {
            EXPECT_TRUE(Logged(QStringLiteral("Information: Read first 5 records/lines/messages")));
        }
    }
}

TEST_F(ExcelSource, EmptyCellsShortRowsAndTrailingBlankRows)
{
    const QString file = Dir + QStringLiteral("/cells.xlsx");
    {
        TTestWorkbook book(file);
        lxw_worksheet *sheet = book.AddSheet("S");
        lxw_format *money = book.NumberFormat("#,##0.00");
        worksheet_write_number(sheet, 0, 0, 1234.5, money);
        worksheet_write_number(sheet, 0, 2, 45000, book.NumberFormat("yyyy-mm-dd"));
        worksheet_write_string(sheet, 2, 0, "third", nullptr);
        worksheet_merge_range(sheet, 3, 0, 3, 1, "merged", nullptr);
        // Formatted cells without a value make no rows.
        for (int r = 4; r < 9; ++r)
            worksheet_write_blank(sheet, r, 0, money);
        book.AddSheet("Empty");
    }
    ASSERT_TRUE(Read(Source(file, QStringLiteral("S")), 3));
    EXPECT_EQ(Values(), (QStringList{QStringLiteral("1,234.50|~|2023-03-15"), QStringLiteral("~|~|~"),
                                     QStringLiteral("third|~|~"), QStringLiteral("merged|~|~")}));
    EXPECT_TRUE(Logged(QStringLiteral("Information: Data Source has: 3 Record(s)")));

    Rows.clear();
    ASSERT_TRUE(Read(Source(file, QStringLiteral("Empty")), 3));
    EXPECT_TRUE(Rows.empty());
    EXPECT_TRUE(Logged(QStringLiteral("Information: Data Source has: 0 Record(s)")));
}

// A cell whose value cannot be read rejects its row, naming the cell; the rejected text is the
// row's cells as written, separated by tabs. Such a cell outside the columns read harms nothing.
TEST_F(ExcelSource, ADamagedCellRejectsItsRowOnly)
{
    const QString file = Dir + QStringLiteral("/damaged.xlsx");
    {
        TTestWorkbook book(file);
        worksheet_write_number(book.AddSheet("S"), 0, 0, 1, nullptr);
    }
    EditZipMember(file, "xl/worksheets/sheet1.xml", [](QByteArray) {
        return QByteArray("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                          "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\" t=\"inlineStr\">"
                          "<is><t>a</t></is></c></row><row r=\"2\"><c r=\"A2\"><v> 41</v></c></row>"
                          "<row r=\"3\"><c r=\"A3\"><v>3</v></c><c r=\"B3\"><v>n/a</v></c></row>"
                          "<row r=\"4\"><c r=\"A4\"><v>4</v></c><c r=\"C4\"><v>n/a</v></c></row>"
                          "<row r=\"5\"><c r=\"B5\" t=\"s\"><v>9</v></c></row></sheetData></worksheet>");
    });
    const QString rejected = Dir + QStringLiteral("/rejected.txt");
    Reader.SetWriteRejected(true);
    Reader.SetRejectedFile(rejected);
    TReaderConnection c = Source(file, QStringLiteral("S"));
    c.RQuote.clear();
    ASSERT_TRUE(Read(c, 2));
    EXPECT_EQ(Values(), (QStringList{QStringLiteral("1|a"), QStringLiteral("41|~"), QStringLiteral("4|~")}));
    const QString cell =
        QStringLiteral("Error: Record/Line:%1 Record Rejected: The cell %2 of the sheet \"S\" in the "
                       "workbook \"%3\" ");
    EXPECT_TRUE(Logged(cell.arg(3).arg(QStringLiteral("B3"), file) +
                       QStringLiteral("holds \"n/a\", which is no number")))
        << Log.join('\n').toStdString();
    EXPECT_TRUE(
        Logged(cell.arg(5).arg(QStringLiteral("B5"), file) +
               QStringLiteral("names the shared string 9, which the workbook does not have (it has 0)")))
        << Log.join('\n').toStdString();
    EXPECT_TRUE(Logged(QStringLiteral("Information: Data Source has: 4 Record(s)")));
    Reader.SetRejectedFile(QString());
    QFile written(rejected);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts),
              (QStringList{"3\tn/a", "\t9"}));
}

// The sheet is read in one pass: a row waits until a row holding a text lies the footer lines below
// it, so the footer and the rows after the data (those with cells only in columns not read among
// them) are never delivered, whatever lies between.
TEST_F(ExcelSource, FooterAndTrailingRowsFoundInOnePass)
{
    const QString file = Dir + QStringLiteral("/footer.xlsx");
    {
        TTestWorkbook book(file);
        lxw_worksheet *sheet = book.AddSheet("S");
        for (int r = 0; r < 4; ++r)
            worksheet_write_string(sheet, r, 0, QStringLiteral("a%1").arg(r + 1).toUtf8().constData(),
                                   nullptr);
        // Row 5 is blank, row 6 holds an empty text, rows 7 and 8 are the footer.
        worksheet_write_string(sheet, 5, 0, "", nullptr);
        worksheet_write_string(sheet, 6, 0, "total", nullptr);
        worksheet_write_string(sheet, 7, 0, "end", nullptr);
        for (int r = 8; r < 12; ++r)
            worksheet_write_string(sheet, r, 2, "beside", nullptr);
    }
    TReaderConnection c = Source(file, QStringLiteral("S"));
    c.FooterLines = 2;
    ASSERT_TRUE(Read(c, 2));
    EXPECT_EQ(Values(), (QStringList{QStringLiteral("a1|~"), QStringLiteral("a2|~"), QStringLiteral("a3|~"),
                                     QStringLiteral("a4|~"), QStringLiteral("~|~"), QStringLiteral("~|~")}));
    EXPECT_TRUE(Logged(QStringLiteral("Information: Data Source has: 7 Record(s)")));

    Rows.clear();
    Log.clear();
    c.FooterLines = 0;
    c.HeaderLines = 1;
    c.ReadAllData = false;
    c.NoOfRecordsToRead = 2;
    ASSERT_TRUE(Read(c, 3));
    EXPECT_EQ(Values(), (QStringList{QStringLiteral("a2|~|~"), QStringLiteral("a3|~|~")}));
    EXPECT_TRUE(Logged(QStringLiteral("Information: Read first 2 records/lines/messages")));
}

TEST_F(ExcelSource, SheetMasksAndWorkbooksThatCannotBeRead)
{
    const QString file = Book();
    TReaderConnection c = Source(file, QString());
    c.UseTablesMask = true;
    c.TablesMask = QStringLiteral("Data.*");
    ASSERT_TRUE(Read(c, 1));
    // The ranges of Data.
    EXPECT_TRUE(Logged(QStringLiteral("Information: Found: 2 Sheet(s) to read")));

    Log.clear();
    c.TablesMask = QStringLiteral("Nope*");
    EXPECT_FALSE(Read(c, 1));
    EXPECT_TRUE(Logged(QStringLiteral("Error: Could not find any sheets to read")));

    Rows.clear();
    Log.clear();
    const QString missing = Dir + QStringLiteral("/missing.xlsx");
    const QString text = WriteFile(QStringLiteral("text.xlsx"), "not a workbook");
    Reader.SetConnection(Source(missing, QStringLiteral("Data")));
    EXPECT_FALSE(Reader.ReadData());
    // A workbook that cannot be read, or a sheet or range it does not have, fails the read.
    const struct
    {
        QString File;
        const char *Table;
        QString Error;
    } failures[] = {
        {text, "Data", "Error: The file \"" + text + "\" is not a workbook"},
        {file, "Date", "Error: The workbook \"" + file + "\" has no sheet \"Date\""},
        {file, "Data.Nothing",
         "Error: The workbook \"" + file + "\" has no range \"Nothing\" on the sheet \"Data\""},
    };
    for (const auto &f : failures) {
        SCOPED_TRACE(f.Table);
        Log.clear();
        EXPECT_FALSE(Read(Source(f.File, QString::fromUtf8(f.Table)), 1));
        EXPECT_TRUE(Rows.empty());
        EXPECT_TRUE(LoggedStart(f.Error)) << Log.join('\n').toStdString();
    }
}

TEST_F(ExcelSource, ColumnProbe)
{
    const QString file = Book();
    const std::pair<const char *, int> cases[] = {
        {"Data.Prices", 3}, {"Data", 5}, {"Data.Total", 2}, {"None", 1}};
    for (const auto &[table, columns] : cases) {
        TReaderConnection c = Source(file, QString());
        c.Table = QString::fromUtf8(table);
        Reader.SetConnection(c);
        EXPECT_EQ(Reader.EstimateNumberOfDelimiters(), columns) << table;
    }
    TReaderConnection c = Source(Dir + QStringLiteral("/missing.xlsx"), QString());
    c.Table = QStringLiteral("Data");
    Reader.SetConnection(c);
    EXPECT_EQ(Reader.EstimateNumberOfDelimiters(), 0);
    EXPECT_TRUE(LoggedStart(QStringLiteral("Error: Cannot open source file ")));
}

// An .xls workbook (written by Gnumeric, see tests/data/xls) takes the road of an .xlsx one: its
// formatted cells, its named range and the column probe.
TEST_F(ExcelSource, OldBinaryWorkbooks)
{
    const QString file = sourceDir() + QStringLiteral("/tests/data/xls/gnumeric-kinds.xls");
    TReaderConnection c = Source(file, QStringLiteral("Data.Prices"));
    c.HeaderLines = 1;
    ASSERT_TRUE(Read(c, 3));
    ASSERT_EQ(Rows.size(), 15u);
    EXPECT_EQ(Values().first(), QStringLiteral("7.5|item 6|6"));
    EXPECT_EQ(Values().last(), QStringLiteral("25|item 20|20"));
    EXPECT_TRUE(Logged(QStringLiteral("Information: Data Source has: 15 Record(s)")));

    Rows.clear();
    c = Source(file, QStringLiteral("Data"));
    c.ReadAllData = false;
    c.NoOfRecordsToRead = 3;
    ASSERT_TRUE(Read(c, 6));
    EXPECT_EQ(Values(),
              (QStringList{
                  QStringLiteral("Name|Amount|Day|Share|Time|Flag"),
                  QString::fromUtf8("caf\u00e9 \u20ac|1,234.50|31/03/2024|25%|12:30:15|TRUE"),
                  QString::fromUtf8("\u65e5\u672c\u8a9e|-0.125|1900-03-01 18:45|6.25%|1234567.891|FALSE")}));

    for (const auto &[table, columns] :
         {std::pair{"Data.Prices", 3}, std::pair{"Data", 6}, std::pair{"Other", 2}}) {
        c = Source(file, QString());
        c.Table = QString::fromUtf8(table);
        Reader.SetConnection(c);
        EXPECT_EQ(Reader.EstimateNumberOfDelimiters(), columns) << table;
    }
}

} // namespace
