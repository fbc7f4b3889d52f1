#pragma once

// Opening what a package names (its source file or folder, the run log) with the desktop's program
// for it. Package texts come from anywhere, so only what is safe to open is handed on: an existing
// regular file that is not executable, an existing folder, or an http or https address. Anything else
// is refused with a message saying why.

#include <QString>

namespace ferrolin {

// False (and the reason shown) when Target is refused or no program took it.
bool ShellOpen(const QString &Target);

// Why Target may not be opened; empty when it may. Target is a path or an http(s) address.
QString ShellOpenRefusal(const QString &Target);

} // namespace ferrolin
