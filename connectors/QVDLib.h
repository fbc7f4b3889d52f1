#pragma once

// QVD files: an XML table header in UTF-8 ended by a zero byte, then one symbol table per field
// (the field's distinct values) and an index table in which every record holds, per field, a
// bit-packed number into that field's symbols. Numbers are little-endian.
//
// Every size, offset and bit width the header gives is checked against the file before anything
// is read, so a damaged file fails with a message saying what is wrong.
//
// Reading: FileName, ReadHeader, then when NoOfRecords is not 0 either ReadValues and ReadRecord
// (symbols held as text) or ReadPointers and ReadRecordLess (symbols in a private temporary file,
// only their positions held) until it returns false; CloseStreams.
// Writing: FileName, TableName, NumberOfFields, per field FieldName and ValFieldType, StartWriting,
// per record AssignFieldValue for every field and WriteRecord, FinishWriting.

#include "connectors/QlikFileReader.h"
#include "connectors/TempFile.h"

#include "foundation/ZelBinaryTree.h"
#include "foundation/ZelTypes.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace ferrolin {

// The number format type of a field.
enum TqvdFieldAttrType : int
{
    qvdFAT_UNKNOWN,
    qvdFAT_ASCII,
    qvdFAT_INTEGER,
    qvdFAT_REAL,
    qvdFAT_FIX,
    qvdFAT_MONEY,
    qvdFAT_DATE,
    qvdFAT_TIME,
    qvdFAT_TIMESTAMP,
    qvdFAT_INTERVAL
};

// Progress of a long raw read: a text, the step about to start and the number of steps.
using TCallBackProc = std::function<void(const QString &Text, qint64 Step, qint64 Steps)>;

struct TQvdField
{
    QString FieldName;
    qint32 BitOffset = 0;
    qint32 BitWidth = 0;
    qint32 Bias = 0;
    // The record byte the field's bits start in (BitOffset div 8).
    qint32 StartByteNo = 0;
    qint32 NoOfSymbols = 0;
    // Start of the symbol table, counted from the data start.
    qint64 Offset = 0;
    qint32 FieldLength = 0;
    QString Comment;
    // The tag words joined by commas, for example $numeric,$integer.
    QString Tags;
    bool IsDate = false;
    TqvdFieldAttrType FType = qvdFAT_UNKNOWN;
    // The format Type word as read; shown as the column's type.
    QString FTypeName;
    // Type byte of the first symbol, and whether every symbol so far has it.
    quint8 FFieldType = 0;
    bool FFieldTypeStable = false;
    bool HasUTF8String = false;
    bool Has32BitIntegerPlusString = false;
    bool HasDoublePlusString = false;
    bool Has32BitIntegerPlusDate = false;
    bool Has32bitInteger = false;
    bool HasDoublePlusDate = false;
    bool HasDouble = false;
    qint32 nDec = 0;
    qint32 UseThou = 0;
    QString Fmt;
    QString Dec;
    QString Thou;
    // The symbols by value number: as read when reading, the distinct texts when writing.
    TZelBinaryTree Values;
    // Reading a date field: each symbol's text as a record delivers it.
    std::vector<QString> DateTexts;
    TZelFieldType ValFieldType = zftUnknown;
    // Writer: the value number of the text last assigned; all bits set for a null.
    quint32 CurrentValueIndex = 0xFFFFFFFFu;
    // Pointer mode: per value number, the position of its text in the temporary values file.
    std::vector<qint64> PValues;
};

class TQvdFile
{
public:
    TQvdFile();
    ~TQvdFile();

    TQvdFile(const TQvdFile &) = delete;
    TQvdFile &operator=(const TQvdFile &) = delete;

    qint32 QvBuildNo = 0;
    QString CreatorDoc;
    TDateTime SourceCreateUtcTime = 0;
    TDateTime SourceFileUtcTime = 0;
    qint32 SourceFileSize = 0;
    TDateTime StaleUtcTime = 0;
    // The UTC clock when the object was made, until a header is read.
    TDateTime CreateUtcTime = 0;
    QString TableName;
    QString Compression;
    // Records of the table; the writer counts the records it writes.
    qint64 NoOfRecords = 0;
    // Offset of the index table, counted from the data start.
    qint64 Offset = 0;
    // The index table's Length.
    qint64 DataLength = 0;
    QString FileXmlHeader;
    std::vector<TQvdField> Fields;
    // Writer: the value numbers of the record being written.
    std::vector<qint32> Indexes;
    // Writer: receives "Writing list of values" and the other steps, and the values that do not
    // convert (status "E").
    TWriteToLog WriteToLog;

