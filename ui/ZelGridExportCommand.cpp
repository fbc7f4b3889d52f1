#include "ui/ZelGridExportCommand.h"

#include "ui/ZelGridExport.h"
#include "ui/ZelShellOpen.h"

#include <QApplication>
#include <QCursor>
#include <QTableView>

namespace ferrolin {

TZelGridExportCommand &ZelGridExportCommand()
{
    static TZelGridExportCommand command;
    return command;
}

void TZelGridExportCommand::ExportGrid(QTableView &Grid)
{
    ExportGrid(VisibleGrid(Grid));
}

void TZelGridExportCommand::ExportGrid(const TGridView &Grid)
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
