#pragma once

// The Export command of the grids: asks for a file and a format (the dialog keeps its last name and
// choice for the process), writes the grid's rows and offers to open the file.

#include "ui/ZelPrompts.h"

#include <functional>

class QTableView;

namespace ferrolin {

struct TGridView;

class TZelGridExportCommand
{
public:
    // ReadRows runs once the file is chosen, before the rows are taken: it reads the rows of a
    // result the grid has not read yet, and false ends the export without writing.
    void ExportGrid(QTableView &Grid, const std::function<bool()> &ReadRows = {});
    void ExportGrid(const TGridView &Grid, const std::function<bool()> &ReadRows = {});

private:
    TSaveFileChoice FExportChoice;
};

// The export command every grid shares.
TZelGridExportCommand &ZelGridExportCommand();

} // namespace ferrolin
