/*
 * Reads a table file and its memo file through memory maps and checks their structure before
 * giving out bytes. Open works in a fixed order: it maps the file, reads the header numbers, walks
 * the descriptors, places the null bits, tests the record count, looks at two records and then
 * maps the memo file. Later steps rely on what earlier ones proved, and the first fault ends the
 * opening with a message. Afterwards FieldBytes gives views into the mapped table, and ReadMemo
 * turns such a view of a memo field into a view of the memo's bytes.
 */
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
// Visual FoxPro keeps the path of the table's database after the descriptors' end mark.
constexpr qint64 BacklinkBytes = 263;
// Field flags of Visual FoxPro.
constexpr unsigned char SystemField = 0x01;
constexpr unsigned char NullableField = 0x02;

// Joins the bytes one by one, so Data needs no alignment. Going through unsigned char keeps a byte
// of 0x80 or more from being sign-extended into the higher bits. The bytes 10 27 00 00
// (hexadecimal) give 10000.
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

quint32 BigUInt32At(const char *Data)
{
    const auto *b = reinterpret_cast<const unsigned char *>(Data);
    return quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]);
}

bool IsVisualFoxPro(unsigned char Version)
{
    return Version == 0x30 || Version == 0x31 || Version == 0x32;
}

bool IsFoxPro(unsigned char Version)
{
    return IsVisualFoxPro(Version) || Version == 0xF5;
}

// The kind of a field of type Type, and the one length it must have (0: any).
bool KindOf(char Type, bool VisualFoxPro, TDbfKind &Kind, int &Length)
{
    Length = 0;
    switch (Type) {
    case 'C':
        Kind = TDbfKind::Text;
        return true;
    case 'N':
    case 'F':
        Kind = TDbfKind::Number;
        return true;
    case 'D':
        Kind = TDbfKind::Date;
        Length = 8;
        return true;
    case 'L':
        Kind = TDbfKind::Logical;
        Length = 1;
        return true;
    case 'M':
        Kind = TDbfKind::Memo;
        return true;
    case 'I':
        Kind = TDbfKind::Integer;
        Length = 4;
        return true;
    case 'B':
        // A double in Visual FoxPro; in dBASE 5 a binary object in the memo file.
        Kind = VisualFoxPro ? TDbfKind::Double : TDbfKind::Unreadable;
        Length = VisualFoxPro ? 8 : 0;
        return true;
    case 'Y':
        Kind = TDbfKind::Currency;
        Length = 8;
        return true;
    case 'T':
        Kind = TDbfKind::DateTime;
        Length = 8;
        return true;
    case 'V':
        Kind = TDbfKind::VarText;
        return true;
    case 'G':
    case 'P':
    case 'Q':
    case 'W':
        Kind = TDbfKind::Unreadable;
        return true;
    default:
        return false;
    }
}

// The memo file beside a table: the same base name with the extension in any letter case.
QString MemoPath(const QString &TablePath, const QString &Extension)
{
    const QFileInfo table(TablePath);
    const QString base = table.completeBaseName();
    // The name filter ignores letter case in the whole name, so the loop compares the base name
    // again exactly: for CUST.DBF, CUST.fpt is taken and cust.fpt is not. With several matches the
    // first in name order wins.
    const QStringList found =
        QDir(table.path()).entryList(QStringList{base + Extension}, QDir::Files, QDir::Name);
    for (const QString &name : found) {
        if (QFileInfo(name).completeBaseName() == base)
            return table.path() + QLatin1Char('/') + name;
    }
    return QString();
}

// An empty file cannot be mapped, so it yields an empty literal instead of null. Null then means a
// failed mapping alone, and a size of 0 is left to the size checks that follow.
const char *Map(QFile &File, qint64 &Size)
{
    Size = File.size();
    if (Size == 0)
        return "";
    return reinterpret_cast<const char *>(File.map(0, Size));
}

