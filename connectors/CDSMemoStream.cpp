/*
 * Presents the memo of a data set's record buffer as a byte stream held wholly in memory.
 * Construction opens the memo file, follows the block chain named by the record and fills FCache;
 * Read and Seek then work on that cache and FPosition alone. Write replaces the whole memo, sends
 * it to the file at once and puts the number of its first block into the record buffer. FBlocks
 * remembers the chain so that a later Write can reuse its blocks.
 */
#include "connectors/CDS.h"

#include "foundation/ZelException.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace ferrolin {

namespace {

// The memo's first block is named by the low 16 bits of the record pointer.
constexpr qint64 MaxFirstBlock = 0xFFFF;

// Rounds up for a Value of 0 or more: with By 252, 0 gives 0, 1 and 252 give 1, and 253 gives 2.
qint64 ceilDiv(qint64 Value, qint64 By)
{
    return (Value + By - 1) / By;
}

} // namespace

TClarionMemoStream::TClarionMemoStream(TClarionDataSet &DataSet, TBlobStreamMode Mode)
    : FDataSet(DataSet)
    , FMode(Mode)
{
    if (!DataSet.Active())
        throw EZelError(QStringLiteral("Dataset not open"));
    // Byte 0 of the record is its status, so the pointer starts at byte 1.
    const quint32 pointer = qFromLittleEndian<quint32>(DataSet.FRecord.constData() + 1);
    const qint64 first = pointer & 0xFFFF;

    FMemoFile.setFileName(DataSet.MemoFileName(QStringLiteral(".MEM")));
    const QIODevice::OpenMode mode =
        (DataSet.FReadOnly ? QIODevice::ReadOnly : QIODevice::ReadWrite) | QIODevice::ExistingOnly;
    // On a case-sensitive file system the two spellings are different files. When neither exists,
    // the error below names the lower-case one.
    if (!FMemoFile.exists())
        FMemoFile.setFileName(DataSet.MemoFileName(QStringLiteral(".mem")));
    if (!FMemoFile.open(mode)) {
        throw EZelError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(FMemoFile.fileName(), FMemoFile.errorString()));
    }
    const QByteArray head = FMemoFile.read(TMemoHeader::Size);
    // The size is tested first, so FromBytes does not run on fewer bytes than it takes.
    if (head.size() < TMemoHeader::Size || TMemoHeader::FromBytes(head.constData()).MemoSIG != ClarionMemoSig)
        throw EZelError(QStringLiteral("ERR_INVALID_MEMO_HEADER"));

    const qint64 length = DataSet.FHeader.MemoLen;
    FCache = QByteArray(qsizetype(length), '\0');
    qint64 filled = 0;
    char block[ClarionMemoBlockSize];
    // Every block adds text until the memo is full, so a chain that loops back ends there too.
    for (qint64 number = first; number > 0 && filled < length;) {
        // A link beyond the end of the file ends the chain just as 0 does: the text gathered so
        // far is kept and the rest of FCache stays zero.
        if (!FMemoFile.seek(RPtrToOffset(number)) ||
            FMemoFile.read(block, sizeof block) != qint64(sizeof block))
            break;
        FBlocks.push_back(number);
        const qint64 take = std::min<qint64>(ClarionMemoBlockText, length - filled);
        std::memcpy(FCache.data() + filled, block + 4, size_t(take));
        filled += take;
        number = qFromLittleEndian<qint32>(block);
    }
}

TClarionMemoStream::~TClarionMemoStream() = default;

qint32 TClarionMemoStream::GetBlobSize() const
{
    // The memo's fixed capacity from the table header, not the length of its text.
    return FDataSet.FHeader.MemoLen;
}

qint64 TClarionMemoStream::Read(char *Buffer, qint64 Count)
{
    // With 100 bytes cached and FPosition at 90, a Count of 50 yields 10. A position past the end
    // or a negative Count yields 0.
    const qint64 take = std::clamp<qint64>(FCache.size() - FPosition, 0, std::max<qint64>(Count, 0));
    std::memcpy(Buffer, FCache.constData() + FPosition, size_t(take));
    FPosition += take;
    return take;
}

