#include "platform/workbook/Workbook.h"

#include "foundation/ZelException.h"
#include "support/TestEnv.h"
#include "support/WorkbookFixture.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

class WorkbookTest : public ::testing::Test
{
protected:
    void SetUp() override { SetRegionalSettings(TFormatSettings::fixedEnglish()); }

    // Every row of a sheet as its cells' display texts, keyed "row:column".
    static QStringList shownCells(TWorkbook &Book, int Sheet)
    {
        QStringList shown;
        Book.ReadRows(Sheet, [&](int Row, const std::vector<TWorkbookCell> &Cells) {
            for (const TWorkbookCell &cell : Cells)
                shown.append(QStringLiteral("%1:%2=%3").arg(Row).arg(Cell(cell)).arg(Book.DisplayText(cell)));
            return true;
        });
        return shown;
    }
    static int Cell(const TWorkbookCell &C) { return C.Column; }

    // A workbook of one sheet whose part holds Xml.
    QString workbookOfSheet(const QByteArray &Xml) const
    {
        const QString file = dir + QStringLiteral("/sheet.xlsx");
        QFile::remove(file);
        {
            TTestWorkbook book(file);
            worksheet_write_number(book.AddSheet("S"), 0, 0, 1, nullptr);
        }
        EditZipMember(file, "xl/worksheets/sheet1.xml", [&](QByteArray) { return Xml; });
        return file;
    }

    QString dir = makeTempDir();
};

QString makeTypesWorkbook(const QString &FileName, bool ConstantMemory)
{
    lxw_workbook_options options = {};
    options.constant_memory = ConstantMemory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook *book = workbook_new_opt(FileName.toUtf8().constData(), &options);
    lxw_worksheet *data = workbook_add_worksheet(book, "Data");
    workbook_add_worksheet(book, "Empty");
    lxw_format *money = workbook_add_format(book);
    format_set_num_format(money, "#,##0.00");
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format *percent = workbook_add_format(book);
    format_set_num_format_index(percent, 10);
    worksheet_write_string(data, 0, 0, "Name", nullptr);
    worksheet_write_string(data, 0, 1, "caf\xc3\xa9 _x000D_ \xe2\x82\xac", nullptr);
    worksheet_write_number(data, 1, 0, 1234.5, money);
    worksheet_write_number(data, 1, 1, 45000, date);
    worksheet_write_number(data, 1, 2, 0.125, percent);
    worksheet_write_boolean(data, 2, 0, 1, nullptr);
    worksheet_write_formula_num(data, 2, 1, "=A2*2", money, 2469);
    worksheet_write_formula_str(data, 2, 2, "=\"a\"&\"b\"", nullptr, "ab");
    worksheet_write_number(data, 3, 3, 0.1 + 0.2, nullptr);
    // A blank cell with a format holds no value.
    worksheet_write_blank(data, 4, 0, money);
    workbook_define_name(book, "Data!Prices", "=Data!$B$5:$D$20");
    workbook_define_name(book, "Everything", "='Data'!$A$1:$C$3");
    workbook_close(book);
    return FileName;
}

} // namespace

TEST_F(WorkbookTest, CellsOfEveryKindShowAsTheSpreadsheetShowsThem)
{
    for (const bool constantMemory : {false, true}) {
        const QString file = makeTypesWorkbook(dir + QStringLiteral("/types.xlsx"), constantMemory);
        std::unique_ptr<TWorkbook> book = TWorkbook::Open(file);
        EXPECT_EQ(book->SheetNames(), QStringList({QStringLiteral("Data"), QStringLiteral("Empty")}));
        EXPECT_FALSE(book->Date1904());
        const QStringList expected = {
            QStringLiteral("1:1=Name"),     QString::fromUtf8("1:2=caf\xc3\xa9 \r \xe2\x82\xac"),
            QStringLiteral("2:1=1,234.50"), QStringLiteral("2:2=2023-03-15"),
            QStringLiteral("2:3=12.50%"),   QStringLiteral("3:1=TRUE"),
            QStringLiteral("3:2=2,469.00"), QStringLiteral("3:3=ab"),
            QStringLiteral("4:4=0.3"),
        };
        EXPECT_EQ(shownCells(*book, 1), expected) << "constant memory " << constantMemory;
        EXPECT_TRUE(shownCells(*book, 2).isEmpty());
    }
}

