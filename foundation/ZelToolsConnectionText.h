#pragma once

#include "foundation/ZelTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ferrolin {

// The "OP=" connection text of a reader configuration: "OP=" and 97 comma-separated values in a
// fixed order, texts C-escaped so that no comma or line break is left in them, Booleans as "-1"
// and "0". The four secrets are stored in the per-user protected form; with AskForPassword set the
// password is not stored at all.
QString ReaderConnectionToStr(const TReaderConnection &C);
// Fills C from the text; an empty text leaves C untouched. Fields beyond the values of an older,
// shorter text keep their values. On a value that does not convert, EZelError naming the value,
// and C is left as it was.
void StrToReaderConnection(TReaderConnection &C, const QString &Text);

QString BoolToOpValue(bool Value);

// Escapes with the connection-text table: CR "\n", LF "\l", NUL "\0", BEL "\a", BS "\b",
// ESC "\e", TAB "\t", FF "\f", VT "\v", "\" "\\", "," "\c".
QString EscapeText(const QString &S);
// The reverse; also "\'", "\"" and "\?"; an unknown escape is dropped.
QString UnescapeText(const QString &S);

// Each character of S whose code is in Chars (codes 0 to 255) becomes Prefix followed by the
// replacement at the same position. EZelError "Invalid arguments" when the lists differ in length.
QString EscapeChars(const QString &S, const QByteArray &Chars, const QString &Prefix,
                    const QStringList &Replacements);
// Each Prefix followed by letter i of Letters becomes value i of Values; other escapes are kept
// as they stand when Keep is set, dropped otherwise. EZelError "Invalid arguments" when the lists
// differ in length.
QString UnescapeChars(const QString &S, const QString &Prefix, const QString &Letters,
                      const QStringList &Values, bool Keep);

} // namespace ferrolin
