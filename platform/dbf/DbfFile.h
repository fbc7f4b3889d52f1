#pragma once

// One dBASE III or IV table file (.dbf) and its memo file (.dbt): the header, the field
// descriptors, the records with their deleted flag and the memo texts. Every length the header
// claims is checked against the size of the file before a byte of it is used, so a damaged file
// gives an error that names what is wrong, never a read past its end.

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <vector>

namespace ferrolin {

struct TDbfField
{
    // The name as stored (8-bit text up to its first zero byte), in the configured code page.
    QString Name;
    // 'C' character, 'N' numeric, 'F' float, 'D' date, 'L' logical, 'M' memo.
    char Type = 'C';
    int Length = 0;
    int Decimals = 0;
    // Offset of the field's bytes within a record (the deleted flag is byte 0).
    int Offset = 0;
};

class TDbfFile
{
public:
    TDbfFile() = default;
    TDbfFile(const TDbfFile &) = delete;
    TDbfFile &operator=(const TDbfFile &) = delete;
    ~TDbfFile() { Close(); }

    // Opens Path and checks the header, the descriptors and the records it claims; with memo
    // fields also the memo file beside it (same name, extension .dbt in any letter case). False
    // with Error naming the file and the fault.
    bool Open(const QString &Path, QString &Error);
    void Close();

    const std::vector<TDbfField> &Fields() const { return FFields; }
    // Records the header counts, deleted ones included.
    quint32 RecordCount() const { return FRecordCount; }
    // Record (from 0, below RecordCount) is not marked deleted.
    bool IsLive(quint32 Record) const { return RecordAt(Record)[0] != '*'; }
    // The bytes of field Index of Record.
    QByteArrayView FieldBytes(quint32 Record, qsizetype Index) const
    {
        const TDbfField &f = FFields[size_t(Index)];
        return QByteArrayView(RecordAt(Record) + f.Offset, f.Length);
    }
    // The text of the memo that a memo field's bytes point to; false for an empty pointer. A
    // pointer outside the memo file, or a memo that runs past its end, raises EZelError.
    bool ReadMemo(QByteArrayView Pointer, QByteArray &Text) const;

private:
    const char *RecordAt(quint32 Record) const
    {
        Q_ASSERT(Record < FRecordCount);
        return FData + FHeaderLength + qint64(Record) * FRecordLength;
    }
    bool Fail(const QString &What, QString &Error) const;
    bool OpenMemo(QString &Error);

    QString FPath;
    QFile FFile;
    const char *FData = nullptr;
    qint64 FSize = 0;
    QFile FMemoFile;
    const char *FMemo = nullptr;
    qint64 FMemoSize = 0;
    qint64 FMemoBlockSize = 512;
    bool FMemoDbase4 = false;
    std::vector<TDbfField> FFields;
    quint32 FRecordCount = 0;
    qint64 FHeaderLength = 0;
    qint64 FRecordLength = 0;
};

} // namespace ferrolin
