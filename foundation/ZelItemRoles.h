#pragma once

// Item roles that models and the views and tools over them share beyond Qt's own.

#include <Qt>

namespace ferrolin {

// A cell's value with its type (qlonglong, double, bool, QDate, QTime, QDateTime or QString), for a
// model whose shown and edited values are texts; an invalid value for a null.
constexpr int ZelValueRole = Qt::UserRole + 0x100;

} // namespace ferrolin
