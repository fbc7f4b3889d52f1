// .xls workbooks against their .xlsx twins: the fixtures in tests/data/xls were written by Gnumeric
// and LibreOffice (see make-fixtures.sh there), the rest by python3-xlwt at test time; and
// workbook streams built record by record for what no program writes.

#include "platform/workbook/XlsWorkbook.h"

#include "foundation/ZelException.h"
#include "platform/workbook/BiffRecords.h"
#include "support/FormatFixtures.h"
#include "support/TestEnv.h"
#include "support/WorkbookFixture.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

// Name includes its extension when a single file is meant; the twin test appends ".xls" and
// ".xlsx" to a bare name itself.
QString fixture(const char *Name)
{
    return sourceDir() + QStringLiteral("/tests/data/xls/") + QLatin1String(Name);
}

// Every cell of a sheet as "row:column=text", its display text; formulas marked "=".
QStringList sheetCells(TWorkbook &Book, int Sheet)
{
    // A formula in row 4, column 1 becomes "4:1==2,469.00", a plain value "2:4=25%". The display
    // text is filled in last, so a percent sign in it cannot be taken for a place marker by a
    // later arg(). Sheet counts from 1.
    QStringList shown;
    Book.ReadRows(Sheet, [&](int Row, const std::vector<TWorkbookCell> &Cells) {
        for (const TWorkbookCell &cell : Cells)
            shown.append(QStringLiteral("%1:%2%3%4")
                             .arg(Row)
                             .arg(cell.Column)
                             .arg(cell.Formula ? QStringLiteral("==") : QStringLiteral("="))
                             .arg(Book.DisplayText(cell)));
        return true;
    });
    return shown;
}

// One string for all names, each as name@sheet:top,left-bottom,right. "Prices@1:5,2-20,4" is rows
// 5 to 20, columns 2 to 4 of sheet 1. The names keep the order the workbook gives them, so twins
// must agree on that order as well.
QString describeNames(const TWorkbook &Book)
{
    QStringList names;
    for (const TDefinedName &n : Book.DefinedNames())
        names << QStringLiteral("%1@%2:%3,%4-%5,%6")
                     .arg(n.Name)
                     .arg(n.Sheet)
                     .arg(n.Top)
                     .arg(n.Left)
                     .arg(n.Bottom)
                     .arg(n.Right);
    return names.join(QLatin1Char(' '));
}

// The two workbooks hold the same sheets, names, date system and cells, cell for cell.
void expectTwins(const QString &Xls, const QString &Xlsx)
{
    // The ASSERT checks below leave only this function, not the test that called it, so a caller
    // looping over files goes on to its next pair. The trace tells which pair a failure belongs
    // to.
    SCOPED_TRACE(Xls.toStdString());
    std::unique_ptr<TWorkbook> old = TWorkbook::Open(Xls);
    std::unique_ptr<TWorkbook> twin = TWorkbook::Open(Xlsx);
    // Both files go through the same TWorkbook::Open, so this makes sure that the .xls side was
    // really read by the class under test before anything is compared.
    ASSERT_NE(dynamic_cast<TXlsWorkbook *>(old.get()), nullptr);
    // Has to hold before the loop: the count of the .xls sheets is used to number the sheets of
    // both workbooks.
    ASSERT_EQ(old->SheetNames(), twin->SheetNames());
    EXPECT_EQ(old->Date1904(), twin->Date1904());
    EXPECT_EQ(describeNames(*old), describeNames(*twin));
    for (int sheet = 1; sheet <= old->SheetNames().size(); ++sheet) {
        const QStringList cells = sheetCells(*old, sheet);
        const QStringList expected = sheetCells(*twin, sheet);
        // Only an EXPECT, so that the cells both lists have are still compared and the first
        // differing one shows where they parted. The loop stops at the shorter list for the same
        // reason.
        EXPECT_EQ(cells.size(), expected.size()) << "sheet " << sheet;
        for (qsizetype i = 0; i < std::min(cells.size(), expected.size()); ++i)
            EXPECT_EQ(cells.at(i), expected.at(i)) << "sheet " << sheet;
    }
}

