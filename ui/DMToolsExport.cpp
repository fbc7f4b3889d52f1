// The grid export command of the tools module: the save dialog with the export formats, the export,
// and the offer to open the file.

#include "ui/DMToolsUn.h"
#include "ui/ZelGridExport.h"
#include "ui/ZelShellOpen.h"

#include <QApplication>
#include <QCursor>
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
    if (!Prompts().ChooseSaveFile(FExportChoice))
        return;
    const QString fileName = FExportChoice.FileName;
    const QList<TGridExportKind> &kinds = GridExportKinds();
    if (FExportChoice.FilterIndex < 0 || FExportChoice.FilterIndex >= kinds.size())
        FExportChoice.FilterIndex = 0;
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
