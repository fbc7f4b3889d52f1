#pragma once

// The tools of the editable grids.

class QTableView;

namespace ferrolin {

// Fits every column to its contents, none wider than half the grid.
void OptimizeGrid(QTableView &Grid);
// Gives every cell editor a completion list of its column's values, or takes it away.
void SetMRUGrid(bool Active, QTableView &Grid);
// DeleteGridSelection deletes the selected rows (or clears a selected block of cells), else the
// current row, after asking; DuplicateRecord inserts a copy of the current row below it and starts
// editing it, each value the model refuses left empty. Both work on any model that can remove or
// insert rows; a model that cannot is left as it is.
void DeleteGridSelection(QTableView &Grid);
void DuplicateRecord(QTableView &Grid);

} // namespace ferrolin
