#pragma once

// The version resource: the block layout of a platform version resource ("VS_VERSION_INFO" with the
// fixed file information, then "StringFileInfo" with string tables of named values), built here from
// the values CMake generates, and a reader that checks every length against the bytes it has.

#include <QByteArray>
#include <QString>

namespace ferrolin {

// The header of one block as read; Key is the block's name.
struct TVerInfoHeader
{
    quint16 Len = 0;
    quint16 ValueLen = 0;
    quint16 DataType = 0; // 1 text, 0 binary
    QString Key;
};

// A reading position in a version resource; End bounds every read.
struct TVerReader
{
    const QByteArray *Data = nullptr;
    qsizetype Pos = 0;
    qsizetype End = 0;
};

struct TVersionBlock
{
    QByteArray FixedFileInfo; // 52 bytes, empty when the blocks are not as expected
    quint16 Language = 0;
    quint16 CodePage = 0;
};

// Reads the header at the position and moves past its key and padding; false (position unchanged)
// when the header or its key does not fit, or Len is 0 or runs past the end.
bool ReadVerInfoHeader(TVerReader &Reader, TVerInfoHeader &Header);

// Moves the position up to the next multiple of 4 from the start of the resource.
void AlignVerPointer(TVerReader &Reader);

// The fixed file information and the language and code page of the first string table; zeros when
// the blocks are not as expected.
TVersionBlock ReadVersionBlock(const QByteArray &Resource);

// The value at a path such as "\StringFileInfo\040904B0\FileVersion"; false when there is none.
bool VerQueryValue(const QByteArray &Resource, const QString &Path, QString &Value);

// The version resource of the running program, built from the generated version values
// (English, Unicode: string table 040904B0).
QByteArray ProgramVersionResource();

// One string value ("FileVersion", "FileDescription", "CompanyName" ...) of a file's version
// resource; empty when the file has none or the value is absent. Only the program's own executable
// carries a version resource here.
QString GetFileVersionValue(const QString &FileName, const QString &ValueName);

} // namespace ferrolin
