/*
 * Looks up one cell in a workbook file and gives the text it shows. GetExcelCellValue checks its
 * arguments, finds the sheet and then reads rows until the wanted one; the script function
 * resolves the file name first. A missing file, sheet or cell gives an empty text.
 */
#include "script/ZelFuncExcel.h"

#include "foundation/ZelException.h"
#include "platform/workbook/Workbook.h"
#include "script/ScriptInterpreter.h"
#include "script/ZelFunctionSupport.h"

#include <QFileInfo>

namespace ferrolin {

QString GetExcelCellValue(const QString &FileName, const QString &Sheet, const QString &Cell)
{
    if (FileName.trimmed().isEmpty() || !QFileInfo(FileName).isFile() || Sheet.trimmed().isEmpty())
        return QString();
    int row = 0, column = 0;
    if (!ParseCellReference(Cell.trimmed(), row, column))
        return QString();
    // The workbook is opened anew for each call and read only up to the cell's row.
    try {
        std::unique_ptr<TWorkbook> book = TWorkbook::Open(FileName);
        const int sheet = book->SheetIndex(Sheet);
        if (sheet == 0)
            return QString();
        QString shown;
        // Returning false ends the reading: for row 5, rows 1 to 4 go on and row 5 stops. If row 5
        // is absent, a later row stops it and the text stays empty.
        book->ReadRows(sheet, [&](int Row, const std::vector<TWorkbookCell> &Cells) {
            if (Row == row) {
                for (const TWorkbookCell &cell : Cells) {
                    if (cell.Column == column)
                        shown = book->DisplayText(cell);
                }
            }
            return Row < row;
        });
        return shown;
    } catch (const EZelError &) {
        return QString();
    }
}

void RegisterZelExcelFunctions(TScriptAdapter &Adapter)
{
    AddZelFunction(Adapter, "GetExcelCellValue", 3, [](TScriptValue &Result, const TScriptArgs &Args) {
        const QString name = Args[0].toText();
        // A blank name is passed on unresolved, so that GetExcelCellValue still sees it as blank.
        Result = GetExcelCellValue(name.trimmed().isEmpty() ? name : ScriptAbsolutePath(name),
                                   Args[1].toText(), Args[2].toText());
    });
}

} // namespace ferrolin