TEST_F(WorkbookTest, NamedRangesKnowTheirSheetFromTheReference)
{
    std::unique_ptr<TWorkbook> book =
        TWorkbook::Open(makeTypesWorkbook(dir + QStringLiteral("/n.xlsx"), false));
    ASSERT_EQ(book->DefinedNames().size(), 2u);
    for (const TDefinedName &name : book->DefinedNames()) {
        EXPECT_EQ(name.Sheet, 1) << name.Name.toStdString();
        if (name.Name == QLatin1String("Prices")) {
            EXPECT_EQ(std::tie(name.Top, name.Left, name.Bottom, name.Right), std::make_tuple(5, 2, 20, 4));
        } else {
            EXPECT_EQ(name.Name, QStringLiteral("Everything"));
            EXPECT_EQ(std::tie(name.Top, name.Left, name.Bottom, name.Right), std::make_tuple(1, 1, 3, 3));
        }
    }
}

TEST_F(WorkbookTest, DatesOfThe1904System)
{
    const QString file = dir + QStringLiteral("/1904.xlsx");
    {
        TTestWorkbook book(file);
        worksheet_write_number(book.AddSheet("S"), 0, 0, 45000 - 1462, book.NumberFormat("d mmm yyyy"));
    }
    EditZipMember(file, "xl/workbook.xml",
                  [](QByteArray Text) { return Text.replace("<workbookPr", "<workbookPr date1904=\"1\""); });
    std::unique_ptr<TWorkbook> book = TWorkbook::Open(file);
    EXPECT_TRUE(book->Date1904());
    EXPECT_EQ(shownCells(*book, 1), QStringList{QStringLiteral("1:1=15 Mar 2023")});
}

TEST_F(WorkbookTest, ReadingStopsWhenTheHandlerSaysSo)
{
    const QString file = dir + QStringLiteral("/rows.xlsx");
    {
        TTestWorkbook book(file);
        lxw_worksheet *sheet = book.AddSheet("S");
        for (int r = 0; r < 50; ++r)
            worksheet_write_number(sheet, r, 0, r, nullptr);
    }
    std::unique_ptr<TWorkbook> book = TWorkbook::Open(file);
    int rows = 0;
    book->ReadRows(1, [&](int, const std::vector<TWorkbookCell> &) { return ++rows < 3; });
    EXPECT_EQ(rows, 3);
}

TEST_F(WorkbookTest, FilesThatAreNoWorkbookAreNamedInTheError)
{
    const QString text = dir + QStringLiteral("/plain.xlsx");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("just text");
    file.close();
    const QString damaged = dir + QStringLiteral("/damaged.xlsx");
    {
        TTestWorkbook book(damaged);
        worksheet_write_number(book.AddSheet("S"), 0, 0, 1, nullptr);
    }
    EditZipMember(damaged, "xl/worksheets/sheet1.xml",
                  [](QByteArray) { return QByteArray("<worksheet><sheetData><row>"); });
    for (const QString &name : {text, damaged, dir + QStringLiteral("/missing.xlsx")}) {
        try {
            std::unique_ptr<TWorkbook> book = TWorkbook::Open(name);
            book->ReadRows(1, [](int, const std::vector<TWorkbookCell> &) { return true; });
            ADD_FAILURE() << "no error for " << name.toStdString();
        } catch (const EZelError &e) {
            EXPECT_TRUE(e.message().contains(name)) << e.message().toStdString();
        }
    }
}

