/*
 * Writes a QVX file or stream in which each value has the dual layout. WriteHeader puts the header
 * into FWriteBuffer and sets FWriting, without which WriteRecord and FinishWriting throw.
 * AssignFieldValue stores values in Fields, and WriteRecord appends them through WriteFieldValue
 * and Put. The buffer leaves through HandOver in stream mode and through FlushFile in file mode,
 * where the target is replaced at the commit in FinishWriting.
 */
#include "connectors/QvxLib.h"

#include "connectors/CodecValues.h"

#include "foundation/ZelException.h"
#include "foundation/ZelToolsFiles.h"

#include <QBuffer>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace ferrolin {

namespace {

// Stream mode hands the bytes on every so many records; file mode writes its buffer at this size.
constexpr qint32 QvxRecordsPerBlock = 2048;
constexpr qsizetype FileBufferSize = 262144;

EZelError qvxWriteError(const QSaveFile &File)
{
    return EZelError(
        QStringLiteral("Cannot write the QVX file \"%1\": %2").arg(File.fileName(), File.errorString()));
}

} // namespace

void TQVXFile::WriteHeader()
{
    CloseStreams();
    // Every value is written in the dual layout, so the header must declare it.
    SetDualType(true);
    const QByteArray header = XmlHeader().toUtf8();
    // The first zero byte ends the header for a reader, so one inside a name would cut it short.
    if (header.contains('\0'))
        throw EZelError(QStringLiteral("A QVX table or field name cannot hold a zero character"));
    FWriteBuffer = header;
    FWriteBuffer.append(char(FEndOfHeader));
    if (WriteStream) {
        // The stream gets the header as a block of its own; in file mode it waits in the buffer
        // for the first FlushFile.
        HandOver();
        FRecordsOut = 0;
    } else {
        FWriteFile = std::make_unique<QSaveFile>(CleanFileName(FileName));
        if (!FWriteFile->open(QIODevice::WriteOnly))
            throw qvxWriteError(*FWriteFile);
    }
    // Set last, so that after a failed open WriteRecord still refuses to run.
    FWriting = true;
}

bool TQVXFile::AssignFieldValue(int FieldNo, const QVariant &Value)
{
    if (FieldNo < 0 || FieldNo >= FNumberOfFields)
        throw EZelError(QStringLiteral("The QVX file has no field number %1").arg(FieldNo));
    TQwField &field = Fields[size_t(FieldNo)];
    const QByteArray text = CodecVariantText(Value).toUtf8();
    if (text.contains('\0')) {
        throw EZelError(
            QStringLiteral(
                "The value of the QVX field \"%1\" holds a zero character, which the file cannot carry")
                .arg(field.FieldName));
    }
    // Stored after both checks, so a refused value leaves the former one in place. WriteRecord
    // does not clear values either: a field not assigned again repeats its last value in the next
    // record.
    field.FieldValue = Value;
    field.QVX_TEXTUTF8 = text;
    return true;
}

void TQVXFile::AssignFieldValue2(int FieldNo, const QString &Value)
{
    AssignFieldValue(FieldNo, Value);
}

void TQVXFile::WriteRecord()
{
    if (!FWriting)
        throw EZelError(QStringLiteral("The QVX file has no header written"));
    if (UsesSeparatorByte)
        PutByte(FStartOfRecord);
    for (const TQwField &field : Fields)
        WriteFieldValue(field);
    // Both limits are tested after a whole record, so a record is not split between blocks and the
    // file buffer may pass its limit by up to one record. Records after the last full block go out
    // in FinishWriting.
    if (WriteStream) {
        if (++FRecordsOut % QvxRecordsPerBlock == 0)
            HandOver();
    } else if (FWriteBuffer.size() >= FileBufferSize) {
        FlushFile();
    }
}

void TQVXFile::FinishWriting()
{
    if (!FWriting)
        throw EZelError(QStringLiteral("The QVX file has no header written"));
    if (UsesSeparatorByte)
        PutByte(FEndOfFile);
    if (WriteStream) {
        HandOver();
    } else {
        FlushFile();
        if (!FWriteFile->commit())
            throw qvxWriteError(*FWriteFile);
    }
    CloseStreams();
}

void TQVXFile::WriteFieldValue(const TQwField &Field)
{
    // Just the float and date classes try for a number; other classes, integers included, are
    // written as text alone. A three-byte text takes 5 bytes alone (marker, text, zero) and 13
    // with its number.
    double number = 0;
    bool numeric = false;
    if (Field.ValFieldType == zftFloat) {
        numeric = CodecVariantNumber(Field.FieldValue, number);
    } else if (Field.ValFieldType == zftDate) {
        numeric = CodecVariantNumber(Field.FieldValue, number) && std::isfinite(number);
        if (numeric) {
            // Whole seconds; the small step keeps a value a rounding error below a second.
            const double seconds = number * 86400.0;
            // For example, 107999.9999999 seconds becomes 108000, which is 1.25 days, while 10.4
            // seconds becomes 10. Negative values step and truncate in mirror image.
            number = std::trunc(seconds + (seconds < 0 ? -1e-6 : 1e-6)) / 86400.0;
        }
    }
    if (numeric) {
        PutByte(Field.FNumericMarker);
        uchar bytes[8];
        quint64 bits = 0;
        std::memcpy(&bits, &number, sizeof bits);
        qToLittleEndian(bits, bytes);
        Put(reinterpret_cast<const char *>(bytes), 8);
    } else {
        PutByte(Field.FTextMarker);
    }
    Put(Field.QVX_TEXTUTF8.constData(), Field.QVX_TEXTUTF8.size());
    PutByte(Field.FZeroTerminator);
}

void TQVXFile::Put(const char *Data, qsizetype Count)
{
    FWriteBuffer.append(Data, Count);
}

void TQVXFile::HandOver()
{
    if (onWriteToStream) {
        // The stream reads straight from FWriteBuffer, which is cleared below, so the receiver
        // must take the bytes before it returns. Without a receiver they are dropped.
        QBuffer stream(&FWriteBuffer);
        stream.open(QIODevice::ReadOnly);
        onWriteToStream(stream);
    }
    FWriteBuffer.clear();
}

void TQVXFile::FlushFile()
{
    if (FWriteFile->write(FWriteBuffer) != FWriteBuffer.size())
        throw qvxWriteError(*FWriteFile);
    FWriteBuffer.clear();
}

} // namespace ferrolin
