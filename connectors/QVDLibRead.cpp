/*
 * Opens a QVD file and decodes its records by looking up their packed value numbers among symbols
 * loaded beforehand, either in memory or in a temporary file. The header has to be read first;
 * loading the symbols then walks each field's table and leaves the file at the first record, from
 * where the record readers go forward one record at a time. Both modes share the reading of the
 * record bytes, the unpacking of the numbers and the rule for dates, so a date comes out alike in
 * either. The shared record counter tells when the records are used up.
 */
#include "connectors/QVDLib.h"

#include "connectors/CodecValues.h"

#include "foundation/ZelException.h"
#include "foundation/ZelToolsFiles.h"

#include <QFileInfo>
#include <QtEndian>

#include <cstring>

namespace ferrolin {

namespace {

constexpr int ReadBufferSize = 262144;
constexpr qint64 RawStep = qint64(1) << 30;
// Records delivering symbols as dates stop at this year; later years stay numbers.
constexpr int LastDateYear = 3000;

EReader readError()
{
    return EReader(QStringLiteral("Read error"));
}

template<typename T>
T loadLittle(const char *From)
{
    return qFromLittleEndian<T>(reinterpret_cast<const uchar *>(From));
}

double loadDouble(const char *From)
{
    // A payload follows a single type byte and may lie at any address, so the number is assembled
    // from bytes and its bits are copied, not read through a double pointer.
    const quint64 bits = loadLittle<quint64>(From);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

void TQvdFile::ReadHeader()
{
    CloseStreams();
    const QFileInfo info(CleanFileName(FFileName));
    // After this return IsOpen is false, but the header values of an earlier file are still there.
    if (!info.exists() || info.isDir())
        return;
    // The reader stays local until the header has passed its checks, so a failure on the way
    // leaves the object closed.
    auto file = std::make_unique<TQlikFileReader>(FFileName, ReadBufferSize);
    FInputSize = file->Size();
    FileXmlHeader = file->ReadHeaderText();
    try {
        SetXmlHeader(FileXmlHeader);
    } catch (const EZelError &error) {
        throw EZelError(QStringLiteral("%1 (file \"%2\")").arg(error.message(), info.filePath()));
    }
    // The data starts where the header text ended. All offsets count from here, and CheckLayout
    // needs the value set. Its own messages name the file, which is why it stands outside the try
    // block.
    FDataStart = file->Position();
    CheckLayout(info.filePath());
    FReadImportFile = std::move(file);
}

QByteArray TQvdFile::ReadSymbolTable(const TQvdField &Field)
{
    if (!FReadImportFile)
        throw EZelError(QStringLiteral("No QVD file is open for reading"));
    // CheckLayout has held FieldLength to the size of the file, so a damaged header cannot ask for
    // more memory than that.
    QByteArray table(Field.FieldLength, Qt::Uninitialized);
    // This moves the file away from the index table. Whoever loads symbols has to set the position
    // back before records are read.
    FReadImportFile->SetPosition(FDataStart + Field.Offset);
    FReadImportFile->ReadExactly(table.data(), table.size());
    return table;
}

QString TQvdFile::RenderSymbol(const TQvdField &Field, quint8 Type, const char *Payload, const char *End,
                               qsizetype &Size, bool &MadeDate)
{
    auto need = [&](qsizetype Bytes) {
        if (End - Payload < Bytes) {
            throw EZelError(QStringLiteral("The symbols of the QVD field \"%1\" run past their table")
                                .arg(Field.FieldName));
        }
    };
    // Skip passes over the number that stands before the text in types 5 and 6; only the text is
    // delivered. For type 5 with the text "Jan" the size is 4 + 3 + 1 = 8, counting the closing
    // zero byte.
    auto textAt = [&](qsizetype Skip) {
        need(Skip);
        const char *text = Payload + Skip;
        // The search ends at the table's end, so a text without its zero byte gives an error
        // instead of running into other memory.
        const void *zero = std::memchr(text, 0, size_t(End - text));
        if (!zero) {
            throw EZelError(QStringLiteral("The symbols of the QVD field \"%1\" run past their table")
                                .arg(Field.FieldName));
        }
        const qsizetype length = static_cast<const char *>(zero) - text;
        Size = Skip + length + 1;
        return QString::fromUtf8(text, length);
    };
    MadeDate = false;
    QString text;
    switch (Type) {
    case 1: {
        need(4);
        Size = 4;
        const qint32 number = loadLittle<qint32>(Payload);
        // The conversion is tried for date fields alone. When it declines, as for a year after
        // LastDateYear, the symbol stays a plain number and MadeDate stays false.
        MadeDate = Field.IsDate && CodecSerialText(number, LastDateYear, text);
        return MadeDate ? text : QString::number(number);
    }
    case 4:
        return textAt(0);
    case 5:
        return textAt(4);
    case 6:
        return textAt(8);
    case 2: {
        need(8);
        Size = 8;
        const double number = loadDouble(Payload);
        MadeDate = Field.IsDate && CodecSerialText(number, LastDateYear, text);
        return MadeDate ? text : CodecNumberText(number);
    }
    // Other type bytes are read as an 8-byte double. They are not made dates here, but RecordText
    // may still do so in a date field.
    default:
        need(8);
        Size = 8;
        return CodecNumberText(loadDouble(Payload));
    }
}

void TQvdFile::ForEachSymbol(const TQvdField &Field, const QByteArray &Table,
                             const std::function<void(quint8 Type, const QString &Text, bool MadeDate)> &Take)
{
    const char *p = Table.constData();
    const char *end = p + Table.size();
    for (qint32 n = 0; n < Field.NoOfSymbols; ++n) {
        // This check guards the type byte; RenderSymbol guards what follows it.
        if (p >= end) {
            throw EZelError(QStringLiteral("The symbols of the QVD field \"%1\" run past their table")
                                .arg(Field.FieldName));
        }
        const quint8 type = quint8(*p++);
        qsizetype size = 0;
        bool madeDate = false;
        const QString text = RenderSymbol(Field, type, p, end, size, madeDate);
        // RenderSymbol has set size to the payload's length, which puts p on the next type byte.
        p += size;
        Take(type, text, madeDate);
    }
}

QString TQvdFile::RecordText(const TQvdField &Field, const QString &Text, bool MadeDate)
{
    // A date field delivers a symbol that reads as a number as a date, whatever its type.
    double number = 0;
    QString date;
    // This catches date fields whose symbol came with a text of its own: "44927" is delivered as a
    // date, while "n/a" does not parse as a number and stays as it is. A symbol already made a
    // date is not parsed again.
    if (Field.IsDate && !MadeDate && CodecTextToNumber(Text, number) &&
        CodecSerialText(number, LastDateYear, date))
        return date;
    return Text;
}

bool TQvdFile::ReadValues()
{
    for (TQvdField &field : Fields) {
        const QByteArray table = ReadSymbolTable(field);
        field.Values.ResetDATA();
        field.Values.data.reserve(size_t(field.NoOfSymbols));
        field.DateTexts.clear();
        qint32 n = 0;
        ForEachSymbol(field, table, [&](quint8 Type, const QString &Text, bool MadeDate) {
            // The first symbol settles the field's type. A later one of another type clears the
            // stable flag, and a plain text among them makes the whole field a string: types 1, 1,
            // 4 end as zftString. Numbers after a first text do not turn it back.
            if (n++ == 0) {
                field.FFieldType = Type;
                field.FFieldTypeStable = true;
                field.ValFieldType = field.IsDate ? zftDate : Type == 4 ? zftString : zftFloat;
            } else if (Type != field.FFieldType) {
                field.FFieldTypeStable = false;
                if (Type == 4)
                    field.ValFieldType = zftString;
            }
            field.HasUTF8String |= Type == 4;
            field.Has32BitIntegerPlusString |= Type == 5;
            field.HasDoublePlusString |= Type == 6;
            field.Has32bitInteger |= Type == 1 && !field.IsDate;
            field.Has32BitIntegerPlusDate |= Type == 1 && MadeDate;
            field.HasDouble |= (Type == 2 && !field.IsDate) || Type == 0 || Type == 3 || Type > 6;
            field.HasDoublePlusDate |= Type == 2 && MadeDate;
            // Values and DateTexts grow in step, so one value number finds the same symbol in
            // both.
            field.Values.AddStringToArray(Text);
            if (field.IsDate)
                field.DateTexts.push_back(RecordText(field, Text, MadeDate));
        });
    }
    // The symbol tables were read by position; the first record is next.
    FReadImportFile->SetPosition(FDataStart + Offset);
    return true;
}

bool TQvdFile::ReadPointers()
{
    FValuesFile = std::make_unique<TTempFile>(QStringLiteral("QVD"));
    std::vector<char16_t> units;
    for (TQvdField &field : Fields) {
        const QByteArray table = ReadSymbolTable(field);
        field.PValues.clear();
        field.PValues.reserve(size_t(field.NoOfSymbols));
        ForEachSymbol(field, table, [&](quint8, const QString &Symbol, bool MadeDate) {
            const QString text = RecordText(field, Symbol, MadeDate);
            // The position is taken before anything is appended, so it points at the length
            // prefix. A text of two units at position 100 takes 4 + 4 bytes, and the next one
            // starts at 108. An empty text is a prefix of 0 alone.
            field.PValues.push_back(FValuesFile->Size());
            const quint32 count = quint32(text.size());
            uchar prefix[4];
            qToLittleEndian(count, prefix);
            FValuesFile->Append(prefix, 4);
            if (count > 0) {
                units.resize(size_t(count));
                qToLittleEndian<char16_t>(text.utf16(), count, units.data());
                FValuesFile->Append(units.data(), qint64(count) * 2);
            }
        });
    }
    // Mapping waits until the last text has been appended; ReadValue comes after it.
    FValuesFile->Map();
    FReadImportFile->SetPosition(FDataStart + Offset);
    return true;
}

QString TQvdFile::ReadValue(qint64 P)
{
    uchar prefix[4];
    if (!FValuesFile || !FValuesFile->ReadAt(P, prefix, 4))
        throw readError();
    // The prefix counts UTF-16 units, not bytes, hence the doubling in the read below.
    const qint32 count = qFromLittleEndian<qint32>(prefix);
    if (count <= 0)
        return QString();
    QString text(count, Qt::Uninitialized);
    if (!FValuesFile->ReadAt(P + 4, text.data(), qint64(count) * 2))
        throw readError();
    // Source and target are the same buffer: only the byte order changes, undoing what
    // ReadPointers did when storing.
    qFromLittleEndian<char16_t>(text.utf16(), count, text.data());
    return text;
}

void TQvdFile::ReadRecordBytes()
{
    if (!FReadImportFile)
        throw EZelError(QStringLiteral("No QVD file is open for reading"));
    // Reading past the last record is an error, so a table without records must not be read at
    // all.
    if (FCurrentRecordNo >= NoOfRecords)
        throw readError();
    if (FRecordBuffer.size() != FRecordByteSize + 8)
        FRecordBuffer = QByteArray(qsizetype(FRecordByteSize + 8), '\0');
    // Only the record's own bytes are overwritten, so the 8 zero bytes behind them last from one
    // record to the next.
    FReadImportFile->ReadExactly(FRecordBuffer.data(), FRecordByteSize);
    ++FCurrentRecordNo;
}

qint64 TQvdFile::ValueNumber(const TQvdField &Field, qsizetype Symbols) const
{
    quint64 stored = 0;
    if (Field.BitWidth > 0) {
        // The header check keeps the field's bits inside the record; the 8 bytes after it are zero.
        const quint64 word = loadLittle<quint64>(FRecordBuffer.constData() + Field.StartByteNo);
        // Bit offset 13 with width 5 loads the word from byte 1, shifts it by 5 and keeps the low
        // 5 bits. At most 7 + 32 bits are needed, which one word always holds.
        stored = (word >> (Field.BitOffset % 8)) & ((quint64(1) << Field.BitWidth) - 1);
    }
    // With a bias of -2 a stored 5 is symbol 3, and a stored 0 becomes -2 and so a null. A field
    // of width 0 takes the bias itself as its number. Numbers past the last symbol count as null
    // too.
    const qint64 number = qint64(stored) + Field.Bias;
    return number >= 0 && number < Symbols ? number : -1;
}

bool TQvdFile::ReadRecord(TTrValues &Data)
{
    // Tested before the read, so a row that is too short does not use up a record.
    if (Data.size() < Fields.size())
        throw EZelError(QStringLiteral("The row has fewer values than the QVD file has fields"));
    ReadRecordBytes();
    for (size_t i = 0; i < Fields.size(); ++i) {
        const TQvdField &field = Fields[i];
        const qint64 number = ValueNumber(field, qsizetype(field.Values.data.size()));
        if (number < 0) {
            Data[i].StrValue.clear();
            continue;
        }
        const QString &text =
            field.IsDate ? field.DateTexts[size_t(number)] : field.Values.data[size_t(number)].StrValue;
        // Repeated values are common: the row keeps a text it already shares.
        if (!Data[i].StrValue.isSharedWith(text))
            Data[i].StrValue = text;
    }
    // False comes together with the last record, whose values are already in Data, so the caller
    // must use the row before ending its loop.
    return FCurrentRecordNo < NoOfRecords;
}

bool TQvdFile::ReadRecordLess(TTrValues &Data)
{
    if (Data.size() < Fields.size())
        throw EZelError(QStringLiteral("The row has fewer values than the QVD file has fields"));
    ReadRecordBytes();
    for (size_t i = 0; i < Fields.size(); ++i) {
        const TQvdField &field = Fields[i];
        // Without a preceding ReadPointers there are no positions, and each value comes out as
        // null.
        const qint64 number = ValueNumber(field, qsizetype(field.PValues.size()));
        if (number < 0)
            Data[i].StrValue.clear();
        else
            Data[i].StrValue = ReadValue(field.PValues[size_t(number)]);
    }
    return FCurrentRecordNo < NoOfRecords;
}

bool TQvdFile::ReadBuffer(QByteArray &Buffer)
{
    // Reading goes on from where the file stands, so the symbols must have been loaded first to
    // put it at the index table.
    ReadRecordBytes();
    Buffer = FRecordBuffer.left(qsizetype(FRecordByteSize));
    return FCurrentRecordNo < NoOfRecords;
}

bool TQvdFile::ReadRecords(QByteArray &Buffer, qint64 RecordsToRead, const TCallBackProc &UpdateProgress)
{
    if (!FReadImportFile)
        throw EZelError(QStringLiteral("No QVD file is open for reading"));
    if (RecordsToRead < 0 || RecordsToRead > NoOfRecords)
        throw readError();
    const qint64 total = RecordsToRead * FRecordByteSize;
    if (total > Buffer.size())
        throw EZelError(QStringLiteral("The buffer is too small for %1 QVD records").arg(RecordsToRead));
    // The read starts at the first record, wherever earlier reads had got to.
    FReadImportFile->SetPosition(FDataStart + Offset);
    // A total of 2.5 GiB makes 2 steps, each announced, and the remaining half GiB is read after
    // the loop without a call. Below 1 GiB there is no announcement.
    const qint64 steps = total / RawStep;
    char *to = Buffer.data();
    for (qint64 i = 0; i < steps; ++i) {
        if (UpdateProgress)
            UpdateProgress(QStringLiteral("Reading Data"), i, steps);
        FReadImportFile->ReadExactly(to, RawStep);
        to += RawStep;
    }
    FReadImportFile->ReadExactly(to, total - steps * RawStep);
    FCurrentRecordNo += RecordsToRead;
    return true;
}

} // namespace ferrolin