QString Hex(unsigned char Byte)
{
    return QStringLiteral("0x%1").arg(Byte, 2, 16, QLatin1Char('0'));
}

} // namespace

// The result is false in every case, so that a check can set Error and leave with one return
// statement. ReadMemo, whose false means an empty pointer, uses Raise instead.
bool TDbfFile::Fail(const QString &What, QString &Error) const
{
    Error = QStringLiteral("The dBASE file ") + FPath + QLatin1Char(' ') + What;
    return false;
}

void TDbfFile::Raise(const QString &What) const
{
    throw EZelError(QStringLiteral("The dBASE file ") + FPath + QLatin1Char(' ') + What);
}

bool TDbfFile::Open(const QString &Path, QString &Error)
{
    // ReadDescriptors appends to FFields, so the fields of an earlier table must be gone before a
    // new one is read.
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
    // The low three bits must be 3 unless the byte is one of the FoxPro values: 0x83 and 0x8B pass
    // by their bits, 0x30 by the list.
    if ((version & 0x07) != 3 && !IsFoxPro(version))
        return Fail(
            QStringLiteral("is no dBASE III, IV or 5 or FoxPro table (version byte %1)").arg(Hex(version)),
            Error);
    FFoxPro = IsFoxPro(version);
    FVisualFoxPro = IsVisualFoxPro(version);
    FMemoDbase4 = !FFoxPro && (version & 0x08) != 0;
    FRecordCount = UInt32At(FData + 4);
    FHeaderLength = UInt16At(FData + 8);
    FRecordLength = UInt16At(FData + 10);
    if (FHeaderLength < HeaderBytes + 1 || FHeaderLength > FSize)
        return Fail(QStringLiteral("claims a header of %1 bytes but holds %2").arg(FHeaderLength).arg(FSize),
                    Error);
    if (!ReadDescriptors(Error) || !AssignNullBits(Error))
        return false;
    // ReadDescriptors has proved the record length to be at least 2 (the deleted flag and one byte
    // of a field), so this cannot divide by zero. The quotient drops an incomplete tail: 104 bytes
    // with a header of 65 and records of 19 hold (104 - 65) / 19 = 2 records, and the odd byte is
    // ignored. A header that claims fewer records than fit is accepted.
    const qint64 held = (FSize - FHeaderLength) / FRecordLength;
    if (qint64(FRecordCount) > held)
        return Fail(QStringLiteral("claims %1 records of %2 bytes but holds only %3")
                        .arg(FRecordCount)
                        .arg(FRecordLength)
                        .arg(held),
                    Error);
    // The first and the last record show at once a header that does not say where records are.
    if (FRecordCount > 0 && (!CheckRecord(0, Error) || !CheckRecord(FRecordCount - 1, Error)))
        return false;
    for (const TDbfField &field : FFields) {
        if (field.Kind == TDbfKind::Memo)
            return OpenMemo(Error);
    }
    return true;
}