// Row and column numbers past the format's last ones, and shared strings past what is read, are a
// damaged workbook: the error names the file, the part and the limit. Nothing is read as the empty
// rows before such a row.
TEST_F(WorkbookTest, NumbersPastTheFormatsLimitsAreADamagedWorkbook)
{
    // Each case replaces the sheet's cells, or else its shared strings by Count times Unit.
    const struct
    {
        const char *What;
        QByteArray Rows;
        QByteArray Unit;
        qint64 Count;
        QString Message;
    } cases[] = {
        {"a row numbered 2,000,000,000",
         "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2000000000\"><c r=\"A2000000000\"><v>2</v></c>"
         "</row>",
         {},
         0,
         "the row number 2000000000 is past the last row a sheet can have (1,048,576)"},
        {"the row after the last",
         "<row r=\"1048577\"><c><v>2</v></c></row>",
         {},
         0,
         "the row number 1048577 is past the last row a sheet can have (1,048,576)"},
        {"a row number that is no number",
         "<row r=\"1x\"><c><v>2</v></c></row>",
         {},
         0,
         "the row number \"1x\" is not valid"},
        {"a cell past the last column",
         "<row r=\"1\"><c r=\"XFE1\"><v>2</v></c></row>",
         {},
         0,
         "a cell of row 1 lies past the last column a sheet can have (16,384)"},
        {"more shared strings than are read",
         {},
         "<si/>",
         16 * 1024 * 1024 + 1,
         "(xl/sharedStrings.xml): it holds more than 16,777,216 shared strings, the most read"},
        {"tiny shared strings that unpack to more than is read",
         {},
         "<si><t>ab</t></si>",
         15 * 1024 * 1024,
         "(xl/sharedStrings.xml): its shared strings unpack to more than 256 MiB, the most read"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const QString file = dir + QStringLiteral("/limits.xlsx");
        QFile::remove(file);
        {
            TTestWorkbook book(file);
            worksheet_write_string(book.AddSheet("S"), 0, 0, "text", nullptr);
        }
        if (c.Rows.isEmpty())
            RepeatZipMember(file, "xl/sharedStrings.xml", "<sst>", c.Unit, c.Count, "</sst>");
        else
            EditZipMember(file, "xl/worksheets/sheet1.xml", [&](QByteArray) {
                return "<worksheet><sheetData>" + c.Rows + "</sheetData></worksheet>";
            });
        int rows = 0;
        try {
            std::unique_ptr<TWorkbook> book = TWorkbook::Open(file);
            book->ReadRows(1, [&](int, const std::vector<TWorkbookCell> &) { return ++rows > 0; });
            ADD_FAILURE() << "no error";
        } catch (const EZelError &e) {
            EXPECT_TRUE(e.message().contains(file)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.Message)) << e.message().toStdString();
        }
        EXPECT_LE(rows, 1);
    }
}

// A cell naming a shared string the table does not have is empty; it does not show the first string.
TEST_F(WorkbookTest, ASharedStringIndexOutOfRangeIsAnEmptyCell)
{
    const QString file = dir + QStringLiteral("/strings.xlsx");
    {
        TTestWorkbook book(file);
        lxw_worksheet *sheet = book.AddSheet("S");
        worksheet_write_string(sheet, 0, 0, "first", nullptr);
        worksheet_write_string(sheet, 0, 1, "second", nullptr);
    }
    EditZipMember(file, "xl/worksheets/sheet1.xml", [](QByteArray) {
        QByteArray cells;
        for (const char *index : {"1", "0", "2", "4294967296", "99999999999999999999999", "-1", "1x", ""})
            cells += QByteArray("<c t=\"s\"><v>") + index + "</v></c>";
        return "<worksheet><sheetData><row r=\"1\">" + cells + "</row></sheetData></worksheet>";
    });
    std::unique_ptr<TWorkbook> book = TWorkbook::Open(file);
    EXPECT_EQ(shownCells(*book, 1),
              QStringList({"1:1=second", "1:2=first", "1:3=", "1:4=", "1:5=", "1:6=", "1:7="}));
}

