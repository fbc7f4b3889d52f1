#pragma once

// Values of the file codecs as text: numbers, serial day numbers (days since 1899-12-30, the
// fraction being the time of day) as date-times, and the values handed to the writers.

#include "foundation/ZelTypes.h"

#include <QString>
#include <QStringView>
#include <QVariant>

namespace ferrolin {

// The shortest decimal form with up to 15 significant digits, the regional decimal separator and no
// thousands separators; scientific notation ("1E20", "1E-5") for very large and very small numbers.
QString CodecNumberText(double Value);

// A decimal number from its digits (most significant first), the count of them after the point and
// its sign: no leading zeros before the point, none trailing after it, the regional decimal
// separator; "0" for zero, which has no sign.
QString CodecDecimalText(QStringView Digits, int Places, bool Negative);

// Serial as "YYYY-MM-DD HH:NN:SS.ZZZ" with the regional time separator, when it falls in the years
// 1 to MaxYear; false otherwise.
bool CodecSerialText(double Serial, int MaxYear, QString &Text);

// Text as a number under the regional settings (blanks around it, a sign, the regional decimal
// separator, an exponent); false for anything else.
bool CodecTextToNumber(const QString &Text, double &Value);

// A time as "YYYY-MM-DD HH:NN:SS" with the regional time separator (the header times).
QString CodecTimeText(TDateTime Value);
// A text parsed with that pattern (leading blanks skipped, text beyond it ignored); false when it
// does not fit.
bool CodecParseTime(const QString &Text, TDateTime &Value);

// A value's text: empty for a null or empty value, numbers as CodecNumberText, dates and times as
// "YYYY-MM-DD HH:NN:SS.ZZZ", Booleans "True" and "False".
QString CodecVariantText(const QVariant &Value);
// A value as a number: numbers as they are, dates and times as serial day numbers, texts by
// CodecTextToNumber; false for a null value and anything else.
bool CodecVariantNumber(const QVariant &Value, double &Number);

// The current UTC time as a serial day number.
TDateTime CodecUtcNow();

// The serial day number of a parsed time stamp.
TDateTime CodecSerialOf(const TSQLTimeStamp &Stamp);

} // namespace ferrolin
