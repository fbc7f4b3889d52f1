// The data reader properties dialog: loading a reader configuration into the controls, building one
// from them, and the checks of the OK button.
//
// Each field is stored from the control that the kind shows for it; a field no control of the kind
// shows keeps the value it came with, except TLS, which only the mail kinds, MySQL/PostgreSQL and
// the FTP list set: for every other kind it is 0, so a choice made for one kind never travels into
// another. A kind that has no button of its own is kept as it came.

#include "editor/ReaderPropUi.h"

#include "foundation/ZelException.h"
#include "reader/SourceKind.h"
#include "ui/TextEditorFrameUn.h"
#include "ui/ZelFileNameEdit.h"
#include "ui/ZelListText.h"
#include "ui/ZelPrompts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

namespace ferrolin {

namespace {

// Rows come back in display order, which matters to Connection(): it takes the first chosen table
// as Table when the old one is gone. An empty list gives an empty result.
QStringList Items(const QListWidget *List)
{
    QStringList items;
    for (int i = 0; i < List->count(); ++i)
        items.append(List->item(i)->text());
    return items;
}

// The entries of a list text, empty entries dropped.
QStringList ListEntries(const QString &Text, QChar Separator)
{
    QStringList entries = SplitListText(Text, Separator);
    // removeAll() compares by content, so the null string given here matches empty entries too.
    // Entries of blanks stay, as nothing is trimmed.
    entries.removeAll(QString());
    return entries;
}

// Puts a stored number into a spin box, cut to the range of that box. The parameter is 64 bits
// wide so that a large unsigned count is still positive when it is cut: 3000000000 ends at the
// maximum, while as an int it would turn negative and end at the minimum. Connection() reads the
// box back, so a number outside the range is stored in its cut form.
void SetSpin(QSpinBox *Spin, qint64 Value)
{
    Spin->setValue(int(std::clamp<qint64>(Value, Spin->minimum(), Spin->maximum())));
}

// Checks exactly the button of Index among Buttons; none for an index outside them.
template<size_t N>
void CheckIndex(QRadioButton *(&Buttons)[N], qint32 Index)
{
    for (size_t i = 0; i < N; ++i) {
        // Qt refuses to uncheck the checked button of an exclusive set, so exclusivity is lifted
        // around the change. Without this an index such as -1 would leave the old button checked
        // instead of clearing them all.
        Buttons[i]->setAutoExclusive(false);
        Buttons[i]->setChecked(qint32(i) == Index);
        Buttons[i]->setAutoExclusive(true);
    }
}

// Checks one of two or three exclusive buttons, or none of them.
void CheckOne(std::initializer_list<QRadioButton *> Buttons, QRadioButton *Checked)
{
    // Passing nullptr as Checked matches no button and clears them all; SetConnection() uses that
    // for data port numbers that fit none of the three choices.
    for (QRadioButton *button : Buttons) {
        button->setAutoExclusive(false);
        button->setChecked(button == Checked);
        button->setAutoExclusive(true);
    }
}

// Turns a stored number into a combo box index, with -1 (nothing selected) for a number that has
// no entry: with 3 entries, 2 stays 2 and 3 becomes -1. Connection() leaves the file encoding and
// the Access version alone at -1, but stores a TLS mode as 0.
int ComboIndex(qint32 Value, int Count)
{
    return Value >= 0 && Value < Count ? int(Value) : -1;
}

} // namespace

// Loads a configuration into the controls. The whole value is kept in FConnection first, because
// Connection() starts from that copy and so preserves what has no control. Controls of kinds that
// are not selected are filled as well, often several from one field, so switching the kind shows
// the loaded value there too.
void TReaderPropFrm::SetConnection(const TReaderConnection &Value)
{
    FConnection = Value;
    const TReaderConnection &c = FConnection;
    // The flag is up only while the kind buttons are toggled; cbDataProviderChange() is then
    // called once, explicitly, after the flag is down.
    FLoading = true;
    // The group must be non-exclusive here, or a kind without a button could not clear the
    // previously checked one. With none checked, checkedId() is -1 and Connection() keeps the
    // loaded ConnectionType.
    FKindGroup->setExclusive(false);
    for (const auto &[kind, button] : FKindButtons)
        button->setChecked(kind == c.ConnectionType);
    FKindGroup->setExclusive(true);
    FLoading = false;
    cbDataProviderChange();
    // Taken only after the kind has been set, since the choice of the file text below and the
    // table listing at the end depend on the form of the new kind.
    const TSourceForm &form = Form();

    Ui->eDescription->setText(c.Description);
    Ui->cbUseTablesMask->setChecked(c.UseTablesMask);
    Ui->eTablesMask->setText(c.TablesMask);
    // One flag and one mask feed the controls of several pages; Connection() reads back only the
    // control of the page or tab in use. The FTP page has a mask but no check box, so UseFilesMask
    // is not touched there.
    for (QCheckBox *use : {Ui->cbTextUseMask, Ui->cbFileUseMask, Ui->cbDirUseMask})
        use->setChecked(c.UseFilesMask);
    for (QLineEdit *mask : {Ui->eTextMask, Ui->eFileMask, Ui->eDirMask, Ui->eFtpMask})
        mask->setText(c.FilesMask);
    // The file of a database kind is its database; older packages may hold it in one field only.
    Ui->fe->SetText(form.DatabaseIsFile && !c.Logon.Database.isEmpty() ? c.Logon.Database : c.SourceFile);
    Ui->eUrl->setText(c.SourceFile);
    Ui->de->SetText(c.Directory);
    Ui->eFtpDirectory->setText(c.Directory);
    for (QCheckBox *box : {Ui->cbTextSubdirectories, Ui->cbFileSubdirectories, Ui->cbDirSubdirectories})
        box->setChecked(c.SearchInSubdirectories);
    Ui->cbReadFileContent->setChecked(c.ReadFileContent);
    // An encoding beyond the entries of the combo box leaves it without a selection, which
    // Connection() takes as "keep the loaded one".
    Ui->cbFileEncoding->setCurrentIndex(ComboIndex(c.TextLayout.FileEncoding, Ui->cbFileEncoding->count()));
    CheckOne({Ui->rbFixed, Ui->rbDelimited}, c.TextLayout.Delimited ? Ui->rbDelimited : Ui->rbFixed);
    Ui->cbDelimiter->setEditText(c.TextLayout.Delimiter);
    Ui->cbQuote->setEditText(c.TextLayout.Quote);
    Ui->lbSelectedTerminators->clear();
    Ui->lbSelectedTerminators->addItems(ListEntries(c.LineTerminator, QLatin1Char(',')));
    SetSpin(Ui->seHeader, c.HeaderLines);
    SetSpin(Ui->seFooter, c.FooterLines);
    // The server text goes to three controls: the combo box, the connection string memo and the
    // FTP host. The page decides which one is read back.
    Ui->cbServer->setEditText(c.Logon.Server);
    Ui->mConnectionString->setPlainText(c.Logon.Server);
    Ui->eFtpHost->setText(c.Logon.Server);
    Ui->cbDatabase->setEditText(c.Logon.Database);
    Ui->eUserName->setText(c.Logon.UserName);
    Ui->ePassword->setText(c.Logon.Password);
    CheckOne({Ui->rbTables, Ui->rbSelect}, c.IsTable ? Ui->rbTables : Ui->rbSelect);
    Ui->lbSourceTables->clear();
    Ui->lbSourceTables->addItems(ListEntries(c.Tables, QLatin1Char(';')));
    RememberPickedTables();
    FMaskShown = false;
    // Both single-table pages are filled from Table, not from Tables; on saving, those pages write
    // the same text to both fields.
    Ui->cbSpreadsheet->setEditText(c.Table);
    Ui->cbSlemmaSource->setEditText(c.Table);
    Ui->seSelect->SetText(c.SelectStatement);
    Ui->cbShowSystemTables->setChecked(c.ShowSystemTables);
    Ui->cbDisableBulkFetch->setChecked(c.DisableBulkFetch);
    Ui->cbCountRecords->setChecked(c.CountRecords);
    Ui->gbPivot->setChecked(c.CrossTable);
    SetSpin(Ui->seFirstField, c.FirstField);
    SetSpin(Ui->seBlocks, c.Blocks);
    SetSpin(Ui->seBlockLength, c.BlockLength);
    Ui->cbRDelimiter->setEditText(c.RDelimiter);
    Ui->cbRQuote->setEditText(c.RQuote);
    Ui->cbRIncludeReaderName->setChecked(c.RIncludeReaderName);
    Ui->cbVersion->setCurrentIndex(ComboIndex(c.AccessVersion, Ui->cbVersion->count()));
    SetSpin(Ui->sePort, c.Logon.Port);
    SetSpin(Ui->seFtpPort, c.Logon.Port);
    SetSpin(Ui->seDataPort, c.DataPort);
    SetSpin(Ui->seDataPortFrom, c.DataPortFrom);
    SetSpin(Ui->seDataPortTo, c.DataPortTo);
    // The sum is made in 64 bits so that two large port numbers cannot overflow. Port, from and to
    // of 0, 0, 0 check Auto; 2000, 0, 0 check One; 0, 5000, 5010 check Range. A mix such as 2000,
    // 5000, 5010 checks none, and Connection() then keeps all three numbers.
    const qint64 range = qint64(c.DataPortFrom) + c.DataPortTo;
    QRadioButton *dataPort = nullptr;
    if (c.DataPort == 0 && range == 0)
        dataPort = Ui->rbDataPortAuto;
    else if (c.DataPort > 0 && range == 0)
        dataPort = Ui->rbDataPortOne;
    else if (c.DataPort == 0 && range > 0)
        dataPort = Ui->rbDataPortRange;
    CheckOne({Ui->rbDataPortAuto, Ui->rbDataPortOne, Ui->rbDataPortRange}, dataPort);
    ApplyDataPortChoice();
    Ui->cbPassive->setChecked(c.Passive);
    Ui->cbKeepAlive->setChecked(c.KeepAlive);
    Ui->cbUseHostCommand->setChecked(c.UseHostCommand);
    Ui->cbAutoLogin->setChecked(c.AutoLogin);
    CheckOne({Ui->rbReadAllTables, Ui->rbReadFirstTables},
             c.ReadAllTables ? Ui->rbReadAllTables : Ui->rbReadFirstTables);
    SetSpin(Ui->seTablesToRead, c.NoOfTablesToRead);
    CheckOne({Ui->rbReadAllData, Ui->rbReadFirstRecords},
             c.ReadAllData ? Ui->rbReadAllData : Ui->rbReadFirstRecords);
    SetSpin(Ui->seRecordsToRead, c.NoOfRecordsToRead);
    // One TLS mode is shown in three ways: as an entry of two combo boxes and as a check box that
    // is set for mode 1 only. Mode 2 therefore leaves the check box clear, and a kind that uses
    // the check box would store 0.
    Ui->cbEncryption->setCurrentIndex(ComboIndex(c.Tls.Mode, Ui->cbEncryption->count()));
    Ui->cbUseSSL->setChecked(c.Tls.Mode == 1);
    Ui->cbServerType->setCurrentIndex(ComboIndex(c.Tls.Mode, Ui->cbServerType->count()));
    SetSpin(Ui->seTimeout, c.Logon.TimeOut);
    Ui->cbTableTag->setEditText(c.Xml.TableTag);
    Ui->cbRecordTag->setEditText(c.Xml.RecordTag);
    Ui->cbTransformXML->setChecked(c.XMLTransformationType == xttXSLT);
    Ui->cbIgnoreTags->setChecked(c.Xml.IgnoreTags);
    Ui->feSSLKey->SetText(c.Tls.Key);
    Ui->feSSLCert->SetText(c.Tls.Cert);
    Ui->feSSLCACert->SetText(c.Tls.CACert);
    Ui->cbFileUnicode->setChecked(c.Driver.UseUnicode);
    Ui->cbServerUnicode->setChecked(c.Driver.UseUnicode);
    Ui->cbCompression->setChecked(c.Driver.Compress);
    SetSpin(Ui->seSheetNo, c.GoogleSpreadSheetNo);
    // The service kinds share one id and one secret, shown in a separate pair of edits for each.
    // Connection() picks the pair by page.
    for (QLineEdit *id : {Ui->eConsumerKey, Ui->eGoogleClientId, Ui->eAppId})
        id->setText(c.Service.Client_id);
    for (QLineEdit *secret : {Ui->eConsumerSecret, Ui->eGoogleClientSecret, Ui->eSlemmaSecret})
        secret->setText(c.Service.Client_Secret);
    Ui->eSecurityToken->setText(c.Service.Security_Token);
    Ui->ePermanentToken->setText(c.Service.Security_Token);
    Ui->cbEnvironment->setEditText(c.Service.Environment);
    Ui->cbUseQueryAll->setChecked(c.UseQueryAll);
    Ui->eEmail->setText(c.Email);
    Ui->eSearchString->setText(c.SearchString);
    Ui->feResponseFile->SetText(c.ResponseFile);
    Ui->cbBDEDriver->setEditText(c.Driver.BDEDriver);
    const QStringList parameters = ListEntries(c.Driver.BDEParameters, QLatin1Char(','));
    // The rows have to exist before setItem() can fill them. Setting the count also drops surplus
    // rows of a configuration loaded earlier.
    Ui->gBDEParameters->setRowCount(int(parameters.size()));
    for (int i = 0; i < parameters.size(); ++i) {
        // Only the first equals sign splits, so a value may contain more of them: "A=b=c" gives
        // the name "A" and the value "b=c". Without any sign the index is -1, left(-1) returns the
        // whole text as the name, and the value cell is empty; Connection() would write such an
        // entry back as "A=".
        const qsizetype equals = parameters[i].indexOf(QLatin1Char('='));
        Ui->gBDEParameters->setItem(i, 0, new QTableWidgetItem(parameters[i].left(equals)));
        Ui->gBDEParameters->setItem(
            i, 1, new QTableWidgetItem(equals < 0 ? QString() : parameters[i].mid(equals + 1)));
    }
    Ui->cbBasicAuthentication->setChecked(c.Service.BasicAuthentication);
    Ui->eProxyServer->setText(c.Proxy.Server);
    SetSpin(Ui->seProxyPort, c.Proxy.Port);
    Ui->eProxyUserName->setText(c.Proxy.UserName);
    Ui->eProxyPassword->setText(c.Proxy.Password);
    Ui->eQueueName->setText(c.QueueName);
    // A source number without a button checks none of them, and Connection() then leaves ADSource
    // as it was.
    CheckIndex(Ui->rbADSource, c.ADSource);
    Ui->cbADUseMask->setChecked(c.ADUseMask);
    Ui->eADMask->setText(c.ADMask);
    Ui->cbReduceMemory->setChecked(c.ReduceMemory);
    Ui->cbHasRootNode->setChecked(c.Xml.HasRootNode);
    Ui->eRootNode->setText(c.Xml.RootNode);
    ChooseSourcePage();

    // Comes last, when the controls above already carry the new configuration.
    if (form.ListsOnLoad)
        UpdateTablesList();
}

// Builds a configuration from the controls on top of the one in FConnection, so a field that is
// not assigned below survives. The result is also written back to FConnection: calling this is not
// a pure read, and the next call starts from what this one found.
TReaderConnection TReaderPropFrm::Connection()
{
    TReaderConnection c = FConnection;
    // checkedId() is -1 when no kind button is checked; the type from FConnection then stands.
    const int checked = FKindGroup->checkedId();
    if (checked >= 0)
        c.ConnectionType = TDataSourceType(checked);
    const TSourceForm &form = Form();
    const TSourcePage page = form.Page;

    c.Description = Ui->eDescription->text();
    c.UseTablesMask = Ui->cbUseTablesMask->isChecked();
    c.TablesMask = Ui->eTablesMask->text();
    // The order of the branches counts: a kind with the text tab takes its mask from there,
    // whatever its page is. If no branch applies, flag and mask keep their values from
    // FConnection.
    if (form.Shown(scTextTab)) {
        c.UseFilesMask = Ui->cbTextUseMask->isChecked();
        c.FilesMask = Ui->eTextMask->text();
    } else if (page == TSourcePage::File && form.Shown(scFileMask)) {
        c.UseFilesMask = Ui->cbFileUseMask->isChecked();
        c.FilesMask = Ui->eFileMask->text();
    } else if (page == TSourcePage::Directory && form.Shown(scDirectoryMask)) {
        c.UseFilesMask = Ui->cbDirUseMask->isChecked();
        c.FilesMask = Ui->eDirMask->text();
    } else if (page == TSourcePage::FTP) {
        c.FilesMask = Ui->eFtpMask->text();
    }
    c.SourceFile = page == TSourcePage::Url ? Ui->eUrl->text() : Ui->fe->Text();
    c.Directory = page == TSourcePage::FTP ? Ui->eFtpDirectory->text() : Ui->de->Text();
    // The same choice of control as for the mask, but with a different ending: a kind that shows
    // none of the three boxes stores false rather than the loaded value.
    if (form.Shown(scTextTab))
        c.SearchInSubdirectories = Ui->cbTextSubdirectories->isChecked();
    else if (page == TSourcePage::File && form.Shown(scFileSubdirectories))
        c.SearchInSubdirectories = Ui->cbFileSubdirectories->isChecked();
    else if (page == TSourcePage::Directory && form.Shown(scDirectorySubdirectories))
        c.SearchInSubdirectories = Ui->cbDirSubdirectories->isChecked();
    else
        c.SearchInSubdirectories = false;
    c.ReadFileContent = Ui->cbReadFileContent->isChecked();
    // The two UTF-32 encodings are not offered: a package that has one keeps it.
    if (Ui->cbFileEncoding->currentIndex() >= 0)
        c.TextLayout.FileEncoding = TZelFileEncoding(Ui->cbFileEncoding->currentIndex());
    c.TextLayout.Delimited = Ui->rbDelimited->isChecked();
    c.TextLayout.Delimiter = Ui->cbDelimiter->currentText();
    c.TextLayout.Quote = Ui->cbQuote->currentText();
    c.LineTerminator = ListText(Items(Ui->lbSelectedTerminators), QLatin1Char(','));
    c.HeaderLines = quint32(Ui->seHeader->value());
    c.FooterLines = quint32(Ui->seFooter->value());
    // All three controls were loaded with the same server text, so only an edit in the control of
    // the current page changes the field.
    if (page == TSourcePage::ConnectionString)
        c.Logon.Server = Ui->mConnectionString->toPlainText();
    else if (page == TSourcePage::FTP)
        c.Logon.Server = Ui->eFtpHost->text();
    else
        c.Logon.Server = Ui->cbServer->currentText();
    // For a kind whose database is a file, the text of the file edit lands here as well as in
    // SourceFile, unless the URL page supplies SourceFile.
    c.Logon.Database = form.DatabaseIsFile ? Ui->fe->Text() : Ui->cbDatabase->currentText();
    c.Logon.UserName = Ui->eUserName->text();
    c.Logon.Password = Ui->ePassword->text();
    c.IsTable = Ui->rbTables->isChecked();
    // These two pages name a single source, so Tables is set to the same text as Table and the
    // table list is not consulted.
    if (page == TSourcePage::Google || page == TSourcePage::Slemma) {
        c.Table = (page == TSourcePage::Google ? Ui->cbSpreadsheet : Ui->cbSlemmaSource)->currentText();
        c.Tables = c.Table;
    } else {
        const QStringList chosen = Items(Ui->lbSourceTables);
        c.Tables = ListText(chosen, QLatin1Char(';'));
        // Table must be one of the chosen tables. It stays if the list still has it in any letter
        // case: "Orders" survives a list of "customers" and "orders". With "Items" and "Customers"
        // it becomes "Items", the first row, and an empty list clears it.
        if (chosen.isEmpty())
            c.Table.clear();
        else if (!chosen.contains(c.Table, Qt::CaseInsensitive))
            c.Table = chosen.first();
    }
    c.SelectStatement = Ui->seSelect->Text().trimmed();
    c.ShowSystemTables = Ui->cbShowSystemTables->isChecked();
    c.DisableBulkFetch = Ui->cbDisableBulkFetch->isChecked();
    c.CountRecords = Ui->cbCountRecords->isChecked();
    c.CrossTable = Ui->gbPivot->isChecked();
    c.FirstField = quint32(Ui->seFirstField->value());
    c.Blocks = quint32(Ui->seBlocks->value());
    c.BlockLength = quint32(Ui->seBlockLength->value());
    c.RDelimiter = Ui->cbRDelimiter->currentText();
    c.RQuote = Ui->cbRQuote->currentText();
    c.RIncludeReaderName = Ui->cbRIncludeReaderName->isChecked();
    if (Ui->cbVersion->currentIndex() >= 0)
        c.AccessVersion = TAccessVersion(Ui->cbVersion->currentIndex());
    // Both spin boxes were loaded from the same port but may have different ranges, so the one
    // belonging to the page has to be read.
    c.Logon.Port = page == TSourcePage::FTP ? Ui->seFtpPort->value() : Ui->sePort->value();
    if (page == TSourcePage::FTP) {
        // The numbers follow the chosen button; with none chosen they stay as they were.
        const bool none = !Ui->rbDataPortAuto->isChecked() && !Ui->rbDataPortOne->isChecked() &&
                          !Ui->rbDataPortRange->isChecked();
        // Numbers that do not belong to the chosen button are zeroed, because SetConnection()
        // recognises the choice by which numbers are zero. With Range checked and the boxes at
        // 2000, 5000 and 5010, the stored values are 0, 5000 and 5010, which check Range again on
        // loading.
        c.DataPort = none || Ui->rbDataPortOne->isChecked() ? Ui->seDataPort->value() : 0;
        c.DataPortFrom = none || Ui->rbDataPortRange->isChecked() ? Ui->seDataPortFrom->value() : 0;
        c.DataPortTo = none || Ui->rbDataPortRange->isChecked() ? Ui->seDataPortTo->value() : 0;
        c.Passive = Ui->cbPassive->isChecked();
        c.KeepAlive = Ui->cbKeepAlive->isChecked();
        c.UseHostCommand = Ui->cbUseHostCommand->isChecked();
        c.AutoLogin = Ui->cbAutoLogin->isChecked();
    }
    c.ReadAllTables = Ui->rbReadAllTables->isChecked();
    c.NoOfTablesToRead = quint32(Ui->seTablesToRead->value());
    c.ReadAllData = Ui->rbReadAllData->isChecked();
    c.NoOfRecordsToRead = quint32(Ui->seRecordsToRead->value());
    // The first control the form shows wins. A combo box without a selection reports -1, and
    // std::max turns that into mode 0.
    if (form.Shown(scEncryption))
        c.Tls.Mode = std::max(Ui->cbEncryption->currentIndex(), 0);
    else if (form.Shown(scSsl))
        c.Tls.Mode = Ui->cbUseSSL->isChecked() ? 1 : 0;
    else if (page == TSourcePage::FTP)
        c.Tls.Mode = std::max(Ui->cbServerType->currentIndex(), 0);
    else
        c.Tls.Mode = 0;
    c.Logon.TimeOut = Ui->seTimeout->value();
    c.Xml.TableTag = Ui->cbTableTag->currentText();
    c.Xml.RecordTag = Ui->cbRecordTag->currentText();
    c.XMLTransformationType = Ui->cbTransformXML->isChecked() ? xttXSLT : xttNone;
    c.Xml.IgnoreTags = Ui->cbIgnoreTags->isChecked();
    c.Tls.Key = Ui->feSSLKey->Text();
    c.Tls.Cert = Ui->feSSLCert->Text();
    c.Tls.CACert = Ui->feSSLCACert->Text();
    // Two check boxes stand for one flag, and the file one takes precedence. A kind that shows
    // neither stores false, not the loaded value.
    if (form.Shown(scFileUnicode))
        c.Driver.UseUnicode = Ui->cbFileUnicode->isChecked();
    else if (form.Shown(scSsl))
        c.Driver.UseUnicode = Ui->cbServerUnicode->isChecked();
    else
        c.Driver.UseUnicode = false;
    c.Driver.Compress = Ui->cbCompression->isChecked();
    c.GoogleSpreadSheetNo = Ui->seSheetNo->value();
    // The last branch also serves the kinds that use no id or secret: its edits were loaded from
    // the same fields, so unedited values go back unchanged.
    if (page == TSourcePage::Google) {
        c.Service.Client_id = Ui->eGoogleClientId->text();
        c.Service.Client_Secret = Ui->eGoogleClientSecret->text();
    } else if (page == TSourcePage::Slemma) {
        c.Service.Client_id = Ui->eAppId->text();
        c.Service.Client_Secret = Ui->eSlemmaSecret->text();
    } else {
        c.Service.Client_id = Ui->eConsumerKey->text();
        c.Service.Client_Secret = Ui->eConsumerSecret->text();
    }
    c.Service.Security_Token =
        page == TSourcePage::Slemma ? Ui->ePermanentToken->text() : Ui->eSecurityToken->text();
    c.Service.Environment = Ui->cbEnvironment->currentText();
    c.UseQueryAll = Ui->cbUseQueryAll->isChecked();
    c.Email = Ui->eEmail->text();
    c.SearchString = Ui->eSearchString->text();
    c.ResponseFile = Ui->feResponseFile->Text();
    c.Driver.BDEDriver = Ui->cbBDEDriver->currentText();
    QStringList parameters;
    for (int row = 0; row < Ui->gBDEParameters->rowCount(); ++row) {
        // item() returns null for a cell that was never filled, so both cells are tested. A row
        // without a name is dropped, while a missing value still gives "name=".
        const QTableWidgetItem *name = Ui->gBDEParameters->item(row, 0);
        const QTableWidgetItem *value = Ui->gBDEParameters->item(row, 1);
        if (name && !name->text().isEmpty())
            parameters.append(name->text() + QLatin1Char('=') + (value ? value->text() : QString()));
    }
    c.Driver.BDEParameters = ListText(parameters, QLatin1Char(','));
    c.Service.BasicAuthentication = Ui->cbBasicAuthentication->isChecked();
    c.Proxy.Server = Ui->eProxyServer->text();
    c.Proxy.Port = Ui->seProxyPort->value();
    c.Proxy.UserName = Ui->eProxyUserName->text();
    c.Proxy.Password = Ui->eProxyPassword->text();
    c.QueueName = Ui->eQueueName->text();
    // Assigns only when a button is checked; with none checked the loaded number stays.
    for (int i = 0; i < 5; ++i)
        if (Ui->rbADSource[i]->isChecked())
            c.ADSource = i;
    c.ADUseMask = Ui->cbADUseMask->isChecked();
    c.ADMask = Ui->eADMask->text();
    c.ReduceMemory = Ui->cbReduceMemory->isChecked();
    c.Xml.HasRootNode = Ui->cbHasRootNode->isChecked();
    c.Xml.RootNode = Ui->eRootNode->text();
    // From here on FConnection holds the edited state, even if a check in OKBtnClick() then fails
    // and the dialog stays open.
    FConnection = c;
    return c;
}

// Brings the tab with the offending control to the front before the message appears. It does not
// close the dialog; OKBtnClick() returns through it and so never reaches accept().
void TReaderPropFrm::ShowCheckFailure(QWidget *Tab, const QString &Message)
{
    Ui->PageControl1->setCurrentWidget(Tab);
    Prompts().ShowError(Message);
}

// Collects the configuration once, runs the checks on that copy and accepts only if none fails.
// The first failure ends the run, so the order of the checks in the form decides which message is
// seen.
void TReaderPropFrm::OKBtnClick()
{
    if (Ui->PageControl1->isTabVisible(Ui->PageControl1->indexOf(Ui->tsODBC)))
        Ui->PageControl1->setCurrentWidget(Ui->tsODBC);
    const TReaderConnection c = Connection();
    if (DescriptionIsMandatory && c.Description.trimmed().isEmpty())
        return ShowCheckFailure(Ui->tsGeneral, QStringLiteral("Please provide the Description"));
    // A value of blanks names nothing: the checks look at values without their blanks.
    const auto empty = [](const QString &Value) { return Value.trimmed().isEmpty(); };
    // The form of the current kind lists which checks apply and supplies their messages. The
    // switch only decides whether a check fails and which tab to show, the connection tab tsODBC
    // unless a case names another.
    for (const TSourceCheck &check : Form().Checks) {
        bool failed = false;
        QWidget *tab = Ui->tsODBC;
        switch (check.Field) {
        case TSourceCheckField::Tables:
            // This check and the next depend on opposite values of IsTable, so a form can list
            // both and only the one for the chosen mode can fail.
            failed = c.IsTable && empty(c.Tables);
            tab = Ui->tsSourceData;
            break;
        case TSourceCheckField::SelectStatement:
            failed = !c.IsTable && empty(c.SelectStatement);
            tab = Ui->tsSourceData;
            break;
        case TSourceCheckField::OneTable:
            // Counts the rows of the list itself. An empty list passes here; demanding at least
            // one table is the work of the Tables check.
            failed = c.IsTable && Ui->lbSourceTables->count() > 1;
            tab = Ui->tsSourceData;
            break;
        case TSourceCheckField::Server:
            failed = empty(c.Logon.Server);
            break;
        case TSourceCheckField::DataBase:
            // For a kind whose database is a file, this is the text of the file edit, as
            // Connection() stored it.
            failed = empty(c.Logon.Database);
            break;
        case TSourceCheckField::Directory:
            failed = empty(c.Directory);
            break;
        case TSourceCheckField::SourceFile:
            failed = empty(c.SourceFile);
            break;
        case TSourceCheckField::XMLRecordTag:
            failed = empty(c.Xml.RecordTag);
            break;
        case TSourceCheckField::XMLTableTag:
            failed = empty(c.Xml.TableTag);
            break;
        case TSourceCheckField::Table:
            // Outside the two single-source pages Connection() takes Table from the chosen list,
            // so there an empty list is enough to fail this.
            failed = empty(c.Table);
            break;
        case TSourceCheckField::BDEDriver:
            failed = empty(c.Driver.BDEDriver);
            break;
        }
        if (failed)
            return ShowCheckFailure(tab, check.Message);
    }
    accept();
}

} // namespace ferrolin
