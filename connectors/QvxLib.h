#pragma once

// QVX files: an XML table header in UTF-8 ended by a zero byte, then typed records, one value per
// field in header order. All multi-byte numbers are little-endian. The reader decodes every
// combination of type, extent and width listed in the header tables of the format and refuses a
// file holding any other; the writer declares every field as a dual field and writes each value
// as number and text or as text alone, by the field's value class.
//
// Reading: FileName, ReadHeader, ReadRecord until it returns false, CloseStreams.
// Writing: FileName (or WriteStream with onWriteToStream), TableName, NumberOfFields, the fields'
// FieldName and ValFieldType, WriteHeader, per record AssignFieldValue for every field and
// WriteRecord, FinishWriting.

#include "connectors/QlikFileReader.h"

#include "foundation/ZelTypes.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <QVariant>

#include <array>
#include <memory>
#include <vector>

namespace ferrolin {

enum TqvFieldType : int
{
    qvQVX_SIGNED_INTEGER,
    qvQVX_UNSIGNED_INTEGER,
    qvQVX_IEEE_REAL,
    qvQVX_PACKED_BCD,
    qvQVX_BLOB,
    qvQVX_TEXT,
    qvQVX_QV_DUAL
};

enum TqvFieldExtent : int
{
    qvQVX_FIX,
    qvQVX_COUNTED,
    qvQVX_ZERO_TERMINATED,
    qvQVX_QV_SPECIAL
};

enum TqvFieldNullRepresentation : int
{
    qvQVX_NULL_NEVER,
    qvQVX_NULL_ZERO_LENGTH,
    qvQVX_NULL_FLAG_WITH_UNDEFINED_DATA,
    qvQVX_NULL_FLAG_SUPPRESS_DATA
};

// The format type of a field (its FieldFormat's Type).
enum TqvFieldAttrType : int
{
    qvFAT_UNKNOWN,
    qvFAT_ASCII,
    qvFAT_INTEGER,
    qvFAT_REAL,
    qvFAT_FIX,
    qvFAT_MONEY,
    qvFAT_DATE,
    qvFAT_TIME,
    qvFAT_TIMESTAMP,
    qvFAT_INTERVAL
};

// A packed decimal as stored: count of digits, sign (bit 7) and places (bits 0 to 5), then the
// digits two per byte, high half-byte first.
struct TQvxPackedBcd
{
    quint8 Precision = 0;
    quint8 SignSpecialPlaces = 0;
    std::array<quint8, 32> Fraction = {};
};

// One field's description and its current value.
struct TQwField
{
    QString FieldName;
    TqvFieldType FieldType = qvQVX_TEXT;
    TqvFieldExtent Extent = qvQVX_COUNTED;
    TqvFieldNullRepresentation NullRepresentation = qvQVX_NULL_NEVER;
    bool LittleEndian = false;
    qint32 CodePage = 65001;
    qint32 ByteWidth = 2;
    qint32 FixPointDecimals = 0;
    TqvFieldAttrType FType = qvFAT_UNKNOWN;
    // The Type word as read, also when it is none of the known words; shown as the column's type.
    QString FTypeName;
    qint32 nDec = 0;
    qint32 UseThou = 0;
    QString Fmt;
    QString Dec;
    QString Thou;
    bool BigEndian = false;

    // The value last read, in the slot of the field's type and width.
    qint8 QVX_SIGNED_INTEGER1 = 0;
    qint16 QVX_SIGNED_INTEGER2 = 0;
    qint32 QVX_SIGNED_INTEGER4 = 0;
    qint64 QVX_SIGNED_INTEGER8 = 0;
    quint8 QVX_UNSIGNED_INTEGER1 = 0;
    quint16 QVX_UNSIGNED_INTEGER2 = 0;
    quint32 QVX_UNSIGNED_INTEGER4 = 0;
    quint64 QVX_UNSIGNED_INTEGER8 = 0;
    float QVX_IEEE_REAL4 = 0;
    double QVX_IEEE_REAL8 = 0;
    TQvxPackedBcd QVX_PACKED_BCD;
    // The text of the value last assigned, as written.
    QByteArray QVX_TEXTUTF8;
    // The text length prefix last read.
    quint64 Length = 0;

    bool DualType = false;
    quint8 FNumericMarker = 6;
    quint8 FTextMarker = 4;
    quint8 FZeroTerminator = 0;
    // Writer: the value last assigned and the value class that chooses its layout.
    QVariant FieldValue;
    TZelFieldType ValFieldType = zftUnknown;
};

class TQVXFile
{
public:
    TQVXFile();
    ~TQVXFile();

