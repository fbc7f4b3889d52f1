/*
 * Runs one export from the save dialog to the offer to open the result. The chosen file, filter
 * and suffix live in one shared command object, so each export starts from the previous choice.
 */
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

void TZelGridExportCommand::ExportGrid(QTableView &Grid, const std::function<bool()> &ReadRows)
{
    ExportGrid(VisibleGrid(Grid), ReadRows);
}

void TZelGridExportCommand::ExportGrid(const TGridView &Grid, const std::function<bool()> &ReadRows)
{
    // The filter is empty only before the first export, so the csv suffix is set once and a later
    // choice survives.
    if (FExportChoice.Filter.isEmpty())
        FExportChoice.DefaultSuffix = QStringLiteral("csv");
    FExportChoice.Filter = GridExportFilter();
    if (!Prompts().ChooseSaveFile(FExportChoice))
        return;
    const QString fileName = FExportChoice.FileName;
    const QList<TGridExportKind> &kinds = GridExportKinds();
    if (FExportChoice.FilterIndex < 0 || FExportChoice.FilterIndex >= kinds.size())
        FExportChoice.FilterIndex = 0;
    // Runs after the dialog, so a cancelled dialog costs no reading, and before WholeModel takes
    // the columns.
    if (ReadRows && !ReadRows())
        return;
    const TGridExportKind &kind = kinds.at(FExportChoice.FilterIndex);
    const TGridView view = kind.EveryColumn && Grid.Model ? WholeModel(*Grid.Model) : Grid;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    const bool written = ShowingErrors([&] { ExportGridToFile(view, kind.Format, fileName); });
    QApplication::restoreOverrideCursor();
    if (written &&
        Prompts().Confirm(
            QStringLiteral("File is saved.\nWould you like to open file \"%1\" ?").arg(fileName), false))
        ShellOpen(fileName);
}

} // namespace ferrolin
