// The workbook export: one sheet, the column titles in row 1, then one row per grid row with each
// value in the cell type its kind asks for. libxlsxwriter writes the workbook into a private
// temporary folder; its bytes then replace the chosen file in one step.

#include "ui/ZelGridExport.h"

#include "foundation/ZelException.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTime>

#include <xlsxwriter.h>

namespace ferrolin {

namespace {

// The limits of a sheet and of a cell's text.
constexpr int MaxSheetRows = 1048576;
constexpr int MaxSheetColumns = 16384;
constexpr int MaxCellText = 32767;

class TWorkbookWriter
{
public:
    TWorkbookWriter(const QString &TempName, const QString &FileName)
        : FFileName(FileName)
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        FTempFolder = QFileInfo(TempName).absolutePath().toUtf8();
        options.tmpdir = FTempFolder.data();
        FBook = workbook_new_opt(TempName.toUtf8().constData(), &options);
        if (!FBook)
            throw EZelError(
                QStringLiteral("Cannot write file %1: the workbook could not be started.").arg(FileName));
        FSheet = workbook_add_worksheet(FBook, nullptr);
        FDate = Format("dd/mm/yyyy");
        FTime = Format("hh:mm:ss");
        FDateTime = Format("dd/mm/yyyy hh:mm:ss");
    }
    ~TWorkbookWriter()
    {
        if (FBook)
            workbook_close(FBook);
    }
    TWorkbookWriter(const TWorkbookWriter &) = delete;
    TWorkbookWriter &operator=(const TWorkbookWriter &) = delete;

    void Text(int Row, int Column, const QString &Value)
    {
        if (Value.isEmpty())
            return;
        if (Value.size() > MaxCellText)
            throw EZelError(
                QStringLiteral("Cannot write file %1: the value in row %2, column %3 has more than "
                               "%4 characters, more than a workbook cell holds.")
                    .arg(FFileName)
                    .arg(Row + 1)
                    .arg(Column + 1)
                    .arg(MaxCellText));
        Check(worksheet_write_string(FSheet, Row, lxw_col_t(Column), Value.toUtf8().constData(), nullptr));
    }

    void Value(int Row, int Column, const QVariant &Value)
    {
        if (!Value.isValid() || Value.isNull())
            return;
        switch (Value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::Double:
        case QMetaType::Float:
            Check(worksheet_write_number(FSheet, Row, lxw_col_t(Column), Value.toDouble(), nullptr));
            return;
        case QMetaType::QDate:
            Date(Row, Column, Value.toDate(), QTime(0, 0), FDate, Value);
            return;
        case QMetaType::QDateTime: {
            const QDateTime dateTime = Value.toDateTime();
            Date(Row, Column, dateTime.date(), dateTime.time(), FDateTime, Value);
            return;
        }
        case QMetaType::QTime: {
            const QTime time = Value.toTime();
            if (!time.isValid())
                return;
            Check(worksheet_write_number(FSheet, Row, lxw_col_t(Column),
                                         time.msecsSinceStartOfDay() / 86400000.0, FTime));
            return;
        }
        case QMetaType::Bool:
            Text(Row, Column, Value.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
            return;
        default:
            Text(Row, Column, Value.toString());
            return;
        }
    }

    void Close()
    {
        lxw_workbook *book = FBook;
        FBook = nullptr;
        Check(workbook_close(book));
    }

private:
    lxw_format *Format(const char *Code)
    {
        lxw_format *format = workbook_add_format(FBook);
        format_set_num_format(format, Code);
        return format;
    }

    // Workbooks count days from 1900; an earlier date has no number there and is written as text.
    void Date(int Row, int Column, const QDate &Day, const QTime &Time, lxw_format *Format,
              const QVariant &Value)
    {
        if (!Day.isValid())
            return;
        if (Day.year() < 1900) {
            Text(Row, Column, Value.toString());
            return;
        }
        const QTime time = Time.isValid() ? Time : QTime(0, 0);
        lxw_datetime when{Day.year(),  Day.month(),   Day.day(),
                          time.hour(), time.minute(), time.second() + time.msec() / 1000.0};
        Check(worksheet_write_datetime(FSheet, Row, lxw_col_t(Column), &when, Format));
    }

    void Check(lxw_error Error) const
    {
        if (Error != LXW_NO_ERROR)
            throw EZelError(QStringLiteral("Cannot write file %1: %2")
                                .arg(FFileName, QString::fromUtf8(lxw_strerror(Error))));
    }

    QString FFileName;
    QByteArray FTempFolder;
    lxw_workbook *FBook = nullptr;
    lxw_worksheet *FSheet = nullptr;
    lxw_format *FDate = nullptr;
    lxw_format *FTime = nullptr;
    lxw_format *FDateTime = nullptr;
};

} // namespace

void WriteGridXlsx(const TGridView &Grid, const QString &FileName)
{
    const int rows = Grid.Model->rowCount();
    if (rows + 1 > MaxSheetRows || Grid.Columns.size() > MaxSheetColumns)
        throw EZelError(
            QStringLiteral("Cannot write file %1: %2 rows and %3 columns do not fit on a workbook sheet.")
                .arg(FileName)
                .arg(rows)
                .arg(Grid.Columns.size()));
    QTemporaryDir folder;
    if (!folder.isValid())
        throw EZelError(QStringLiteral("Cannot write file %1: no temporary folder: %2")
                            .arg(FileName, folder.errorString()));
    const QString tempName = folder.filePath(QStringLiteral("export.xlsx"));
    {
        TWorkbookWriter book(tempName, FileName);
        for (int i = 0; i < Grid.Columns.size(); ++i)
            book.Text(0, i, GridTitle(Grid, Grid.Columns.at(i)));
        for (int row = 0; row < rows; ++row)
            for (int i = 0; i < Grid.Columns.size(); ++i)
                book.Value(row + 1, i, GridCellValue(Grid, row, Grid.Columns.at(i)));
        book.Close();
    }
    QFile written(tempName);
    if (!written.open(QIODevice::ReadOnly))
        throw EZelError(QStringLiteral("Cannot write file %1: %2").arg(FileName, written.errorString()));
    TExportTextFile file(FileName);
    while (!written.atEnd()) {
        const QByteArray chunk = written.read(1 << 20);
        if (chunk.isEmpty())
            throw EZelError(QStringLiteral("Cannot write file %1: %2").arg(FileName, written.errorString()));
        file.WriteBytes(chunk);
    }
    file.Commit();
}

} // namespace ferrolin