class XlsWorkbookTest : public ::testing::Test
{
protected:
    // Display texts follow the regional settings. The expected "1,234.50" and "31/03/2024" hold
    // only with these fixed ones, whatever the machine is set to.
    void SetUp() override { SetRegionalSettings(TFormatSettings::fixedEnglish()); }

    // GoogleTest builds a new fixture object for each test, so makeTempDir is called anew for each
    // one.
    QString dir = makeTempDir();
};

} // namespace

TEST_F(XlsWorkbookTest, WorkbooksOfSpreadsheetProgramsReadAsTheirXlsxTwins)
{
    // Each name stands for a pair of files. The tests below check two of the pairs against literal
    // values as well; gnumeric-biff7 is checked against its twin alone.
    for (const char *name : {"gnumeric-kinds", "lo-kinds", "gnumeric-biff7"})
        expectTwins(fixture(name) + QStringLiteral(".xls"), fixture(name) + QStringLiteral(".xlsx"));
}

// What the twins agree on is also what the sheet holds: formats, formulas' results, the names.
TEST_F(XlsWorkbookTest, FormatsFormulaResultsAndNamesOfTheFixtures)
{
    // The first "=" separates place and text, the second marks a formula. These cells are looked
    // up in the unchanged list from sheetCells, so a formula read as a plain value fails here.
    const QStringList row4 = {"4:1==2,469.00", "4:2==ab",   "4:3==TRUE",
                              "4:4==#DIV/0!",  "4:5==TRUE", "4:6==1 Mar 2100"};
    for (const char *name : {"gnumeric-kinds.xls", "lo-kinds.xls"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<TWorkbook> book = TWorkbook::Open(fixture(name));
        EXPECT_EQ(book->SheetNames(), QStringList({"Data", "Other", "Dates"}));
        // LibreOffice writes Booleans as the formulas TRUE() and FALSE().
        const QStringList cells =
            sheetCells(*book, 1).replaceInStrings(QStringLiteral("=="), QStringLiteral("="));
        // Looked up in the list with "==" turned into "=", so that "2:6=TRUE" matches both the
        // plain Boolean of one program and the formula of the other.
        for (const char *cell : {"2:1=caf\u00e9 \u20ac", "2:2=1,234.50", "2:3=31/03/2024", "2:4=25%",
                                 "2:5=12:30:15", "2:6=TRUE", "3:1=\u65e5\u672c\u8a9e", "3:2=-0.125",
                                 "3:3=1900-03-01 18:45", "3:4=6.25%", "3:5=1234567.891", "3:6=FALSE"})
            EXPECT_TRUE(cells.contains(QString::fromUtf8(cell))) << cell;
        for (const QString &cell : row4)
            EXPECT_TRUE(sheetCells(*book, 1).contains(cell)) << cell.toStdString();
        // The long text crosses several records of the shared strings.
        EXPECT_TRUE(
            cells.contains(QStringLiteral("21:1=") + QString::fromUtf8("\u00fcber \u20ac ").repeated(1500)));
        EXPECT_TRUE(describeNames(*book).contains(QStringLiteral("Prices@1:5,2-20,4")))
            << describeNames(*book).toStdString();
    }
}

TEST_F(XlsWorkbookTest, DatesFrom1900ToTheLastDayOf9999)
{
    // The expected list follows the rows of the "Dates" sheet one for one, so its order and its
    // repeats matter: 1900-01-01 and 1900-03-01 come once here and once more from the loop below.
    // The days around the end of February are where 1900 and 2100, which are no leap years, would
    // go wrong by a day.
    QStringList expected;
    for (const QDate &day : {QDate(1900, 1, 1), QDate(1900, 2, 28), QDate(1900, 3, 1), QDate(2100, 2, 28),
                             QDate(2100, 3, 1), QDate(9999, 12, 31)})
        expected << day.toString(QStringLiteral("yyyy-MM-dd"));
    // Steps of 97 years give 1900, 1997 and so on up to 9951, which is 84 years with three dates
    // each. With the six days above that makes 258 rows.
    for (int year = 1900; year < 10000; year += 97)
        for (int month : {1, 3, 12})
            expected << QDate(year, month, 1).toString(QStringLiteral("yyyy-MM-dd"));
    for (const char *name : {"gnumeric-kinds.xls", "lo-kinds.xls"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<TWorkbook> book = TWorkbook::Open(fixture(name));
        QStringList shown;
        // Sheet 3 is "Dates". Only the first cell handed over for each row is taken.
        book->ReadRows(3, [&](int, const std::vector<TWorkbookCell> &Cells) {
            shown << book->DisplayText(Cells.at(0));
            return true;
        });
        // Comparing the whole lists also catches a missing, extra or displaced row, which a search
        // for single dates would miss.
        EXPECT_EQ(shown, expected);
    }
}

// Workbooks of python3-xlwt made from a table of cells, each beside its .xlsx twin made by
// libxlsxwriter from the same table: both date systems, formats, shared and repeated strings,
// integers (RK records, several to a record), Booleans, blanks with a format.
TEST_F(XlsWorkbookTest, WorkbooksOfXlwtReadAsTheirTwins)
{
    struct TCell
    {
        // Counted from 0, as both writing libraries take them. The reader counts from 1, so the
        // check at the end of the test adds one to each.
        int Row, Column;
        const char *Kind; // "n" number, "s" text, "b" Boolean, "blank"
        // Kept as text for every kind, so one table can go to Python as JSON and to libxlsxwriter
        // from C++. Each side converts it according to Kind.
        const char *Value;
        // An empty string means no number format: 'General' in the Python script, a null format
        // for libxlsxwriter.
        const char *Format;
        // The text in the 1900 date system. Null leaves the cell out of the search for shown
        // texts; it is still written to both files and compared by expectTwins.
        const char *Shown;
    };
    // Column 255 and row 65535 are the last ones an .xls sheet has. "Name" stands there twice to
    // have a repeated shared string, and 1, 2 and -300 lie side by side to have neighbouring
    // integers.
    const std::vector<TCell> cells = {
        {0, 0, "s", "Name", "", "Name"},
        {0, 1, "s", "caf\u00e9 \u20ac \u65e5", "", "caf\u00e9 \u20ac \u65e5"},
        {0, 2, "s", "Name", "", "Name"},
        {1, 0, "n", "1234.5", "#,##0.00", "1,234.50"},
        {1, 1, "n", "45016", "dd/mm/yyyy", "31/03/2023"},
        {1, 2, "n", "0.25", "0%", "25%"},
        {1, 3, "n", "0.75", "hh:mm", "18:00"},
        {1, 4, "n", "2958465", "yyyy-mm-dd", "9999-12-31"},
        {1, 5, "n", "73110", "yyyy-mm-dd", "2100-03-01"},
        {2, 0, "n", "1", "", "1"},
        {2, 1, "n", "2", "", "2"},
        {2, 2, "n", "-300", "", "-300"},
        {2, 3, "n", "0.1", "", "0.1"},
        {2, 4, "n", "1e300", "", "1E+300"},
        {3, 0, "b", "1", "", "TRUE"},
        {3, 1, "b", "0", "", "FALSE"},
        {3, 2, "blank", "", "#,##0.00", nullptr},
        {3, 3, "s", "", "", nullptr},
        {4, 255, "s", "last column", "", "last column"},
        {65535, 0, "n", "7", "", "7"},
    };
    // Both rounds write to the same two paths, so the second replaces the files of the first.
    for (const bool date1904 : {false, true}) {
        SCOPED_TRACE(date1904 ? "1904" : "1900");
        QJsonArray table;
        for (const TCell &c : cells)
            table.append(QJsonObject{{"r", c.Row},
                                     {"c", c.Column},
                                     {"k", c.Kind},
                                     {"v", QString::fromUtf8(c.Value)},
                                     {"f", c.Format}});
        const QString xls = dir + QStringLiteral("/xlwt.xls");
        // With -c, sys.argv[1] is the output path, [2] the JSON table and [3] the date system.
        // Whole numbers below 2**29 in size become Python integers, that being the range of the
        // 30-bit signed integer in an RK record; 1234.5 and 1e300 stay floating point.
        const int made = QProcess::execute(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import json, sys, xlwt\n"
                            "b = xlwt.Workbook(); b.dates_1904 = int(sys.argv[3]); s = b.add_sheet('Cells')\n"
                            "b.add_sheet('Second')\n"
                            "for c in json.loads(sys.argv[2]):\n"
                            "    st = xlwt.easyxf(num_format_str=c['f'] or 'General')\n"
                            "    v = {'n': lambda x: float(x), 's': str, 'b': lambda x: x == '1', 'blank': "
                            "lambda x: ''}[c['k']](c['v'])\n"
                            "    if c['k'] == 'n' and v == int(v) and abs(v) < 2**29: v = int(v)\n"
                            "    s.write(c['r'], c['c'], v, st)\n"
                            "b.save(sys.argv[1])"),
             xls, QString::fromUtf8(QJsonDocument(table).toJson(QJsonDocument::Compact)),
             date1904 ? QStringLiteral("1") : QStringLiteral("0")});
        // Without this stop a failed script in the second round would leave the 1900 workbook of
        // the first in place to be read.
        ASSERT_EQ(made, 0) << "python3-xlwt writes the workbook";

        const QString xlsx = dir + QStringLiteral("/twin.xlsx");
        {
            // The block ends the life of the writing object before the file is edited and read.
            // The sheets are added in the order the script uses, since expectTwins compares the
            // sheet names as a list.
            TTestWorkbook twin(xlsx);
            lxw_worksheet *sheet = twin.AddSheet("Cells");
            twin.AddSheet("Second");
            for (const TCell &c : cells) {
                lxw_format *format = *c.Format ? twin.NumberFormat(c.Format) : nullptr;
                const std::string kind = c.Kind;
                if (kind == "n")
                    worksheet_write_number(sheet, c.Row, lxw_col_t(c.Column), std::stod(c.Value), format);
                else if (kind == "s")
                    worksheet_write_string(sheet, c.Row, lxw_col_t(c.Column), c.Value, format);
                else if (kind == "b")
                    worksheet_write_boolean(sheet, c.Row, lxw_col_t(c.Column), c.Value[0] == '1', format);
                else
                    worksheet_write_blank(sheet, c.Row, lxw_col_t(c.Column), format);
            }
        }
        // Only the workbook's date flag is changed. The serial numbers in the cells stay as
        // written, just as the script passes the same numbers for either system.
        if (date1904)
            EditZipMember(xlsx, "xl/workbook.xml", [](QByteArray Text) {
                return Text.replace("<workbookPr", "<workbookPr date1904=\"1\"");
            });
        expectTwins(xls, xlsx);
        // The serial numbers count from 1904 there: the same number is a date four years on.
        std::unique_ptr<TWorkbook> book = TWorkbook::Open(xls);
        EXPECT_EQ(book->Date1904(), date1904);
        const QStringList shown = sheetCells(*book, 1);
        for (const TCell &c : cells) {
            if (!c.Shown)
                continue;
            QString text = QString::fromUtf8(c.Shown);
            // The 1904 system lies 1462 days later: 45016 is 31/03/2023 in one and 01/04/2027 in
            // the other, and 73110 goes from 2100-03-01 to 2104-03-02. The serial number of
            // 9999-12-31 would pass the last date, so "#####" merely marks it to be skipped below.
            // The time 18:00 has no day part and stays.
            if (date1904 && std::string(c.Format) == "dd/mm/yyyy")
                text = QStringLiteral("01/04/2027");
            else if (date1904 && std::string(c.Format) == "yyyy-mm-dd")
                text = QString::fromUtf8(c.Shown) == QLatin1String("2100-03-01")
                           ? QStringLiteral("2104-03-02")
                           : QStringLiteral("#####");
            if (text == QLatin1String("#####"))
                continue;
            EXPECT_TRUE(shown.contains(QStringLiteral("%1:%2=%3").arg(c.Row + 1).arg(c.Column + 1).arg(text)))
                << c.Row << "," << c.Column << " " << text.toStdString();
        }
    }
}

