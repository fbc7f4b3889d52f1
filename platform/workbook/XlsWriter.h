#pragma once

// An .xls workbook (BIFF8) of one sheet, written cell by cell, rows in ascending order. The cells
// wait in a temporary file, since the workbook's shared strings come before its sheet; Close()
// writes the compound file with libgsf beside FileName and gives it that name once it is whole,
// so a failed write leaves an existing file as it was.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

namespace ferrolin {

class TXlsWriter
{
public:
    // The cell format of numbers without a format of their own.
    static constexpr int GeneralFormat = 15;

    // EZelError when the cells' temporary file cannot be made.
    TXlsWriter(const QString &FileName, const QString &SheetName);

    // The cell format of the number format Code ("dd/mm/yyyy"), for Number().
    int AddFormat(const QString &Code);

    // Row and Column count from 0; each EZelError for a cell past the sheet's last row or column
    // or before the last cell written, and for a text longer than a cell holds.
    void Text(int Row, int Column, const QString &Value);
    void Number(int Row, int Column, double Value, int Format = GeneralFormat);
    void Boolean(int Row, int Column, bool Value);

    // Writes the workbook; EZelError naming the file when it cannot.
    void Close();

private:
    void Cell(int Row, int Column, quint16 Type, const QByteArray &Data);
    // The records before the sheet's; SheetOffsetAt: where the sheet's offset is to be written.
    QByteArray Globals(qsizetype &SheetOffsetAt) const;
    QByteArray SharedStrings() const;
    void Flush();
    [[noreturn]] void Fail(const QString &What) const;

    QString FFileName;
    QString FSheetName;
    QStringList FFormats;
    QHash<QString, quint32> FStringIndex;
    QStringList FStrings;
    quint32 FStringUses = 0;
    QTemporaryFile FCells;
    QByteArray FPending;
    int FLastRow = -1;
    int FLastColumn = -1;
    int FFirstRow = -1;
    int FMinColumn = -1;
    int FMaxColumn = -1;
};

} // namespace ferrolin
