#pragma once

// An .xlsx workbook (an Office Open XML package) read straight from its zip archive: the workbook
// part, its relationships, the styles and the shared strings are read when it opens; a sheet's
// cells are streamed from its part with an XML text reader when the sheet is read.

#include "platform/workbook/Workbook.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <vector>

typedef struct zip zip_t;

namespace ferrolin {

class TXlsxWorkbook : public TWorkbook
{
public:
    // EZelError when the file is no readable workbook.
    explicit TXlsxWorkbook(const QString &FileName);
    ~TXlsxWorkbook() override;
    TXlsxWorkbook(const TXlsxWorkbook &) = delete;
    TXlsxWorkbook &operator=(const TXlsxWorkbook &) = delete;

    void ReadRows(int Sheet, const TWorkbookRowHandler &Handler) override;

private:
    struct TRelationship
    {
        QByteArray Type;
        QByteArray Target;
    };
    using TRelationships = std::map<QByteArray, TRelationship>;

    // The relationships of the archive member Part, their targets resolved to member names.
    TRelationships ReadRelationships(const QByteArray &Part) const;
    // Each reads the archive member Part.
    void ReadWorkbookPart(const QByteArray &Part, const TRelationships &Relationships);
    void ReadStyles(const QByteArray &Part);
    void ReadSharedStrings(const QByteArray &Part);

    QString FFileName;
    zip_t *FZip = nullptr;
    // Per sheet (in workbook order): the archive member of its cells.
    std::vector<QByteArray> FSheetParts;
    std::vector<QString> FSharedStrings;
};

} // namespace ferrolin