namespace {

// A workbook stream built record by record.
class TStream
{
public:
    // A record is its type and its length, 16 bits each, and then the data, so Data has to stay
    // below 64 KiB. Returning the stream lets calls be chained.
    TStream &Record(quint16 Type, const QByteArray &Data)
    {
        FBytes.U16(Type).U16(quint16(Data.size())).Raw(Data);
        return *this;
    }
    // The data is 2 + 2 + 3 * 4 = 16 bytes, which makes 20 bytes with the record's head.
    TStream &Bof(quint16 Kind)
    {
        return Record(biff::rtBof, TBytes().U16(biff::VersionBiff8).U16(Kind).U32(0).U32(0).U32(0).Data);
    }
    TStream &Eof() { return Record(biff::rtEof, {}); }
    // A sheet named "S" whose records are Sheet, after the globals Globals.
    static QByteArray Workbook(const QByteArray &Globals, const QByteArray &Sheet)
    {
        TStream head;
        head.Bof(biff::SubstreamGlobals);
        // Head of 4 bytes, then 4 for the offset, four single bytes and the one-letter name. This
        // must follow any change to the record built below.
        const int boundSheet = 4 + 9;
        // The sheet's place has to be known before the record that holds it is written, so the
        // sizes still to come are added up: start record, this record, Globals and the 4 bytes of
        // the end record. With empty Globals that is 20 + 13 + 0 + 4 = 37.
        const int offset = int(head.FBytes.Data.size() + boundSheet + Globals.size() + 4);
        head.Record(biff::rtBoundSheet, TBytes().U32(quint32(offset)).U8(0).U8(0).U8(1).U8(0).Raw("S").Data);
        head.FBytes.Raw(Globals);
        head.Eof();
        head.FBytes.Raw(Sheet);
        return head.FBytes.Data;
    }
    QByteArray Bytes() const { return FBytes.Data; }

private:
    TBytes FBytes;
};

// Wraps Cells in the start and end records of a sheet. Cases about a sheet that breaks off build
// theirs without this function.
QByteArray sheetOf(const QByteArray &Cells)
{
    TStream sheet;
    sheet.Bof(biff::SubstreamWorksheet);
    return sheet.Bytes() + Cells + TStream().Eof().Bytes();
}

// The six bytes at the start of the cell records used here. Row and column count from 0, so
// cellHead(0, 1) turns up in messages as row 1, column 2.
QByteArray cellHead(quint16 Row, quint16 Column)
{
    return TBytes().U16(Row).U16(Column).U16(15).Data;
}

} // namespace

