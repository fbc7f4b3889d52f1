// The Access source: the tables of each .mdb or .accdb file that SourceFile or FilesMask finds,
// through the Access ODBC driver (MDBTools here, which reads and never writes).

#include "foundation/ZelToolsConnectionStrings.h"
#include "odbc/ODBCUnCatalogue.h"
#include "reader/SourceRead.h"
#include "reader/sources/OdbcSource.h"

namespace ferrolin {

const TSourceKind &AccessSourceKind()
{
    // The lambda runs once, on the first call; later calls return the same object, so references
    // to the entry stay valid.
    static const TSourceKind kind = [] {
        TSourceKind entry;
        entry.Keyword = QStringLiteral("ACCESS");
        entry.ListCatalogue = [](const TReaderConnection &C, const TCatalogueListing &Listing,
                                 QStringList &List) {
            // With no file named there is no database to ask: List stays unchanged and no error is
            // raised.
            if (C.SourceFile.isEmpty())
                return;
            QString error;
            RaiseUnlessListed(OdbcListTables(ReaderOdbcConnectionString(C), QString(), QString(), List, error,
                                             Listing.ShowSystemTables),
                              error);
        };
        entry.TestConnection = [](const TReaderConnection &C) {
            // The session exists only for the attempt to connect and is gone when the lambda ends.
            // TimpDM::TestRConnection takes a normal return as success, so a failure has to leave
            // as an exception.
            TOdbcSession session(ReaderOdbcConnectionString(C), QString(), QString());
        };
        entry.Editor.SampleReadsFile = true;
        entry.Editor.ShowsFile = true;
        entry.Editor.EditsFile = true;
        entry.Editor.ShowsTables = true;
        entry.Image = 48;
        entry.Kind = dsAccess;
        entry.Drive = TSourceDrive::FileTables;
        entry.Place = TSourcePlace::SourceFile;
        entry.Read = &ReadODBC;
        // TimpDM::GetTablesListR prefers ListCatalogue, which is set above, so it does not come
        // through this callback.
        entry.ListTables = &ListSourceTables;
        // A reference, so the settings below land in the entry that is returned.
        TSourceForm &form = entry.Form;
        form.Caption = QStringLiteral("Access Database(s)");
        form.Order = 7;
        form.Page = TSourcePage::File;
        form.PageHeight = 115;
        form.Show({scAccessVersion, scFileMask, scTimeout, scLogon, scUpdateList, scBrowseData});
        // Captions and patterns alternate between the bars; the semicolon joins two patterns under
        // one caption, so .mdb and .accdb files show together.
        form.FileFilter = QStringLiteral("Access Databases|*.mdb;*.accdb|All files (*.*)|*.*");
        form.ListsOnLoad = true;
        form.EditorListsOnLoad = true;
        form.CheckTablesOrSelect();
        form.Check(TSourceCheckField::SourceFile,
                   QStringLiteral("Please provide Source Access Database Name"));
        return entry;
    }();
    return kind;
}

} // namespace ferrolin
