/*
 * Decodes a QVX file record by record into texts. ReadHeader opens the file, fills Fields from its
 * header and stores the reader in FReadImportFile once that header is accepted. ReadRecord then
 * asks EndOfRecords whether a record follows and passes each field to ReadFieldValue, which leaves
 * packed decimals to ReadBcd and dual values to ReadDual. Records carry no field offsets, so a
 * branch that consumes too few or too many bytes shifts the values after it. FEndOfData keeps the
 * end once met until the next ReadHeader.
 */
#include "connectors/QvxLib.h"

#include "connectors/CodecValues.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsFiles.h"

#include <QFileInfo>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace ferrolin {

namespace {

constexpr int QvxReadBufferSize = 1024;

// Width bytes of a little-endian number from the file, zero-extended.
quint64 readUnsigned(TQlikFileReader &File, int Width)
{
    // Zeroed so that the bytes a narrow field does not fill count as high zeros: 34 12 with Width
    // 2 gives 0x1234. Width must not exceed 8, the size of the array.
    uchar bytes[8] = {};
    File.ReadExactly(bytes, Width);
    return qFromLittleEndian<quint64>(bytes);
}

qint64 signExtend(quint64 Value, int Width)
{
    if (Width >= 8)
        return qint64(Value);
    // Moves the number's sign bit up to bit 63, and the signed shift back copies it down: 0xFE
    // with Width 1 shifts by 56 and comes back as -2. Width must be at least 1, as a shift by 64
    // is undefined.
    const int shift = 64 - Width * 8;
    return qint64(Value << shift) >> shift;
}

double readDouble(TQlikFileReader &File)
{
    const quint64 bits = readUnsigned(File, 8);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool hasNullFlag(const TQwField &Field)
{
    return Field.NullRepresentation == qvQVX_NULL_FLAG_WITH_UNDEFINED_DATA ||
           Field.NullRepresentation == qvQVX_NULL_FLAG_SUPPRESS_DATA;
}

} // namespace

void TQVXFile::CloseStreams()
{
    // Destroying a QSaveFile before its commit() discards what was written; after the commit in
    // FinishWriting the reset just frees the object.
    FWriteBuffer.clear();
    FWriteFile.reset();
    FWriting = false;
    FReadImportFile.reset();
}

void TQVXFile::ReadHeader()
{
    // The old reader goes before the new file is looked for, so a missing file leaves IsOpen()
    // false while Fields still describe the file read before.
    FCurrentRecordNo = 0;
    FEndOfData = false;
    FReadImportFile.reset();
    const QFileInfo info(CleanFileName(FileName));
    if (!info.exists() || info.isDir())
        return;
    // Held locally until the header has been accepted: an exception on the way closes the file and
    // leaves IsOpen() false.
    auto file = std::make_unique<TQlikFileReader>(FileName, QvxReadBufferSize);
    FInputSize = file->Size();
    if (FInputSize == 0) {
        // An empty file holds no header and no rows.
        FileXmlHeader.clear();
        // The reader is kept for an empty file too, so IsOpen() is true and ReadRecord reports the
        // end instead of throwing.
        SetNumberOfFields(0);
        FReadImportFile = std::move(file);
        return;
    }
    FileXmlHeader = file->ReadHeaderText();
    try {
        SetXmlHeader(FileXmlHeader);
    } catch (const EZelError &error) {
        throw EZelError(QStringLiteral("%1 (file \"%2\")").arg(error.message(), info.filePath()));
    }
    // Records of no fields and no record-start byte take no bytes: they could not be counted.
    if (FNumberOfFields == 0 && !UsesSeparatorByte && !file->Eof()) {
        throw EZelError(
            QStringLiteral("The QVX header names no fields, but the file holds records (file \"%1\")")
                .arg(info.filePath()));
    }
    FReadImportFile = std::move(file);
}

bool TQVXFile::ReadRecord(TTrValues &Data)
{
    if (!FReadImportFile)
        throw EZelError(QStringLiteral("No QVX file is open for reading"));
    if (Data.size() < Fields.size())
        throw EZelError(QStringLiteral("The row has fewer values than the QVX file has fields"));
    // Counted before the end is tested, so the call that returns false counts as well: after three
    // records and the final call CurrentRecordNo() is 4.
    ++FCurrentRecordNo;
    if (EndOfRecords())
        return false;
    TQlikFileReader &file = *FReadImportFile;
    // EndOfRecords has just peeked at this byte, so it must be consumed here or the first field
    // would start on it.
    if (UsesSeparatorByte)
        file.ReadByte();
    for (size_t i = 0; i < Fields.size(); ++i)
        ReadFieldValue(Fields[i], Data[i]);
    return true;
}

bool TQVXFile::EndOfRecords()
{
    if (!FReadImportFile)
        return true;
    TQlikFileReader &file = *FReadImportFile;
    // Eof() is tested before PeekByte(), so there is a byte to peek at. Without separator bytes
    // the end of the file alone ends the records, since 0x1C could then be the first byte of a
    // value.
    FEndOfData = FEndOfData || file.Eof() || (UsesSeparatorByte && file.PeekByte() == FEndOfFile);
    return FEndOfData;
}

int TQVXFile::SourceFilePosition()
{
    if (!FReadImportFile)
        return 0;
    if (FInputSize <= 0)
        return 0;
    // For example, position 512 in a file of 2048 bytes gives 2500.
    return int(std::nearbyint(double(FReadImportFile->Position()) / double(FInputSize) * 10000.0));
}

void TQVXFile::ReadFieldValue(TQwField &Field, TTrValue &Value)
{
    TQlikFileReader &file = *FReadImportFile;
    const int width = Field.ByteWidth;
    switch (Field.FieldType) {
    case qvQVX_SIGNED_INTEGER: {
        const qint64 number = signExtend(readUnsigned(file, width), width);
        // All four slots are filled whatever the width, but one narrower than the field keeps just
        // the low bits: 1000 from a 2-byte field leaves -24 in the 1-byte slot.
        Field.QVX_SIGNED_INTEGER1 = qint8(number);
        Field.QVX_SIGNED_INTEGER2 = qint16(number);
        Field.QVX_SIGNED_INTEGER4 = qint32(number);
        Field.QVX_SIGNED_INTEGER8 = number;
        Value.StrValue = QString::number(number);
        break;
    }
    case qvQVX_UNSIGNED_INTEGER: {
        const quint64 number = readUnsigned(file, width);
        Field.QVX_UNSIGNED_INTEGER1 = quint8(number);
        Field.QVX_UNSIGNED_INTEGER2 = quint16(number);
        Field.QVX_UNSIGNED_INTEGER4 = quint32(number);
        Field.QVX_UNSIGNED_INTEGER8 = number;
        Value.StrValue = QString::number(number);
        break;
    }
    case qvQVX_IEEE_REAL:
        if (width == 4) {
            const quint32 bits = quint32(readUnsigned(file, 4));
            std::memcpy(&Field.QVX_IEEE_REAL4, &bits, sizeof bits);
            Value.StrValue = CodecNumberText(double(Field.QVX_IEEE_REAL4));
        } else {
            Field.QVX_IEEE_REAL8 = readDouble(file);
            Value.StrValue = CodecNumberText(Field.QVX_IEEE_REAL8);
        }
        break;
    case qvQVX_PACKED_BCD:
        Value.StrValue = ReadBcd(Field);
        break;
    case qvQVX_TEXT:
        if (Field.Extent == qvQVX_COUNTED) {
            // Of an 8-byte prefix only the low 32 bits count.
            Field.Length = readUnsigned(file, width) & 0xFFFFFFFFu;
            // The flag byte follows the length prefix and comes before the text. The && reads it
            // just for fields that declare one; for others that byte already belongs to the text.
            const bool isNull = hasNullFlag(Field) && file.ReadByte() == 1;
            if (isNull || Field.Length == 0) {
                Value.StrValue.clear();
                break;
            }
            // Compared with the bytes left before the buffer grows, so a damaged prefix cannot
            // demand up to 4 GB: a length of 50 with 10 bytes left throws here.
            if (qint64(Field.Length) > FInputSize - file.Position())
                throw EReader(QStringLiteral("Read error"));
            FTextBuffer.resize(qsizetype(Field.Length));
            file.ReadExactly(FTextBuffer.data(), qint64(Field.Length));
            Value.StrValue = QString::fromUtf8(FTextBuffer);
        } else {
            if (hasNullFlag(Field))
                file.ReadByte();
            file.ReadZeroTerminated(FTextBuffer);
            Value.StrValue = AnsiToString(FTextBuffer);
        }
        break;
    case qvQVX_QV_DUAL:
        Value.StrValue = ReadDual(Field);
        break;
    case qvQVX_BLOB:
        break; // refused when the header is read
    }
}

QString TQVXFile::ReadBcd(TQwField &Field)
{
    TQvxPackedBcd &bcd = Field.QVX_PACKED_BCD;
    FReadImportFile->ReadExactly(&bcd.Precision, 1);
    FReadImportFile->ReadExactly(&bcd.SignSpecialPlaces, 1);
    // All 32 digit bytes are read whatever the precision, because the stored value has a fixed
    // size and the next field starts behind it.
    FReadImportFile->ReadExactly(bcd.Fraction.data(), qint64(bcd.Fraction.size()));
    // 32 bytes of two digits each hold at most 64 digits, so a larger precision is cut to that.
    const int digits = std::min<int>(bcd.Precision, 64);
    QString text(digits, Qt::Uninitialized);
    for (int i = 0; i < digits; ++i) {
        // Even positions take the high half-byte and odd ones the low: 0x12 yields 1, then 2.
        // Half-bytes above 9 are turned into 9 below, so the text holds decimal digits alone.
        const int d = (i % 2 == 0 ? bcd.Fraction[size_t(i / 2)] >> 4 : bcd.Fraction[size_t(i / 2)]) & 0x0F;
        text[i] = QChar(u'0' + std::min(d, 9));
    }
    // A byte of 0x82 passes two places and a negative sign.
    return CodecDecimalText(text, bcd.SignSpecialPlaces & 0x3F, bcd.SignSpecialPlaces & 0x80);
}

// The leading marker tells what follows: nothing for 0x00, a double for 0x02, a double and a text
// for 0x06. Other markers, among them the 4 the writer uses, are taken as a text alone.
QString TQVXFile::ReadDual(const TQwField &Field)
{
    TQlikFileReader &file = *FReadImportFile;
    const quint8 flag = file.ReadByte();
    switch (flag) {
    case 0x00:
        return QString();
    case 0x02: {
        const double number = readDouble(file);
        QString text;
        const bool isDate =
            Field.FType == qvFAT_DATE || Field.FType == qvFAT_TIME || Field.FType == qvFAT_TIMESTAMP;
        // A number that CodecSerialText cannot turn into a date text falls through to the plain
        // number.
        if (isDate && CodecSerialText(number, 9999, text))
            return text;
        return CodecNumberText(number);
    }
    case 0x06:
        // The text is the value returned, but the eight bytes in front of it must be consumed or
        // they would be read as its start.
        readDouble(file);
        break;
    default:
        break;
    }
    file.ReadZeroTerminated(FTextBuffer);
    return QString::fromUtf8(FTextBuffer);
}

} // namespace ferrolin