    TQVXFile(const TQVXFile &) = delete;
    TQVXFile &operator=(const TQVXFile &) = delete;

    QString MajorVersion = QStringLiteral("1");
    QString MinorVersion = QStringLiteral("0");
    // The UTC clock when the object was made; the header's value after reading.
    TDateTime CreateUtcTime = 0;
    QString TableName;
    // Records framed by a record-start byte 0x1E each and an end-of-file byte 0x1C.
    bool UsesSeparatorByte = true;
    qint32 BlockSize = 0;
    QString FileName;
    std::vector<TQwField> Fields;
    // Write to onWriteToStream instead of FileName.
    bool WriteStream = false;
    // The header text as read.
    QString FileXmlHeader;
    // Stream mode: receives the bytes written, in blocks of at most 2,048 records.
    TSaveToStreamEvent onWriteToStream;

    int NumberOfFields() const { return FNumberOfFields; }
    // Resizes Fields and gives every field, old and new, the default description.
    void SetNumberOfFields(int Value);
    // The header text of the current values, as the writer writes it.
    QString XmlHeader() const;
    // Parses a header text into the values; EZelError naming the element that cannot be used.
    void SetXmlHeader(const QString &Value);
    bool DualType() const { return FDualType; }
    // True gives every field the dual description (type QVX_QV_DUAL, extent QVX_QV_SPECIAL).
    void SetDualType(bool Value);
    // Calls of ReadRecord since ReadHeader.
    qint32 CurrentRecordNo() const { return FCurrentRecordNo; }

    // Closes the input and drops an output not finished (an existing file keeps its contents).
    void CloseStreams();

    // Opens FileName and reads its header; quietly does nothing when the file does not exist.
    // EZelError when the header cannot be used or names a field this reader cannot decode.
    void ReadHeader();
    bool IsOpen() const { return FReadImportFile != nullptr; }
    // Reads the next record into the StrValue of Data[0 .. NumberOfFields - 1] (a null value is an
    // empty text; ValueIsNull is not touched). False, with Data untouched, when no record follows:
    // at the end of the file or after the record followed by the end-of-file byte.
    // EReader "Read error" when a record runs past the end of the file.
    bool ReadRecord(TTrValues &Data);
    // No record follows: the file ends, or the end-of-file byte comes next.
    bool EndOfRecords();
    // The input's read position in ten-thousandths of its size.
    int SourceFilePosition();

    // Starts the file or the stream with the header; declares every field as a dual field.
    void WriteHeader();
    // Stores a value for the next record. EZelError for a field number out of range and for a
    // text holding a zero character, which the layout cannot carry.
    bool AssignFieldValue(int FieldNo, const QVariant &Value);
    void AssignFieldValue2(int FieldNo, const QString &Value);
    void WriteRecord();
    // Ends the records (0x1C when framed), then replaces the file with what was written, or hands
    // the last block to the stream; closes everything.
    void FinishWriting();

private:
    void ParseFieldHeader(int Index, const QString &Header);
    void CheckDecodable(int Index) const;
    void ReadFieldValue(TQwField &Field, TTrValue &Value);
    QString ReadBcd(TQwField &Field);
    QString ReadDual(const TQwField &Field);
    void WriteFieldValue(const TQwField &Field);
    void Put(const char *Data, qsizetype Count);
    void PutByte(quint8 Byte) { Put(reinterpret_cast<const char *>(&Byte), 1); }
    void HandOver();
    // Writes the buffered output bytes to the file.
    void FlushFile();

    // Header bytes and, in stream mode, the records not yet handed on; in file mode the buffer in
    // front of the file.
    QByteArray FWriteBuffer;
    std::unique_ptr<QSaveFile> FWriteFile;
    bool FWriting = false;
    const quint8 FStartOfRecord = 0x1E;
    const quint8 FEndOfFile = 0x1C;
    const quint8 FEndOfHeader = 0x00;
    std::unique_ptr<TQlikFileReader> FReadImportFile;
    qint64 FInputSize = 0;
    // The end-of-file byte followed the last record read.
    bool FEndOfData = false;
    qint32 FRecordsOut = 0;
    bool FDualType = false;
    qint32 FNumberOfFields = 0;
    qint32 FCurrentRecordNo = 0;
    QByteArray FTextBuffer;
};

} // namespace ferrolin
