/*
 * Builds a BIFF8 workbook stream of one sheet and stores it in a compound file through libgsf.
 * Text(), Number() and Boolean() go through Cell(), which checks the position, widens the used
 * range and appends a record to FPending; Flush() moves that buffer to the temporary file FCells.
 * Close() then writes the globals, the sheet's head, the waiting cells and the sheet's tail, in
 * that order. Cells refer to texts and formats by index, so Globals() and SharedStrings() must
 * write both lists in the order in which they were collected.
 */
#include "platform/workbook/XlsWriter.h"

#include "foundation/ZelAssert.h"
#include "foundation/ZelException.h"
#include "platform/workbook/BiffRecords.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <bit>
#include <mutex>

namespace ferrolin {

using namespace biff;

namespace {

// Little-endian record data.
class TRecordData
{
public:
    TRecordData &U8(quint8 Value)
    {
        FData.append(char(Value));
        return *this;
    }
    TRecordData &U16(quint16 Value)
    {
        uchar bytes[2];
        qToLittleEndian(Value, bytes);
        FData.append(reinterpret_cast<const char *>(bytes), 2);
        return *this;
    }
    TRecordData &U32(quint32 Value)
    {
        uchar bytes[4];
        qToLittleEndian(Value, bytes);
        FData.append(reinterpret_cast<const char *>(bytes), 4);
        return *this;
    }
    TRecordData &F64(double Value)
    {
        uchar bytes[8];
        // The double goes out as its IEEE 754 bits, low byte first: 1.0 is 0x3FF0000000000000 and
        // ends in the bytes F0 3F.
        qToLittleEndian(std::bit_cast<quint64>(Value), bytes);
        FData.append(reinterpret_cast<const char *>(bytes), 8);
        return *this;
    }
    // UTF-16 characters.
    TRecordData &Chars(const QString &Value)
    {
        // Each QChar is one UTF-16 unit, so a character outside the basic plane takes two, in step
        // with the size() written as the text's length.
        for (const QChar c : Value)
            U16(c.unicode());
        return *this;
    }
    const QByteArray &Data() const { return FData; }

private:
    QByteArray FData;
};

// A record is two bytes of type, two of size and the data. The size leaves out these four bytes,
// which Globals() has to step over when it locates the sheet offset.
void appendRecord(QByteArray &Out, quint16 Type, const QByteArray &Data)
{
    FERROLIN_ASSERT(Data.size() <= MaxRecordData, "longer data goes on in CONTINUE records");
    TRecordData header;
    header.U16(Type).U16(quint16(Data.size()));
    Out.append(header.Data()).append(Data);
}

// A cell format (XF) of the font 0 and number format Format; a style's or a cell's.
QByteArray cellFormat(int Format, bool Style)
{
    // The fields add up to the 20 bytes of a BIFF8 cell format, so none can be dropped even when
    // it is 0.
    return TRecordData()
        .U16(0)
        .U16(quint16(Format))
        .U16(Style ? 0xFFF5 : 0x0001) // a style: no parent; a cell: locked, the style Normal
        .U8(0x20)                     // aligned at the bottom
        .U8(0)
        .U8(0)
        .U8(Style ? 0 : 0x04) // a cell's own number format
        .U32(0)
        .U32(0)
        .U16(0x20C0) // the default pattern colours
        .Data();
}

} // namespace

// A sheet name holds at most 31 characters in Excel, hence the cut. QTemporaryFile replaces the
// X's by a unique ending and removes the file along with the writer.
TXlsWriter::TXlsWriter(const QString &FileName, const QString &SheetName)
    : FFileName(FileName)
    , FSheetName(SheetName.isEmpty() ? QStringLiteral("Sheet1") : SheetName.left(31))
    , FCells(QDir::tempPath() + QStringLiteral("/ferrolin-xls-XXXXXX"))
{
    if (!FCells.open())
        Fail(FCells.errorString());
}

void TXlsWriter::Fail(const QString &What) const
{
    // Both texts go into one arg() call, so a file name that itself contains "%2" is not taken for
    // a placeholder.
    throw EZelError(QStringLiteral("Cannot write file %1: %2").arg(FFileName, What));
}

// The index follows from the position in FFormats: the first code gets 16, the second 17, after
// the general format at 15. The same code added twice gets two indexes.
int TXlsWriter::AddFormat(const QString &Code)
{
    FFormats.append(Code);
    return GeneralFormat + int(FFormats.size());
}

void TXlsWriter::Cell(int Row, int Column, quint16 Type, const QByteArray &Data)
{
    if (Row < 0 || Row >= MaxRows || Column < 0 || Column >= MaxColumns)
        Fail(QStringLiteral("the cell of row %1, column %2 lies outside a sheet of %3 rows and %4 columns")
                 .arg(Row + 1)
                 .arg(Column + 1)
                 .arg(MaxRows)
                 .arg(MaxColumns));
    // Positions must strictly ascend, by row and then by column, so a repeated cell is refused
    // too. After row 2, column 3, the cells (2, 4) and (3, 0) pass, while (2, 3) and (1, 9) fail.
    if (Row < FLastRow || (Row == FLastRow && Column <= FLastColumn))
        Fail(QStringLiteral("the cell of row %1, column %2 comes after row %3, column %4")
                 .arg(Row + 1)
                 .arg(Column + 1)
                 .arg(FLastRow + 1)
                 .arg(FLastColumn + 1));
    // -1 stands for no cell yet. Rows only ascend, so the first cell settles FFirstRow, but a
    // later row may begin further left or end further right, so both column bounds are compared
    // each time.
    if (FFirstRow < 0)
        FFirstRow = Row;
    FMinColumn = FMinColumn < 0 ? Column : std::min(FMinColumn, Column);
    FMaxColumn = std::max(FMaxColumn, Column);
    FLastRow = Row;
    FLastColumn = Column;
    // Data begins with the cell format's index, so row, column and format form the head that all
    // three kinds of cell share.
    appendRecord(FPending, Type, TRecordData().U16(quint16(Row)).U16(quint16(Column)).Data() + Data);
    // Writing out at 1 MiB keeps the cells' share of memory bounded however many there are; the
    // distinct texts stay in memory until Close().
    if (FPending.size() >= 1024 * 1024)
        Flush();
}

void TXlsWriter::Text(int Row, int Column, const QString &Value)
{
    if (Value.size() > MaxCellText)
        Fail(QStringLiteral("the value in row %1, column %2 has more than %3 characters, more than a "
                            "workbook cell holds.")
                 .arg(Row + 1)
                 .arg(Column + 1)
                 .arg(MaxCellText));
    // Equal texts share one entry: "a", "b", "a" leave two texts in FStrings and FStringUses at 3,
    // and the third cell stores index 0.
    auto found = FStringIndex.constFind(Value);
    if (found == FStringIndex.constEnd()) {
        found = FStringIndex.insert(Value, quint32(FStrings.size()));
        FStrings.append(Value);
    }
    ++FStringUses;
    Cell(Row, Column, rtLabelSst, TRecordData().U16(GeneralFormat).U32(*found).Data());
}

void TXlsWriter::Number(int Row, int Column, double Value, int Format)
{
    // Format has to be GeneralFormat or a value that AddFormat() returned, since it is an index
    // into the cell formats, not a number format's own number.
    Cell(Row, Column, rtNumber, TRecordData().U16(quint16(Format)).F64(Value).Data());
}

void TXlsWriter::Boolean(int Row, int Column, bool Value)
{
    // The last byte tells a truth value (0) from an error code (1), as both use this record type.
    Cell(Row, Column, rtBoolErr, TRecordData().U16(GeneralFormat).U8(Value ? 1 : 0).U8(0).Data());
}

void TXlsWriter::Flush()
{
    // A short write counts as a failure as well as the -1 of an error.
    if (FCells.write(FPending) != FPending.size())
        Fail(FCells.errorString());
    FPending.clear();
}

QByteArray TXlsWriter::SharedStrings() const
{
    // A string's characters may go on in a CONTINUE record, which then begins with their flags
    // again; its count and flags stay in one record. Every text is written in UTF-16.
    QByteArray out;
    TRecordData record;
    // Two counts open the table: all uses with repeats, then the distinct texts.
    record.U32(FStringUses).U32(quint32(FStrings.size()));
    quint16 type = rtSst;
    // Closes the record being filled and starts an empty one. Only the first call writes an SST
    // record; from then on the type is CONTINUE.
    auto next = [&] {
        appendRecord(out, type, record.Data());
        record = TRecordData();
        type = rtContinue;
    };
    for (const QString &text : FStrings) {
        // The 3 bytes of count and flags and at least one character of 2 bytes must fit, otherwise
        // the text starts in a new record.
        if (record.Data().size() + 3 + 2 > MaxRecordData)
            next();
        record.U16(quint16(text.size())).U8(1);
        qsizetype done = 0;
        while (true) {
            // Characters are not split between records: with 7 bytes left, 3 characters fit and
            // one byte stays unused. An empty text takes nothing and leaves the loop at once.
            const qsizetype fit = (MaxRecordData - record.Data().size()) / 2;
            const qsizetype take = std::min(fit, text.size() - done);
            record.Chars(text.mid(done, take));
            done += take;
            if (done == text.size())
                break;
            next();
            record.U8(1);
        }
    }
    // The record being filled is still open here; without any texts it holds just the two counts
    // of 0.
    next();
    return out;
}

QByteArray TXlsWriter::Globals(qsizetype &SheetOffsetAt) const
{
    QByteArray out;
    appendRecord(
        out, rtBof,
        TRecordData().U16(VersionBiff8).U16(SubstreamGlobals).U16(0x0DBB).U16(0x07CC).U32(0).U32(6).Data());
    appendRecord(out, rtCodePage, TRecordData().U16(1200).Data());
    appendRecord(out, rtWindow1,
                 TRecordData()
                     .U16(0)
                     .U16(0)
                     .U16(0x4000)
                     .U16(0x2000)
                     .U16(0x0038)
                     .U16(0)
                     .U16(0)
                     .U16(1)
                     .U16(0x0258)
                     .Data());
    appendRecord(out, rtDateMode, TRecordData().U16(0).Data());
    // Four fonts, as a workbook has at the least: Arial 10.
    for (int i = 0; i < 4; ++i)
        appendRecord(out, rtFont,
                     TRecordData()
                         .U16(200)
                         .U16(0)
                         .U16(0x7FFF)
                         .U16(400)
                         .U16(0)
                         .U8(0)
                         .U8(0)
                         .U8(0)
                         .U8(0)
                         .U8(5)
                         .U8(1)
                         .Chars(QStringLiteral("Arial"))
                         .Data());
    // Number formats of our own are numbered from 164, after the built-in ones.
    for (qsizetype i = 0; i < FFormats.size(); ++i)
        appendRecord(out, rtFormatRecord,
                     TRecordData()
                         .U16(quint16(164 + i))
                         .U16(quint16(FFormats.at(i).size()))
                         .U8(1)
                         .Chars(FFormats.at(i))
                         .Data());
    // Fifteen style formats, the cells' general one (GeneralFormat), then one per number format.
    for (int i = 0; i < GeneralFormat; ++i)
        appendRecord(out, rtXf, cellFormat(0, true));
    // The loop before took the indexes 0 to 14, so this one lands on 15, GeneralFormat.
    appendRecord(out, rtXf, cellFormat(0, false));
    // The code at place i has number format 164 + i and cell format 16 + i, which is what
    // AddFormat() returned for it.
    for (qsizetype i = 0; i < FFormats.size(); ++i)
        appendRecord(out, rtXf, cellFormat(int(164 + i), false));
    appendRecord(out, rtStyle, TRecordData().U16(0x8000).U8(0).U8(0xFF).Data());
    // The sheet's offset is the first field after the 4-byte record header. It is not known until
    // the globals are complete, so a 0 holds its place until Close() fills it in.
    SheetOffsetAt = out.size() + 4;
    appendRecord(
        out, rtBoundSheet,
        TRecordData().U32(0).U8(0).U8(0).U8(quint8(FSheetName.size())).U8(1).Chars(FSheetName).Data());
    out.append(SharedStrings());
    appendRecord(out, rtEof, {});
    return out;
}

void TXlsWriter::Close()
{
    // Both buffers, the writer's own and QFile's, are emptied before the target is opened, so a
    // full temporary disk shows up here.
    Flush();
    if (!FCells.flush())
        Fail(FCells.errorString());

    // The sheet begins after the globals.
    qsizetype sheetOffsetAt = 0;
    QByteArray globals = Globals(sheetOffsetAt);
    // The sheet follows the globals directly, so their size is its offset; nothing may be added to
    // them after this.
    qToLittleEndian(quint32(globals.size()), globals.data() + sheetOffsetAt);
    QByteArray sheetHead;
    appendRecord(
        sheetHead, rtBof,
        TRecordData().U16(VersionBiff8).U16(SubstreamWorksheet).U16(0x0DBB).U16(0x07CC).U32(0).U32(6).Data());
    const bool empty = FFirstRow < 0;
    // The upper bounds are exclusive: rows 2 to 5 are stored as 2 and 6. A sheet without cells
    // stores zeros.
    appendRecord(sheetHead, rtDimension,
                 TRecordData()
                     .U32(empty ? 0 : quint32(FFirstRow))
                     .U32(empty ? 0 : quint32(FLastRow + 1))
                     .U16(empty ? 0 : quint16(FMinColumn))
                     .U16(empty ? 0 : quint16(FMaxColumn + 1))
                     .U16(0)
                     .Data());
    QByteArray sheetTail;
    appendRecord(sheetTail, rtWindow2,
                 TRecordData().U16(0x06B6).U16(0).U16(0).U16(0x40).U16(0).U16(0).U16(0).U32(0).Data());
    appendRecord(sheetTail, rtEof, {});

    static std::once_flag started;
    std::call_once(started, [] { gsf_init(); });
    GError *error = nullptr;
    GsfOutput *file = gsf_output_stdio_new(QFile::encodeName(FFileName).constData(), &error);
    if (!file) {
        // The message is copied before its owner is freed, and that happens before Fail() throws.
        const QString reason = QString::fromUtf8(error->message);
        g_error_free(error);
        Fail(reason);
    }
    GsfOutfile *container = gsf_outfile_msole_new(file);
    GsfOutput *stream = gsf_outfile_new_child(container, "Workbook", FALSE);
    qint64 written = 0;
    // Counts the bytes for the padding further down: a stream of 3000 bytes gets 1096 zeros.
    auto write = [&](const QByteArray &Bytes) {
        written += Bytes.size();
        return gsf_output_write(stream, size_t(Bytes.size()),
                                reinterpret_cast<const guint8 *>(Bytes.constData()));
    };
    bool ok = write(globals) && write(sheetHead);
    FCells.seek(0);
    while (ok && !FCells.atEnd()) {
        const QByteArray chunk = FCells.read(1 << 20);
        // An empty chunk before the end is a read error; without this test the loop would not end.
        ok = !chunk.isEmpty() && write(chunk);
    }
    ok = ok && write(sheetTail);
    // Some readers want the stream in big blocks, which a stream of less than 4096 bytes is not.
    if (ok && written < 4096)
        ok = write(QByteArray(qsizetype(4096 - written), '\0'));
    // The close stands first so that it runs even when ok is already false.
    ok = gsf_output_close(stream) && ok;
    g_object_unref(stream);
    // The file takes its name when it closes without an error, and the container closes it.
    if (!ok)
        gsf_output_set_error(file, 0, "the workbook could not be written");
    ok = gsf_output_close(GSF_OUTPUT(container)) && ok;
    g_object_unref(container);
    // Closed here only if closing the container has not done it, so it is not closed twice.
    if (!gsf_output_is_closed(file))
        ok = gsf_output_close(file) && ok;
    // The reason is copied out before the file object is released, and Fail() comes last because
    // it throws.
    QString reason;
    if (const GError *failure = gsf_output_error(file))
        reason = QString::fromUtf8(failure->message);
    g_object_unref(file);
    if (!ok)
        Fail(reason.isEmpty() ? QStringLiteral("the workbook could not be written") : reason);
}

} // namespace ferrolin
