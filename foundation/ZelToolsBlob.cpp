/*
 * Packs text into a bzip2 stream behind a UTF-8 mark and restores it. Reading tries to unpack
 * first and then looks for the mark, and at either step falls back to the 8-bit code page, so
 * content stored uncompressed or without the mark still comes back as text. An oversized text
 * raises an error in both directions.
 */
#include "foundation/ZelToolsBlob.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"

#include <bzlib.h>

#include <climits>
#include <optional>

namespace ferrolin {

namespace {

const QByteArray kUtf8Mark("\xEF\xBB\xBF");

// The compressed data unpacked; nothing when it is no complete bzip2 stream.
std::optional<QByteArray> decompress(const QByteArray &Data, qint64 MaxBytes)
{
    // Zeroed allocator pointers make bzip2 use malloc and free.
    bz_stream stream = {};
    if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK)
        return std::nullopt;
    QByteArray out;
    char chunk[64 * 1024];
    stream.next_in = const_cast<char *>(Data.constData());
    stream.avail_in = static_cast<unsigned>(Data.size());
    int rc = BZ_OK;
    while (rc == BZ_OK) {
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        rc = BZ2_bzDecompress(&stream);
        const qsizetype produced = qsizetype(sizeof chunk - stream.avail_out);
        // Checked before the append, so the output never grows past MaxBytes; the stream is
        // released first because the throw skips the call below.
        if (out.size() + produced > MaxBytes) {
            BZ2_bzDecompressEnd(&stream);
            throw EZelError(QStringLiteral("The stored text is larger than %1 bytes").arg(MaxBytes));
        }
        out.append(chunk, produced);
        // A truncated stream keeps reporting BZ_OK without progress, so this break prevents an
        // endless loop; rc is then not BZ_STREAM_END and the result is nothing.
        if (rc == BZ_OK && stream.avail_in == 0 && produced == 0)
            break; // input ended before the stream did
    }
    BZ2_bzDecompressEnd(&stream);
    if (rc != BZ_STREAM_END)
        return std::nullopt;
    return out;
}

} // namespace

void StrToBlobField(const QString &Text, QByteArray &Field)
{
    QByteArray plain = kUtf8Mark + Text.toUtf8();
    // Keeps the worst-case size computed below within an unsigned int.
    if (plain.size() > INT_MAX / 2)
        throw EZelError(QStringLiteral("The text is too large to store"));
    // bzip2's worst case: 1% larger plus 600 bytes.
    unsigned int size = static_cast<unsigned int>(plain.size() + plain.size() / 100 + 601);
    QByteArray packed(qsizetype(size), Qt::Uninitialized);
    const int rc = BZ2_bzBuffToBuffCompress(packed.data(), &size, plain.data(),
                                            static_cast<unsigned>(plain.size()), 5, 0, 0);
    if (rc != BZ_OK)
        throw EZelError(QStringLiteral("The text could not be compressed (bzip2 error %1)").arg(rc));
    // On return size holds the packed length instead of the buffer's capacity.
    packed.truncate(qsizetype(size));
    Field = packed;
}

QString BlobFieldToStr(const QByteArray &Field, qint64 MaxTextBytes)
{
    // Even an empty text is stored as a non-empty stream, so an empty field means nothing was
    // stored.
    if (Field.isEmpty())
        return QString();
    const std::optional<QByteArray> plain = decompress(Field, MaxTextBytes);
    if (!plain)
        return AnsiToString(Field);
    if (plain->startsWith(kUtf8Mark))
        return QString::fromUtf8(plain->constData() + kUtf8Mark.size(), plain->size() - kUtf8Mark.size());
    return AnsiToString(*plain);
}

} // namespace ferrolin