bool TDbfFile::ReadDescriptors(QString &Error)
{
    qint64 pos = HeaderBytes;
    qint64 offset = 1;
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
        const auto flags = FVisualFoxPro ? static_cast<unsigned char>(d[18]) : 0;
        const QString type = QString::fromLatin1(&field.Type, 1);
        int length = 0;
        // KindOf does not know the type '0', so it is taken out first, and only for Visual FoxPro;
        // in other tables it is refused as unknown.
        if (field.Type == '0' && FVisualFoxPro) {
            field.Hidden = true;
        } else if (!KindOf(field.Type, FVisualFoxPro, field.Kind, length)) {
            return Fail(QStringLiteral("has field %1 of type %2, which is no dBASE or FoxPro type")
                            .arg(field.Name, field.Type >= ' ' && field.Type < 0x7F ? type : Hex(d[11])),
                        Error);
        }
        field.Hidden = field.Hidden || (flags & SystemField) != 0;
        // Character fields longer than 255 keep the high byte of their length in the decimals.
        if (field.Type == 'C' && FFoxPro && field.Decimals > 0) {
            // A length byte of 44 and a decimals byte of 1 make 44 + 256 = 300. The decimals are
            // cleared because they held no decimals.
            field.Length += field.Decimals * 256;
            field.Decimals = 0;
        }
        // KindOf leaves the length of a memo field open. It is 4 for Visual FoxPro when the
        // descriptor says so, and 10 in every other case; ReadMemo later tells binary pointers
        // from digits by this size.
        if (field.Kind == TDbfKind::Memo)
            length = FVisualFoxPro && field.Length == 4 ? 4 : 10;
        if (field.Length == 0)
            return Fail(QStringLiteral("has field %1 of length 0").arg(field.Name), Error);
        if (length != 0 && field.Length != length && !field.Hidden)
            return Fail(QStringLiteral("has field %1 of type %2 with %3 bytes, where that type takes %4")
                            .arg(field.Name, type)
                            .arg(field.Length)
                            .arg(length),
                        Error);
        if ((flags & NullableField) != 0)
            field.NullBit = 0; // placed by AssignNullBits
        offset += field.Length;
        FFields.push_back(field);
        pos += DescriptorBytes;
    }
    if (pos >= FHeaderLength)
        return Fail(QStringLiteral("has no end mark after its field descriptors"), Error);
    if (FFields.empty())
        return Fail(QStringLiteral("has no fields"), Error);
    // After the end mark only Visual FoxPro's backlink and zeros may follow: anything else means
    // the header length or the end mark is out of place, and every value would be read shifted.
    const qint64 gap = pos + 1 + (FVisualFoxPro ? std::min(BacklinkBytes, FHeaderLength - pos - 1) : 0);
    // In Visual FoxPro the test starts behind the backlink: an end mark at byte 64 in a header of
    // 328 bytes gives 64 + 1 + 263 = 328, so nothing is left to test. In other tables it starts
    // right behind the mark. The minimum above keeps a header too short for the backlink from
    // moving the start past its end.
    for (qint64 i = gap; i < FHeaderLength; ++i) {
        if (FData[i] != 0)
            return Fail(QStringLiteral("has the end mark of its field descriptors at byte %1, but its header "
                                       "claims %2 bytes that hold more: the header length or the end mark "
                                       "is out of place")
                            .arg(pos)
                            .arg(FHeaderLength),
                        Error);
    }
    // The running offset includes the deleted flag: fields of 10 and 8 bytes end at 1 + 10 + 8 =
    // 19, which must be exactly the record length. This equality keeps the bytes of each field
    // inside its record.
    if (offset != FRecordLength)
        return Fail(offset > FRecordLength
                        ? QStringLiteral("has fields of %1 bytes that do not fit its records of %2 bytes")
                              .arg(offset - 1)
                              .arg(FRecordLength)
                        : QStringLiteral("has fields of %1 bytes in records of %2 bytes: its record length "
                                         "disagrees with its field descriptors")
                              .arg(offset - 1)
                              .arg(FRecordLength),
                    Error);
    return true;
}

