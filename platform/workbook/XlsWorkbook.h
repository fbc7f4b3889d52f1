#pragma once

// An .xls workbook (the binary format before .xlsx), read with the FreeXL library. The format's
// number formats are not offered by the library: numbers show as general numbers and dates as
// "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS". Named ranges are not offered either.

#include "platform/workbook/Workbook.h"

namespace ferrolin {

class TXlsWorkbook : public TWorkbook
{
public:
    // EZelError when the file is no readable workbook.
    explicit TXlsWorkbook(const QString &FileName);
    ~TXlsWorkbook() override;
    TXlsWorkbook(const TXlsWorkbook &) = delete;
    TXlsWorkbook &operator=(const TXlsWorkbook &) = delete;

    void ReadRows(int Sheet, const TWorkbookRowHandler &Handler) override;

private:
    [[noreturn]] void Fail(int Code) const;

    QString FFileName;
    const void *FHandle = nullptr;
};

} // namespace ferrolin
