// The pictures of the shared image list, from the Tango icon theme that the system installs, each
// index given the icon whose meaning fits it; the images of log lines and repository entries.

#include "ui/ZelImages.h"

#include "foundation/ZelException.h"

#include <QAbstractItemModel>
#include <QFile>

namespace ferrolin {

namespace {

// One line of the table that fills the shared list; the order of the lines does not matter, since
// each names its own index.
struct TImageFile
{
    // Must lie in 0..ImageCount - 1, because Image() writes to this place without a check.
    int Index;
    const char *File; // context/name below the theme's 16x16 folder
};

// Database kinds without a picture of their own share the server picture; files show their type.
constexpr TImageFile ImageFiles[] = {
    {imgOracle, "places/network-server"},
    {imgSqlServer, "places/server"},
    {imgOdbc, "devices/network-wired"},
    {imgScale, "actions/view-fullscreen"},
    {imgPrint, "actions/document-print"},
    {imgOpen, "actions/document-open"},
    {imgSave, "actions/document-save"},
    {imgSaveAs, "actions/document-save-as"},
    {imgCut, "actions/edit-cut"},
    {imgCopy, "actions/edit-copy"},
    {imgPaste, "actions/edit-paste"},
    {imgUndo, "actions/edit-undo"},
    {imgRedo, "actions/edit-redo"},
    {imgClear, "actions/edit-clear"},
    {imgSearch, "actions/edit-find"},
    {imgSearchNext, "actions/go-next"},
    {imgSearchPrevious, "actions/go-previous"},
    {imgReplace, "actions/edit-find-replace"},
    {imgRun, "actions/media-playback-start"},
    {imgPrintPreview, "actions/document-print-preview"},
    {imgRefresh, "actions/view-refresh"},
    {imgAddColumn, "actions/list-add"},
    {imgDeleteColumn, "actions/list-remove"},
    {imgProperties, "actions/document-properties"},
    {imgCheck, "apps/accessories-text-editor"},
    {imgAutoMap, "actions/go-jump"},
    {imgFilter, "actions/system-search"},
    {imgShowMapping, "actions/format-justify-fill"},
    {imgClearMapping, "actions/edit-delete"},
    {imgImport, "actions/go-bottom"},
    {imgClone, "actions/edit-copy"},
    {imgExcel, "mimetypes/x-office-spreadsheet"},
    {imgHelp, "apps/help-browser"},
    {imgInformation, "status/dialog-information"},
    {imgEmail, "actions/mail-message-new"},
    {imgDbf, "mimetypes/x-office-document"},
    {imgSearchInMenu, "actions/edit-find"},
    {imgFileSystem, "places/folder"},
    {imgFolder, "status/folder-open"},
    {imgExit, "actions/system-log-out"},
    {imgAbout, "status/dialog-information"},
    {imgStop, "actions/process-stop"},
    {imgWeb, "apps/internet-web-browser"},
    {imgRepository, "places/folder-saved-search"},
    {imgAccess, "mimetypes/x-office-address-book"},
    {imgEdit, "apps/accessories-text-editor"},
    {50, "mimetypes/text-x-generic"},
    {imgQueryPage, "apps/system-file-manager"},
    {imgLog, "mimetypes/text-x-generic"},
    {imgStopOnError, "status/dialog-error"},
    {54, "mimetypes/x-office-spreadsheet"},
    {imgSqlBuilder, "apps/system-file-manager"},
    {imgCalculation, "apps/accessories-calculator"},
    {imgVersionControl, "places/folder-remote"},
    {imgCheckIn, "actions/go-top"},
    {imgRevert, "actions/edit-undo"},
    {60, "mimetypes/text-html"},
    {imgReadOnly, "emblems/emblem-readonly"},
    {imgSchedule, "apps/office-calendar"},
    {63, "apps/system-users"},
    {64, "places/network-workgroup"},
    {65, "places/folder-remote"},
    {68, "mimetypes/text-x-script"},
    {71, "apps/internet-news-reader"},
    {77, "apps/system-users"},
    {imgDataPage, "mimetypes/x-office-spreadsheet"},
    {imgXml, "mimetypes/text-html"},
    {imgNextPage, "actions/go-next"},
    {imgPreviousPage, "actions/go-previous"},
    {127, "mimetypes/x-office-document-template"},
    {imgPrinterSetup, "devices/printer"},
    {imgFunction, "apps/accessories-calculator"},
    {136, "places/folder"},
    {138, "mimetypes/text-x-generic-template"},
    {imgText, "mimetypes/text-x-generic"},
    {imgPost, "actions/document-save"},
    {imgMru, "actions/document-open"},
    {148, "places/network"},
    {153, "apps/internet-mail"},
    {156, "devices/multimedia-player"},
    {164, "mimetypes/package-x-generic"},
    {165, "places/network-server"},
    {166, "places/network-server"},
    {167, "places/network-server"},
    {169, "apps/internet-web-browser"},
    {172, "devices/drive-harddisk"},
    {173, "devices/drive-removable-media"},
    {177, "status/network-transmit-receive"},
    {179, "apps/utilities-system-monitor"},
    {188, "mimetypes/x-office-spreadsheet-template"},
    {190, "mimetypes/x-office-spreadsheet"},
    {191, "apps/internet-news-reader"},
    {192, "apps/internet-web-browser"},
    {193, "apps/utilities-terminal"},
    {194, "apps/internet-mail"},
    {195, "apps/internet-group-chat"},
    {196, "apps/internet-web-browser"},
    {200, "mimetypes/text-html"},
    {202, "devices/drive-harddisk"},
    {imgSearchPanel, "actions/system-search"},
    {imgKeyword, "mimetypes/text-x-generic"},
    {imgTable, "mimetypes/x-office-spreadsheet"},
    {224, "status/network-receive"},
    {226, "mimetypes/image-x-generic"},
    {imgListItem, "actions/go-next"},
    {imgVerticalGrid, "actions/format-justify-fill"},
    {233, "mimetypes/x-office-presentation"},
    {234, "mimetypes/x-office-document"},
    {237, "apps/preferences-system-network-proxy"},
    {238, "mimetypes/text-x-script"},
};

// The position is the number LogImageIndex returns, so the order must stay information, warning,
// error.
constexpr const char *LogImageFiles[] = {"status/dialog-information", "status/dialog-warning",
                                         "status/dialog-error"};

// Prefers the file of the fixed Tango folder and falls back to the desktop's theme; where neither
// has the picture the result is an empty icon, not an error.
QIcon ThemeIcon(const char *File)
{
    const QString path =
        QStringLiteral("/usr/share/icons/Tango/16x16/") + QString::fromLatin1(File) + QStringLiteral(".png");
    if (QFile::exists(path))
        return QIcon(path);
    // Another theme of the desktop, by the same name.
    const QString name = QString::fromLatin1(File).section(QLatin1Char('/'), 1);
    // Theme look-ups take the bare name without its context: "places/network-server" is asked for
    // as "network-server".
    return QIcon::fromTheme(name);
}

struct TRepositoryImage
{
    // An index into the shared list; it shows a picture only if ImageFiles has a line for it.
    int Image;
    // A list of this kind does not own its numbers: they last as long as the static table below,
    // so a copy of an entry must not outlive it.
    std::initializer_list<int> Codes;
};

// Searched from the top, so a code placed in two entries would get the first one's picture. The
// codes follow no range: 390 to 392 and 421 give 50, while 394 to 396 and 431 give 68.
const TRepositoryImage RepositoryImages[] = {
    {3, {0, 3, 340, 341}},
    {1, {1, 330, 331}},
    {2, {2, 320, 321}},
    {173, {9, 322, 323}},
    {165, {4, 342, 343}},
    {166, {5, 344, 345}},
    {167, {6, 346, 347}},
    {148, {7, 300, 338, 339}},
    {172, {8, 348, 349}},
    {193, {332, 333}},
    {202, {334, 335}},
    {136, {100}},
    {127, {200}},
    {63, {310, 311}},
    {77, {312, 313}},
    {237, {314, 315}},
    {65, {350, 351}},
    {64, {360, 361, 700, 710, 711}},
    {164, {900}},
    {194, {362, 363}},
    {71, {370, 371}},
    {195, {372, 373}},
    {224, {374, 375}},
    {233, {376, 377}},
    {190, {378, 379}},
    {200, {380, 381}},
    {177, {382, 383}},
    {192, {384, 385}},
    {156, {386, 387}},
    {196, {388, 389}},
    {50, {390, 391, 392, 421}},
    {68, {394, 395, 396, 431}},
    {54, {397, 398, 399, 441}},
    {138, {400, 410, 411}},
    {51, {500, 510, 511}},
    {97, {600, 610, 611}},
    {60, {800, 810, 811}},
};

} // namespace

TZelImages &ZelImages()
{
    static TZelImages images;
    return images;
}

// The first call loads all pictures, whichever index it asks for; later calls only read the list.
// An icon not found then stays empty for the life of the object, as the list is no longer empty
// and no second try is made.
QIcon TZelImages::Image(int Index) const
{
    if (FImages.isEmpty()) {
        // Sized first, so that indexes without a line in the table hold empty icons and the writes
        // below find their place.
        FImages.resize(ImageCount);
        for (const TImageFile &file : ImageFiles)
            FImages[file.Index] = ThemeIcon(file.File);
    }
    return Index >= 0 && Index < ImageCount ? FImages.at(Index) : QIcon();
}

// Filled by appending, so the bound is the number of files and not a constant: 0 to 2 give a
// picture, -1 or 3 an empty icon.
QIcon TZelImages::LogImage(int Index) const
{
    if (FLogImages.isEmpty())
        for (const char *file : LogImageFiles)
            FLogImages.append(ThemeIcon(file));
    return Index >= 0 && Index < FLogImages.size() ? FLogImages.at(Index) : QIcon();
}

// Turns a place in the dialog's list into a shared index and lets Image() do the loading: place 7
// becomes 172, the hard disk picture.
QIcon TZelImages::ConnTypeImage(int Index) const
{
    constexpr int images[] = {1, 2, 3, 165, 166, 167, 148, 172, 173, 193, 202};
    return Index >= 0 && Index < int(std::size(images)) ? Image(images[Index]) : QIcon();
}

// Compares exactly, case included: "Error" gives 2, but "error" gives 0 like any other text.
int TZelImages::LogImageIndex(const QString &Status)
{
    if (Status == QLatin1String("Error"))
        return 2;
    if (Status == QLatin1String("Warning"))
        return 1;
    return 0;
}

// Looks for the column by its title, reads the cell as text and passes the number on to
// RepositoryImageIndex: a cell "331" gives image 1. An empty cell is no integer and throws,
// whereas an integer without a picture gives 0.
int GetFieldImageIndex(const QAbstractItemModel &DataSet, int Row, const QString &FieldName)
{
    int column = -1;
    // The second condition ends the search at the first matching title, so of two equal titles the
    // left one counts.
    for (int c = 0; c < DataSet.columnCount() && column < 0; ++c)
        if (DataSet.headerData(c, Qt::Horizontal).toString().compare(FieldName, Qt::CaseInsensitive) == 0)
            column = c;
    if (column < 0)
        throw EZelError(QStringLiteral("Field '%1' not found").arg(FieldName));
    bool ok = false;
    const QString text = DataSet.index(Row, column).data().toString();
    const qint64 code = text.trimmed().toLongLong(&ok);
    // Both values go into one arg() call, so a "%2" inside the cell's text is not taken for a
    // placeholder.
    if (!ok)
        throw EZelError(
            QStringLiteral("'%1' is not a valid integer value for field '%2'").arg(text, FieldName));
    return RepositoryImageIndex(code);
}

// The presence of the column decides, not its value: with an OBJECT_TYPE column whose cell is
// empty the call throws and CONNECTION_TYPE is not tried. With neither column the error names
// CONNECTION_TYPE.
int GetRecordImageIndex(const QAbstractItemModel &DataSet, int Row)
{
    for (int c = 0; c < DataSet.columnCount(); ++c)
        if (DataSet.headerData(c, Qt::Horizontal)
                .toString()
                .compare(QLatin1String("OBJECT_TYPE"), Qt::CaseInsensitive) == 0)
            return GetFieldImageIndex(DataSet, Row, QStringLiteral("OBJECT_TYPE"));
    return GetFieldImageIndex(DataSet, Row, QStringLiteral("CONNECTION_TYPE"));
}

int RepositoryImageIndex(qint64 Code)
{
    for (const TRepositoryImage &entry : RepositoryImages)
        for (int code : entry.Codes)
            if (code == Code)
                return entry.Image;
    // Index 0 has no line in ImageFiles, so Image(0) is an empty icon; a code such as 301 ends up
    // here.
    return 0;
}

} // namespace ferrolin
