#include "platform/workbook/XlsWorkbook.h"

#include "foundation/ZelException.h"

#include <QFile>

#include <freexl.h>

namespace ferrolin {

TXlsWorkbook::TXlsWorkbook(const QString &FileName)
    : FFileName(FileName)
{
    const int opened = freexl_open(QFile::encodeName(FileName).constData(), &FHandle);
    if (opened != FREEXL_OK) {
        freexl_close(FHandle);
        FHandle = nullptr;
        Fail(opened);
    }
    unsigned int info = 0;
    if (freexl_get_info(FHandle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
        info == FREEXL_BIFF_OBFUSCATED) {
        freexl_close(FHandle);
        FHandle = nullptr;
        throw EZelError(QStringLiteral("The workbook \"%1\" is protected by a password").arg(FileName));
    }
    if (freexl_get_info(FHandle, FREEXL_BIFF_DATEMODE, &info) == FREEXL_OK)
        FDate1904 = info == FREEXL_BIFF_DATEMODE_1904;
    unsigned int sheets = 0;
    freexl_get_info(FHandle, FREEXL_BIFF_SHEET_COUNT, &sheets);
    for (unsigned int i = 0; i < sheets; ++i) {
        const char *name = nullptr;
        freexl_get_worksheet_name(FHandle, static_cast<unsigned short>(i), &name);
        FSheetNames.append(QString::fromUtf8(name));
    }
}

TXlsWorkbook::~TXlsWorkbook()
{
    if (FHandle)
        freexl_close(FHandle);
}

void TXlsWorkbook::Fail(int Code) const
{
    QString reason;
    switch (Code) {
    case FREEXL_FILE_NOT_FOUND:
        reason = QStringLiteral("the file does not exist or cannot be read");
        break;
    case FREEXL_INSUFFICIENT_MEMORY:
        reason = QStringLiteral("not enough memory");
        break;
    default:
        reason = QStringLiteral("it is damaged or no workbook (error %1)").arg(Code);
        break;
    }
    throw EZelError(QStringLiteral("The workbook \"%1\" cannot be read: %2").arg(FFileName, reason));
}

void TXlsWorkbook::ReadRows(int Sheet, const TWorkbookRowHandler &Handler)
{
    if (Sheet < 1 || Sheet > FSheetNames.size())
        throw EZelError(
            QStringLiteral("The workbook \"%1\" has no sheet number %2").arg(FFileName).arg(Sheet));
    int result = freexl_select_active_worksheet(FHandle, static_cast<unsigned short>(Sheet - 1));
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (result == FREEXL_OK)
        result = freexl_worksheet_dimensions(FHandle, &rows, &columns);
    if (result != FREEXL_OK)
        Fail(result);
    std::vector<TWorkbookCell> cells;
    for (unsigned int r = 0; r < rows; ++r) {
        cells.clear();
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            result = freexl_get_cell_value(FHandle, r, c, &value);
            if (result != FREEXL_OK)
                Fail(result);
            TWorkbookCell cell;
            cell.Column = c + 1;
            switch (value.type) {
            case FREEXL_CELL_INT:
                cell.Kind = TCellKind::Number;
                cell.Number = value.value.int_value;
                break;
            case FREEXL_CELL_DOUBLE:
                cell.Kind = TCellKind::Number;
                cell.Number = value.value.double_value;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                cell.Kind = TCellKind::Text;
                cell.Text = QString::fromUtf8(value.value.text_value);
                break;
            default:
                continue;
            }
            cells.push_back(std::move(cell));
        }
        if (!cells.empty() && !Handler(int(r) + 1, cells))
            return;
    }
}

} // namespace ferrolin
