#pragma once

// Reads a package text into the package editor.

#include <QStringList>

namespace ferrolin {

class TImpEdModel;

// Fills Editor from AScript (the editor's text view): configurations, run settings, source fields and
// grid columns, SQL editors, then the mapping table through the target's field list. A malformed
// number or source-field line raises EZelError at that line; what was read before it stays set.
// Failures to list the target's fields or to load sample rows are shown and reading goes on.
void ParseScript(TImpEdModel &Editor, const QStringList &AScript);

} // namespace ferrolin