// Damaged streams: the error names the file and where in the stream the fault is, and no row is
// made up. Each case is the globals' extra records and the sheet's records.
TEST_F(XlsWorkbookTest, DamagedStreamsAreNamedWithTheirOffset)
{
    // Two strings, "ab" and "c", each with a 16-bit length and a zero byte before its characters.
    // The valid indexes are 0 and 1, which makes 2 the first one out of range.
    const QByteArray sst2 =
        TStream()
            .Record(biff::rtSst, TBytes().U32(2).U32(2).U16(2).U8(0).Raw("ab").U16(1).U8(0).Raw("c").Data)
            .Bytes();
    // A sound cell naming string 0. In the cases with a broken string table it gives the sheet a
    // cell that needs the table.
    const QByteArray label =
        TStream().Record(biff::rtLabelSst, cellHead(0, 0) + TBytes().U32(0).Data).Bytes();
    struct TCase
    {
        const char *What;
        // Whole records, placed between the sheet's entry and the end of the globals; empty for
        // cases where the fault lies in the sheet alone.
        QByteArray Globals;
        // In most cases a length is claimed that the bytes do not bear out: 200 bytes with 2
        // present, or 50 characters with 5. The 0x00FF record after "abc" holds 8 bytes, enough
        // for the 6 missing characters, so reading on without looking at its type would go
        // unnoticed.
        QByteArray Sheet;
        // Ends before the number, so that an offset must be given but its value is not checked.
        const char *Message;
    } cases[] = {
        {"a record running past the stream",
         {},
         TStream().Bof(biff::SubstreamWorksheet).Bytes() +
             TBytes().U16(biff::rtNumber).U16(200).Raw("xx").Data,
         "a record of 200 bytes runs past the end of the stream (at byte "},
        {"a record too short for its cell",
         {},
         sheetOf(TStream().Record(biff::rtNumber, cellHead(0, 0) + "1234").Bytes()),
         "a record of type 0x0203 is shorter than its contents (at byte "},
        {"a string longer than its record",
         {},
         sheetOf(TStream()
                     .Record(biff::rtLabel, cellHead(0, 0) + TBytes().U16(50).U8(0).Raw("short").Data)
                     .Bytes()),
         "a string is longer than its record (at byte "},
        {"a shared string index out of range", sst2,
         sheetOf(label + TStream().Record(biff::rtLabelSst, cellHead(0, 1) + TBytes().U32(2).Data).Bytes()),
         "the cell of row 1, column 2 names shared string 2 of 2 (at byte "},
        {"a shared string going on into records that are no CONTINUE",
         TStream()
             .Record(biff::rtSst, TBytes().U32(1).U32(1).U16(9).U8(0).Raw("abc").Data)
             .Record(0x00FF, "12345678")
             .Bytes(),
         sheetOf(label), "a string is longer than its record (at byte "},
        {"a shared string going on into empty CONTINUE records only",
         TStream()
             .Record(biff::rtSst, TBytes().U32(1).U32(1).U16(9).U8(0).Raw("abc").Data)
             .Record(biff::rtContinue, {})
             .Record(biff::rtContinue, {})
             .Bytes(),
         sheetOf(label), "a string is longer than its record (at byte "},
        {"a sheet without its end",
         {},
         TStream()
             .Bof(biff::SubstreamWorksheet)
             .Record(biff::rtNumber, cellHead(0, 0) + TBytes().F64(1).Data)
             .Bytes(),
         "the sheet \"S\" has no end (at byte "},
        {"rows out of order", sst2,
         sheetOf(TStream()
                     .Record(biff::rtLabelSst, cellHead(5, 0) + TBytes().U32(0).Data)
                     .Record(biff::rtLabelSst, cellHead(2, 0) + TBytes().U32(1).Data)
                     .Bytes()),
         "a cell of row 3 comes after row 6 (at byte "},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        const QString name = dir + QStringLiteral("/damaged.xls");
        int rows = 0;
        // Construction and reading are both inside, so a case passes whether its fault comes up
        // with the globals or with the rows.
        try {
            // The stream comes from memory; no file is written under this name, which is there for
            // the message.
            TXlsWorkbook book(name, TStream::Workbook(c.Globals, c.Sheet));
            // The result is true at every call, and the count shows whether a row was handed out.
            book.ReadRows(1, [&](int, const std::vector<TWorkbookCell> &) { return ++rows > 0; });
            ADD_FAILURE() << "no error";
        } catch (const EZelError &e) {
            EXPECT_TRUE(
                e.message().startsWith(QStringLiteral("The workbook \"%1\" cannot be read: ").arg(name)))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.Message))) << e.message().toStdString();
        }
        // Holds even where a sound cell comes before the fault, as in the cases of the bad index
        // and of row 3 after row 6: the earlier cell must not have been delivered yet.
        EXPECT_EQ(rows, 0);
    }
}

