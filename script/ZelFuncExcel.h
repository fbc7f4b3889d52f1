#pragma once

// The library's workbook function: the text one cell of a workbook sheet shows.

#include "script/ScriptAdapter.h"

#include <QString>

namespace ferrolin {

// The cell Cell (A1 style) of the sheet named Sheet in the workbook FileName as the spreadsheet
// shows it, with its number format; an empty text when any of them is missing or unreadable.
QString GetExcelCellValue(const QString &FileName, const QString &Sheet, const QString &Cell);

void RegisterZelExcelFunctions(TScriptAdapter &Adapter);

} // namespace ferrolin