// The forms the XML of a sheet may take read alike, whether the fast scanner vouches for the part
// or leaves it, or the rest of it, to libxml2: each row comes once, in order.
TEST_F(WorkbookTest, EveryFormOfTheSheetXmlReadsAlike)
{
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const struct
    {
        const char *What;
        QByteArray Xml;
        QStringList Shown;
    } cases[] = {
        {"references in an inline text",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet " + ns +
             "><sheetData><row r=\"1\"><c r=\"A1\" "
             "t=\"inlineStr\"><is><t>a&amp;b&#233;&#x20AC;&lt;&gt;&quot;&apos;"
             "</t></is></c></row></sheetData></worksheet>",
         {QString::fromUtf8("1:1=a&b\xc3\xa9\xe2\x82\xac<>\"'")}},
        {"a byte order mark, single quotes and spaces around '='",
         "\xEF\xBB\xBF<worksheet " + ns +
             "><sheetData>\n <row r = '2' spans='1:2'\n><c r='B2' s = '0' t='str'><f>A1</f><v>x "
             "y</v></c></row>"
             "</sheetData></worksheet>",
         {"2:2=x y"}},
        {"a CDATA section in a value",
         "<worksheet><sheetData><row r=\"1\"><c "
         "t=\"str\"><v><![CDATA[a<b]]></v></c></row></sheetData></worksheet>",
         {"1:1=a<b"}},
        {"a comment after the first rows",
         "<worksheet><sheetData><row r=\"1\"><c><v>1</v></c></row><row r=\"2\"><c><v>2</v></c></row><!-- x "
         "-->"
         "<row r=\"3\"><c><v>3</v></c></row></sheetData></worksheet>",
         {"1:1=1", "2:1=2", "3:1=3"}},
        {"prefixed elements",
         "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:sheetData>"
         "<x:row r=\"1\"><x:c r=\"C1\"><x:v>5</x:v></x:c></x:row></x:sheetData></x:worksheet>",
         {"1:3=5"}},
        {"line ends of CR LF and CR, in a text and between the rows",
         "<worksheet>\r\n<sheetData>\r\n<row r=\"1\"><c><v>7</v></c></row>\r\n<row r=\"2\"><c "
         "t=\"inlineStr\"><is><t>a\r\nb\rc&#13;</t></is></c></row>\r\n</sheetData></worksheet>",
         {"1:1=7", "2:1=a\nb\nc\r"}},
        {"a tab in an attribute value",
         "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\" spans=\"1:\t1\">"
         "<c r=\"A2\" t=\"s\t\"><v>8</v></c></row></sheetData></worksheet>",
         {"1:1=1", "2:1=8"}},
        {"a phonetic run, a text outside the cells and an element of another kind",
         "<worksheet><sheetPr codeName=\"S\"/><sheetData>x<row><c "
         "t=\"inlineStr\"><is><t>k</t><rPh><t>p</t></rPh>"
         "</is></c><ext><v>9</v></ext></row></sheetData><mergeCells></worksheet>",
         {"1:1=k"}},
        {"an empty sheet data", "<worksheet><sheetData/><cols></worksheet>", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        std::unique_ptr<TWorkbook> book = TWorkbook::Open(workbookOfSheet(c.Xml));
        EXPECT_EQ(shownCells(*book, 1), c.Shown);
    }
}

// Rows long enough to cut tags, texts and references at every place between the parts of the sheet
// that are unpacked one after the other.
TEST_F(WorkbookTest, RowsAcrossTheUnpackedChunksReadWhole)
{
    constexpr int rows = 20000;
    auto text = [](int Row) {
        return QByteArray(Row % 97, char('a' + Row % 26)) + "&" + QByteArray::number(Row);
    };
    QByteArray xml = "<worksheet><sheetData>";
    for (int r = 1; r <= rows; ++r)
        xml += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\"><v>" +
               QByteArray::number(r * 0.25) + "</v></c><c r=\"C" + QByteArray::number(r) +
               "\" t=\"inlineStr\"><is><t>" + text(r).replace("&", "&amp;") + "</t></is></c></row>\n";
    xml += "</sheetData></worksheet>";
    std::unique_ptr<TWorkbook> book = TWorkbook::Open(workbookOfSheet(xml));
    int expected = 1;
    book->ReadRows(1, [&](int Row, const std::vector<TWorkbookCell> &Cells) {
        EXPECT_EQ(Row, expected);
        EXPECT_EQ(Cells.size(), 2u);
        if (Row == expected && Cells.size() == 2) {
            EXPECT_EQ(Cells[0].Number, Row * 0.25);
            EXPECT_EQ(Cells[1].Column, 3);
            EXPECT_EQ(Cells[1].Text, QString::fromUtf8(text(Row)));
        }
        ++expected;
        return true;
    });
    EXPECT_EQ(expected, rows + 1);
}

// A fault the XML parser finds is named in its words, after the rows before it, each handed out once.
TEST_F(WorkbookTest, ADamagedSheetIsNamedAfterTheRowsBeforeTheFault)
{
    const struct
    {
        const char *What;
        QByteArray Fault;
        QString Message;
    } cases[] = {
        {"tags that do not match", "<row r=\"3\"><c><v>3</v></row>", "Opening and ending tag mismatch"},
        {"bytes that are no UTF-8", "<row r=\"3\"><c t=\"str\"><v>\xC3\x28</v></c></row>", "UTF-8"},
        {"an entity no one defined", "<row r=\"3\"><c t=\"str\"><v>&nbsp;</v></c></row>", "nbsp"},
        {"an attribute given twice", "<row r=\"3\" r=\"4\"><c><v>3</v></c></row>", "redefined"},
        {"a reference to no character", "<row r=\"3\"><c t=\"str\"><v>&#0;</v></c></row>", "xmlChar value 0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const QString file = workbookOfSheet(
            "<worksheet><sheetData><row r=\"1\"><c><v>1</v></c></row><row r=\"2\"><c><v>2</v></c></row>" +
            c.Fault + "</sheetData></worksheet>");
        QList<int> rows;
        try {
            std::unique_ptr<TWorkbook> book = TWorkbook::Open(file);
            book->ReadRows(1, [&](int Row, const std::vector<TWorkbookCell> &) {
                rows.append(Row);
                return true;
            });
            ADD_FAILURE() << "no error";
        } catch (const EZelError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("(xl/worksheets/sheet1.xml)")))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.Message)) << e.message().toStdString();
        }
        EXPECT_EQ(rows, QList<int>({1, 2}));
    }
}

TEST(CellReference, A1StyleReferencesAndRanges)
{
    int row = 0, column = 0;
    EXPECT_TRUE(ParseCellReference(u"$AB$12", row, column));
    EXPECT_EQ(std::make_pair(row, column), std::make_pair(12, 28));
    for (const char16_t *bad : {u"12", u"AB", u"A0", u"1A", u"A1:B2", u""})
        EXPECT_FALSE(ParseCellReference(QStringView(bad), row, column));

    QString sheet;
    TDefinedName range;
    EXPECT_TRUE(ParseRangeReference(u"'It''s'!$C:$F", sheet, range));
    EXPECT_EQ(sheet, QStringLiteral("It's"));
    EXPECT_EQ(std::make_tuple(range.Left, range.Right, range.Top), std::make_tuple(3, 6, 1));
    EXPECT_FALSE(ParseRangeReference(u"Data!$A$1,Data!$B$2", sheet, range));
    EXPECT_FALSE(ParseRangeReference(u"#REF!", sheet, range));
}
