// The kinds that have no reader on this platform (BDE, Twitter, rows entered by the user, and the
// kinds that are only values of the enumeration: the insert kind, SMS, Tableau extracts): each fails
// at connect naming its kind, and keeps its entry so that a package of the kind opens, shows its
// settings and is saved as it was, and so that the kind keeps its picture and file filter.

#include "foundation/ZelException.h"
#include "foundation/ZelToolsEnums.h"
#include "reader/SourceRead.h"
#include "reader/sources/OdbcSource.h"

namespace ferrolin {

namespace {

TSourceKind UnavailableKind(TDataSourceType Type)
{
    TSourceKind entry;
    entry.Kind = Type;
    entry.Drive = TSourceDrive::Tables;
    entry.Place = TSourcePlace::Server;
    entry.Connect = [](TSourceRead &Source, QString &Error) {
        Error = NotAvailableText(Source.Connection().ConnectionType);
        return false;
    };
    entry.Read = &ReadODBC;
    return entry;
}

} // namespace

const TSourceKind &BdeSourceKind()
{
    static const TSourceKind kind = [] {
        TSourceKind entry = UnavailableKind(dsBDE);
        entry.Keyword = QStringLiteral("BDE");
        entry.TestConnection = [](const TReaderConnection &) {
            throw EZelError(QStringLiteral("The BDE is not available on this platform"));
        };
        entry.Editor.ShowsTables = true;
        entry.Image = 202;
        TSourceForm &form = entry.Form;
        form.Caption = QStringLiteral("BDE");
        form.Order = 36;
        form.Page = TSourcePage::BDE;
        form.PageHeight = 512;
        form.Show({scSourceDataTab, scUpdateList, scBrowseData});
        form.ServerList = QStringLiteral("BDE");
        form.Unavailable = QStringLiteral("The source kind BDE is not available on this platform");
        form.ListsOnLoad = true;
        form.CheckTablesOrSelect();
        form.Check(TSourceCheckField::BDEDriver, QStringLiteral("Please provide Driver Name"));
        return entry;
    }();
    return kind;
}

const TSourceKind &TwitterSourceKind()
{
    static const TSourceKind kind = [] {
        TSourceKind entry = UnavailableKind(dsTwitter);
        entry.Keyword = QStringLiteral("TWITTER");
        TSourceForm &form = entry.Form;
        form.Caption = QStringLiteral("Twitter");
        form.Order = 32;
        form.Show({scSourceDataTab, scUpdateList, scBrowseData});
        form.Hide({scConnectionTab});
        form.Unavailable = QStringLiteral("The source kind Twitter is not available on this platform");
        return entry;
    }();
    return kind;
}

const TSourceKind &EnteredSourceKind()
{
    static const TSourceKind kind = [] {
        TSourceKind entry = UnavailableKind(dsEntered);
        TSourceForm &form = entry.Form;
        form.Caption = QStringLiteral("Entered by the User");
        form.Order = 38;
        form.Hide({scConnectionTab});
        form.Hidden = true;
        return entry;
    }();
    return kind;
}

// The kinds that no dialog offers and no package keyword names: only their entry's facts are used.
const TSourceKind &InsertSourceKind()
{
    static const TSourceKind kind = [] {
        TSourceKind entry = UnavailableKind(dssInsert);
        entry.Image = 51;
        return entry;
    }();
    return kind;
}

const TSourceKind &SmsSourceKind()
{
    static const TSourceKind kind = [] {
        TSourceKind entry = UnavailableKind(dsSMS);
        entry.Image = 156;
        return entry;
    }();
    return kind;
}

const TSourceKind &TdeSourceKind()
{
    static const TSourceKind kind = [] {
        TSourceKind entry = UnavailableKind(dsTDE);
        entry.Image = 226;
        entry.Form.FileFilter = QStringLiteral("Tableau files|*.tde;*.tde");
        return entry;
    }();
    return kind;
}

} // namespace ferrolin
