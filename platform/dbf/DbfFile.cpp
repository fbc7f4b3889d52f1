#include "platform/dbf/DbfFile.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"

#include <QDir>
#include <QFileInfo>

namespace ferrolin {

namespace {

constexpr qint64 HeaderBytes = 32;
constexpr qint64 DescriptorBytes = 32;
constexpr char DescriptorEnd = 0x0D;
constexpr char MemoEnd = 0x1A;

quint32 UInt32At(const char *Data)
{
    const auto *b = reinterpret_cast<const unsigned char *>(Data);
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
}

quint16 UInt16At(const char *Data)
{
    const auto *b = reinterpret_cast<const unsigned char *>(Data);
    return quint16(b[0] | b[1] << 8);
}

bool IsReadType(char Type)
{
    return Type == 'C' || Type == 'N' || Type == 'F' || Type == 'D' || Type == 'L' || Type == 'M';
}

// The memo file beside a table: the same base name with the extension .dbt in any letter case.
QString MemoPath(const QString &TablePath)
{
    const QFileInfo table(TablePath);
    const QString base = table.completeBaseName();
    const QStringList found =
        QDir(table.path()).entryList(QStringList{base + QStringLiteral(".dbt")}, QDir::Files, QDir::Name);
    for (const QString &name : found) {
        if (QFileInfo(name).completeBaseName() == base)
            return table.path() + QLatin1Char('/') + name;
    }
    return QString();
}

const char *Map(QFile &File, qint64 &Size)
{
    Size = File.size();
    if (Size == 0)
        return "";
    return reinterpret_cast<const char *>(File.map(0, Size));
}

} // namespace

bool TDbfFile::Fail(const QString &What, QString &Error) const
{
    Error = QStringLiteral("The dBASE file ") + FPath + QLatin1Char(' ') + What;
    return false;
}

bool TDbfFile::Open(const QString &Path, QString &Error)
{
    Close();
    FPath = Path;
    FFile.setFileName(Path);
    if (!FFile.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("cannot be opened: ") + FFile.errorString(), Error);
    FData = Map(FFile, FSize);
    if (!FData)
        return Fail(QStringLiteral("cannot be read: ") + FFile.errorString(), Error);
    if (FSize < HeaderBytes)
        return Fail(QStringLiteral("is shorter than a dBASE header (%1 bytes)").arg(FSize), Error);
    const auto version = static_cast<unsigned char>(FData[0]);
    if ((version & 0x07) != 3)
        return Fail(QStringLiteral("is no dBASE III or IV table (version byte 0x%1)")
                        .arg(version, 2, 16, QLatin1Char('0')),
                    Error);
    FRecordCount = UInt32At(FData + 4);
    FHeaderLength = UInt16At(FData + 8);
    FRecordLength = UInt16At(FData + 10);
    if (FHeaderLength < HeaderBytes + 1 || FHeaderLength > FSize)
        return Fail(QStringLiteral("claims a header of %1 bytes but holds %2").arg(FHeaderLength).arg(FSize),
                    Error);

    qint64 pos = HeaderBytes;
    qint64 offset = 1;
    bool hasMemo = false;
    while (pos < FHeaderLength && FData[pos] != DescriptorEnd) {
        if (pos + DescriptorBytes > FHeaderLength)
            return Fail(QStringLiteral("has field descriptors that run past its header"), Error);
        const char *d = FData + pos;
        TDbfField field;
        field.Name = AnsiToString(QByteArray(d, int(qstrnlen(d, 11))));
        field.Type = d[11];
        field.Length = static_cast<unsigned char>(d[16]);
        field.Decimals = static_cast<unsigned char>(d[17]);
        field.Offset = int(offset);
        if (!IsReadType(field.Type))
            return Fail(QStringLiteral("has field %1 of type %2, which is no dBASE III or IV type")
                            .arg(field.Name, QString::fromLatin1(&field.Type, 1)),
                        Error);
        if (field.Length == 0)
            return Fail(QStringLiteral("has field %1 of length 0").arg(field.Name), Error);
        hasMemo = hasMemo || field.Type == 'M';
        offset += field.Length;
        FFields.push_back(field);
        pos += DescriptorBytes;
    }
    if (pos >= FHeaderLength)
        return Fail(QStringLiteral("has no end mark after its field descriptors"), Error);
    if (FFields.empty())
        return Fail(QStringLiteral("has no fields"), Error);
    if (offset > FRecordLength)
        return Fail(QStringLiteral("has fields of %1 bytes that do not fit its records of %2 bytes")
                        .arg(offset - 1)
                        .arg(FRecordLength),
                    Error);
    const qint64 held = (FSize - FHeaderLength) / FRecordLength;
    if (qint64(FRecordCount) > held)
        return Fail(QStringLiteral("claims %1 records of %2 bytes but holds only %3")
                        .arg(FRecordCount)
                        .arg(FRecordLength)
                        .arg(held),
                    Error);
    FMemoDbase4 = (version & 0x08) != 0;
    return !hasMemo || OpenMemo(Error);
}

bool TDbfFile::OpenMemo(QString &Error)
{
    const QString path = MemoPath(FPath);
    if (path.isEmpty())
        return Fail(QStringLiteral("has memo fields but no memo file (.dbt) beside it"), Error);
    FMemoFile.setFileName(path);
    if (!FMemoFile.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("has a memo file that cannot be opened: ") + FMemoFile.errorString(),
                    Error);
    FMemo = Map(FMemoFile, FMemoSize);
    if (!FMemo)
        return Fail(QStringLiteral("has a memo file that cannot be read: ") + FMemoFile.errorString(), Error);
    FMemoBlockSize = 512;
    if (FMemoDbase4 && FMemoSize >= 22 && UInt16At(FMemo + 20) > 0)
        FMemoBlockSize = UInt16At(FMemo + 20);
    return true;
}

void TDbfFile::Close()
{
    FFile.close();
    FMemoFile.close();
    FData = nullptr;
    FMemo = nullptr;
    FSize = FMemoSize = 0;
    FFields.clear();
    FRecordCount = 0;
}

bool TDbfFile::ReadMemo(QByteArrayView Pointer, QByteArray &Text) const
{
    const QByteArray digits = Pointer.toByteArray().trimmed();
    Text.clear();
    if (digits.isEmpty())
        return false;
    bool ok = false;
    const qint64 block = digits.toLongLong(&ok);
    auto fail = [&](const QString &What) {
        throw EZelError(QStringLiteral("The dBASE file ") + FPath + QLatin1Char(' ') + What);
    };
    if (!ok || block < 0)
        fail(QStringLiteral("has a memo pointer that is no block number: ") + QString::fromLatin1(digits));
    if (block == 0)
        return false;
    // Compared before multiplying, so that no block number overflows.
    if (block > FMemoSize / FMemoBlockSize || block * FMemoBlockSize >= FMemoSize)
        fail(QStringLiteral("points to memo block %1 beyond the end of its memo file").arg(block));
    const qint64 start = block * FMemoBlockSize;
    const char *memo = FMemo + start;
    if (FMemoSize - start >= 8 && UInt32At(memo) == 0x0008FFFFu) {
        // dBASE IV: a block header with the memo's length, the header's 8 bytes included.
        const qint64 length = UInt32At(memo + 4);
        if (length < 8 || length > FMemoSize - start)
            fail(QStringLiteral("has a memo at block %1 that runs past the end of its memo file").arg(block));
        Text = QByteArray(memo + 8, length - 8);
        return true;
    }
    // dBASE III: the text runs to its end mark.
    const char *end = static_cast<const char *>(memchr(memo, MemoEnd, size_t(FMemoSize - start)));
    if (!end)
        fail(QStringLiteral("has a memo at block %1 without an end mark").arg(block));
    Text = QByteArray(memo, end - memo);
    return true;
}

} // namespace ferrolin
