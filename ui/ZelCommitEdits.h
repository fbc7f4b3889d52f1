#pragma once

// A value typed into a grid cell stays in the cell's editor until the editor closes; a command that
// reads the grid's data (save, run, a dialog's OK) commits every open editor first, so the value
// is kept rather than lost or applied after the command.

class QWidget;

namespace ferrolin {

// Commits the value of every cell editor open in an item view inside Root and closes the editor.
void CommitOpenEditors(QWidget &Root);

} // namespace ferrolin