bool TDbfFile::AssignNullBits(QString &Error)
{
    // The flags field may stand anywhere among the fields, so it is looked for before any bit is
    // placed. With several such fields the last one is used.
    for (qsizetype i = 0; i < qsizetype(FFields.size()); ++i) {
        if (FFields[size_t(i)].Type == '0' && FFields[size_t(i)].Hidden)
            FNullFlags = i;
    }
    // In field order: a V field's length bit, then the null bit of a field that can be NULL.
    int bits = 0;
    for (TDbfField &field : FFields) {
        // Hidden fields take no bit. A V field that can be NULL, followed by an N field that can
        // be NULL, gives V the length bit 0 and the null bit 1, and N the null bit 2.
        if (field.Hidden)
            continue;
        if (field.Kind == TDbfKind::VarText || field.Type == 'Q')
            field.LengthBit = bits++;
        if (field.NullBit >= 0)
            field.NullBit = bits++;
    }
    if (FNullFlags < 0) {
        // Without the flags field no value is NULL and every V value fills its field.
        for (TDbfField &field : FFields)
            field.NullBit = field.LengthBit = -1;
        return true;
    }
    const TDbfField &flags = FFields[size_t(FNullFlags)];
    // One byte of flags has room for 8 bits. A ninth would be read from the bytes behind the
    // field, so it is refused here, and IsNull and FieldBytes need no range check of their own.
    if (bits > flags.Length * 8)
        return Fail(QStringLiteral("has %1 null flags in its field %2 of %3 bytes")
                        .arg(bits)
                        .arg(flags.Name)
                        .arg(flags.Length),
                    Error);
    return true;
}

bool TDbfFile::CheckRecord(quint32 Record, QString &Error) const
{
    const char flag = RecordAt(Record)[0];
    if (flag == ' ' || flag == '*')
        return true;
    return Fail(QStringLiteral("has record %1 starting with the byte %2 where its deleted flag belongs: its "
                               "header of %3 bytes or its record length of %4 bytes disagrees with the file")
                    .arg(Record + 1)
                    .arg(Hex(static_cast<unsigned char>(flag)))
                    .arg(FHeaderLength)
                    .arg(FRecordLength),
                Error);
}

bool TDbfFile::IsNull(quint32 Record, qsizetype Index) const
{
    const int bit = FFields[size_t(Index)].NullBit;
    if (bit < 0)
        return false;
    // A bit of 0 or more means that FNullFlags is a valid index, since AssignNullBits sets the
    // bits to -1 when there is no flags field. Bit 10 is bit 2 of byte 1: 10 / 8 = 1 and 10 % 8 =
    // 2.
    const char *flags = RecordAt(Record) + FFields[size_t(FNullFlags)].Offset;
    return (static_cast<unsigned char>(flags[bit / 8]) >> (bit % 8) & 1) != 0;
}

QByteArrayView TDbfFile::FieldBytes(quint32 Record, qsizetype Index) const
{
    const TDbfField &f = FFields[size_t(Index)];
    const char *bytes = RecordAt(Record) + f.Offset;
    qsizetype length = f.Length;
    if (f.LengthBit >= 0) {
        const char *flags = RecordAt(Record) + FFields[size_t(FNullFlags)].Offset;
        // A V field of 10 bytes with its bit set and 3 in its last byte gives its first 3 bytes;
        // with the bit clear all 10 are the value. The minimum caps a damaged length byte at 9, so
        // the view stays inside the field.
        if ((static_cast<unsigned char>(flags[f.LengthBit / 8]) >> (f.LengthBit % 8) & 1) != 0)
            length = std::min<qsizetype>(static_cast<unsigned char>(bytes[f.Length - 1]), f.Length - 1);
    }
    // The view points into the mapped file and copies nothing, so it must not be used after the
    // table is closed or opened again. Blanks at the end are still in it.
    return QByteArrayView(bytes, length);
}

