/*
 * Reads the binary .xls format: the constructor finds the workbook stream in the compound file,
 * and ReadGlobals takes from its first part the sheet names and offsets, formats, styles, shared
 * strings and named ranges. ReadRows later seeks to one sheet's offset and turns its cell records
 * into rows for the handler, using the tables the globals left behind. Both go through a
 * TBiffReader, which steps from record to record, and a TBiffCursor where a field is variable in
 * length or may run on into CONTINUE records. Cursor and reader share one current record, so once
 * a cursor has moved on, the reader's field methods see the CONTINUE record and not the first one.
 */
#include "platform/workbook/XlsWorkbook.h"

#include "foundation/ZelException.h"
#include "platform/workbook/BiffRecords.h"

#include <QFile>
#include <QLocale>
#include <QtEndian>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <bit>
#include <mutex>

namespace ferrolin {

using namespace biff;

// The records of a workbook stream, one at a time, read through a buffer of a few blocks. Every
// field is read with its bounds checked: a record too short for what it says is a damaged file.
class TBiffReader
{
public:
    TBiffReader(GsfInput *Stream, const QString &FileName)
        : FStream(Stream)
        , FFileName(FileName)
        , FStreamSize(gsf_input_size(Stream))
    {}

    // The next record read is the one at Offset.
    void Seek(qint64 Offset)
    {
        // A record waiting to be read again belongs to the old position, so it is dropped.
        FNext = Offset;
        FPushedBack = false;
    }
    // The next record; false at the end of the stream.
    bool Next()
    {
        // The pushed-back record is still the current one: type, size and data were not touched,
        // so clearing the flag is enough.
        if (FPushedBack) {
            FPushedBack = false;
            return true;
        }
        const qint64 at = FNext;
        if (at < 0 || at + 4 > FStreamSize)
            return false;
        // Both header fields are taken out before the data is loaded, because the second Load()
        // may refill the buffer and leave this pointer invalid. A record with 16 bytes of data at
        // offset 0 has its data at 4 and the next record at 20.
        const uchar *header = Load(at, 4);
        FType = qFromLittleEndian<quint16>(header);
        FSize = qFromLittleEndian<quint16>(header + 2);
        FOffset = at;
        if (at + 4 + FSize > FStreamSize)
            Fail(QStringLiteral("a record of %1 bytes runs past the end of the stream").arg(FSize));
        FData = Load(at + 4, FSize);
        FNext = at + 4 + FSize;
        return true;
    }
    // The record read last is read again by the next Next().
    void PushBack() { FPushedBack = true; }

    quint16 Type() const { return FType; }
    int Size() const { return FSize; }
    qint64 Offset() const { return FOffset; }

    quint8 U8(int At) const { return *Field(At, 1); }
    quint16 U16(int At) const { return qFromLittleEndian<quint16>(Field(At, 2)); }
    quint32 U32(int At) const { return qFromLittleEndian<quint32>(Field(At, 4)); }
    double F64(int At) const { return std::bit_cast<double>(qFromLittleEndian<quint64>(Field(At, 8))); }
    // A pointer to Count bytes of the current record's data. It points into the buffer and is good
    // until the next record is read.
    const uchar *Field(int At, int Count) const
    {
        if (At < 0 || Count < 0 || At + Count > FSize)
            Fail(QStringLiteral("a record of type 0x%1 is shorter than its contents")
                     .arg(FType, 4, 16, QLatin1Char('0')));
        return FData + At;
    }

