#pragma once

// The files a test writes and reads back.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace ferrolin::test {

inline void WriteBytes(const QString &Name, const QByteArray &Bytes)
{
    QFile file(Name);
    if (file.open(QIODevice::WriteOnly))
        file.write(Bytes);
}

// The file's bytes; empty when it cannot be read.
inline QByteArray ReadBytes(const QString &Name)
{
    QFile file(Name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file's text, read as UTF-8; empty when it cannot be read.
inline QString ReadText(const QString &Name)
{
    return QString::fromUtf8(ReadBytes(Name));
}

} // namespace ferrolin::test
