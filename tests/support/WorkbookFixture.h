#pragma once

// Workbooks for tests, written with libxlsxwriter (tests that include this link it), and a helper
// that rewrites one member of a written package (for what the writer cannot express, such as the
// 1904 date system).

#include <QByteArray>
#include <QString>

#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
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

// Removes the member Name of the zip archive FileName.
inline void DeleteZipMember(const QString &FileName, const char *Name)
{
    int error = 0;
    zip_t *zip = zip_open(FileName.toUtf8().constData(), 0, &error);
    if (!zip)
        throw std::runtime_error("zip_open failed");
    const zip_int64_t index = zip_name_locate(zip, Name, 0);
    if (index < 0 || zip_delete(zip, zip_uint64_t(index)) != 0 || zip_close(zip) != 0)
        throw std::runtime_error("zip_delete failed");
}

// Replaces the member Name of the zip archive FileName by Head, Count times Unit, then Tail, made
// as the archive is written: a member of hundreds of megabytes without holding it in memory.
inline void RepeatZipMember(const QString &FileName, const char *Name, QByteArray Head, QByteArray Unit,
                            qint64 Count, QByteArray Tail)
{
    struct TRepeated
    {
        QByteArray Head, Unit, Tail;
        qint64 Count;
        qint64 Position = 0;
        qint64 Size() const { return Head.size() + Unit.size() * Count + Tail.size(); }
        char At(qint64 I) const
        {
            if (I < Head.size())
                return Head.at(I);
            I -= Head.size();
            if (I < Unit.size() * Count)
                return Unit.at(I % Unit.size());
            return Tail.at(I - Unit.size() * Count);
        }
    };
    auto *repeated = new TRepeated{std::move(Head), std::move(Unit), std::move(Tail), Count};
    const auto callback = [](void *State, void *Data, zip_uint64_t Length, zip_source_cmd_t Command) {
        auto *self = static_cast<TRepeated *>(State);
        switch (Command) {
        case ZIP_SOURCE_OPEN:
            self->Position = 0;
            return zip_int64_t(0);
        case ZIP_SOURCE_READ: {
            auto *to = static_cast<char *>(Data);
            const qint64 n = std::min<qint64>(qint64(Length), self->Size() - self->Position);
            for (qint64 i = 0; i < n;) {
                const qint64 at = self->Position + i;
                const qint64 inUnit = at - self->Head.size();
                // Within the copies of Unit, the rest of the copy at once.
                if (inUnit >= 0 && inUnit < self->Unit.size() * self->Count) {
                    const qint64 offset = inUnit % self->Unit.size();
                    const qint64 run = std::min(n - i, self->Unit.size() - offset);
                    std::memcpy(to + i, self->Unit.constData() + offset, size_t(run));
                    i += run;
                } else {
                    to[i++] = self->At(at);
                }
            }
            self->Position += n;
            return zip_int64_t(n);
        }
        case ZIP_SOURCE_STAT: {
            auto *stat = static_cast<zip_stat_t *>(Data);
            zip_stat_init(stat);
            stat->size = zip_uint64_t(self->Size());
            stat->valid |= ZIP_STAT_SIZE;
            return zip_int64_t(sizeof(zip_stat_t));
        }
        case ZIP_SOURCE_ERROR:
            static_cast<int *>(Data)[0] = 0;
            static_cast<int *>(Data)[1] = 0;
            return zip_int64_t(2 * sizeof(int));
        case ZIP_SOURCE_FREE:
            delete self;
            return zip_int64_t(0);
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                  ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            return zip_int64_t(0);
        }
    };
    int error = 0;
    zip_t *zip = zip_open(FileName.toUtf8().constData(), 0, &error);
    if (!zip)
        throw std::runtime_error("zip_open failed");
    zip_source_t *source = zip_source_function(zip, callback, repeated);
    zip_file_add(zip, Name, source, ZIP_FL_OVERWRITE);
    if (zip_close(zip) != 0)
        throw std::runtime_error("zip_close failed");
}

} // namespace ferrolin::test