bool TDbfFile::OpenMemo(QString &Error)
{
    const QString path = MemoPath(FPath, FFoxPro ? QStringLiteral(".fpt") : QStringLiteral(".dbt"));
    const QString kind = FFoxPro ? QStringLiteral("(.fpt)") : QStringLiteral("(.dbt)");
    if (path.isEmpty())
        return Fail(QStringLiteral("has memo fields but no memo file %1 beside it").arg(kind), Error);
    FMemoFile.setFileName(path);
    if (!FMemoFile.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("has a memo file that cannot be opened: ") + FMemoFile.errorString(),
                    Error);
    FMemo = Map(FMemoFile, FMemoSize);
    if (!FMemo)
        return Fail(QStringLiteral("has a memo file that cannot be read: ") + FMemoFile.errorString(), Error);
    FMemoBlockSize = 512;
    if (FFoxPro) {
        // The block size, big-endian; 0 allocates memos by the byte.
        if (FMemoSize < 8)
            return Fail(QStringLiteral("has a memo file of %1 bytes, shorter than its header").arg(FMemoSize),
                        Error);
        // The bytes 00 40 give blocks of 64. Raising a stored 0 to 1 makes block numbers plain
        // byte positions and keeps ReadMemo from dividing by zero.
        FMemoBlockSize =
            std::max(1, (static_cast<unsigned char>(FMemo[6]) << 8) | static_cast<unsigned char>(FMemo[7]));
    } else if (FMemoDbase4 && FMemoSize >= 22 && UInt16At(FMemo + 20) > 0) {
        FMemoBlockSize = UInt16At(FMemo + 20);
    }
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
    FNullFlags = -1;
    FRecordCount = 0;
}

bool TDbfFile::ReadMemo(QByteArrayView Pointer, QByteArrayView &Text) const
{
    Text = QByteArrayView();
    qint64 block = 0;
    // Four bytes are a little-endian block number; any other size is decimal digits with blanks
    // around them. A pointer of blanks alone means no memo, just as block 0 does.
    if (Pointer.size() == 4) {
        block = UInt32At(Pointer.data());
    } else {
        const QByteArray digits = Pointer.toByteArray().trimmed();
        if (digits.isEmpty())
            return false;
        bool ok = false;
        block = digits.toLongLong(&ok);
        if (!ok || block < 0)
            Raise(QStringLiteral("has a memo pointer that is no block number: ") +
                  QString::fromLatin1(digits));
    }
    if (block == 0)
        return false;
    // Compared before multiplying, so that no block number overflows.
    if (block > FMemoSize / FMemoBlockSize || block * FMemoBlockSize >= FMemoSize)
        Raise(QStringLiteral("points to memo block %1 beyond the end of its memo file").arg(block));
    // The test above passes only a block whose first byte lies in the file: in a memo file of 1024
    // bytes with blocks of 512, block 1 starts at 512 and passes, while block 2 would start at
    // 1024 and is refused.
    const qint64 start = block * FMemoBlockSize;
    const char *memo = FMemo + start;
    const QString runsPast =
        QStringLiteral("has a memo at block %1 that runs past the end of its memo file").arg(block);
    if (FFoxPro) {
        // A block header: the memo's kind and its length, big-endian.
        if (FMemoSize - start < 8 || BigUInt32At(memo + 4) > quint64(FMemoSize - start - 8))
            Raise(runsPast);
        // The test for 8 remaining bytes has to come first above: without it the subtraction could
        // go below zero, and as a quint64 that would let any length pass.
        Text = QByteArrayView(memo + 8, qsizetype(BigUInt32At(memo + 4)));
        return true;
    }
    // The mark in the block itself decides, not FMemoDbase4, so a block without it is read up to
    // an end mark whatever the version byte says.
    if (FMemoSize - start >= 8 && UInt32At(memo) == 0x0008FFFFu) {
        // dBASE IV: a block header with the memo's length, the header's 8 bytes included.
        const qint64 length = UInt32At(memo + 4);
        // A stored length of 20 stands for 8 bytes of header and 12 of text. Anything below 8
        // would give the view a negative size.
        if (length < 8 || length > FMemoSize - start)
            Raise(runsPast);
        Text = QByteArrayView(memo + 8, length - 8);
        return true;
    }
    // dBASE III: the text runs to its end mark.
    const char *end = static_cast<const char *>(memchr(memo, MemoEnd, size_t(FMemoSize - start)));
    // The search stops at the end of the mapped file, and a memo without a mark is refused rather
    // than cut off there.
    if (!end)
        Raise(QStringLiteral("has a memo at block %1 without an end mark").arg(block));
    Text = QByteArrayView(memo, end - memo);
    return true;
}

} // namespace ferrolin
