#pragma once

// A package section as a user would write it by hand: a base text with some of its "Key=Value" lines
// replaced, for comparison with what a dialog saved.

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

namespace ferrolin::test {

// Base with each "Key=Value" of Lines in place of the line of its key; a value may hold further lines
// (a select statement after the line it follows), which come out as lines of their own.
inline QStringList HandWrittenSection(const QString &Base, const QStringList &Lines)
{
    QStringList text = Base.split(QLatin1Char('\n'));
    for (const QString &line : Lines) {
        const QString key = line.left(line.indexOf(QLatin1Char('=')) + 1);
        const auto found =
            std::find_if(text.begin(), text.end(), [&](const QString &L) { return L.startsWith(key); });
        EXPECT_NE(found, text.end()) << key.toStdString();
        if (found != text.end())
            *found = line;
    }
    return text.join(QLatin1Char('\n')).split(QLatin1Char('\n'));
}

} // namespace ferrolin::test
