// The DBF source: the dBASE tables (.dbf files) of the folder Directory, read by our own dBASE
// reader behind the cursor contract of the ODBC routine.

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "platform/dbf/DbfReader.h"
#include "reader/SourceRead.h"
#include "reader/sources/CursorRead.h"
#include "reader/sources/OdbcSource.h"

#include <QFileInfo>

namespace ferrolin {

namespace {

// The cursor lives for this one call. The column descriptions stay usable after it because
// ReadThroughCursor stores them through ColumnDescription, which drops the converter and the
// buffered values.
void ReadDbf(TSourceRead &Source)
{
    TDbfReader cursor;
    ReadThroughCursor(Source, cursor);
}

} // namespace

const TSourceKind &DbfSourceKind()
{
    // Built on the first call and kept for the rest of the program, so the reference returned
    // stays valid.
    static const TSourceKind kind = [] {
        TSourceKind entry;
        entry.Keyword = QStringLiteral("DBF");
        entry.ListCatalogue = [](const TReaderConnection &C, const TCatalogueListing &, QStringList &List) {
            List = DbfTableNames(C.Directory);
        };
        entry.TestConnection = [](const TReaderConnection &C) {
            // The path is tested with its macros expanded, while the message shows it as entered.
            // A path that leads to a file instead of a folder fails as well.
            if (!QFileInfo(ExpandPathMacros(C.Directory)).isDir())
                throw EZelError(QStringLiteral("The folder ") + C.Directory +
                                QStringLiteral(" does not exist"));
        };
        entry.Editor.ShowsDirectory = true;
        entry.Editor.EditsFile = true;
        entry.Editor.ShowsTables = true;
        entry.Image = 40;
        // ReadThroughCursor also looks for this type in the connection: with it, the source
        // directory is written to the log.
        entry.Kind = dsDbf;
        entry.Drive = TSourceDrive::Tables;
        entry.Place = TSourcePlace::Directory;
        entry.FilesInDirectory = true;
        entry.Read = &ReadDbf;
        entry.ListTables = &ListSourceTables;
        TSourceForm &form = entry.Form;
        form.Caption = QStringLiteral("DBF File(s)");
        form.Order = 8;
        form.Page = TSourcePage::Directory;
        form.PageHeight = 90;
        form.Show({scTimeout, scUpdateList, scBrowseData});
        form.Hide({scDirectorySubdirectories});
        form.ListsOnLoad = true;
        form.EditorListsOnLoad = true;
        form.CheckTablesOrSelect();
        form.Check(TSourceCheckField::Directory, QStringLiteral("Please provide Source Directory name"));
        return entry;
    }();
    return kind;
}

} // namespace ferrolin