TEST_F(XlsWorkbookTest, FilesThatAreNoWorkbookAreNamedInTheError)
{
    const QString noStream = dir + QStringLiteral("/empty-stream.xls");
    const QString garbage = dir + QStringLiteral("/garbage.xls");
    // A compound file header and nothing that makes sense after it.
    WriteBytes(garbage, QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(600, '\x01'));
    // A compound file whose workbook stream is empty.
    ASSERT_EQ(QProcess::execute(QStringLiteral("/usr/bin/python3"),
                                {QStringLiteral("-c"),
                                 QStringLiteral("import sys, xlwt.CompoundDoc as c\n"
                                                "c.XlsDoc().save(sys.argv[1], b'')"),
                                 noStream}),
              0);
    // Only the file name is asked for, as the two files fail for different reasons.
    for (const QString &name : {garbage, noStream}) {
        try {
            TWorkbook::Open(name);
            ADD_FAILURE() << "no error for " << name.toStdString();
        } catch (const EZelError &e) {
            EXPECT_TRUE(e.message().contains(name)) << e.message().toStdString();
        }
    }
    // The fixture has three sheets, counted from 1, so 4 is the first number past the end.
    try {
        TWorkbook::Open(fixture("gnumeric-kinds.xls"))
            ->ReadRows(4, [](int, const std::vector<TWorkbookCell> &) { return true; });
        ADD_FAILURE() << "no error for sheet 4";
    } catch (const EZelError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("has no sheet number 4")))
            << e.message().toStdString();
    }
}
