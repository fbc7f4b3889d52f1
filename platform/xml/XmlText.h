#pragma once

// The text of an XML document as the parser takes it, block by block: a file read as the parse goes
// (of any size; its encoding is decided once, over the whole file), or bytes in memory.

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QStringDecoder>

#include <memory>
#include <optional>

namespace ferrolin {

class TXmlText
{
public:
    // The most bytes of the file or memory one block takes, unless a text is given another size
    // (a test's small one, to have the parse cut the text anywhere).
    static constexpr qsizetype BlockSize = 1024 * 1024;

    // The file as UTF-8 text when its bytes are UTF-8 (a byte-order mark left out); otherwise by its
    // byte-order mark or its declared encoding, or else converted from the configured 8-bit code
    // page. A file that cannot be read again from its start (a pipe) is read into memory, up to
    // MemoryCap bytes. EZelError naming the file when it cannot be opened or read, or is empty.
    TXmlText(const QString &FileName, qint64 MemoryCap, qsizetype BlockBytes = BlockSize);
    // Bytes in the encoding they declare (UTF-8 without a declaration); Name names them in errors.
    TXmlText(const QByteArray &Bytes, const QString &Name);
    ~TXmlText();
    TXmlText(const TXmlText &) = delete;
    TXmlText &operator=(const TXmlText &) = delete;

    const QString &Name() const { return FName; }
    // The encoding to parse the text in; null: as the text declares it.
    const char *Encoding() const { return FEncoding; }
    // Back to the start, for a parse or another one.
    void Rewind();
    // The next block, empty at the end; valid until the next call. EZelError when the file cannot
    // be read.
    QByteArrayView Next();
    // The bytes of the file or memory handed out since the start, before any conversion.
    qint64 Consumed() const { return FPosition; }

    // Refuses the document Name for being larger than Cap bytes.
    [[noreturn]] static void RaiseTooLarge(const QString &Name, qint64 Cap);

private:
    // Reads the next block of the file into FBlock; empty at its end.
    void ReadBlock();

    QString FName;
    const char *FEncoding = "UTF-8";
    std::unique_ptr<QFile> FFile;
    // The text in memory, when it does not come from a file.
    QByteArray FBytes;
    // A byte-order mark left out, and the code page's decoder when the text is converted.
    qint64 FStart = 0;
    bool FConverts = false;
    std::optional<QStringDecoder> FDecoder;
    qsizetype FBlockSize = BlockSize;
    qint64 FPosition = 0;
    QByteArray FBlock;
};

} // namespace ferrolin