    [[noreturn]] void Fail(const QString &What) const { FailAt(FOffset, What); }
    [[noreturn]] void FailAt(qint64 Offset, const QString &What) const
    {
        throw EZelError(
            QStringLiteral("The workbook \"%1\" cannot be read: %2 (at byte %3 of its workbook stream)")
                .arg(FFileName, What)
                .arg(Offset));
    }

private:
    // Count bytes from Offset of the stream, valid until the next call.
    const uchar *Load(qint64 Offset, int Count)
    {
        constexpr qint64 chunk = 256 * 1024;
        // Bytes already in the buffer are handed out in place, so small records cost no call to
        // the library. Otherwise the buffer is refilled starting at Offset.
        if (Offset >= FChunkStart && Offset + Count <= FChunkStart + FChunk.size())
            return reinterpret_cast<const uchar *>(FChunk.constData()) + (Offset - FChunkStart);
        // A block is read ahead, cut off at the end of the stream. Next() has checked that the
        // bytes it asks for lie inside the stream, so the block holds at least Count of them.
        const qint64 size = std::min(std::max<qint64>(Count, chunk), FStreamSize - Offset);
        FChunk.resize(qsizetype(size));
        FChunkStart = Offset;
        // gsf_input_seek() answers true on failure.
        if (gsf_input_seek(FStream, Offset, G_SEEK_SET) ||
            !gsf_input_read(FStream, size_t(size), reinterpret_cast<guint8 *>(FChunk.data()))) {
            // An emptied buffer cannot answer a later request with bytes that were not read.
            FChunk.clear();
            FailAt(Offset, QStringLiteral("the stream cannot be read"));
        }
        return reinterpret_cast<const uchar *>(FChunk.constData());
    }

    GsfInput *FStream;
    QString FFileName;
    qint64 FStreamSize;
    QByteArray FChunk;
    qint64 FChunkStart = 0;
    qint64 FNext = 0;
    bool FPushedBack = false;
    quint16 FType = 0;
    int FSize = 0;
    qint64 FOffset = 0;
    // Points into FChunk, so it is replaced together with the record and must not be kept beyond
    // it.
    const uchar *FData = nullptr;
};

// A record's data read from a position on, going on into the CONTINUE records after it where the
// data is allowed to (shared strings, a formula's text).
class TBiffCursor
{
public:
    // At is the position in the reader's current record. FStart remembers that record's offset,
    // because the reader's own offset moves on with each CONTINUE record and errors should name
    // the record where the data began.
    TBiffCursor(TBiffReader &In, int At, bool Continues)
        : FIn(In)
        , FPos(At)
        , FContinues(Continues)
        , FStart(In.Offset())
    {}

    quint8 U8()
    {
        Ensure();
        return FIn.U8(FPos++);
    }
    quint16 U16()
    {
        // Built from single bytes, low byte first, so that a number cut in two by a record
        // boundary is still read correctly.
        const quint16 low = U8();
        return quint16(low | (U8() << 8));
    }
    quint32 U32()
    {
        const quint32 low = U16();
        return low | (quint32(U16()) << 16);
    }
    void Skip(qint64 Count)
    {
        // Ensure() leaves at least one unread byte in the record, so each round makes progress,
        // and a long stretch may span several CONTINUE records.
        while (Count > 0) {
            Ensure();
            const int take = int(std::min<qint64>(Count, FIn.Size() - FPos));
            FPos += take;
            Count -= take;
        }
    }
    // Count raw bytes. Unlike Chars(), this expects no flag byte at the start of a CONTINUE
    // record.
    QByteArray Bytes(int Count)
    {
        QByteArray bytes;
        while (bytes.size() < Count) {
            Ensure();
            const int take = std::min<int>(Count - int(bytes.size()), FIn.Size() - FPos);
            bytes.append(reinterpret_cast<const char *>(FIn.Field(FPos, take)), take);
            FPos += take;
        }
        return bytes;
    }
    // Count characters of one byte (the first 256 code points) or of two (UTF-16). A CONTINUE
    // record in the middle of them begins with a byte that says which again.
    QString Chars(int Count, bool TwoBytes)
    {
        QString text;
        text.reserve(Count);
        while (text.size() < Count) {
            // The flag byte is read just when characters are still missing. A string that ends
            // exactly with its record leaves the next record untouched, and whatever follows the
            // string starts there without such a byte.
            if (FPos >= FIn.Size()) {
                NextContinue();
                Ensure();
                TwoBytes = FIn.U8(FPos++) & 1;
            }
            const int width = TwoBytes ? 2 : 1;
            // As many whole characters as the record still holds: with 5 two-byte characters
            // wanted and 6 bytes left, 3 are taken here and 2 from the next record. A single byte
            // left over for a two-byte character gives 0 and is an error.
            const int fit = std::min<int>(Count - int(text.size()), (FIn.Size() - FPos) / width);
            if (fit == 0)
                FailString();
            const uchar *p = FIn.Field(FPos, fit * width);
            if (TwoBytes) {
                for (int i = 0; i < fit; ++i)
                    text.append(QChar(qFromLittleEndian<quint16>(p + 2 * i)));
            } else {
                text.append(QLatin1StringView(reinterpret_cast<const char *>(p), fit));
            }
            FPos += fit * width;
        }
        return text;
    }
    // There is more data, in this record or a CONTINUE record after it. A record of another type
    // is left to be read next.
    bool More()
    {
        // A loop, because a CONTINUE record may be empty.
        while (FPos >= FIn.Size()) {
            if (!FContinues || !FIn.Next())
                return false;
            if (FIn.Type() != rtContinue) {
                FIn.PushBack();
                return false;
            }
            FPos = 0;
        }
        return true;
    }
    [[noreturn]] void FailString() const
    {
        FIn.FailAt(FStart, QStringLiteral("a string is longer than its record"));
    }

private:
    void Ensure()
    {
        while (FPos >= FIn.Size())
            NextContinue();
    }
    void NextContinue()
    {
        // The data must go on here, so the end of the stream or a record of another type is an
        // error, where More() would merely answer false.
        if (!FContinues || !FIn.Next() || FIn.Type() != rtContinue)
            FailString();
        FPos = 0;
    }

