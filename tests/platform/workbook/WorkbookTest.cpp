/*
 * Writes small xlsx files, damages or rewrites single parts of them, and checks what the reader
 * makes of the result. Most tests go the same way: a TTestWorkbook or libxlsxwriter makes a valid
 * file, EditZipMember, RepeatZipMember or DeleteZipMember changes a part, and TWorkbook::Open and
 * ReadRows read it back. The writer has to be out of scope, or closed, before a part is edited or
 * the file is opened. Two kinds of fault are told apart: one that spoils the file throws
 * EZelError, while one that spoils a single cell is reported in that cell's Fault and the rest
 * still reads.
 */
#include "platform/workbook/Workbook.h"
#include "platform/workbook/XlsxWorkbook.h"

#include "foundation/ZelException.h"
#include "support/TestEnv.h"
#include "support/WorkbookFixture.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

// Gives each test a directory of its own and turns a sheet into a list of strings, so that a whole
// sheet can be compared in one expectation.
class WorkbookTest : public ::testing::Test
{
protected:
    // DisplayText takes no settings argument, so the separators are fixed here; otherwise the
    // expected "1,234.50" would depend on the machine.
    void SetUp() override { SetRegionalSettings(TFormatSettings::fixedEnglish()); }

    // Every row of a sheet as its cells' display texts, keyed "row:column"; a damaged cell as
    // "row:column!" and what its fault says after the file's name.
    static QStringList shownCells(TWorkbook &Book, int Sheet)
    {
        // Rows and cells are appended in the order in which ReadRows hands them out, so comparing
        // the list also checks the order and that nothing comes twice.
        QStringList shown;
        Book.ReadRows(Sheet, [&](int Row, const std::vector<TWorkbookCell> &Cells) {
            for (const TWorkbookCell &cell : Cells) {
                if (cell.Fault.isEmpty()) {
                    shown.append(
                        QStringLiteral("%1:%2=%3").arg(Row).arg(Cell(cell)).arg(Book.DisplayText(cell)));
                    continue;
                }
                // The start of the fault is checked here and then cut off, so the expected texts
                // need no path. Splitting at the quotes gives the cell, the sheet's name, the
                // words between, the file and, from field 4 on, the complaint. Quotes inside the
                // complaint survive because section() runs to the end. A sheet or file name that
                // itself holds a quote would shift the fields.
                const QString named =
                    QStringLiteral("The cell %1 of the sheet \"%2\" in the workbook \"")
                        .arg(CellReference(Row, cell.Column), Book.SheetNames().at(Sheet - 1));
                EXPECT_TRUE(cell.Fault.startsWith(named)) << cell.Fault.toStdString();
                // A damaged cell has the kind of an empty one, so code that looks at Kind alone
                // would take it for a blank. Fault has to be asked first.
                EXPECT_EQ(cell.Kind, TCellKind::Empty);
                shown.append(QStringLiteral("%1:%2!%3")
                                 .arg(Row)
                                 .arg(Cell(cell))
                                 .arg(cell.Fault.section(u'"', 4).trimmed()));
            }
            return true;
        });
        return shown;
    }
    static int Cell(const TWorkbookCell &C) { return C.Column; }

    // The message of the error that opening File and reading its first sheet end with.
    static QString readingError(const QString &File)
    {
        // Opening and reading share one try block because some faults show while the workbook is
        // opened and others not until the rows are read; callers need not know which.
        try {
            std::unique_ptr<TWorkbook> book = TWorkbook::Open(File);
            book->ReadRows(1, [](int, const std::vector<TWorkbookCell> &) { return true; });
        } catch (const EZelError &e) {
            return e.message();
        }
        // ADD_FAILURE does not leave the function, so an empty message is returned and the
        // caller's checks on its content fail too.
        ADD_FAILURE() << "no error for " << File.toStdString();
        return QString();
    }

    // A workbook of one sheet "S" holding one number.
    QString oneNumberWorkbook(const QString &Name) const
    {
        // Loops call this repeatedly with the same name, so the file of the previous case is
        // removed first. The writer is destroyed on return, before the caller edits the file.
        const QString file = dir + QLatin1Char('/') + Name;
        QFile::remove(file);
        TTestWorkbook book(file);
        worksheet_write_number(book.AddSheet("S"), 0, 0, 1, nullptr);
        return file;
    }

