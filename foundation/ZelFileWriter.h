#pragma once

#include "foundation/ZelTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringEncoder>

#include <initializer_list>
#include <memory>

namespace ferrolin {

// Writes a text file in a chosen encoding through a 64 KiB buffer, without a byte-order mark and
// with CR LF line ends: run logs, rejected-records files, text targets. While it exists it holds
// an exclusive advisory lock on the file, so no second writer can share it.
//
// Encodings: ftUTF8, ftUTF16LSB/MSB and ftUTF32LSB/MSB as named; ftAsci and ftAuto write the
// configured 8-bit code page, characters it lacks becoming "?".
class TZelFileWriter
{
public:
    static constexpr int BufferSize = 65536;

    // Appends when Append is set and the file exists; otherwise creates or empties it.
    TZelFileWriter(const QString &FileName, bool Append, TZelFileEncoding Encoding);
    // Writes the buffered bytes and closes the file; errors are lost here, Close reports them.
    ~TZelFileWriter();

    TZelFileWriter(const TZelFileWriter &) = delete;
    TZelFileWriter &operator=(const TZelFileWriter &) = delete;

    TZelFileEncoding Encoding() const { return FEncoding; }
    const QString &FileName() const { return FFileName; }

    const QString &NewLine() const { return FNewLine; }
    void SetNewLine(const QString &Value);
    const QString &Quote() const { return FQuote; }
    void SetQuote(const QString &Value);
    const QString &Delimiter() const { return FDelimiter; }
    void SetDelimiter(const QString &Value);

    void Write(QStringView Value);
    void WriteBytes(const QByteArray &Bytes);
    void WriteLine();
    void WriteLine(QStringView Value);
    // Quote, value with each quote in it doubled, quote, delimiter.
    void WriteQD(QStringView Value);
    // Quote, value with each quote in it doubled, quote, line end.
    void WriteQLine(QStringView Value);
    // The value as it stands, or in double quotes with each double quote in it doubled when it
    // holds the delimiter, a double quote, a CR or a LF (the common CSV rule); then the delimiter.
    void WriteCsvD(QStringView Value);
    // As WriteCsvD, then the line end.
    void WriteCsvLine(QStringView Value);
    // The character count as a 4-byte little-endian integer, then the characters as UTF-16LE.
    void WriteString(QStringView Value);
    // One run-log line: status, delimiter, date-time, delimiter, message, line end. Each log line
    // goes to disk at once, so a crash keeps the log of the run that crashed.
    void WriteToLog(const QString &Status, const QString &DateTime, const QString &Message);
    void WriteToLog(const QString &Status, const QString &DateTime, const QString &RowNumber,
                    const QString &Message);

    // Writes the buffered bytes to the file.
    void Flush();
    // Flushes and closes the file; later writes fail.
    void Close();

private:
    QByteArray Encode(QStringView Value);
    void Append(const char *Data, qsizetype Length);
    void Append(const QByteArray &Bytes) { Append(Bytes.constData(), Bytes.size()); }
    // Quote, value with each quote in it doubled, quote.
    void WriteQuoted(QStringView Value, QStringView Quote, const QByteArray &BQuote);
    void WriteCsv(QStringView Value);
    void WriteRaw(const char *Data, qsizetype Length);
    void WriteLogLine(std::initializer_list<QStringView> Parts);

    TZelFileEncoding FEncoding;
    QString FFileName;
    QString FNewLine;
    QString FQuote;
    QString FDelimiter;
    QByteArray FBNewLine;
    QByteArray FBQuote;
    QByteArray FBDelimiter;
    // The double quote of the CSV rule, encoded.
    QByteArray FBCsvQuote;
    // The Unicode encoder; empty for the 8-bit code page.
    std::unique_ptr<QStringEncoder> FEnc;
    int FHandle = -1;
    std::unique_ptr<char[]> FBuffer;
    qsizetype FBufLen = 0;
};

} // namespace ferrolin
