#pragma once

#include <QString>

namespace ferrolin {

// Per-user protection of secrets at rest: AES-256-GCM with a key of the user's own, kept in the
// file "ferrolin/data-protection.key" (mode 0600) of the user's configuration folder
// ($XDG_CONFIG_HOME, else ~/.config) and created on first use. A protected value is the tag
// "{FDP1}" followed by the base64 of nonce, cipher text and authentication tag.

// The protected form of a text; the empty text stays empty.
QString ProtectData(const QString &Plain);
// True when the value carries the tag of the protected form.
bool IsProtectedData(const QString &Value);
// The plain text of a protected value; a value without the tag comes back unchanged. EZelError
// when a tagged value was changed or protected by another user's key.
QString UnprotectData(const QString &Value);
// The key file of the current user.
QString DataProtectionKeyFile();

// Initialises libgcrypt once per process, for every unit that calls it (protection, digests).
void InitGcrypt();

} // namespace ferrolin