qint64 TClarionMemoStream::Seek(qint64 Offset, int Origin)
{
    if (Origin == 1)
        FPosition += Offset;
    else if (Origin == 2)
        FPosition = GetBlobSize() + Offset;
    else
        FPosition = Offset;
    // Only the lower side is limited; a position past the end is kept, and Read then returns 0.
    FPosition = std::max<qint64>(FPosition, 0);
    return FPosition;
}

qint64 TClarionMemoStream::Write(const char *Buffer, qint64 Count)
{
    if (FMode == bmRead)
        throw EZelError(QStringLiteral("The memo stream is open for reading"));
    if (FDataSet.FState == TClarionDataSet::csBrowse)
        throw EZelError(QStringLiteral("Dataset not in edit or insert mode"));
    const qint64 length = FCache.size();
    // FPosition plays no part here: each call sets the memo from its first byte. Text beyond the
    // memo's length is cut, and the result tells how much was taken.
    const qint64 stored = std::clamp<qint64>(Count, 0, length);
    FCache.fill(' ');
    std::memcpy(FCache.data(), Buffer, size_t(stored));

    // Leading blanks are part of the memo; only trailing ones need no block.
    qint64 used = length;
    while (used > 0 && (FCache.at(used - 1) == ' ' || FCache.at(used - 1) == '\0'))
        --used;
    // For 600 used bytes this is 3; a chain of 2 blocks is then kept and one is added.
    const qint64 needed = ceilDiv(used, ClarionMemoBlockText);
    std::vector<qint64> blocks(FBlocks.begin(),
                               FBlocks.begin() + std::min<qint64>(qint64(FBlocks.size()), needed));
    // Blocks beyond the memo's own chain come from the end of the file, never from another memo.
    qint64 next =
        ceilDiv(std::max<qint64>(FMemoFile.size() - ClarionMemoHeaderSize, 0), ClarionMemoBlockSize) + 1;
    while (qint64(blocks.size()) < needed)
        blocks.push_back(next++);
    // Tested before the first block is written, so a full file stays as it was. Later blocks are
    // reached through 32-bit links and have no such limit.
    if (!blocks.empty() && blocks.front() > MaxFirstBlock)
        throw EZelError(QStringLiteral("The memo file \"%1\" is full").arg(FMemoFile.fileName()));

    char block[ClarionMemoBlockSize];
    for (size_t k = 0; k < blocks.size(); ++k) {
        qToLittleEndian(qint32(k + 1 < blocks.size() ? blocks[k + 1] : 0), block);
        std::memset(block + 4, ' ', ClarionMemoBlockText);
        const qint64 from = qint64(k) * ClarionMemoBlockText;
        // The memo's length may end inside the last block: at 300 bytes, the second block takes 48
        // and keeps blanks after them.
        std::memcpy(block + 4, FCache.constData() + from,
                    size_t(std::min<qint64>(ClarionMemoBlockText, length - from)));
        if (!FMemoFile.seek(RPtrToOffset(blocks[k])) ||
            FMemoFile.write(block, sizeof block) != qint64(sizeof block))
            throw EZelError(
                QStringLiteral("Cannot write \"%1\". %2").arg(FMemoFile.fileName(), FMemoFile.errorString()));
    }
    if (!FMemoFile.flush())
        throw EZelError(
            QStringLiteral("Cannot write \"%1\". %2").arg(FMemoFile.fileName(), FMemoFile.errorString()));
    FBlocks = blocks;
    // An all-blank memo holds no block, so its old text cannot come back.
    qToLittleEndian(quint32(blocks.empty() ? 0 : blocks.front()), FDataSet.FRecord.data() + 1);
    return stored;
}

} // namespace ferrolin
