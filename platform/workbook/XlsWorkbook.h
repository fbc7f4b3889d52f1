#pragma once

// An .xls workbook (the binary format before .xlsx, BIFF8, and BIFF5 of Excel 95) read from the
// "Workbook" (or "Book") stream of its compound file, opened with libgsf. The globals (sheets,
// shared strings, number formats, cell formats, date system, names, code page) are read when it
// opens; a sheet's records are read one by one from the stream when the sheet is read, so only the
// shared strings and one record are ever held.

#include "platform/workbook/Workbook.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <vector>

typedef struct _GsfInput GsfInput;

namespace ferrolin {

class TBiffCursor;
class TBiffReader;

class TXlsWorkbook : public TWorkbook
{
public:
    // The most the shared strings may take in memory (UTF-16), and the most strings there may be:
    // past either the workbook is refused rather than held.
    static constexpr qint64 MaxSharedStringsBytes = 256 * 1024 * 1024;
    static constexpr qint64 MaxSharedStrings = 16 * 1024 * 1024;

    // EZelError when the file is no readable workbook.
    explicit TXlsWorkbook(const QString &FileName);
    // A workbook stream without its compound file, known as FileName in errors.
    TXlsWorkbook(const QString &FileName, const QByteArray &Stream);
    ~TXlsWorkbook() override;
    TXlsWorkbook(const TXlsWorkbook &) = delete;
    TXlsWorkbook &operator=(const TXlsWorkbook &) = delete;

    void ReadRows(int Sheet, const TWorkbookRowHandler &Handler) override;

private:
    void ReadGlobals();
    void ReadSharedStrings(TBiffReader &In);
    void ReadName(TBiffReader &In, std::vector<int> &ExternSheets);
    // A text of Length characters: in BIFF8 a byte of flags and then the characters, in BIFF5 the
    // bytes in the workbook's code page.
    QString ReadText(TBiffCursor &Cursor, int Length);

    QString FFileName;
    // Kept alive while the stream is read: the compound file and the byte copy of a stream.
    void *FContainer = nullptr;
    QByteArray FBytes;
    GsfInput *FStream = nullptr;
    bool FBiff8 = true;
    QStringDecoder FCodePage;
    // Per sheet (in workbook order): where its records start in the stream.
    std::vector<quint32> FSheetOffsets;
    // The shared strings end to end, and where each ends.
    QString FSharedText;
    std::vector<quint32> FSharedEnds;
};

} // namespace ferrolin
