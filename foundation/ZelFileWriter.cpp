/*
 * Turns text into bytes of one encoding and collects them in a fixed buffer that goes to a locked
 * file descriptor. Values enter through the Write family, are encoded in pieces by Write, and
 * reach the file through Append, Flush and WriteRaw. Quote, delimiter and line end are kept both
 * as text, for searching, and as encoded bytes, for output. Set them before the writes that use
 * them, since a change affects later output only. Callers that need to hear of a failed last write
 * call Close before destruction.
 */
#include "foundation/ZelFileWriter.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrolin {

namespace {

// Characters encoded in one step: a long value is encoded piece by piece into the buffer instead of
// into a copy of its own, which in UTF-8 may take three bytes per character.
constexpr qsizetype EncodePiece = 8192;

// Reads errno, so it has to run straight after the failing call, before another library or system
// call can change the value.
QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

std::unique_ptr<QStringEncoder> EncoderFor(TZelFileEncoding Encoding)
{
    QStringConverter::Encoding unicode;
    switch (Encoding) {
    case ftUTF8:
        unicode = QStringConverter::Utf8;
        break;
    case ftUTF16LSB:
        unicode = QStringConverter::Utf16LE;
        break;
    case ftUTF16MSB:
        unicode = QStringConverter::Utf16BE;
        break;
    case ftUTF32LSB:
        unicode = QStringConverter::Utf32LE;
        break;
    case ftUTF32MSB:
        unicode = QStringConverter::Utf32BE;
        break;
    // A null encoder marks the 8-bit code page; Encode and Write test for it and go through
    // StringToAnsi instead.
    default:
        return nullptr;
    }
    // Stateless means nothing carries over from one call to the next, so each call must receive
    // whole surrogate pairs.
    return std::make_unique<QStringEncoder>(unicode, QStringConverter::Flag::Stateless);
}

} // namespace

TZelFileWriter::TZelFileWriter(const QString &FileName, bool Append, TZelFileEncoding Encoding)
    : FEncoding(Encoding)
    , FFileName(FileName)
    , FEnc(EncoderFor(Encoding))
    , FBuffer(new char[BufferSize])
{
    const QByteArray native = QFile::encodeName(FileName);
    struct stat st;
    // Existence is checked before the open, because O_CREAT would make a missing file exist.
    // Appending to a missing file therefore counts as creating it.
    const bool appending = Append && ::stat(native.constData(), &st) == 0;
    do {
        // No O_TRUNC here: emptying the file is left to ftruncate, once the lock is held.
        FHandle = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    } while (FHandle < 0 && errno == EINTR);
    if (FHandle < 0) {
        const QString reason = SystemError();
        throw EZelError(
            (appending ? QStringLiteral("Cannot open file ") : QStringLiteral("Cannot create file ")) +
            FileName + QStringLiteral(": ") + reason);
    }
    // The lock comes before any change, so a file in use is left as it was.
    if (::flock(FHandle, LOCK_EX | LOCK_NB) != 0) {
        ::close(FHandle);
        // The destructor does not run when a constructor throws, so each failure path after the
        // open closes the descriptor itself.
        FHandle = -1;
        throw EZelError(QStringLiteral("File Is In Use:") + FileName);
    }
    const bool positioned = appending ? ::lseek(FHandle, 0, SEEK_END) >= 0 : ::ftruncate(FHandle, 0) == 0;
    if (!positioned) {
        // The reason is taken before close, which may overwrite errno.
        const QString reason = SystemError();
        ::close(FHandle);
        FHandle = -1;
        throw EZelError(
            (appending ? QStringLiteral("Cannot open file ") : QStringLiteral("Cannot create file ")) +
            FileName + QStringLiteral(": ") + reason);
    }
    // Encoding the line end needs FEnc, which the initializer list has already set. Quote and
    // delimiter start empty and add nothing to the output until they are set.
    SetNewLine(QStringLiteral("\r\n"));
    FBCsvQuote = Encode(u"\"");
}

TZelFileWriter::~TZelFileWriter()
{
    try {
        Close();
    } catch (const std::exception &) {
        // A destructor cannot report; callers that must know call Close first.
    }
}

QByteArray TZelFileWriter::Encode(QStringView Value)
{
    if (!FEnc)
        return StringToAnsi(Value.toString());
    return FEnc->encode(Value);
}

void TZelFileWriter::SetNewLine(const QString &Value)
{
    FNewLine = Value;
    FBNewLine = Encode(Value);
}

void TZelFileWriter::SetQuote(const QString &Value)
{
    FQuote = Value;
    FBQuote = Encode(Value);
}

void TZelFileWriter::SetDelimiter(const QString &Value)
{
    FDelimiter = Value;
    FBDelimiter = Encode(Value);
}

void TZelFileWriter::WriteRaw(const char *Data, qsizetype Length)
{
    if (FHandle < 0)
        throw EZelError(QStringLiteral("Stream write error: ") + FFileName + QStringLiteral(" is closed"));
    // write may accept only part of the data: if 40000 of 65536 bytes are taken, the next pass
    // sends the remaining 25536. An interrupted call is repeated; a result of zero counts as an
    // error, so the loop cannot spin.
    while (Length > 0) {
        const ssize_t done = ::write(FHandle, Data, static_cast<size_t>(Length));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            throw EZelError(QStringLiteral("Stream write error: ") + FFileName + QStringLiteral(": ") +
                            SystemError());
        Data += done;
        Length -= done;
    }
}

