#pragma once

// The files a test writes and reads back, failing the test when one cannot be opened: a file that
// is missing then shows as a failure of its own, not as empty contents. Needs GoogleTest; code
// built without it uses TestFiles.h.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace ferrolin::test {

// The file's bytes; fails the test, and gives empty bytes, when it cannot be read.
inline QByteArray CheckedReadBytes(const QString &Name)
{
    QFile file(Name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << Name.toStdString();
    return file.readAll();
}

// Writes the file anew; fails the test when it cannot be written.
inline void CheckedWriteBytes(const QString &Name, const QByteArray &Bytes)
{
    QFile file(Name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << Name.toStdString();
    file.write(Bytes);
}

} // namespace ferrolin::test