    // A workbook of one sheet whose part holds Xml.
    QString workbookOfSheet(const QByteArray &Xml) const
    {
        // The whole part is replaced and nothing is added around it, so Xml has to bring its own
        // root element and namespace. The base workbook holds one number and no text, so Xml
        // should keep its texts in the cells (inlineStr or str) instead of naming shared strings.
        const QString file = oneNumberWorkbook(QStringLiteral("sheet.xlsx"));
        EditZipMember(file, "xl/worksheets/sheet1.xml", [&](QByteArray) { return Xml; });
        return file;
    }

    // The framework builds a new fixture object for each test, so each test gets its own directory
    // and file names may repeat between tests, though not between the cases of one test's loop.
    QString dir = makeTempDir();
};

// The default namespace of a sheet's elements, and the root element that declares it.
const QByteArray mainNamespace = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
// Built from mainNamespace while the program starts up, so it has to stay below it: within one
// source file such constants are initialised from top to bottom.
const QByteArray worksheetTag = "<worksheet " + mainNamespace + ">";

// Writes one cell of each kind the reader tells apart, plus an empty sheet and two named ranges.
// With constant memory libxlsxwriter writes each row out as soon as the next one begins and puts
// texts into the cells instead of the shared strings. Cells therefore have to be written in row
// order, or they are lost.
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
    // Number 10 is the built-in format 0.00%, which the file refers to by number without a code of
    // its own; 0.125 then shows as 12.50%.
    format_set_num_format_index(percent, 10);
    worksheet_write_string(data, 0, 0, "Name", nullptr);
    // _x000D_ is the file format's escape for a carriage return. The reader has to decode it, so
    // the expected text holds a real \r in its place.
    worksheet_write_string(data, 0, 1, "caf\xc3\xa9 _x000D_ \xe2\x82\xac", nullptr);
    worksheet_write_number(data, 1, 0, 1234.5, money);
    worksheet_write_number(data, 1, 1, 45000, date);
    worksheet_write_number(data, 1, 2, 0.125, percent);
    worksheet_write_boolean(data, 2, 0, 1, nullptr);
    // The last argument is the result stored beside the formula, here 1234.5 * 2 = 2469. The
    // reader is expected to show this stored result in the cell's own format, as 2,469.00.
    worksheet_write_formula_num(data, 2, 1, "=A2*2", money, 2469);
    worksheet_write_formula_str(data, 2, 2, "=\"a\"&\"b\"", nullptr, "ab");
    worksheet_write_number(data, 3, 3, 0.1 + 0.2, nullptr);
    // A blank cell with a format holds no value.
    worksheet_write_blank(data, 4, 0, money);
    // The prefix "Data!" makes this name local to the sheet, while the next one belongs to the
    // whole workbook. Both kinds have to be listed.
    workbook_define_name(book, "Data!Prices", "=Data!$B$5:$D$20");
    workbook_define_name(book, "Everything", "='Data'!$A$1:$C$3");
    // Writes the file and frees the workbook with its sheets and formats, so none of the pointers
    // above may be used after it.
    workbook_close(book);
    return FileName;
}

} // namespace

