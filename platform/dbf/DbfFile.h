#pragma once

// One dBASE table file (.dbf of dBASE III, IV and 5, FoxPro 2 and Visual FoxPro) and its memo
// file (.dbt of dBASE, .fpt of FoxPro): the header, the field descriptors, the records with their
// deleted flag and null flags, and the memo texts. Every length the header claims is checked
// against the size of the file, and the header against its descriptors, before a byte of it is
// used, so a damaged file gives an error that names what is wrong, never a read past its end or a
// value taken from the wrong bytes.

#include "foundation/ZelAssert.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <vector>

namespace ferrolin {

// How a field's bytes are read.
enum class TDbfKind
{
    Text,      // C: 8-bit text, blanks at the end dropped
    Number,    // N, F: a number as text
    Date,      // D: YYYYMMDD
    Logical,   // L: T, F, Y, N or ? (unknown)
    Memo,      // M: a block of the memo file (10 digits, or 4 bytes in Visual FoxPro)
    Integer,   // I: 4 bytes, little-endian, signed
    Double,    // B of Visual FoxPro: 8 bytes, an IEEE double
    Currency,  // Y: 8 bytes, little-endian, signed, ten-thousandths
    DateTime,  // T: 4 bytes of Julian day, 4 of milliseconds since midnight
    VarText,   // V: text of at most the field's length, the length in its last byte when shorter
    Unreadable // binary and OLE objects (B and G of dBASE 5, G, P, Q, W of FoxPro): refused when read
};

struct TDbfField
{
    // The name as stored (8-bit text up to its first zero byte), in the configured code page.
    QString Name;
    // The type letter as stored.
    char Type = 'C';
    TDbfKind Kind = TDbfKind::Text;
    int Length = 0;
    int Decimals = 0;
    // Offset of the field's bytes within a record (the deleted flag is byte 0).
    int Offset = 0;
    // A system field of Visual FoxPro (the null flags): no column.
    bool Hidden = false;
    // Bits of the null flags field: the value is NULL, and (V) its length is in its last byte.
    int NullBit = -1;
    int LengthBit = -1;
};

class TDbfFile
{
public:
    TDbfFile() = default;
    TDbfFile(const TDbfFile &) = delete;
    TDbfFile &operator=(const TDbfFile &) = delete;
    ~TDbfFile() { Close(); }

    // Opens Path and checks the header, the descriptors and the records it claims; with memo
    // fields also the memo file beside it (same name, extension .dbt, or .fpt for FoxPro, in any
    // letter case). False with Error naming the file and the fault.
    bool Open(const QString &Path, QString &Error);
    void Close();

    const QString &Path() const { return FPath; }
    const std::vector<TDbfField> &Fields() const { return FFields; }
    // Records the header counts, deleted ones included.
    quint32 RecordCount() const { return FRecordCount; }
    // Record (from 0, below RecordCount) starts with a deleted flag (blank or "*"); a record that
    // does not lies where the header says no record is. Error names the file and the fault.
    bool CheckRecord(quint32 Record, QString &Error) const;
    // Record is not marked deleted.
    bool IsLive(quint32 Record) const { return RecordAt(Record)[0] != '*'; }
    // Field Index of Record is NULL by its null flag (Visual FoxPro).
    bool IsNull(quint32 Record, qsizetype Index) const;
    // The bytes of field Index of Record (of a V field, only those of its value).
    QByteArrayView FieldBytes(quint32 Record, qsizetype Index) const;
    // The bytes (in the mapped memo file) of the memo that a memo field's bytes point to; false
    // for an empty pointer. A pointer outside the memo file, or a memo that runs past its end,
    // raises EZelError.
    bool ReadMemo(QByteArrayView Pointer, QByteArrayView &Text) const;

private:
    const char *RecordAt(quint32 Record) const
    {
        FERROLIN_ASSERT(Record < FRecordCount, "a record of the table");
        return FData + FHeaderLength + qint64(Record) * FRecordLength;
    }
    bool Fail(const QString &What, QString &Error) const;
    bool ReadDescriptors(QString &Error);
    bool AssignNullBits(QString &Error);
    bool OpenMemo(QString &Error);
    [[noreturn]] void Raise(const QString &What) const;

    QString FPath;
    QFile FFile;
    const char *FData = nullptr;
    qint64 FSize = 0;
    QFile FMemoFile;
    const char *FMemo = nullptr;
    qint64 FMemoSize = 0;
    qint64 FMemoBlockSize = 512;
    bool FMemoDbase4 = false;
    // FoxPro's memo file (.fpt): big-endian block headers, pointers of 4 bytes in Visual FoxPro.
    bool FFoxPro = false;
    bool FVisualFoxPro = false;
    std::vector<TDbfField> FFields;
    // The index of the null flags field, -1 without one.
    qsizetype FNullFlags = -1;
    quint32 FRecordCount = 0;
    qint64 FHeaderLength = 0;
    qint64 FRecordLength = 0;
};

} // namespace ferrolin