void TZelFileWriter::Append(const char *Data, qsizetype Length)
{
    // With 65000 bytes buffered, 1000 more would make 66000, over 65536, so the buffer goes out
    // first. This also keeps the order right when a block larger than the buffer bypasses it
    // below.
    if (FBufLen + Length > BufferSize)
        Flush();
    if (Length > BufferSize) {
        WriteRaw(Data, Length);
        return;
    }
    std::memcpy(FBuffer.get() + FBufLen, Data, static_cast<size_t>(Length));
    FBufLen += Length;
}

void TZelFileWriter::Flush()
{
    if (FBufLen == 0)
        return;
    // The buffer counts as written even when the write fails, so a later flush does not repeat it.
    const qsizetype length = FBufLen;
    FBufLen = 0;
    WriteRaw(FBuffer.get(), length);
}

void TZelFileWriter::Close()
{
    // A repeated Close does nothing, so the destructor can follow an explicit one.
    if (FHandle < 0)
        return;
    Flush();
    ::close(FHandle);
    FHandle = -1;
}

void TZelFileWriter::Write(QStringView Value)
{
    while (!Value.isEmpty()) {
        qsizetype count = std::min(Value.size(), EncodePiece);
        // A surrogate pair stays in one piece.
        if (count < Value.size() && Value.at(count - 1).isHighSurrogate())
            --count;
        const QStringView piece = Value.first(count);
        Value = Value.sliced(count);
        if (!FEnc) {
            Append(StringToAnsi(piece.toString()));
            continue;
        }
        // The worst-case size is reserved because appendToBuffer does not check bounds. A piece of
        // 8192 units needs about 32 KiB even in UTF-32, so it fits once the buffer is flushed.
        const qsizetype needed = FEnc->requiredSpace(count);
        if (FBufLen + needed > BufferSize)
            Flush();
        char *end = FEnc->appendToBuffer(FBuffer.get() + FBufLen, piece);
        FBufLen = end - FBuffer.get();
    }
}

void TZelFileWriter::WriteBytes(const QByteArray &Bytes)
{
    Append(Bytes);
}

void TZelFileWriter::WriteLine()
{
    Append(FBNewLine);
}

void TZelFileWriter::WriteLine(QStringView Value)
{
    Write(Value);
    Append(FBNewLine);
}

void TZelFileWriter::WriteQuoted(QStringView Value, QStringView Quote, const QByteArray &BQuote)
{
    Append(BQuote);
    // The text between two quotes is written as it stands, each quote twice.
    qsizetype from = 0;
    // An empty quote would match at every position without moving forward, so the search is
    // skipped and the value is written unchanged.
    if (!Quote.isEmpty()) {
        // For a"b with the quote ", the passes write a, then two quotes; the tail b and the
        // closing quote follow the loop.
        for (qsizetype at = Value.indexOf(Quote); at >= 0; at = Value.indexOf(Quote, from)) {
            Write(Value.sliced(from, at - from));
            Append(BQuote);
            Append(BQuote);
            from = at + Quote.size();
        }
    }
    Write(Value.sliced(from));
    Append(BQuote);
}

void TZelFileWriter::WriteCsv(QStringView Value)
{
    // An empty delimiter counts as contained in any text, so without the first test every value
    // would be quoted. The quote here is the fixed double quote, whatever SetQuote chose.
    const bool quoted = (!FDelimiter.isEmpty() && Value.contains(FDelimiter)) || Value.contains(u'"') ||
                        Value.contains(u'\r') || Value.contains(u'\n');
    if (quoted)
        WriteQuoted(Value, u"\"", FBCsvQuote);
    else
        Write(Value);
}

void TZelFileWriter::WriteQD(QStringView Value)
{
    WriteQuoted(Value, FQuote, FBQuote);
    Append(FBDelimiter);
}

void TZelFileWriter::WriteQLine(QStringView Value)
{
    WriteQuoted(Value, FQuote, FBQuote);
    Append(FBNewLine);
}

void TZelFileWriter::WriteCsvD(QStringView Value)
{
    WriteCsv(Value);
    Append(FBDelimiter);
}

void TZelFileWriter::WriteCsvLine(QStringView Value)
{
    WriteCsv(Value);
    Append(FBNewLine);
}

void TZelFileWriter::WriteString(QStringView Value)
{
    // Counts UTF-16 units, so a surrogate pair counts as two. "ab" gives 02 00 00 00 61 00 62 00,
    // whatever the file's encoding.
    const auto count = static_cast<uint32_t>(Value.size());
    const char length[4] = {char(count & 0xFF), char((count >> 8) & 0xFF), char((count >> 16) & 0xFF),
                            char(count >> 24)};
    Append(length, 4);
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
    Append(utf16.encode(Value));
}

void TZelFileWriter::WriteLogLine(std::initializer_list<QStringView> Parts)
{
    bool first = true;
    for (QStringView part : Parts) {
        // The delimiter goes only between parts, so no line ends with one.
        if (!first)
            Append(FBDelimiter);
        Write(part);
        first = false;
    }
    Append(FBNewLine);
    Flush();
}

void TZelFileWriter::WriteToLog(const QString &Status, const QString &DateTime, const QString &Message)
{
    WriteLogLine({Status, DateTime, Message});
}

void TZelFileWriter::WriteToLog(const QString &Status, const QString &DateTime, const QString &RowNumber,
                                const QString &Message)
{
    WriteLogLine({Status, DateTime, RowNumber, Message});
}

} // namespace ferrolin