    const QString &FileName() const { return FFileName; }
    // Closes all streams and takes the name of the next file.
    void SetFileName(const QString &Value);
    int NumberOfFields() const { return FNumberOfFields; }
    // Drops every field's symbols and resizes Fields and Indexes; surviving fields keep their
    // other members.
    void SetNumberOfFields(int Value);
    qint64 RecordByteSize() const { return FRecordByteSize; }
    qint64 CurrentRecordNo() const { return FCurrentRecordNo; }
    // The header text of the current values, as the writer writes it; settles the fields' bit
    // layout and RecordByteSize.
    QString XmlHeader();
    // Parses a header text; EZelError naming the element that cannot be used.
    void SetXmlHeader(const QString &Value);

    // Closes every stream, ends the pointer mode's temporary file and sets CurrentRecordNo to 0.
    void CloseStreams();

    // Opens FileName and reads its header; quietly does nothing when the file does not exist.
    // EZelError when the header cannot be used or its sizes do not fit the file.
    void ReadHeader();
    bool IsOpen() const { return FReadImportFile != nullptr; }
    // Values mode: every symbol table into memory.
    bool ReadValues();
    // Decodes the next record into the StrValue of Data[0 .. NumberOfFields - 1] (a null is an
    // empty text); true while more records follow.
    bool ReadRecord(TTrValues &Data);
    // Pointer mode: every symbol's text into a private temporary file, keeping only positions.
    bool ReadPointers();
    bool ReadRecordLess(TTrValues &Data);
    // Pointer mode: the text at position P of the temporary values file.
    QString ReadValue(qint64 P);
    // The next record's raw bytes; true while more records follow.
    bool ReadBuffer(QByteArray &Buffer);
    // The raw bytes of the first RecordsToRead records into Buffer (sized by the caller), in steps
    // of at most 1 GiB, each announced to UpdateProgress.
    bool ReadRecords(QByteArray &Buffer, qint64 RecordsToRead, const TCallBackProc &UpdateProgress);
    // BitOffset + BitWidth of the last field whose BitOffset is above 0 (the first when none is).
    qint32 GetEndOfData() const;

    // Writing.
    void StartWriting();
    void AssignFieldValue(int FieldNo, const QVariant &Value);
    void AssignFieldValueString(int FieldNo, const QString &Value);
    void WriteRecord();
    // Writes the file: replaces an existing one only when the whole file was written.
    void FinishWriting();

private:
    void ParseFieldHeader(TQvdField &Field, const QString &Header);
    void CheckLayout(const QString &Name);
    // The field's symbol table, read whole.
    QByteArray ReadSymbolTable(const TQvdField &Field);
    // Walks the symbols of Table, handing each symbol's type byte and text to Take.
    void ForEachSymbol(const TQvdField &Field, const QByteArray &Table,
                       const std::function<void(quint8 Type, const QString &Text, bool MadeDate)> &Take);
    QString RenderSymbol(const TQvdField &Field, quint8 Type, const char *Payload, const char *End,
                         qsizetype &Size, bool &MadeDate);
    // The text a record delivers for a symbol of Field.
    static QString RecordText(const TQvdField &Field, const QString &Text, bool MadeDate);
    // The value number of field Field in the record buffer; -1 when it points at no symbol.
    qint64 ValueNumber(const TQvdField &Field, qsizetype Symbols) const;
    void ReadRecordBytes();
    QString FieldHeaderXml(int Index);
    void WriteSymbols(TTempFile &Values);
    void Log(const QString &Status, const QString &Text);

    QString FFileName;
    qint32 FNumberOfFields = 0;
    qint64 FRecordByteSize = 0;
    qint64 FDataStart = 0;
    qint64 FCurrentRecordNo = 0;
    qint64 FInputSize = 0;
    std::unique_ptr<TQlikFileReader> FReadImportFile;
    // The record being decoded, with 8 zero bytes after it so a field's bits can be taken whole.
    QByteArray FRecordBuffer;
    std::unique_ptr<TTempFile> FValuesFile;
    std::unique_ptr<TTempFile> FValuesMap;
    std::vector<qint32> FRecordLongBuffer;
    QByteArray FReadBuffer;
    const quint8 FEndOfHeader = 0x00;
};

} // namespace ferrolin