    TBiffReader &FIn;
    int FPos;
    bool FContinues;
    qint64 FStart;
};

namespace {

// A number packed into 32 bits. Bit 1 chooses between a signed 30-bit integer and the upper 30
// bits of a double; bit 0 divides by 100. So 0x3FF00000 is 1.0 and 0x3FF00001 is 0.01, while 49383
// (12345 * 4 + 3) is the integer 12345 divided by 100, 123.45.
double rkNumber(quint32 Rk)
{
    const double value =
        (Rk & 2) ? double(qint32(Rk) >> 2) : std::bit_cast<double>(quint64(Rk & 0xFFFFFFFCu) << 32);
    return (Rk & 1) ? value / 100 : value;
}

// The text of a BIFF error code; a code not listed here shows as #N/A.
QString errorText(int Code)
{
    switch (Code) {
    case 0x00:
        return QStringLiteral("#NULL!");
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0F:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1D:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    default:
        return QStringLiteral("#N/A");
    }
}

// The converter of a Windows code page number, for the 8-bit texts of BIFF5.
QStringDecoder codePageDecoder(int Page)
{
    QByteArray name;
    if (Page == 367)
        name = "US-ASCII";
    else if ((Page >= 437 && Page <= 869) || Page == 1026)
        name = "IBM" + QByteArray::number(Page);
    else if (Page == 874 || (Page >= 1250 && Page <= 1258))
        name = "windows-" + QByteArray::number(Page);
    else if (Page == 932)
        name = "Shift_JIS";
    else if (Page == 936)
        name = "GBK";
    else if (Page == 949)
        name = "windows-949";
    else if (Page == 950)
        name = "Big5";
    else if (Page == 10000 || Page == 32768)
        name = "macintosh";
    // An unknown page, or one the platform has no converter for, is read as windows-1252.
    // Stateless makes each decode() independent, so a multi-byte character cut off at the end of
    // one text does not spoil the next.
    QStringDecoder decoder(name.isEmpty() ? "windows-1252" : name.constData(),
                           QStringConverter::Flag::Stateless);
    return decoder.isValid() ? std::move(decoder)
                             : QStringDecoder("windows-1252", QStringConverter::Flag::Stateless);
}

// The names a workbook gives its built-in names, as .xlsx packages write them.
QString builtInName(int Code)
{
    static const char *const names[] = {
        "Consolidate_Area", "Auto_Open",       "Auto_Close",   "Extract",        "Database",
        "Criteria",         "Print_Area",      "Print_Titles", "Recorder",       "Data_Form",
        "Auto_Activate",    "Auto_Deactivate", "Sheet_Title",  "_FilterDatabase"};
    // Code 6 gives "_xlnm.Print_Area". A code outside the table gives an empty name, and ReadName
    // drops names that are empty.
    if (Code < 0 || Code >= int(std::size(names)))
        return QString();
    return QStringLiteral("_xlnm.") + QLatin1String(names[Code]);
}

// Clearing the pointer makes a second call on the same object do nothing.
void releaseObject(void *&Object)
{
    if (Object)
        g_object_unref(Object);
    Object = nullptr;
}

} // namespace

TXlsWorkbook::TXlsWorkbook(const QString &FileName)
    : FFileName(FileName)
    , FCodePage(codePageDecoder(1252))
{
    // The library is set up once per process, however many workbooks are opened and from whichever
    // thread.
    static std::once_flag started;
    std::call_once(started, [] {
        gsf_init();
        // A damaged compound file is reported by our error; the library's own warnings would only
        // repeat it on the error output.
        g_log_set_handler(
            "libgsf:msole", GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
            [](const gchar *, GLogLevelFlags, const gchar *, gpointer) {}, nullptr);
    });
    GError *error = nullptr;
    GsfInput *file = gsf_input_stdio_new(QFile::encodeName(FileName).constData(), &error);
    // Does not return. The library's own message is preferred to Why and is copied before the
    // error that holds it is freed.
    auto fail = [&](const QString &Why) {
        const QString reason = error ? QString::fromUtf8(error->message) : Why;
        if (error)
            g_error_free(error);
        throw EZelError(QStringLiteral("The workbook \"%1\" cannot be read: %2").arg(FileName, reason));
    };
    if (!file)
        fail(QStringLiteral("the file cannot be opened"));
    GsfInfile *container = gsf_infile_msole_new(file, &error);
    // This reference is given up whether or not the container could be made, so neither path has
    // to release the file again.
    g_object_unref(file);
    if (!container)
        fail(QStringLiteral("it is no compound file"));
    FContainer = container;
    // Excel 97 and later name the stream "Workbook", Excel 5 and 95 "Book".
    int found = -1;
    // A stream named "Workbook" wins wherever it stands in the list; "Book" is taken just while
    // nothing has been found, so a file with both is read from the newer one.
    for (int i = 0; i < gsf_infile_num_children(container); ++i) {
        const char *name = gsf_infile_name_by_index(container, i);
        if (name && qstricmp(name, "Workbook") == 0)
            found = i;
        else if (name && qstricmp(name, "Book") == 0 && found < 0)
            found = i;
    }
    if (found >= 0)
        FStream = gsf_infile_child_by_index(container, found);
    if (!FStream) {
        releaseObject(FContainer);
        fail(QStringLiteral("the file holds no workbook stream"));
    }
    // The destructor does not run for an object whose constructor throws, so the stream and the
    // container are released here before the error goes on.
    try {
        ReadGlobals();
    } catch (...) {
        g_object_unref(FStream);
        releaseObject(FContainer);
        throw;
    }
}

// Reads a workbook stream that is already in memory, without a compound file around it. The
// library neither copies nor frees the bytes (FALSE), so FBytes has to hold them unchanged for as
// long as FStream is used.
TXlsWorkbook::TXlsWorkbook(const QString &FileName, const QByteArray &Stream)
    : FFileName(FileName)
    , FBytes(Stream)
    , FStream(
          gsf_input_memory_new(reinterpret_cast<const guint8 *>(FBytes.constData()), FBytes.size(), FALSE))
    , FCodePage(codePageDecoder(1252))
{
    try {
        ReadGlobals();
    } catch (...) {
        g_object_unref(FStream);
        throw;
    }
}

TXlsWorkbook::~TXlsWorkbook()
{
    g_object_unref(FStream);
    releaseObject(FContainer);
}

// Length counts characters in BIFF8, where a flag byte before the text says whether they take one
// or two bytes. In BIFF5 it counts bytes in the workbook's code page, so a multi-byte page may
// give fewer characters.
QString TXlsWorkbook::ReadText(TBiffCursor &Cursor, int Length)
{
    if (FBiff8)
        return Cursor.Chars(Length, Cursor.U8() & 1);
    const QByteArray bytes = Cursor.Bytes(Length);
    return FCodePage.decode(bytes);
}

// Reads records up to the EOF of the globals, relying on their order: the version decides the
// layout of later records, CODEPAGE has to come before the BIFF5 texts it applies to, and a NAME
// can be resolved just against the sheets and EXTERNSHEET entries already read.
void TXlsWorkbook::ReadGlobals()
{
    TBiffReader in(FStream, FFileName);
    if (!in.Next() || in.Type() != rtBof)
        in.FailAt(0, QStringLiteral("the stream does not begin with a workbook"));
    const quint16 version = in.U16(0);
    if (version != VersionBiff8 && version != VersionBiff5)
        in.Fail(QStringLiteral("the format version 0x%1 is not read (only those of Excel 5 to 2003)")
                    .arg(version, 4, 16, QLatin1Char('0')));
    FBiff8 = version == VersionBiff8;
    if (in.U16(2) != SubstreamGlobals)
        in.Fail(QStringLiteral("the stream does not begin with the workbook's globals"));

    // Per EXTERNSHEET entry: the sheet (from 0) of this workbook it names, else -1.
    std::vector<int> externSheets;
    int books = 0;
    int ownBook = -1;
    while (in.Next()) {
        switch (in.Type()) {
        case rtEof:
            return;
        case rtFilePass:
            throw EZelError(QStringLiteral("The workbook \"%1\" is protected by a password").arg(FFileName));
        case rtCodePage:
            if (!FBiff8)
                FCodePage = codePageDecoder(in.U16(0));
            break;
        case rtDateMode:
            FDate1904 = in.U16(0) == 1;
            break;
        case rtFormatRecord: {
            // The length of the format code takes two bytes in BIFF8 and one in BIFF5. The cursor
            // may not continue, so the format number at position 0 can still be read from the same
            // record afterwards.
            TBiffCursor cursor(in, 2, false);
            const int length = FBiff8 ? cursor.U16() : cursor.U8();
            AddNumberFormat(in.U16(0), ReadText(cursor, length));
            break;
        }
        case rtXf:
            // One entry per XF record, in file order: the style number in a cell record is the
            // position of its XF.
            AddStyle(in.U16(2));
            break;
        case rtBoundSheet: {
            TBiffCursor cursor(in, 6, false);
            const int length = cursor.U8();
            // Offset and name are added together, so one index serves both lists; ReadRows relies
            // on that.
            FSheetOffsets.push_back(in.U32(0));
            FSheetNames.append(ReadText(cursor, length));
            break;
        }
        case rtSst:
            ReadSharedStrings(in);
            break;
        case rtSupBook:
            // The entry of the workbook itself holds its sheet count and 0x0401.
            if (in.Size() == 4 && in.U16(2) == 0x0401)
                ownBook = books;
            ++books;
            break;
        case rtExternSheet:
            if (FBiff8) {
                TBiffCursor cursor(in, 0, true);
                const int count = cursor.U16();
                for (int i = 0; i < count; ++i) {
                    const int book = cursor.U16();
                    const int first = cursor.U16();
                    const int last = cursor.U16();
                    // Entries that point to another workbook or span several sheets become -1, but
                    // keep their place, since names refer to entries by index. Without an own
                    // SUPBOOK, ownBook is -1 and matches no book.
                    externSheets.push_back(book == ownBook && first == last ? first : -1);
                }
            }
            break;
        case rtName:
            ReadName(in, externSheets);
            break;
        default:
            break;
        }
    }
    in.Fail(QStringLiteral("the workbook's globals have no end"));
}

// Stores the table as one long text plus the end of each string, which avoids an object per
// string. For "Jan", "Feb", "" and "March" the ends are 3, 6, 6 and 11, so the string with index 3
// runs from 6 to 11.
void TXlsWorkbook::ReadSharedStrings(TBiffReader &In)
{
    TBiffCursor cursor(In, 0, true);
    // The first number counts the uses of strings in cells and is not needed; the second counts
    // the strings in the table.
    cursor.U32();
    const quint32 count = cursor.U32();
    // The count comes from the file, so the memory reserved for it in advance is capped.
    FSharedEnds.reserve(std::min<quint32>(count, 1024 * 1024));
    for (quint32 i = 0; i < count; ++i) {
        // A table with fewer strings than it says: the cells name the ones it has.
        if (!cursor.More())
            break;
        // The header comes in this order: length, flags, then the optional counts of formatting
        // runs and extra bytes. What they count follows the characters and has to be skipped to
        // reach the next string.
        const int length = cursor.U16();
        const quint8 flags = cursor.U8();
        const int runs = (flags & 0x08) ? cursor.U16() : 0;
        const quint32 extra = (flags & 0x04) ? cursor.U32() : 0;
        if (qint64(FSharedEnds.size()) >= MaxSharedStrings)
            In.Fail(QStringLiteral("it holds more than %1 shared strings, the most read")
                        .arg(QLocale(QLocale::English).toString(MaxSharedStrings)));
        // Measured before the characters are read, at two bytes for each UTF-16 unit.
        if ((qint64(FSharedText.size()) + length) * 2 > MaxSharedStringsBytes)
            In.Fail(QStringLiteral("its shared strings take more than %1 MiB, the most read")
                        .arg(MaxSharedStringsBytes / (1024 * 1024)));
        FSharedText.append(cursor.Chars(length, flags & 1));
        FSharedEnds.push_back(quint32(FSharedText.size()));
        cursor.Skip(4 * qint64(runs));
        cursor.Skip(extra);
    }
}

// Adds a named range when the name's formula is a single reference to cells of one sheet of this
// workbook. Other names (constants, calculations, several areas, other workbooks) are passed over
// without an error.
void TXlsWorkbook::ReadName(TBiffReader &In, std::vector<int> &ExternSheets)
{
    const quint16 flags = In.U16(0);
    const int length = In.U8(3);
    const int formulaSize = In.U16(4);
    TBiffCursor cursor(In, 14, false);
    QString name = ReadText(cursor, length);
    // A built-in name is stored as one character whose code is the index into the table of names.
    if ((flags & 0x0020) && !name.isEmpty())
        name = builtInName(name.at(0).unicode());
    const QByteArray formula = cursor.Bytes(formulaSize);
    const auto *f = reinterpret_cast<const uchar *>(formula.constData());
    const quint8 token = formulaSize > 0 ? f[0] : 0;
    // A reference token comes in three classes whose codes differ by 0x20; the class makes no
    // difference to the rectangle.
    const bool area = token == 0x3B || token == 0x5B || token == 0x7B;
    const bool cell = token == 0x3A || token == 0x5A || token == 0x7A;
    int sheet = -1, top = 0, bottom = 0, left = 0, right = 0;
    // One rectangle of one sheet, and nothing more: a 3-D reference alone.
    if (FBiff8 && ((area && formulaSize == 11) || (cell && formulaSize == 7))) {
        // BIFF8 gives an index into the EXTERNSHEET entries, then rows and columns. The two top
        // bits of a column say whether row and column are relative, so they are masked off.
        const int entry = qFromLittleEndian<quint16>(f + 1);
        sheet = entry < int(ExternSheets.size()) ? ExternSheets[size_t(entry)] : -1;
        top = qFromLittleEndian<quint16>(f + 3);
        bottom = area ? qFromLittleEndian<quint16>(f + 5) : top;
        left = qFromLittleEndian<quint16>(f + (area ? 7 : 5)) & 0x3FFF;
        right = area ? qFromLittleEndian<quint16>(f + 9) & 0x3FFF : left;
    } else if (!FBiff8 && ((area && formulaSize == 21) || (cell && formulaSize == 17))) {
        // A negative book index is this workbook.
        if (qint16(qFromLittleEndian<quint16>(f + 1)) < 0 &&
            qFromLittleEndian<quint16>(f + 11) == qFromLittleEndian<quint16>(f + 13))
            sheet = qFromLittleEndian<quint16>(f + 11);
        // BIFF5 keeps those two flags in the row instead, which leaves 14 bits for it, and a
        // column is a single byte.
        top = qFromLittleEndian<quint16>(f + 15) & 0x3FFF;
        bottom = area ? qFromLittleEndian<quint16>(f + 17) & 0x3FFF : top;
        left = f[area ? 19 : 17];
        right = area ? f[20] : left;
    }
    // Here end the formulas that matched no pattern above, since sheet is still -1, as well as
    // references to sheets that are not in the list.
    if (name.isEmpty() || sheet < 0 || sheet >= FSheetNames.size())
        return;
    TDefinedName range;
    range.Name = name;
    range.Sheet = sheet + 1;
    // The file counts from 0 and TDefinedName from 1: rows 4 to 19 and columns 1 to 3 become
    // $B$5:$D$20.
    range.Top = std::min(top, bottom) + 1;
    range.Bottom = std::max(top, bottom) + 1;
    range.Left = std::min(left, right) + 1;
    range.Right = std::max(left, right) + 1;
    FDefinedNames.push_back(range);
}

void TXlsWorkbook::ReadRows(int Sheet, const TWorkbookRowHandler &Handler)
{
    if (Sheet < 1 || Sheet > FSheetNames.size())
        throw EZelError(
            QStringLiteral("The workbook \"%1\" has no sheet number %2").arg(FFileName).arg(Sheet));
    // Each call has a reader of its own. Sharing FStream with earlier readers does no harm,
    // because the reader seeks before each block it reads.
    TBiffReader in(FStream, FFileName);
    in.Seek(FSheetOffsets[size_t(Sheet) - 1]);
    if (!in.Next() || in.Type() != rtBof)
        in.FailAt(FSheetOffsets[size_t(Sheet) - 1],
                  QStringLiteral("the sheet \"%1\" does not begin where the workbook says")
                      .arg(FSheetNames.at(Sheet - 1)));

    std::vector<TWorkbookCell> cells;
    int row = -1;
    bool stopped = false;
    // Hands the collected row to Handler and empties the list. Before the first cell there is
    // nothing to hand over, so row = -1 is not passed on.
    auto flush = [&] {
        if (cells.empty())
            return;
        // Cells of one row in column order; of two cells of one column the later one counts.
        std::stable_sort(cells.begin(), cells.end(),
                         [](const TWorkbookCell &A, const TWorkbookCell &B) { return A.Column < B.Column; });
        // Closes the gaps in place: with columns 1, 3, 3 the second 3 overwrites the first, which
        // works because the stable sort kept them in file order.
        auto last = cells.begin();
        for (auto it = cells.begin() + 1; it != cells.end(); ++it) {
            if (it->Column == last->Column)
                *last = std::move(*it);
            else
                *++last = std::move(*it);
        }
        cells.erase(last + 1, cells.end());
        stopped = !Handler(row + 1, cells);
        cells.clear();
    };
    // A new cell at Row and Column (both from 0); its value is filled in by the caller.
    auto add = [&](int Row, int Column, int Style) -> TWorkbookCell & {
        // The first cell of a new row sends off the row before it. That has to happen before row
        // changes, since flush() reports under the old number. A row coming back later would break
        // the ascending order promised to the handler.
        if (Row != row) {
            if (Row < row)
                in.Fail(QStringLiteral("a cell of row %1 comes after row %2").arg(Row + 1).arg(row + 1));
            flush();
            row = Row;
        }
        if (Column >= WorkbookMaxColumns)
            in.Fail(QStringLiteral("a cell of row %1 lies past the last column a sheet can have (%2)")
                        .arg(Row + 1)
                        .arg(QLocale(QLocale::English).toString(WorkbookMaxColumns)));
        // The reference is valid until the next cell is added, as the vector may then move its
        // elements.
        TWorkbookCell &cell = cells.emplace_back();
        cell.Column = Column + 1;
        cell.Style = Style;
        return cell;
    };
    auto numberCell = [&](int Row, int Column, int Style, double Value) {
        TWorkbookCell &cell = add(Row, Column, Style);
        cell.Kind = TCellKind::Number;
        cell.Number = Value;
    };
    auto textCell = [&](int Row, int Column, int Style, QString Value) {
        TWorkbookCell &cell = add(Row, Column, Style);
        cell.Kind = TCellKind::Text;
        cell.Text = std::move(Value);
    };
    // A formula whose text result is in the STRING record after it.
    bool stringPending = false;
    int pendingRow = 0, pendingColumn = 0, pendingStyle = 0;

    // The sheet's own BOF has been read, so the count starts at 1. An embedded chart has its own
    // BOF and EOF, taking it to 2 and back; records at that depth are not cells of the sheet, and
    // the EOF that reaches 0 ends the sheet.
    int depth = 1;
    while (!stopped) {
        if (!in.Next())
            in.Fail(QStringLiteral("the sheet \"%1\" has no end").arg(FSheetNames.at(Sheet - 1)));
        const quint16 type = in.Type();
        if (type == rtBof) {
            ++depth;
            continue;
        }
        if (type == rtEof) {
            if (--depth == 0)
                break;
            continue;
        }
        if (depth != 1)
            continue;
        // A shared formula, array or table record may stand between a formula and its STRING
        // record. Anything else means that the text is not coming, and a later STRING must not be
        // put into this cell.
        if (stringPending && type != rtString && type != rtSharedFormula && type != rtArray &&
            type != rtTable)
            stringPending = false;
        switch (type) {
        case rtNumber:
            numberCell(in.U16(0), in.U16(2), in.U16(4), in.F64(6));
            break;
        case rtRk:
            numberCell(in.U16(0), in.U16(2), in.U16(4), rkNumber(in.U32(6)));
            break;
        case rtMulRk: {
            const int first = in.U16(2);
            // After row and first column come 6 bytes per cell, a style and a packed number, and
            // the last 2 bytes hold the last column. A record of 24 bytes thus holds 3 cells: the
            // third ends at 22, which is 24 - 2.
            for (int i = 0; 4 + 6 * i + 6 <= in.Size() - 2; ++i)
                numberCell(in.U16(0), first + i, in.U16(4 + 6 * i), rkNumber(in.U32(6 + 6 * i)));
            break;
        }
        case rtLabelSst: {
            const quint32 index = in.U32(6);
            // The table may have ended before its announced count, so the index is checked against
            // the strings really read.
            if (index >= FSharedEnds.size())
                in.Fail(QStringLiteral("the cell of row %1, column %2 names shared string %3 of %4")
                            .arg(in.U16(0) + 1)
                            .arg(in.U16(2) + 1)
                            .arg(index)
                            .arg(FSharedEnds.size()));
            const quint32 start = index == 0 ? 0 : FSharedEnds[index - 1];
            textCell(in.U16(0), in.U16(2), in.U16(4), FSharedText.mid(start, FSharedEnds[index] - start));
            break;
        }
        case rtLabel:
        case rtRString: {
            // Row, column, style and length fill the first 8 bytes. Formatting runs after the text
            // of an RSTRING are left unread.
            TBiffCursor cursor(in, 8, false);
            textCell(in.U16(0), in.U16(2), in.U16(4), ReadText(cursor, in.U16(6)));
            break;
        }
        case rtBoolErr: {
            TWorkbookCell &cell = add(in.U16(0), in.U16(2), in.U16(4));
            // Byte 7 tells an error from a Boolean, byte 6 holds the error code or the truth
            // value.
            if (in.U8(7)) {
                cell.Kind = TCellKind::Error;
                cell.Text = errorText(in.U8(6));
            } else {
                cell.Kind = TCellKind::Boolean;
                cell.Number = in.U8(6) ? 1 : 0;
            }
            break;
        }
        case rtFormula: {
            const int r = in.U16(0), c = in.U16(2), style = in.U16(4);
            // The 8 bytes from position 6 are a double unless the last two are 0xFFFF; then the
            // first byte gives the kind of result and the third its value.
            if (in.U16(12) != 0xFFFF) {
                numberCell(r, c, style, in.F64(6));
                cells.back().Formula = true;
                break;
            }
            // Not a number: the result's kind is the first byte.
            switch (in.U8(6)) {
            case 0:
                // No cell is added yet: the text follows in a later record, and an empty one is to
                // leave no cell behind.
                stringPending = true;
                pendingRow = r;
                pendingColumn = c;
                pendingStyle = style;
                break;
            case 1:
            case 2: {
                TWorkbookCell &cell = add(r, c, style);
                cell.Formula = true;
                if (in.U8(6) == 1) {
                    cell.Kind = TCellKind::Boolean;
                    cell.Number = in.U8(8) ? 1 : 0;
                } else {
                    cell.Kind = TCellKind::Error;
                    cell.Text = errorText(in.U8(8));
                }
                break;
            }
            default: // an empty text: no value, as in an .xlsx package
                break;
            }
            break;
        }
        case rtString:
            if (stringPending) {
                stringPending = false;
                TBiffCursor cursor(in, 0, true);
                // The length is read before ReadText() starts, so the cursor then stands at the
                // text, which may run on into CONTINUE records.
                const QString value = ReadText(cursor, cursor.U16());
                if (!value.isEmpty()) {
                    textCell(pendingRow, pendingColumn, pendingStyle, value);
                    cells.back().Formula = true;
                }
            }
            break;
        case rtDimension:
            // Rows of more cells than the widest a sheet is said to be are not expected.
            if (in.Size() >= 12)
                cells.reserve(std::min<size_t>(in.U16(10), biff::MaxColumns));
            break;
        default:
            break;
        }
    }
    // The last row has no following row to send it off. After a stop, cells may hold the first
    // cell of the next row, which the handler no longer wants.
    if (!stopped)
        flush();
}

} // namespace ferrolin
