/*
 * Collects a table record by record and then writes it out as a QVD file. The calls go in order:
 * StartWriting, then the field assignments and one WriteRecord for each record, then
 * FinishWriting. Assigning a value stores its text once in the field's Values and leaves its index
 * in Indexes; WriteRecord appends that row of indexes to the temporary file FValuesMap.
 * FinishWriting puts together the header, the symbols of the fields and the rows, packed from
 * 32-bit indexes down to the bit width of each field.
 */
#include "connectors/QVDLib.h"

#include "connectors/CodecValues.h"

#include "foundation/ZelException.h"
#include "foundation/ZelToolsDates.h"
#include "foundation/ZelToolsFiles.h"

#include <QSaveFile>
#include <QtEndian>

#include <cstring>

namespace ferrolin {

namespace {

// Bytes of the symbol area copied per read and write, which bounds the memory the copy needs.
constexpr qint64 CopyBlock = 262144;
// Records packed per write of the index table.
constexpr qint64 RecordsPerBlock = 4096;

EZelError writeError(const QSaveFile &File)
{
    return EZelError(
        QStringLiteral("Cannot write the QVD file \"%1\": %2").arg(File.fileName(), File.errorString()));
}

// A short write counts as a failure. The exception leaves FinishWriting before commit(), so
// QSaveFile drops its temporary file and an existing target stays as it was.
void writeAll(QSaveFile &File, const char *Data, qint64 Count)
{
    if (File.write(Data, Count) != Count)
        throw writeError(File);
}

// Appends one numeric symbol of 9 bytes: the type byte 2 and the bits of the double, lowest byte
// first. For 1.0 these are 02, six bytes 00, F0 and 3F.
void putDouble(TTempFile &File, double Value)
{
    quint8 bytes[9];
    bytes[0] = 2;
    quint64 bits = 0;
    std::memcpy(&bits, &Value, sizeof bits);
    qToLittleEndian(bits, bytes + 1);
    File.Append(bytes, sizeof bytes);
}

} // namespace

// Keeps the field definitions but drops the values, nulls and records of an earlier run. A live
// FValuesMap is what WriteRecord and FinishWriting take as the sign that writing has started.
void TQvdFile::StartWriting()
{
    if (FNumberOfFields < 1)
        throw EZelError(QStringLiteral("A QVD file needs at least one field"));
    CloseStreams();
    FValuesMap = std::make_unique<TTempFile>(QStringLiteral("QVD"));
    NoOfRecords = 0;
    for (TQvdField &field : Fields) {
        field.Values.ResetDATA();
        field.Bias = 0;
        field.CurrentValueIndex = 0xFFFFFFFFu;
    }
}

// Every value goes through its text, so variants of different types with the same text share one
// symbol.
void TQvdFile::AssignFieldValue(int FieldNo, const QVariant &Value)
{
    AssignFieldValueString(FieldNo, CodecVariantText(Value));
}

// Sets the field's value for the next WriteRecord. An empty text is a null: it adds no symbol, and
// its index 0xFFFFFFFF becomes -1 in Indexes. One null is enough to set Bias to -2 for the whole
// field, which makes FinishWriting shift all its indexes, including those of records already
// stored.
void TQvdFile::AssignFieldValueString(int FieldNo, const QString &Value)
{
    if (FieldNo < 0 || FieldNo >= FNumberOfFields)
        throw EZelError(QStringLiteral("The QVD file has no field number %1").arg(FieldNo));
    TQvdField &field = Fields[size_t(FieldNo)];
    if (Value.isEmpty()) {
        field.CurrentValueIndex = 0xFFFFFFFFu;
        field.Bias = -2;
    } else {
        // Text symbols are stored with an end mark and no length, so a zero inside one would cut
        // it short. Float and date fields are stored as doubles and need no such check.
        const bool text = field.ValFieldType != zftFloat && field.ValFieldType != zftDate;
        if (text && Value.contains(QChar(0))) {
            throw EZelError(
                QStringLiteral(
                    "The value of the QVD field \"%1\" holds a zero character, which the file cannot carry")
                    .arg(field.FieldName));
        }
        int id = field.Values.IndexOf(Value);
        if (id < 0)
            id = field.Values.AddStringToTree(Value);
        field.CurrentValueIndex = quint32(id);
    }
    Indexes[size_t(FieldNo)] = qint32(field.CurrentValueIndex);
}

// Appends Indexes as a row of 4 bytes per field, so row r starts at byte r * fields * 4, where
// FinishWriting looks for it. Indexes is not cleared, so a field that is not assigned again
// repeats its last value in the next record.
void TQvdFile::WriteRecord()
{
    if (!FValuesMap)
        throw EZelError(QStringLiteral("The QVD writing has not been started"));
    FRecordLongBuffer.resize(Indexes.size());
    qToLittleEndian<qint32>(Indexes.data(), qsizetype(Indexes.size()), FRecordLongBuffer.data());
    FValuesMap->Append(FRecordLongBuffer.data(), qint64(Indexes.size()) * 4);
    ++NoOfRecords;
}

// Writes the symbols field by field in the order of Values.data and notes where each field's part
// lies. A first field with two numbers gets Offset 0 and FieldLength 18, and the next field starts
// at 18.
void TQvdFile::WriteSymbols(TTempFile &Values)
{
    TZELFieldDef dateField;
    dateField.Format = QStringLiteral("YYYY-MM-DD HH:NN:SS.FFF");
    for (TQvdField &field : Fields) {
        field.Offset = Values.Size();
        for (const TTreeRecord &symbol : field.Values.data) {
            if (field.ValFieldType == zftFloat || field.ValFieldType == zftDate) {
                field.FFieldType = 2;
                double number = 0;
                bool converted = false;
                // A date field tries its text as a date first; when that throws, the text still
                // gets a chance as a plain number below.
                if (field.ValFieldType == zftDate) {
                    QString text = symbol.StrValue;
                    try {
                        ParseDateGeneral(text, dateField);
                        number = CodecSerialOf(dateField.TimeStampValue);
                        converted = true;
                    } catch (const EZelError &) {
                    }
                }
                // A text that cannot be converted is logged and written as 0 rather than left out,
                // since a missing symbol would shift the ones after it away from the indexes
                // already stored in the rows.
                if (!converted && !CodecTextToNumber(symbol.StrValue, number)) {
                    number = 0;
                    Log(QStringLiteral("E"),
                        QStringLiteral("Failed to convert value: %1 to %2 for field: %3")
                            .arg(symbol.StrValue,
                                 field.ValFieldType == zftDate ? QStringLiteral("date")
                                                               : QStringLiteral("number"),
                                 field.FieldName));
                }
                putDouble(Values, number);
            } else {
                field.FFieldType = 4;
                const QByteArray text = symbol.StrValue.toUtf8();
                const quint8 type = 4;
                Values.Append(&type, 1);
                Values.Append(text.constData(), text.size());
                Values.Append(&FEndOfHeader, 1);
            }
        }
        const qint64 length = Values.Size() - field.Offset;
        // FieldLength is a 32-bit number, so the check must come before the cast.
        if (length > INT32_MAX)
            throw EZelError(
                QStringLiteral("The values of the QVD field \"%1\" exceed 2 GiB").arg(field.FieldName));
        field.FieldLength = qint32(length);
    }
}

void TQvdFile::FinishWriting()
{
    if (!FValuesMap)
        throw EZelError(QStringLiteral("The QVD writing has not been started"));
    FValuesMap->Flush();
    Log(QStringLiteral("Information"), QStringLiteral("Writing list of values"));
    TTempFile values(QStringLiteral("QVD"));
    WriteSymbols(values);
    values.Flush();
    // The rows follow the symbols directly, so the size of the symbol area is also where the rows
    // begin, counted from the end of the header.
    Offset = values.Size();

    Log(QStringLiteral("Information"), QStringLiteral("Generating headers"));
    QByteArray header = XmlHeader().toUtf8();
    // TQlikFileReader ends the header at the first zero byte, so a zero inside it would cut it off
    // there.
    if (header.contains('\0'))
        throw EZelError(QStringLiteral("A QVD table or field name cannot hold a zero character"));
    header.append(char(FEndOfHeader));

    // The file replaces an existing one only once it is whole.
    QSaveFile out(CleanFileName(FFileName));
    if (!out.open(QIODevice::WriteOnly))
        throw writeError(out);
    writeAll(out, header.constData(), header.size());
    QByteArray block(qsizetype(CopyBlock), Qt::Uninitialized);
    // The last block may be shorter: 600000 bytes go out as 262144, 262144 and 75712.
    for (qint64 at = 0; at < values.Size(); at += CopyBlock) {
        const qint64 count = std::min(CopyBlock, values.Size() - at);
        if (!values.ReadAt(at, block.data(), count))
            throw EReader(QStringLiteral("Read error"));
        writeAll(out, block.constData(), count);
    }

    if (NoOfRecords > 0) {
        Log(QStringLiteral("Information"), QStringLiteral("Writing data"));
        const qsizetype fields = qsizetype(Fields.size());
        const qint64 recordBytes = FRecordByteSize;
        std::vector<qint32> numbers(size_t(fields * RecordsPerBlock));
        // Each record is packed into a zeroed area with 8 spare bytes for the last field's word.
        QByteArray packed(qsizetype(recordBytes * RecordsPerBlock + 8), '\0');
        for (qint64 first = 0; first < NoOfRecords; first += RecordsPerBlock) {
            const qint64 count = std::min(RecordsPerBlock, NoOfRecords - first);
            if (!FValuesMap->ReadAt(first * fields * 4, numbers.data(), count * fields * 4))
                throw EReader(QStringLiteral("Read error"));
            // The packing below only ORs bits in, so the bits of the previous block must be
            // cleared first.
            packed.fill('\0');
            for (qint64 r = 0; r < count; ++r) {
                uchar *record = reinterpret_cast<uchar *>(packed.data()) + r * recordBytes;
                for (qsizetype f = 0; f < fields; ++f) {
                    const TQvdField &field = Fields[size_t(f)];
                    // A field of width 0 has no bits in the record, so there is nothing to store
                    // for it.
                    if (field.BitWidth == 0)
                        continue;
                    // With Bias -2 a null (-1) is stored as 0 and index 0 as 2, so no negative
                    // number reaches the unsigned bits. Adding the bias to a stored 2 gives index
                    // 0 again.
                    qint64 number = qFromLittleEndian(numbers[size_t(r * fields + f)]);
                    if (field.Bias == -2)
                        number = number == -1 ? 0 : number + 2;
                    // The field may start in the middle of a byte: BitOffset 13 gives shift 5, and
                    // the number 6 is then ORed in as 192. A 32-bit number shifted by at most 7
                    // fits the 64-bit word, and reading the word before writing it back keeps the
                    // bits of neighbouring fields.
                    const int shift = field.BitOffset % 8;
                    uchar *at = record + field.StartByteNo;
                    const quint64 word = qFromLittleEndian<quint64>(at) | (quint64(quint32(number)) << shift);
                    qToLittleEndian(word, at);
                }
            }
            // Only whole records are written; the spare bytes stay behind.
            writeAll(out, packed.constData(), count * recordBytes);
        }
    }
    if (!out.commit())
        throw writeError(out);
    // Ends the run: WriteRecord and FinishWriting throw from here on until StartWriting is called
    // again.
    FValuesMap.reset();
    if (NoOfRecords > 0)
        Log(QStringLiteral("Information"), QStringLiteral("Done writing data"));
}

} // namespace ferrolin
