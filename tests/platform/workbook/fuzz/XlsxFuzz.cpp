// The fuzz harness of the .xlsx reader (support/FuzzDriver.h). One input is the parts of a workbook,
// their texts one after the other, each ended by a line holding the byte 0x01: the package's
// relationships, the workbook part, its relationships, the styles, the shared strings and up to
// three sheets; a part left out at the end is missing from the archive. An input that starts with
// "PK" is the archive itself. Each input is written as a workbook and opened, its named ranges
// listed, and every sheet read with every cell rendered with its number format. A long round under
// libFuzzer: fuzz_xlsx -runs=500000 -timeout=20 -rss_limit_mb=2048 corpus.

#include "platform/workbook/Workbook.h"
#include "support/FuzzDriver.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsDates.h"

#include <QDir>
#include <QFile>

#include <zip.h>

#include <cstdio>
#include <cstdlib>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

// Rows taken from one sheet at the most.
constexpr int RowCap = 20000;

// The parts an input holds, in their order.
const char *const Parts[] = {"_rels/.rels",
                             "xl/workbook.xml",
                             "xl/_rels/workbook.xml.rels",
                             "xl/styles.xml",
                             "xl/sharedStrings.xml",
                             "xl/worksheets/sheet1.xml",
                             "xl/worksheets/sheet2.xml",
                             "xl/worksheets/sheet3.xml"};
const QByteArray PartEnd = "\n\x01\n";

struct
{
    // Refused with a message: at the opening or while a sheet was read.
    long long Refused = 0;
    long long Rows = 0;
    // Cells whose value could not be read.
    long long Damaged = 0;
} Tally;
QString InputDir;

// The archive of the parts of Input (stored as they are, so that writing it costs little).
void WriteWorkbook(const QString &Path, QByteArrayView Input)
{
    if (Input.startsWith("PK")) {
        WriteFuzzInput(Path, Input);
        return;
    }
    std::vector<QByteArray> parts;
    for (qsizetype at = 0; at <= Input.size() && parts.size() < std::size(Parts);) {
        const qsizetype end = QByteArrayView(Input).indexOf(PartEnd, at);
        parts.push_back(Input.sliced(at, (end < 0 ? Input.size() : end) - at).toByteArray());
        if (end < 0)
            break;
        at = end + PartEnd.size();
    }
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(Path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) {
        std::fprintf(stderr, "fuzz_xlsx: %s cannot be written\n", qPrintable(Path));
        std::abort();
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        zip_source_t *source = zip_source_buffer(zip, parts[i].constData(), zip_uint64_t(parts[i].size()), 0);
        const zip_int64_t index = zip_file_add(zip, Parts[i], source, ZIP_FL_OVERWRITE);
        zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(zip) != 0) {
        std::fprintf(stderr, "fuzz_xlsx: %s cannot be written\n", qPrintable(Path));
        std::abort();
    }
}

void ReadWorkbook(const QString &Path)
{
    try {
        std::unique_ptr<TWorkbook> book = TWorkbook::Open(Path);
        for (const TDefinedName &name : book->DefinedNames())
            (void)name.Name.size();
        for (int sheet = 1; sheet <= book->SheetNames().size(); ++sheet) {
            int rows = 0;
            try {
                book->ReadRows(sheet, [&](int, const std::vector<TWorkbookCell> &Cells) {
                    for (const TWorkbookCell &cell : Cells) {
                        (void)book->DisplayText(cell);
                        (void)TWorkbook::PlainText(cell);
                        Tally.Damaged += !cell.Fault.isEmpty();
                    }
                    ++Tally.Rows;
                    return ++rows < RowCap;
                });
            } catch (const EZelError &) {
                ++Tally.Refused;
            }
        }
    } catch (const EZelError &) {
        ++Tally.Refused;
    }
}

// The parts of an archive, in the order of Parts; none when it has not the first two.
QByteArray PartsOf(const QString &Path)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(Path).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return QByteArray();
    QByteArray input;
    int count = 0;
    for (const char *part : Parts) {
        zip_stat_t stat;
        zip_file_t *file = zip_stat(zip, part, 0, &stat) == 0 ? zip_fopen(zip, part, 0) : nullptr;
        if (!file)
            break;
        QByteArray text(qsizetype(stat.size), '\0');
        zip_fread(file, text.data(), stat.size);
        zip_fclose(file);
        input += (count++ > 0 ? PartEnd : QByteArray()) + text;
    }
    zip_discard(zip);
    return count >= 2 ? input : QByteArray();
}

QByteArray Joined(const std::vector<QByteArray> &Parts)
{
    QByteArray input;
    for (size_t i = 0; i < Parts.size(); ++i)
        input += (i > 0 ? PartEnd : QByteArray()) + Parts[i];
    return input;
}

