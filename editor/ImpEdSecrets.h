#pragma once

// The secrets a package text holds (passwords, client secrets, tokens, the password of a connection
// string): masked where the text is shown, restored where a shown text is read back, and the sign that
// a package file must be readable by its owner alone.

#include <QStringList>

namespace ferrolin {

// What stands in for a secret in a shown package text.
inline constexpr char SecretMask[] = "********";

// The line with its secret values masked; other lines as they are.
QString MaskSecretLine(const QString &Line);
QStringList MaskSecrets(const QStringList &Lines);
bool HoldsSecret(const QStringList &Lines);

// The text read back from a view that showed MaskSecrets(Real): every line still reading as a masked
// line of Real gets its real line back, in order; lines the user changed stay as typed.
QStringList RestoreSecrets(const QStringList &Shown, const QStringList &Real);

} // namespace ferrolin
