// The host-application kind (dsApplication): the TAB-separated rows a host handed over, read in one
// go.

#include "reader/SourceRead.h"

namespace ferrolin {

const TSourceKind &ApplicationSourceKind()
{
    static const TSourceKind kind = [] {
        TSourceKind entry;
        entry.Keyword = QStringLiteral("APPLICATION");
        entry.Editor.ColumnCommands = true;
        entry.Kind = dsApplication;
        entry.Drive = TSourceDrive::Once;
        entry.Read = [](TSourceRead &Source) { Source.ReadApplicationData(); };
        TSourceForm &form = entry.Form;
        form.Caption = QStringLiteral("Application");
        form.Order = 37;
        form.Hide({scConnectionTab, scRestrictionsTab});
        form.Hidden = true;
        return entry;
    }();
    return kind;
}

} // namespace ferrolin
