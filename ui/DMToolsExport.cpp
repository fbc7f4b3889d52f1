// The grid export command of the tools module: the save dialog with the export formats, the export,
// and the offer to open the file.

#include "ui/DMToolsUn.h"
#include "ui/ZelGridExport.h"
#include "ui/ZelShellOpen.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QTableView>

namespace ferrolin {

void TdmTools::ExportGrid(QTableView &Grid)
{
    ExportGrid(VisibleGrid(Grid));
}

void TdmTools::ExportGrid(const TGridView &Grid)
{
    if (FExportChoice.Filter.isEmpty())
        FExportChoice.DefaultSuffix = QStringLiteral("csv");
    FExportChoice.Filter = GridExportFilter();
    FExportChoice.Note =
        QStringLiteral("Old Excel workbooks (*.xls) cannot be written: choose Microsoft Excel (*.xlsx).");
    if (!Prompts().ChooseSaveFile(FExportChoice))
        return;
    const QString fileName = FExportChoice.FileName;
    const QList<TGridExportKind> &kinds = GridExportKinds();
    if (FExportChoice.FilterIndex < 0 || FExportChoice.FilterIndex >= kinds.size())
        FExportChoice.FilterIndex = 0;
    // A workbook of the new format under the old format's name would be a misnamed file.
    if (QFileInfo(fileName).suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0) {
        Prompts().ShowError(
            QStringLiteral("Old Excel workbooks (*.xls) cannot be written. Please choose Microsoft "
                           "Excel (*.xlsx) to export to a workbook."));
        return;
    }
    bool written = false;
    {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        written = ShowingErrors(
            [&] { ExportGridToFile(Grid, kinds.at(FExportChoice.FilterIndex).Format, fileName); });
        QApplication::restoreOverrideCursor();
    }
    if (written &&
        Prompts().Confirm(
            QStringLiteral("File is saved.\nWould you like to open file \"%1\" ?").arg(fileName), false))
        ShellOpen(fileName);
}

} // namespace ferrolin
