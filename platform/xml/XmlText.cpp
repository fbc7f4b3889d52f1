#include "platform/xml/XmlText.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"

#include <QRegularExpression>

#include <cstring>

namespace ferrolin {

namespace {

// Whether bytes given in order, in blocks, are UTF-8: lead bytes C2 to F4, each followed by its
// continuation bytes; a sequence may run on into the next block.
class TUtf8Check
{
public:
    void Add(QByteArrayView Bytes)
    {
        const auto *p = reinterpret_cast<const unsigned char *>(Bytes.data());
        const auto *end = p + Bytes.size();
        while (FValid && p < end) {
            if (FFollow == 0) {
                // Eight ASCII bytes at a time, the common case.
                while (end - p >= 8) {
                    quint64 word;
                    std::memcpy(&word, p, 8);
                    if (word & 0x8080808080808080ull)
                        break;
                    p += 8;
                }
                if (p == end)
                    break;
                const unsigned char c = *p++;
                if (c < 0x80)
                    continue;
                if (c >= 0xC2 && c <= 0xDF)
                    FFollow = 1;
                else if (c >= 0xE0 && c <= 0xEF)
                    FFollow = 2;
                else if (c >= 0xF0 && c <= 0xF4)
                    FFollow = 3;
                else
                    FValid = false;
                continue;
            }
            FValid = (*p++ & 0xC0) == 0x80;
            --FFollow;
        }
    }
    // True when all bytes added are UTF-8 and no sequence is left open.
    bool Valid() const { return FValid && FFollow == 0; }

private:
    bool FValid = true;
    int FFollow = 0;
};

bool declaresEncoding(QByteArrayView Bytes)
{
    static const QRegularExpression declaration(QStringLiteral("^\\s*<\\?xml[^>]*\\bencoding\\s*="));
    return declaration.match(QString::fromLatin1(Bytes.first(std::min<qsizetype>(256, Bytes.size()))))
        .hasMatch();
}

} // namespace

TXmlText::TXmlText(const QString &FileName, qint64 MemoryCap, qsizetype BlockBytes)
    : FName(FileName)
    , FFile(std::make_unique<QFile>(FileName))
    , FBlockSize(std::max<qsizetype>(1, BlockBytes))
{
    // Read in blocks of our own: the device's buffer would only copy them once more.
    if (!FFile->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw EZelError(
            QStringLiteral("Cannot open the XML file \"%1\": %2").arg(FileName, FFile->errorString()));
    QByteArray head;
    TUtf8Check utf8;
    if (FFile->isSequential()) {
        // Read once, up to one byte past the cap, and parsed from memory.
        FBytes = FFile->read(MemoryCap + 1);
        FFile.reset();
        if (FBytes.size() > MemoryCap)
            RaiseTooLarge(FileName, MemoryCap);
        head = FBytes.left(256);
        utf8.Add(FBytes);
    } else {
        // One read over the whole file decides its encoding.
        for (ReadBlock(); !FBlock.isEmpty(); ReadBlock()) {
            if (head.size() < 256)
                head += FBlock.left(256 - head.size());
            utf8.Add(FBlock);
        }
    }
    if (head.isEmpty())
        throw EZelError(QStringLiteral("The XML file \"%1\" is empty").arg(FileName));
    if (utf8.Valid()) {
        if (head.startsWith("\xEF\xBB\xBF"))
            FStart = 3;
    } else if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF") || declaresEncoding(head)) {
        FEncoding = nullptr;
    } else {
        FConverts = true;
    }
    Rewind();
}

TXmlText::TXmlText(const QByteArray &Bytes, const QString &Name)
    : FName(Name)
    , FEncoding(nullptr)
    , FBytes(Bytes)
{}

TXmlText::~TXmlText() = default;

void TXmlText::RaiseTooLarge(const QString &Name, qint64 Cap)
{
    throw EZelError(QStringLiteral("The XML document \"%1\" cannot be read: it is larger than %2 MiB")
                        .arg(Name)
                        .arg(Cap / (1024 * 1024)));
}

void TXmlText::Rewind()
{
    FPosition = FStart;
    if (FFile && !FFile->seek(FStart))
        throw EZelError(
            QStringLiteral("Cannot read the XML file \"%1\": %2").arg(FName, FFile->errorString()));
    if (FConverts)
        FDecoder.emplace(AnsiCodePageName().toLatin1().constData());
}

void TXmlText::ReadBlock()
{
    // No more than the file holds (and one byte, for a file that grows), so that a small file
    // takes a small block.
    const qint64 left = FFile->size() - FFile->pos();
    const qint64 wanted = left >= 0 && left < FBlockSize ? left + 1 : FBlockSize;
    FBlock.resize(wanted);
    const qint64 read = FFile->read(FBlock.data(), wanted);
    if (read < 0)
        throw EZelError(
            QStringLiteral("Cannot read the XML file \"%1\": %2").arg(FName, FFile->errorString()));
    FBlock.resize(read);
}

QByteArrayView TXmlText::Next()
{
    QByteArrayView block;
    if (FFile) {
        ReadBlock();
        block = FBlock;
    } else {
        block =
            QByteArrayView(FBytes).sliced(FPosition, std::min<qint64>(FBlockSize, FBytes.size() - FPosition));
    }
    FPosition += block.size();
    if (!FConverts || block.isEmpty())
        return block;
    FBlock = QString(FDecoder->decode(block)).toUtf8();
    return FBlock;
}

} // namespace ferrolin
