#pragma once

// A value of a result column, which the sessions deliver as text, turned into the type its column's
// class stands for, so that tools over the grid (the workbook export) can keep numbers, dates,
// times and Booleans as what they are.

#include "platform/dbaccess/DbAccess.h"

#include <QString>
#include <QVariant>

namespace ferrolin {

// Integers as qlonglong, floating-point and exact decimals of up to 15 significant digits as double
// (a longer decimal stays text: a double would change it), Booleans as bool, dates, times and
// date-times as QDate, QTime and QDateTime read from the ISO forms the sessions write (a time zone
// after the time is left out: a date-time keeps the wall-clock time it was shown with, as UTC so
// that no daylight-saving gap moves it). A text that
// does not read as its class, and every other class, stays text.
QVariant SqlValue(TDbValueClass Class, const QString &Text);

} // namespace ferrolin