// A small workbook of the forms the fixtures lack, in the namespaces Main and Relationships.
QByteArray SmallWorkbook(const QByteArray &Main, const QByteArray &Relationships, bool SharedStrings)
{
    const QByteArray package = "http://schemas.openxmlformats.org/package/2006/relationships";
    const QByteArray rels = "<Relationships xmlns=\"" + package + "\"><Relationship Id=\"rId1\" Type=\"" +
                            Relationships + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    const QByteArray workbook =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<workbook xmlns=\"" + Main +
        "\" xmlns:r=\"" + Relationships +
        "\"><workbookPr date1904=\"1\"/><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/><sheet "
        "name=\"Two\" sheetId=\"2\" r:id=\"rId4\"/></sheets><definedNames><definedName "
        "name=\"R\">S!$A$1:$C$3</definedName></definedNames><extLst><ext uri=\"{B58B0392}\" "
        "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\"><x14:workbookPr "
        "defaultImageDpi=\"220\"/></ext></extLst></workbook>";
    const QByteArray workbookRels =
        "<Relationships xmlns=\"" + package + "\"><Relationship Id=\"rId1\" Type=\"" + Relationships +
        "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + Relationships +
        "/styles\" Target=\"styles.xml\"/><Relationship Id=\"rId3\" Type=\"" + Relationships +
        "/sharedStrings\" Target=\"/xl/sharedStrings.xml\"/><Relationship Id=\"rId4\" Type=\"" +
        Relationships + "/worksheet\" Target=\"../xl/worksheets/sheet2.xml\"/></Relationships>";
    const QByteArray styles =
        "<styleSheet xmlns=\"" + Main +
        "\"><numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"m/d/yyyy\"/><numFmt "
        "numFmtId=\"165\" formatCode=\"#,##0.00;[Red]-#,##0.00\"/></numFmts><cellXfs "
        "count=\"4\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/><xf "
        "numFmtId=\"10\"/></cellXfs></styleSheet>";
    const QByteArray strings = "<sst xmlns=\"" + Main +
                               "\"><si><t>one</t></si><si><r><t>rich </t></r><r><t xml:space=\"preserve\">"
                               "text_x000D_</t></r><rPh><t>ph</t></rPh></si><si/></sst>";
    const QByteArray sheet =
        "<worksheet xmlns=\"" + Main +
        "\"><sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v> 40908</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c "
        "r=\"C1\" t=\"inlineStr\"><is><t>in&amp;line</t></is></c></row><row r=\"2\"><c r=\"A2\" "
        "t=\"b\"><v>1</v></c><c r=\"B2\" t=\"e\"><v>#DIV/0!</v></c><c r=\"C2\" "
        "s=\"2\"><f>A1*2</f><v>-1.5</v></c>"
        "</row><row r=\"4\"><c t=\"d\"><v>2016-01-01T12:00:00</v></c><c s=\"3\"><v>x</v></c><c "
        "t=\"s\"><v>7</v></c></row></sheetData></worksheet>";
    const QByteArray other = "<chartsheet xmlns=\"" + Main + "\"/>";
    std::vector<QByteArray> parts = {rels, workbook, workbookRels, styles, strings, sheet, other};
    if (!SharedStrings)
        parts[4].clear();
    return Joined(parts);
}

// The workbooks of tests/data/xls (written by LibreOffice and Gnumeric), as parts and as archives,
// and small ones of the forms those lack: the strict namespaces, the 1904 date system beside an
// extension's own workbook properties, inline and missing shared strings, dates, errors.
std::vector<QByteArray> Seeds()
{
    const QByteArray transitional = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray relationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    std::vector<QByteArray> seeds = {SmallWorkbook(transitional, relationships, true),
                                     SmallWorkbook("http://purl.oclc.org/ooxml/spreadsheetml/main",
                                                   "http://purl.oclc.org/ooxml/officeDocument/relationships",
                                                   true),
                                     SmallWorkbook(transitional, relationships, false)};
    const QDir fixtures(QStringLiteral(FERROLIN_SOURCE_DIR "/tests/data/xls"));
    for (const QString &name : fixtures.entryList({QStringLiteral("*.xlsx")}, QDir::Files)) {
        const QString path = fixtures.filePath(name);
        if (const QByteArray parts = PartsOf(path); !parts.isEmpty())
            seeds.push_back(parts);
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            seeds.push_back(file.readAll());
    }
    return seeds;
}

// Fixed regional settings and the folder the inputs are written to.
void Start()
{
    SetRegionalSettings(TFormatSettings::fixedEnglish());
    InitDateSettings(TFormatSettings::fixedEnglish(), 2026);
    InputDir = StartFuzzInputs("fuzz_xlsx");
}

} // namespace

const TFuzzHarness ferrolin::test::FuzzHarness{.Name = "fuzz_xlsx",
                                               .Busy = "the reader",
                                               .Seeds = &Seeds,
                                               .Start = &Start,
                                               .Counts = {{"refused with a message", &Tally.Refused},
                                                          {"rows read", &Tally.Rows},
                                                          {"damaged cells", &Tally.Damaged}}};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const QString path = InputDir + QStringLiteral("/input.xlsx");
    WriteWorkbook(path, QByteArrayView(reinterpret_cast<const char *>(Data), qsizetype(Size)));
    ReadWorkbook(path);
    return 0;
}
