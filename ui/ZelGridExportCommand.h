#pragma once

// The Export command of the grids: asks for a file and a format (the dialog keeps its last name and
// choice for the process), writes what the grid shows and offers to open the file.

#include "ui/ZelPrompts.h"

class QTableView;

namespace ferrolin {

struct TGridView;

class TZelGridExportCommand
{
public:
    void ExportGrid(QTableView &Grid);
    void ExportGrid(const TGridView &Grid);

private:
    TSaveFileChoice FExportChoice;
};

// The export command every grid shares.
TZelGridExportCommand &ZelGridExportCommand();

} // namespace ferrolin
