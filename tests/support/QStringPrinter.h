#pragma once

#include <QString>

#include <ostream>

// Failures show texts as texts.
inline void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}
