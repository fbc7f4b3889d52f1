#pragma once

// Writes the package editor's state as package text.

#include <QStringList>

namespace ferrolin {

class TImpEdModel;

// Fills AScript with the package text of Editor. The gaps of the reader configuration are filled in
// the editor's own record first (TImpEdModel::GetRConnection). A value that cannot be stored raises
// EZelError and leaves AScript as it was.
void EncodeScript(TImpEdModel &Editor, QStringList &AScript);

} // namespace ferrolin
