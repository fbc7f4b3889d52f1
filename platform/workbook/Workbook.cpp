/*
 * Chooses the reader for a workbook file by the signature in its first bytes, and does the work
 * the readers share: number formats, the text of cells and A1-style references. While loading, a
 * reader fills FFormats and FStyles through AddNumberFormat and AddStyle; later DisplayText goes
 * from a cell's Style through StyleFormat to the parsed format. AddStyle has to be called in the
 * order of the workbook's format records, because a record is known by its position alone.
 */
#include "platform/workbook/Workbook.h"

#include "foundation/ZelException.h"
#include "foundation/ZelToolsXml.h"
#include "platform/workbook/XlsWorkbook.h"
#include "platform/workbook/XlsxWorkbook.h"

#include <QFile>

namespace ferrolin {

namespace {

// Letters, then digits, each optionally after "$"; the parts that are present.
bool parseReferencePart(QStringView Text, int &Row, int &Column)
{
    Row = 0;
    Column = 0;
    qsizetype i = 0;
    if (i < Text.size() && Text.at(i) == QLatin1Char('$'))
        ++i;
    while (i < Text.size() && Text.at(i).isLetter() && Text.at(i).unicode() < 128) {
        // Letters count as digits 1 to 26 in base 26: "AB" gives 1, then 1 * 26 + 2 = 28. Testing
        // the limit after each letter also keeps a long run of letters from overflowing the int.
        Column = Column * 26 + (Text.at(i).toUpper().unicode() - 'A' + 1);
        if (Column > WorkbookMaxColumns)
            return false;
        ++i;
    }
    if (i < Text.size() && Text.at(i) == QLatin1Char('$'))
        ++i;
    const qsizetype digits = i;
    while (i < Text.size() && Text.at(i).isDigit() && Text.at(i).unicode() < 128) {
        Row = Row * 10 + (Text.at(i).unicode() - '0');
        if (Row > WorkbookMaxRows)
            return false;
        ++i;
    }
    // Characters left over make the part invalid, as does a part with neither letter nor digit. A
    // missing row or column stays 0, which ParseCellReference refuses and ParseRangeReference
    // takes as a whole column or row.
    return i == Text.size() && (Column > 0 || i > digits);
}

} // namespace

std::unique_ptr<TWorkbook> TWorkbook::Open(const QString &FileName)
{
    InitZelXml();
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EZelError(
            QStringLiteral("Cannot open the workbook \"%1\": %2").arg(FileName, file.errorString()));
    const QByteArray head = file.read(8);
    file.close();
    if (head.startsWith("PK\x03\x04"))
        return std::make_unique<TXlsxWorkbook>(FileName);
    if (head == QByteArray::fromHex("D0CF11E0A1B11AE1"))
        return std::make_unique<TXlsWorkbook>(FileName);
    throw EZelError(
        QStringLiteral("The file \"%1\" is not a workbook (neither .xlsx nor .xls)").arg(FileName));
}

int TWorkbook::SheetIndex(const QString &Name) const
{
    // The last sheet of that name wins, as the sheet choice of the source does.
    int found = 0;
    for (qsizetype i = 0; i < FSheetNames.size(); ++i) {
        if (FSheetNames.at(i) == Name)
            found = int(i) + 1;
    }
    return found;
}

const TExcelNumberFormat &TWorkbook::StyleFormat(int Style) const
{
    // A style number outside the table falls back to the General format, so the cell still gets a
    // text.
    if (Style < 0 || size_t(Style) >= FStyles.size())
        return FGeneral;
    return FFormats[FStyles[size_t(Style)]].second;
}

QString TWorkbook::DisplayText(const TWorkbookCell &Cell) const
{
    switch (Cell.Kind) {
    case TCellKind::Number:
        return StyleFormat(Cell.Style).FormatNumber(Cell.Number, FDate1904, RegionalSettings());
    case TCellKind::Text:
        return StyleFormat(Cell.Style).FormatText(Cell.Text);
    default:
        return PlainText(Cell);
    }
}

QString TWorkbook::PlainText(const TWorkbookCell &Cell)
{
    switch (Cell.Kind) {
    case TCellKind::Number:
        return ExcelGeneralText(Cell.Number, RegionalSettings().DecimalSeparator);
    case TCellKind::Boolean:
        return Cell.Number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case TCellKind::Text:
    case TCellKind::Error:
        return Cell.Text;
    // The cell's Text is not returned here: for a cell with a Fault it holds the unreadable value
    // as written.
    case TCellKind::Empty:
        break;
    }
    return QString();
}

void TWorkbook::AddNumberFormat(int Id, const QString &Code)
{
    // Replacing the entry in place keeps its position, so styles already added under this Id show
    // the new code too.
    for (auto &entry : FFormats) {
        if (entry.first == Id) {
            entry.second = TExcelNumberFormat(Code);
            return;
        }
    }
    FFormats.emplace_back(Id, TExcelNumberFormat(Code));
}

void TWorkbook::AddStyle(int Id)
{
    for (size_t i = 0; i < FFormats.size(); ++i) {
        if (FFormats[i].first == Id) {
            FStyles.push_back(i);
            return;
        }
    }
    // No format was added under this number, so the built-in code is entered once; later styles
    // with the same Id find the entry in the loop above.
    FFormats.emplace_back(Id, TExcelNumberFormat(TExcelNumberFormat::BuiltInCode(Id)));
    FStyles.push_back(FFormats.size() - 1);
}

bool ParseCellReference(QStringView Reference, int &Row, int &Column)
{
    return parseReferencePart(Reference, Row, Column) && Row > 0 && Column > 0;
}

QString CellReference(int Row, int Column)
{
    QString letters;
    // There is no digit 0, hence the "- 1": 28 gives 27 % 26 = 1, "B", then 27 / 26 = 1, "A",
    // together "AB".
    for (int rest = Column; rest > 0; rest = (rest - 1) / 26)
        letters.prepend(QChar(u'A' + (rest - 1) % 26));
    return letters + QString::number(Row);
}

bool ParseRangeReference(QStringView Reference, QString &SheetName, TDefinedName &Range)
{
    QStringView text = Reference.trimmed();
    if (text.startsWith(QLatin1Char('=')))
        text = text.mid(1);
    qsizetype bang = -1;
    if (text.startsWith(QLatin1Char('\''))) {
        qsizetype i = 1;
        for (; i < text.size(); ++i) {
            if (text.at(i) != QLatin1Char('\''))
                continue;
            // A doubled quote stands for one quote inside the name, so 'It''s'!A1 names the sheet
            // It's. A single quote ends the name and must be followed by "!".
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\'')) {
                ++i;
                continue;
            }
            break;
        }
        if (i + 1 >= text.size() || text.at(i + 1) != QLatin1Char('!'))
            return false;
        SheetName = text.mid(1, i - 1).toString().replace(QStringLiteral("''"), QStringLiteral("'"));
        bang = i + 1;
    } else {
        bang = text.indexOf(QLatin1Char('!'));
        if (bang <= 0)
            return false;
        SheetName = text.left(bang).toString();
    }
    const QStringView area = text.mid(bang + 1);
    if (area.contains(QLatin1Char(',')) || area.contains(QLatin1Char('!')))
        return false;
    const qsizetype colon = area.indexOf(QLatin1Char(':'));
    const QStringView first = colon < 0 ? area : area.left(colon);
    const QStringView last = colon < 0 ? area : area.mid(colon + 1);
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    if (!parseReferencePart(first, r1, c1) || !parseReferencePart(last, r2, c2))
        return false;
    // Whole columns ("$A:$C") or whole rows ("$1:$3").
    if ((r1 == 0) != (r2 == 0) || (c1 == 0) != (c2 == 0))
        return false;
    // "$A:$C" has no rows, so it covers rows 1 to WorkbookMaxRows of columns 1 to 3.
    if (r1 == 0) {
        r1 = 1;
        r2 = WorkbookMaxRows;
    }
    if (c1 == 0) {
        c1 = 1;
        c2 = WorkbookMaxColumns;
    }
    // The corners may be written in any order: "D20:B5" gives the same rectangle as "B5:D20". Name
    // and Sheet of Range are left to the caller.
    Range.Top = std::min(r1, r2);
    Range.Bottom = std::max(r1, r2);
    Range.Left = std::min(c1, c2);
    Range.Right = std::max(c1, c2);
    return true;
}

} // namespace ferrolin
