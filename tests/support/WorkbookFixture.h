#pragma once

// Workbooks for tests, written with libxlsxwriter (tests that include this link it), and a helper
// that rewrites one member of a written package (for what the writer cannot express, such as the
// 1904 date system).

#include <QByteArray>
#include <QString>

#include <xlsxwriter.h>
#include <zip.h>

#include <functional>
#include <stdexcept>

namespace ferrolin::test {

// A workbook being written; Close() (or the destructor) writes the file.
class TTestWorkbook
{
public:
    explicit TTestWorkbook(const QString &FileName)
        : FBook(workbook_new(FileName.toUtf8().constData()))
    {
        if (!FBook)
            throw std::runtime_error("workbook_new failed");
    }
    ~TTestWorkbook() { Close(); }
    TTestWorkbook(const TTestWorkbook &) = delete;
    TTestWorkbook &operator=(const TTestWorkbook &) = delete;

    lxw_workbook *Book() { return FBook; }
    lxw_worksheet *AddSheet(const char *Name) { return workbook_add_worksheet(FBook, Name); }
    lxw_format *NumberFormat(const char *Code)
    {
        lxw_format *format = workbook_add_format(FBook);
        format_set_num_format(format, Code);
        return format;
    }
    void Close()
    {
        if (FBook && workbook_close(FBook) != LXW_NO_ERROR)
            throw std::runtime_error("workbook_close failed");
        FBook = nullptr;
    }

private:
    lxw_workbook *FBook;
};

// Replaces the member Name of the zip archive FileName by Edit(its text).
inline void EditZipMember(const QString &FileName, const char *Name,
                          const std::function<QByteArray(QByteArray)> &Edit)
{
    int error = 0;
    zip_t *zip = zip_open(FileName.toUtf8().constData(), 0, &error);
    if (!zip)
        throw std::runtime_error("zip_open failed");
    zip_stat_t stat;
    zip_stat(zip, Name, 0, &stat);
    QByteArray text(qsizetype(stat.size), '\0');
    zip_file_t *file = zip_fopen(zip, Name, 0);
    zip_fread(file, text.data(), stat.size);
    zip_fclose(file);
    static QByteArray edited;
    edited = Edit(text);
    zip_source_t *source = zip_source_buffer(zip, edited.constData(), zip_uint64_t(edited.size()), 0);
    zip_file_add(zip, Name, source, ZIP_FL_OVERWRITE);
    if (zip_close(zip) != 0)
        throw std::runtime_error("zip_close failed");
}

} // namespace ferrolin::test