TEST_F(WorkbookTest, CellsOfEveryKindShowAsTheSpreadsheetShowsThem)
{
    // Both ways of storing texts, shared and in the cells, have to give the same list.
    for (const bool constantMemory : {false, true}) {
        const QString file = makeTypesWorkbook(dir + QStringLiteral("/types.xlsx"), constantMemory);
        std::unique_ptr<TWorkbook> book = TWorkbook::Open(file);
        EXPECT_EQ(book->SheetNames(), QStringList({QStringLiteral("Data"), QStringLiteral("Empty")}));
        EXPECT_FALSE(book->Date1904());
        // The writer counts rows and columns from 0 and the reader from 1, so the number written
        // at 3, 3 appears as 4:4. The formatted blank in the fifth row is missing from the list
        // because it holds no value.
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
    // An ASSERT, because with an empty list the loop below would check nothing and the test would
    // pass.
    ASSERT_EQ(book->DefinedNames().size(), 2u);
    for (const TDefinedName &name : book->DefinedNames()) {
        EXPECT_EQ(name.Sheet, 1) << name.Name.toStdString();
        // The names may come in either order, so each is recognised by its text, and the local one
        // without its sheet prefix. $B$5:$D$20 becomes top 5, left 2, bottom 20, right 4, all
        // counted from 1 and inclusive.
        if (name.Name == QLatin1String("Prices")) {
            EXPECT_EQ(std::tie(name.Top, name.Left, name.Bottom, name.Right), std::make_tuple(5, 2, 20, 4));
        } else {
            EXPECT_EQ(name.Name, QStringLiteral("Everything"));
            EXPECT_EQ(std::tie(name.Top, name.Left, name.Bottom, name.Right), std::make_tuple(1, 1, 3, 3));
        }
    }
}

// Elements count by their namespace and local name, in the transitional and in the strict form:
// an element of the same name in another namespace (Excel writes <x14:workbookPr> after the
// workbook's own) changes nothing.
TEST_F(WorkbookTest, ElementsCountByTheirNamespace)
{
    const QString file = dir + QStringLiteral("/ns.xlsx");
    // The two arrays go together by index: first the namespace of the spreadsheet elements, then
    // that of the relationships. The strict case replaces each entry with its partner.
    const char *transitional[] = {"http://schemas.openxmlformats.org/spreadsheetml/2006/main",
                                  "http://schemas.openxmlformats.org/officeDocument/2006/relationships"};
    const char *strict[] = {"http://purl.oclc.org/ooxml/spreadsheetml/main",
                            "http://purl.oclc.org/ooxml/officeDocument/relationships"};
    const QByteArray other = " xmlns:o=\"urn:other\"";
    // Each case edits a part: its name, the text to insert and the text it goes before.
    struct TEdit
    {
        const char *Part;
        QByteArray Before;
        QByteArray Insert;
    };
    // Each foreign element would change the outcome if it were taken for a real one: a second
    // sheet named Ghost, the 1900 date system, 0.00 in place of the date format, "ghost" in front
    // of "real" so that shared string 0 is the wrong one, and a third cell in the row. The edits
    // of a case are applied in order, so two may touch the same part.
    const struct
    {
        const char *What;
        bool Strict;
        std::vector<TEdit> Edits;
    } cases[] = {
        {"the extension's own workbook properties after the workbook's",
         false,
         {{"xl/workbook.xml", "</workbook>",
           "<extLst><ext uri=\"{B58B0392}\" "
           "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\"><x14:workbookPr "
           "defaultImageDpi=\"220\"/></ext></extLst>"}}},
        {"the strict namespaces", true, {}},
        {"elements of another namespace in every part",
         false,
         {{"xl/workbook.xml", "</sheets>",
           "<o:sheet" + other + " name=\"Ghost\" sheetId=\"9\" r:id=\"rId1\"/>"},
          {"xl/workbook.xml", "</workbook>", "<o:workbookPr" + other + " date1904=\"0\"/>"},
          {"xl/styles.xml", "</numFmts>", "<o:numFmt" + other + " numFmtId=\"164\" formatCode=\"0.00\"/>"},
          {"xl/sharedStrings.xml", "<si>", "<o:si" + other + "><o:t>ghost</o:t></o:si>"},
          {"xl/worksheets/sheet1.xml", "</row>", "<o:c" + other + " r=\"C1\"><o:v>7</o:v></o:c>"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        QFile::remove(file);
        {
            TTestWorkbook book(file);
            lxw_worksheet *sheet = book.AddSheet("S");
            // In the 1904 system 40908 is the day that 40908 + 1462 = 42370 is in the 1900 system,
            // 1 January 2016. If the date system were lost the cell would show 12/31/2011, so the
            // display text checks the flag a second time.
            worksheet_write_number(sheet, 0, 0, 40908, book.NumberFormat("m/d/yyyy"));
            worksheet_write_string(sheet, 0, 1, "real", nullptr);
        }
        // Comes before the edits of the case, so that the foreign workbookPr with date1904="0"
        // stands after the real one and would win if the last one counted.
        EditZipMember(file, "xl/workbook.xml", [](QByteArray Text) {
            return Text.replace("<workbookPr", "<workbookPr date1904=\"1\"");
        });
        for (const TEdit &edit : c.Edits)
            EditZipMember(file, edit.Part, [&](QByteArray Text) {
                const qsizetype at = Text.indexOf(edit.Before);
                // Fails when the writer's output no longer has the text to insert before, so that
                // a case cannot go on unnoticed without its edit.
                EXPECT_GE(at, 0) << edit.Part;
                return Text.insert(at, edit.Insert);
            });
        if (c.Strict) {
            // The .rels parts are included because the types of their relationships begin with the
            // same address as the relationships namespace. Replacing it there turns those types
            // into their strict form as well.
            for (const char *part : {"_rels/.rels", "xl/_rels/workbook.xml.rels", "xl/workbook.xml",
                                     "xl/styles.xml", "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"})
                EditZipMember(file, part, [&](QByteArray Text) {
                    return Text.replace(transitional[0], strict[0]).replace(transitional[1], strict[1]);
                });
        }
        std::unique_ptr<TWorkbook> book = TWorkbook::Open(file);
        EXPECT_TRUE(book->Date1904());
        EXPECT_EQ(book->SheetNames(), QStringList{QStringLiteral("S")});
        EXPECT_EQ(shownCells(*book, 1),
                  (QStringList{QStringLiteral("1:1=1/1/2016"), QStringLiteral("1:2=real")}));
    }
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
    // The handler answers true for the first and second row and false for the third, so exactly
    // three of the 50 rows may arrive.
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
    // A sound archive whose sheet breaks off inside a row. Together with a file that is no archive
    // and one that does not exist, this covers three different places where reading can fail.
    const QString damaged = dir + QStringLiteral("/damaged.xlsx");
    {
        TTestWorkbook book(damaged);
        worksheet_write_number(book.AddSheet("S"), 0, 0, 1, nullptr);
    }
    EditZipMember(damaged, "xl/worksheets/sheet1.xml",
                  [](QByteArray) { return worksheetTag + "<sheetData><row>"; });
    for (const QString &name : {text, damaged, dir + QStringLiteral("/missing.xlsx")}) {
        const QString message = readingError(name);
        EXPECT_TRUE(message.contains(name)) << message.toStdString();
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
        // An empty Rows marks the cases about shared strings. RepeatZipMember gets the unit and a
        // count, so the test itself does not have to build hundreds of megabytes in one string.
        if (c.Rows.isEmpty())
            RepeatZipMember(file, "xl/sharedStrings.xml", "<sst " + mainNamespace + ">", c.Unit, c.Count,
                            "</sst>");
        else
            EditZipMember(file, "xl/worksheets/sheet1.xml", [&](QByteArray) {
                return worksheetTag + "<sheetData>" + c.Rows + "</sheetData></worksheet>";
            });
        int rows = 0;
        try {
            std::unique_ptr<TWorkbook> book = TWorkbook::Open(file);
            // The answer is true for each row, so the reader is not stopped early and has to come
            // to the fault by itself.
            book->ReadRows(1, [&](int, const std::vector<TWorkbookCell> &) { return ++rows > 0; });
            ADD_FAILURE() << "no error";
        } catch (const EZelError &e) {
            EXPECT_TRUE(e.message().contains(file)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.Message)) << e.message().toStdString();
        }
        // The first case has a sound row 1 before the bad one, which may be handed out before the
        // error. A higher count would mean that rows were filled in up to the bad number.
        EXPECT_LE(rows, 1);
    }
}

// A cell whose value cannot be read is damaged, and says why and where; the cells beside it read.
// A number may stand between blanks.
TEST_F(WorkbookTest, CellsWhoseValueCannotBeReadAreDamaged)
{
    const QString file = dir + QStringLiteral("/strings.xlsx");
    {
        TTestWorkbook book(file);
        lxw_worksheet *sheet = book.AddSheet("S");
        worksheet_write_string(sheet, 0, 0, "first", nullptr);
        worksheet_write_string(sheet, 0, 1, "second", nullptr);
    }
    // The cells carry no reference and take their columns from their order. 4294967296 is 2 to the
    // power of 32: cut to 32 bits it would be 0 and quietly show "first". Words such as inf and
    // NaN, and 1e999, which is past the range of a double, have to be refused although common
    // number parsers accept some of them.
    const struct
    {
        const char *Cell;
        const char *Shown;
    } cases[] = {
        {"<c t=\"s\"><v>1</v></c>", "=second"},
        {"<c t=\"s\"><v> 0\n</v></c>", "=first"},
        {"<c t=\"s\"><v>2</v></c>",
         "!names the shared string 2, which the workbook does not have (it has 2)"},
        {"<c t=\"s\"><v>4294967296</v></c>",
         "!names the shared string 4294967296, which the workbook does not have (it has 2)"},
        {"<c t=\"s\"><v>99999999999999999999999</v></c>",
         "!names the shared string \"99999999999999999999999\", which is no number"},
        {"<c t=\"s\"><v>-1</v></c>", "!names the shared string \"-1\", which is no number"},
        {"<c t=\"s\"><v>1x</v></c>", "!names the shared string \"1x\", which is no number"},
        {"<c><v> 41</v></c>", "=41"},
        {"<c><v>\t-2.5e1 \r\n</v></c>", "=-25"},
        {"<c><v>+.5</v></c>", "=0.5"},
        {"<c><v>abc</v></c>", "!holds \"abc\", which is no number"},
        {"<c><v>4 1</v></c>", "!holds \"4 1\", which is no number"},
        {"<c><v>inf</v></c>", "!holds \"inf\", which is no number"},
        {"<c><v>NaN</v></c>", "!holds \"NaN\", which is no number"},
        {"<c><v>1e999</v></c>", "!holds \"1e999\", which is no number"},
        {"<c><v>+-1</v></c>", "!holds \"+-1\", which is no number"},
        {"<c t=\"d\"><v> 2016-01-01T12:00:00 </v></c>", "=42370.5"},
        {"<c t=\"d\"><v>yesterday</v></c>", "!holds \"yesterday\", which is no date"},
        {"<c t=\"str\"><v>&#65;</v></c>", "=A"},
    };
    QByteArray cells;
    QStringList expected;
    for (const auto &c : cases) {
        cells += c.Cell;
        // The column comes from the length of the list so far, which holds while each case yields
        // exactly one entry.
        expected.append(QStringLiteral("1:%1%2").arg(expected.size() + 1).arg(QString::fromUtf8(c.Shown)));
    }
    // A value of blanks alone holds nothing.
    cells += "<c><v> </v></c><c t=\"s\"><v></v></c>";
    // The two blank cells were added last because they yield no entry; between the others they
    // would shift the columns that follow.
    EditZipMember(file, "xl/worksheets/sheet1.xml", [&](QByteArray) {
        return worksheetTag + "<sheetData><row r=\"1\">" + cells + "</row></sheetData></worksheet>";
    });
    std::unique_ptr<TWorkbook> book = TWorkbook::Open(file);
    EXPECT_EQ(shownCells(*book, 1), expected);

    // The value as written stays with the damaged cell, for the row it is refused with.
    book->ReadRows(1, [](int, const std::vector<TWorkbookCell> &Cells) {
        // Index 10 is the eleventh case, the cell holding "abc". Adding a case above it moves this
        // index.
        EXPECT_EQ(Cells.at(10).Text, QStringLiteral("abc"));
        return false;
    });
}

// A workbook whose relationships name a shared strings part that it does not hold reads: only a
// cell that needs a string of it is damaged.
TEST_F(WorkbookTest, AMissingSharedStringsPartDamagesOnlyTheCellsThatNeedIt)
{
    const QString file = dir + QStringLiteral("/nostrings.xlsx");
    {
        TTestWorkbook book(file);
        lxw_worksheet *sheet = book.AddSheet("S");
        worksheet_write_string(sheet, 0, 0, "text", nullptr);
        worksheet_write_number(sheet, 1, 0, 7, nullptr);
    }
    // The relationship and the text cell's index stay in the file; the part they lead to is all
    // that goes.
    DeleteZipMember(file, "xl/sharedStrings.xml");
    std::unique_ptr<TWorkbook> book = TWorkbook::Open(file);
    EXPECT_EQ(shownCells(*book, 1),
              (QStringList{QStringLiteral("1:1!names a shared string, but the part xl/sharedStrings.xml that "
                                          "holds them is missing"),
                           QStringLiteral("2:1=7")}));
}

// A sheet whose relationship is not there, or names a part that is missing or holds no sheet, is
// an error naming the file and what is wrong, never a sheet without rows.
TEST_F(WorkbookTest, ASheetWhoseRelationshipLeadsNowhereIsAnError)
{
    // The From text is replaced by To in one part. The third case leads to a part that exists and
    // is well-formed XML, so the root element has to be checked to refuse it. The last case swaps
    // the namespace declaration for a plain attribute, which keeps the XML valid but leaves
    // worksheet in no namespace.
    const struct
    {
        const char *What;
        const char *Part;
        QByteArray From;
        QByteArray To;
        QString Message;
    } cases[] = {
        {"a relationship that is not there", "xl/workbook.xml", "r:id=\"rId1\"", "r:id=\"rId9\"",
         "does not say where the cells of sheet \"S\" are: its relationships have no \"rId9\""},
        {"a part that is missing", "xl/_rels/workbook.xml.rels", "worksheets/sheet1.xml",
         "worksheets/sheet7.xml", "(xl/worksheets/sheet7.xml): the part is missing or cannot be unpacked"},
        {"the styles instead of the sheet", "xl/_rels/workbook.xml.rels", "worksheets/sheet1.xml",
         "styles.xml",
         "(xl/styles.xml): the part holds no sheet: its root element is no worksheet of the spreadsheet "
         "namespace"},
        {"a sheet in no namespace", "xl/worksheets/sheet1.xml", mainNamespace, "a=\"b\"",
         "(xl/worksheets/sheet1.xml): the part holds no sheet"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const QString file = oneNumberWorkbook(QStringLiteral("nowhere.xlsx"));
        EditZipMember(file, c.Part, [&](QByteArray Text) {
            // Without this check a change in the writer's output would leave the file intact, and
            // the case would fail later with a misleading "no error".
            EXPECT_TRUE(Text.contains(c.From)) << Text.toStdString();
            return Text.replace(c.From, c.To);
        });
        const QString message = readingError(file);
        EXPECT_TRUE(message.contains(file)) << message.toStdString();
        EXPECT_TRUE(message.contains(c.Message)) << message.toStdString();
    }
}

// A part that unpacks to hundreds of times its packed size is refused, naming the file, the part
// and the bound, once it passes the bound; a cell's value is held up to its cap, and past it the
// cell is damaged while the rest of the sheet reads.
TEST_F(WorkbookTest, PartsAndValuesPastTheirBoundsAreRefused)
{
    // The sheet's part read by the scanner, the styles by libxml2's reader.
    const struct
    {
        const char *Part;
        QByteArray Head;
        QByteArray Tail;
    } bombs[] = {
        {"xl/worksheets/sheet1.xml", worksheetTag + "<sheetData>", "</sheetData></worksheet>"},
        {"xl/styles.xml", "<styleSheet " + mainNamespace + ">", "</styleSheet>"},
    };
    // 4 + 1020 = 1024 bytes, an empty element and blanks, which pack very tightly.
    const QByteArray unit = "<x/>" + QByteArray(1020, ' ');
    for (const auto &b : bombs) {
        SCOPED_TRACE(b.Part);
        const QString file = oneNumberWorkbook(QStringLiteral("bomb.xlsx"));
        // The division rounds down, so one more unit puts the size past the bound whatever its
        // value. A bound of 5000, for example, would give 4 + 1 = 5 units, or 5120 bytes.
        RepeatZipMember(file, b.Part, b.Head, unit, TXlsxWorkbook::MinPartBound / unit.size() + 1, b.Tail);
        const QString message = readingError(file);
        EXPECT_TRUE(
            message.startsWith(QStringLiteral("The workbook \"%1\" cannot be read (%2): it unpacks to "
                                              "more than 200 times its packed size of ")
                                   .arg(file, QString::fromUtf8(b.Part))))
            << message.toStdString();
        // The start and the end of the message are checked apart because the packed size between
        // them depends on the compression library.
        EXPECT_TRUE(message.endsWith(QStringLiteral(" bytes, the most read"))) << message.toStdString();
    }

    // One byte over the cap for a cell's text. The next cell and the next row have to come through
    // unharmed, which shows that the reader skips the rest of the long value and finds its place
    // again.
    const QString file = oneNumberWorkbook(QStringLiteral("long.xlsx"));
    RepeatZipMember(
        file, "xl/worksheets/sheet1.xml", worksheetTag + "<sheetData><row r=\"1\"><c t=\"str\"><v>", "x",
        TXlsxWorkbook::MaxCellTextBytes + 1,
        "</v></c><c t=\"str\"><v>yyyyy</v></c></row><row r=\"2\"><c><v>2</v></c></row></sheetData>"
        "</worksheet>");
    std::unique_ptr<TWorkbook> book = TWorkbook::Open(file);
    EXPECT_EQ(shownCells(*book, 1),
              (QStringList{QStringLiteral("1:1!holds more than 16 MiB of text, the most read"),
                           QStringLiteral("1:2=yyyyy"), QStringLiteral("2:1=2")}));
}

// The forms the XML of a sheet may take read alike, whether the fast scanner vouches for the part
// or leaves it, or the rest of it, to libxml2: each row comes once, in order.
TEST_F(WorkbookTest, EveryFormOfTheSheetXmlReadsAlike)
{
    // Several cases rest on rules of XML itself. A tab in an attribute reads as a space, so
    // t="s&#9;" is not the type "s" and the 8 stays a number. CR LF and a lone CR become LF, while
    // a CR written as a reference is kept. An attribute with a prefix is not the plain one, so
    // o:t="s" leaves 2 a number. The cols and mergeCells left open after the sheet data must raise
    // no error, so reading has to end with the sheet data.
    const struct
    {
        const char *What;
        QByteArray Xml;
        QStringList Shown;
    } cases[] = {
        {"references in an inline text",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet " + mainNamespace +
             "><sheetData><row r=\"1\"><c r=\"A1\" "
             "t=\"inlineStr\"><is><t>a&amp;b&#233;&#x20AC;&lt;&gt;&quot;&apos;"
             "</t></is></c></row></sheetData></worksheet>",
         {QString::fromUtf8("1:1=a&b\xc3\xa9\xe2\x82\xac<>\"'")}},
        {"a byte order mark, single quotes and spaces around '='",
         "\xEF\xBB\xBF<worksheet " + mainNamespace +
             "><sheetData>\n <row r = '2' spans='1:2'\n><c r='B2' s = '0' t='str'><f>A1</f><v>x "
             "y</v></c></row>"
             "</sheetData></worksheet>",
         {"2:2=x y"}},
        {"a CDATA section in a value",
         worksheetTag + "<sheetData><row r=\"1\"><c "
                        "t=\"str\"><v><![CDATA[a<b]]></v></c></row></sheetData></worksheet>",
         {"1:1=a<b"}},
        {"a comment after the first rows",
         worksheetTag +
             "<sheetData><row r=\"1\"><c><v>1</v></c></row><row r=\"2\"><c><v>2</v></c></row><!-- x "
             "-->"
             "<row r=\"3\"><c><v>3</v></c></row></sheetData></worksheet>",
         {"1:1=1", "2:1=2", "3:1=3"}},
        {"prefixed elements",
         "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:sheetData>"
         "<x:row r=\"1\"><x:c r=\"C1\"><x:v>5</x:v></x:c></x:row></x:sheetData></x:worksheet>",
         {"1:3=5"}},
        {"line ends of CR LF and CR, in a text and between the rows",
         worksheetTag +
             "\r\n<sheetData>\r\n<row r=\"1\"><c><v>7</v></c></row>\r\n<row r=\"2\"><c "
             "t=\"inlineStr\"><is><t>a\r\nb\rc&#13;</t></is></c></row>\r\n</sheetData></worksheet>",
         {"1:1=7", "2:1=a\nb\nc\r"}},
        {"a tab in an attribute value",
         worksheetTag + "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\" spans=\"1:\t1\">"
                        "<c r=\"A2\" t=\"s\t\"><v>8</v></c></row></sheetData></worksheet>",
         {"1:1=1", "2:1=8"}},
        {"a phonetic run, a text outside the cells and an element of another kind",
         worksheetTag + "<sheetPr codeName=\"S\"/><sheetData>x<row><c "
                        "t=\"inlineStr\"><is><t>k</t><rPh><t>p</t></rPh>"
                        "</is></c><ext><v>9</v></ext></row></sheetData><mergeCells></worksheet>",
         {"1:1=k"}},
        {"an empty sheet data", worksheetTag + "<sheetData/><cols></worksheet>", {}},
        {"the strict namespace",
         "<worksheet xmlns=\"http://purl.oclc.org/ooxml/spreadsheetml/main\"><sheetData><row r=\"1\"><c "
         "r=\"B1\"><v>3</v></c></row></sheetData></worksheet>",
         {"1:2=3"}},
        {"elements and attributes of another namespace among the cells",
         worksheetTag + "<sheetData><row r=\"1\" xmlns:o=\"urn:other\"><o:c r=\"A1\"><o:v>1</o:v></o:c><c "
                        "r=\"B1\" o:t=\"s\"><v>2</v></c></row></sheetData></worksheet>",
         {"1:2=2"}},
        {"the default namespace declared anew",
         worksheetTag + "<sheetData><row r=\"1\" xmlns=\"urn:other\"><c><v>5</v></c></row><row "
                        "r=\"2\"><c><v>6</v></c></row></sheetData></worksheet>",
         {"2:1=6"}},
        {"the same namespace declared anew",
         worksheetTag + "<sheetData><row r=\"1\" " + mainNamespace +
             "><c><v>5</v></c></row></sheetData></worksheet>",
         {"1:1=5"}},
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
    // Enough rows for the cuts between chunks to fall at many different places. The text is Row %
    // 97 letters and then the number: row 100 gives "www&100", row 97 just "&97". As 97 and 26
    // share no factor, length and letter repeat together only after 2522 rows.
    constexpr int rows = 20000;
    auto text = [](int Row) {
        return QByteArray(Row % 97, char('a' + Row % 26)) + "&" + QByteArray::number(Row);
    };
    QByteArray xml = worksheetTag + "<sheetData>";
    // A quarter is exact in binary, and QByteArray::number writes six significant digits, enough
    // for all values up to 5000. From row 40001 on, 10000.25 would need seven digits and the exact
    // comparison below would fail.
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
        // The expectations above do not stop the handler, so the size is asked again before the
        // cells are indexed.
        if (Row == expected && Cells.size() == 2) {
            EXPECT_EQ(Cells[0].Number, Row * 0.25);
            EXPECT_EQ(Cells[1].Column, 3);
            EXPECT_EQ(Cells[1].Text, QString::fromUtf8(text(Row)));
        }
        ++expected;
        return true;
    });
    // Catches a sheet that ends early, which the checks inside the handler cannot see because they
    // run once for each row that arrives.
    EXPECT_EQ(expected, rows + 1);
}

// A fault the XML parser finds is named in its words, after the rows before it, each handed out once.
TEST_F(WorkbookTest, ADamagedSheetIsNamedAfterTheRowsBeforeTheFault)
{
    // Each fault sits in a third row after two sound ones. C3 announces a two-byte character, but
    // 28 cannot be its second byte. nbsp is known from HTML and is not among the five entities
    // that XML defines. The messages are fragments of libxml2's own wording, so a fault that the
    // fast scanner meets has to end up with that parser.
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
            worksheetTag + "<sheetData><row r=\"1\"><c><v>1</v></c></row><row r=\"2\"><c><v>2</v></c></row>" +
            c.Fault + "</sheetData></worksheet>");
        QList<int> rows;
        try {
            std::unique_ptr<TWorkbook> book = TWorkbook::Open(file);
            // The rows are collected outside the try block, so those handed out before the
            // exception can still be checked after it.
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
        // Rows 1 and 2 have to arrive once each even if the part passes from the scanner to
        // libxml2 on the way, and row 3 with the fault must not be handed out at all.
        EXPECT_EQ(rows, QList<int>({1, 2}));
    }
}

TEST(CellReference, A1StyleReferencesAndRanges)
{
    int row = 0, column = 0;
    // Dollar signs are accepted and ignored. Columns count as letters to base 26 with A as 1, so
    // AB is 1 * 26 + 2 = 28. The row goes into the first output and the column into the second.
    EXPECT_TRUE(ParseCellReference(u"$AB$12", row, column));
    EXPECT_EQ(std::make_pair(row, column), std::make_pair(12, 28));
    // Letters and digits are both required, in that order, rows start at 1, and a range is no
    // single cell.
    for (const char16_t *bad : {u"12", u"AB", u"A0", u"1A", u"A1:B2", u""})
        EXPECT_FALSE(ParseCellReference(QStringView(bad), row, column));

    QString sheet;
    TDefinedName range;
    // A doubled apostrophe inside a quoted sheet name stands for one. Whole columns have no row
    // numbers, so the range starts at row 1; C and F give 3 and 6.
    EXPECT_TRUE(ParseRangeReference(u"'It''s'!$C:$F", sheet, range));
    EXPECT_EQ(sheet, QStringLiteral("It's"));
    EXPECT_EQ(std::make_tuple(range.Left, range.Right, range.Top), std::make_tuple(3, 6, 1));
    // Two areas joined by a comma do not fit into one rectangle, and #REF! is what remains of a
    // reference whose cells were deleted. Both are refused.
    EXPECT_FALSE(ParseRangeReference(u"Data!$A$1,Data!$B$2", sheet, range));
    EXPECT_FALSE(ParseRangeReference(u"#REF!", sheet, range));
}
