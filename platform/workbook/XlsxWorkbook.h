#pragma once

// An .xlsx workbook (an Office Open XML package) read straight from its zip archive: the workbook
// part, its relationships, the styles and the shared strings are read when it opens; a sheet's
// cells are streamed from its part when the sheet is read, by a scanner of the sheet XML's narrow
// shape (XlsxSheetScanner) or, where it cannot vouch for the part, by libxml2's SAX parser.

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
    // The most a shared strings part may unpack to, and the most strings it may hold: past either
    // the workbook is refused rather than held in memory.
    static constexpr qint64 MaxSharedStringsBytes = 256 * 1024 * 1024;
    static constexpr qint64 MaxSharedStrings = 16 * 1024 * 1024;
    // What a part may unpack to: at most MaxPartRatio times its packed size (a workbook writer's
    // parts stay far below it), unless it stays within MinPartBound (as much as the shared strings
    // may hold: the ratio of a small part says little), and never more than MaxPartBytes. Past
    // them the workbook is refused: it is a bomb, however its cells stream.
    static constexpr qint64 MaxPartBytes = qint64(4) << 30;
    static constexpr qint64 MaxPartRatio = 200;
    static constexpr qint64 MinPartBound = MaxSharedStringsBytes;
    // The most text a cell's value may hold; past it the cell is damaged (a sheet cell holds at
    // most 32,767 characters).
    static constexpr qint64 MaxCellTextBytes = 16 * 1024 * 1024;

    // EZelError when the file is no readable workbook.
    explicit TXlsxWorkbook(const QString &FileName);
    ~TXlsxWorkbook() override;
    TXlsxWorkbook(const TXlsxWorkbook &) = delete;
    TXlsxWorkbook &operator=(const TXlsxWorkbook &) = delete;

    // The handler reads nothing else of this workbook (no ReadRows of it): the sheet's part unpacks
    // ahead on a thread of its own meanwhile, from the archive that every part shares.
    void ReadRows(int Sheet, const TWorkbookRowHandler &Handler) override;

private:
    class TSheetCells;
    class TSheetEvents;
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
    // Reads the sheet part Part with the scanner; false when it could not vouch for the part.
    bool ScanSheet(const QByteArray &Part, TSheetCells &Cells) const;

    // Shared string Index into Text; false for an index the table does not have.
    bool SharedString(size_t Index, QString &Text) const;

    QString FFileName;
    zip_t *FZip = nullptr;
    // Per sheet (in workbook order): the relationship that names the archive member of its cells,
    // and that member (empty when the relationship is not there).
    struct TSheetPart
    {
        QByteArray Relationship;
        QByteArray Part;
    };
    std::vector<TSheetPart> FSheetParts;
    // The shared strings part the relationships name but the archive does not hold: only a cell
    // that needs a string of it is damaged.
    QByteArray FMissingSharedStrings;
    // The shared strings end to end in UTF-8, and where each ends: one object per string would
    // take several times the part's size.
    QByteArray FSharedText;
    std::vector<quint32> FSharedEnds;
};

} // namespace ferrolin
