// The data reader properties dialog: loading a reader configuration into the controls, building one
// from them, and the checks of the OK button.
//
// Each field is stored from the control that the kind shows for it; a field no control of the kind
// shows keeps the value it came with, except TLS, which only the mail kinds, MySQL/PostgreSQL and
// the FTP list set: for every other kind it is 0, so a choice made for one kind never travels into
// another. A kind that has no button of its own is kept as it came.

#include "editor/ReaderPropUn.h"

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
    entries.removeAll(QString());
    return entries;
}

void SetSpin(QSpinBox *Spin, qint64 Value)
{
    Spin->setValue(int(std::clamp<qint64>(Value, Spin->minimum(), Spin->maximum())));
}

// Checks exactly the button of Index among Buttons; none for an index outside them.
template<size_t N>
void CheckIndex(QRadioButton *(&Buttons)[N], qint32 Index)
{
    for (size_t i = 0; i < N; ++i) {
        Buttons[i]->setAutoExclusive(false);
        Buttons[i]->setChecked(qint32(i) == Index);
        Buttons[i]->setAutoExclusive(true);
    }
}

// Checks one of two or three exclusive buttons, or none of them.
void CheckOne(std::initializer_list<QRadioButton *> Buttons, QRadioButton *Checked)
{
    for (QRadioButton *button : Buttons) {
        button->setAutoExclusive(false);
        button->setChecked(button == Checked);
        button->setAutoExclusive(true);
    }
}

int ComboIndex(qint32 Value, int Count)
{
    return Value >= 0 && Value < Count ? int(Value) : -1;
}

} // namespace

void TReaderPropFrm::SetConnection(const TReaderConnection &Value)
{
    FConnection = Value;
    const TReaderConnection &c = FConnection;
    FLoading = true;
    FKindGroup->setExclusive(false);
    for (const auto &[kind, button] : FKindButtons)
        button->setChecked(kind == c.ConnectionType);
    FKindGroup->setExclusive(true);
    FLoading = false;
    cbDataProviderChange();
    const TSourceForm &form = Form();

    eDescription->setText(c.Description);
    cbUseTablesMask->setChecked(c.UseTablesMask);
    eTablesMask->setText(c.TablesMask);
    for (QCheckBox *use : {cbTextUseMask, cbFileUseMask, cbDirUseMask})
        use->setChecked(c.UseFilesMask);
    for (QLineEdit *mask : {eTextMask, eFileMask, eDirMask, eFtpMask})
        mask->setText(c.FilesMask);
    // The file of a database kind is its database; older packages may hold it in one field only.
    fe->SetText(form.DatabaseIsFile && !c.Logon.Database.isEmpty() ? c.Logon.Database : c.SourceFile);
    eUrl->setText(c.SourceFile);
    de->SetText(c.Directory);
    eFtpDirectory->setText(c.Directory);
    for (QCheckBox *box : {cbTextSubdirectories, cbFileSubdirectories, cbDirSubdirectories})
        box->setChecked(c.SearchInSubdirectories);
    cbReadFileContent->setChecked(c.ReadFileContent);
    cbFileEncoding->setCurrentIndex(ComboIndex(c.TextLayout.FileEncoding, cbFileEncoding->count()));
    CheckOne({rbFixed, rbDelimited}, c.TextLayout.Delimited ? rbDelimited : rbFixed);
    cbDelimiter->setEditText(c.TextLayout.Delimiter);
    cbQuote->setEditText(c.TextLayout.Quote);
    lbSelectedTerminators->clear();
    lbSelectedTerminators->addItems(ListEntries(c.LineTerminator, QLatin1Char(',')));
    SetSpin(seHeader, c.HeaderLines);
    SetSpin(seFooter, c.FooterLines);
    cbServer->setEditText(c.Logon.Server);
    mConnectionString->setPlainText(c.Logon.Server);
    eFtpHost->setText(c.Logon.Server);
    cbDatabase->setEditText(c.Logon.Database);
    eUserName->setText(c.Logon.UserName);
    ePassword->setText(c.Logon.Password);
    CheckOne({rbTables, rbSelect}, c.IsTable ? rbTables : rbSelect);
    lbSourceTables->clear();
    lbSourceTables->addItems(ListEntries(c.Tables, QLatin1Char(';')));
    RememberPickedTables();
    FMaskShown = false;
    cbSpreadsheet->setEditText(c.Table);
    cbSlemmaSource->setEditText(c.Table);
    seSelect->SetText(c.SelectStatement);
    cbShowSystemTables->setChecked(c.ShowSystemTables);
    cbDisableBulkFetch->setChecked(c.DisableBulkFetch);
    cbCountRecords->setChecked(c.CountRecords);
    gbPivot->setChecked(c.CrossTable);
    SetSpin(seFirstField, c.FirstField);
    SetSpin(seBlocks, c.Blocks);
    SetSpin(seBlockLength, c.BlockLength);
    cbRDelimiter->setEditText(c.RDelimiter);
    cbRQuote->setEditText(c.RQuote);
    cbRIncludeReaderName->setChecked(c.RIncludeReaderName);
    cbVersion->setCurrentIndex(ComboIndex(c.AccessVersion, cbVersion->count()));
    SetSpin(sePort, c.Logon.Port);
    SetSpin(seFtpPort, c.Logon.Port);
    SetSpin(seDataPort, c.DataPort);
    SetSpin(seDataPortFrom, c.DataPortFrom);
    SetSpin(seDataPortTo, c.DataPortTo);
    const qint64 range = qint64(c.DataPortFrom) + c.DataPortTo;
    QRadioButton *dataPort = nullptr;
    if (c.DataPort == 0 && range == 0)
        dataPort = rbDataPortAuto;
    else if (c.DataPort > 0 && range == 0)
        dataPort = rbDataPortOne;
    else if (c.DataPort == 0 && range > 0)
        dataPort = rbDataPortRange;
    CheckOne({rbDataPortAuto, rbDataPortOne, rbDataPortRange}, dataPort);
    ApplyDataPortChoice();
    cbPassive->setChecked(c.Passive);
    cbKeepAlive->setChecked(c.KeepAlive);
    cbUseHostCommand->setChecked(c.UseHostCommand);
    cbAutoLogin->setChecked(c.AutoLogin);
    CheckOne({rbReadAllTables, rbReadFirstTables}, c.ReadAllTables ? rbReadAllTables : rbReadFirstTables);
    SetSpin(seTablesToRead, c.NoOfTablesToRead);
    CheckOne({rbReadAllData, rbReadFirstRecords}, c.ReadAllData ? rbReadAllData : rbReadFirstRecords);
    SetSpin(seRecordsToRead, c.NoOfRecordsToRead);
    cbEncryption->setCurrentIndex(ComboIndex(c.Tls.Mode, cbEncryption->count()));
    cbUseSSL->setChecked(c.Tls.Mode == 1);
    cbServerType->setCurrentIndex(ComboIndex(c.Tls.Mode, cbServerType->count()));
    SetSpin(seTimeout, c.Logon.TimeOut);
    cbTableTag->setEditText(c.Xml.TableTag);
    cbRecordTag->setEditText(c.Xml.RecordTag);
    cbTransformXML->setChecked(c.XMLTransformationType == xttXSLT);
    cbIgnoreTags->setChecked(c.Xml.IgnoreTags);
    feSSLKey->SetText(c.Tls.Key);
    feSSLCert->SetText(c.Tls.Cert);
    feSSLCACert->SetText(c.Tls.CACert);
    cbFileUnicode->setChecked(c.Driver.UseUnicode);
    cbServerUnicode->setChecked(c.Driver.UseUnicode);
    cbCompression->setChecked(c.Driver.Compress);
    SetSpin(seSheetNo, c.GoogleSpreadSheetNo);
    for (QLineEdit *id : {eConsumerKey, eGoogleClientId, eAppId})
        id->setText(c.Service.Client_id);
    for (QLineEdit *secret : {eConsumerSecret, eGoogleClientSecret, eSlemmaSecret})
        secret->setText(c.Service.Client_Secret);
    eSecurityToken->setText(c.Service.Security_Token);
    ePermanentToken->setText(c.Service.Security_Token);
    cbEnvironment->setEditText(c.Service.Environment);
    cbUseQueryAll->setChecked(c.UseQueryAll);
    eEmail->setText(c.Email);
    eSearchString->setText(c.SearchString);
    feResponseFile->SetText(c.ResponseFile);
    cbBDEDriver->setEditText(c.Driver.BDEDriver);
    const QStringList parameters = ListEntries(c.Driver.BDEParameters, QLatin1Char(','));
    gBDEParameters->setRowCount(int(parameters.size()));
    for (int i = 0; i < parameters.size(); ++i) {
        const qsizetype equals = parameters[i].indexOf(QLatin1Char('='));
        gBDEParameters->setItem(i, 0, new QTableWidgetItem(parameters[i].left(equals)));
        gBDEParameters->setItem(i, 1,
                                new QTableWidgetItem(equals < 0 ? QString() : parameters[i].mid(equals + 1)));
    }
    cbBasicAuthentication->setChecked(c.Service.BasicAuthentication);
    eProxyServer->setText(c.Proxy.Server);
    SetSpin(seProxyPort, c.Proxy.Port);
    eProxyUserName->setText(c.Proxy.UserName);
    eProxyPassword->setText(c.Proxy.Password);
    eQueueName->setText(c.QueueName);
    CheckIndex(rbADSource, c.ADSource);
    cbADUseMask->setChecked(c.ADUseMask);
    eADMask->setText(c.ADMask);
    cbReduceMemory->setChecked(c.ReduceMemory);
    cbHasRootNode->setChecked(c.Xml.HasRootNode);
    eRootNode->setText(c.Xml.RootNode);
    ChooseSourcePage();

    if (form.ListsOnLoad)
        UpdateTablesList();
}

TReaderConnection TReaderPropFrm::Connection()
{
    TReaderConnection c = FConnection;
    const int checked = FKindGroup->checkedId();
    if (checked >= 0)
        c.ConnectionType = TDataSourceType(checked);
    const TSourceForm &form = Form();
    const TSourcePage page = form.Page;

    c.Description = eDescription->text();
    c.UseTablesMask = cbUseTablesMask->isChecked();
    c.TablesMask = eTablesMask->text();
    if (form.Shown(scTextTab)) {
        c.UseFilesMask = cbTextUseMask->isChecked();
        c.FilesMask = eTextMask->text();
    } else if (page == TSourcePage::File && form.Shown(scFileMask)) {
        c.UseFilesMask = cbFileUseMask->isChecked();
        c.FilesMask = eFileMask->text();
    } else if (page == TSourcePage::Directory && form.Shown(scDirectoryMask)) {
        c.UseFilesMask = cbDirUseMask->isChecked();
        c.FilesMask = eDirMask->text();
    } else if (page == TSourcePage::FTP) {
        c.FilesMask = eFtpMask->text();
    }
    c.SourceFile = page == TSourcePage::Url ? eUrl->text() : fe->Text();
    c.Directory = page == TSourcePage::FTP ? eFtpDirectory->text() : de->Text();
    if (form.Shown(scTextTab))
        c.SearchInSubdirectories = cbTextSubdirectories->isChecked();
    else if (page == TSourcePage::File && form.Shown(scFileSubdirectories))
        c.SearchInSubdirectories = cbFileSubdirectories->isChecked();
    else if (page == TSourcePage::Directory && form.Shown(scDirectorySubdirectories))
        c.SearchInSubdirectories = cbDirSubdirectories->isChecked();
    else
        c.SearchInSubdirectories = false;
    c.ReadFileContent = cbReadFileContent->isChecked();
    // The two UTF-32 encodings are not offered: a package that has one keeps it.
    if (cbFileEncoding->currentIndex() >= 0)
        c.TextLayout.FileEncoding = TZelFileEncoding(cbFileEncoding->currentIndex());
    c.TextLayout.Delimited = rbDelimited->isChecked();
    c.TextLayout.Delimiter = cbDelimiter->currentText();
    c.TextLayout.Quote = cbQuote->currentText();
    c.LineTerminator = ListText(Items(lbSelectedTerminators), QLatin1Char(','));
    c.HeaderLines = quint32(seHeader->value());
    c.FooterLines = quint32(seFooter->value());
    if (page == TSourcePage::ConnectionString)
        c.Logon.Server = mConnectionString->toPlainText();
    else if (page == TSourcePage::FTP)
        c.Logon.Server = eFtpHost->text();
    else
        c.Logon.Server = cbServer->currentText();
    c.Logon.Database = form.DatabaseIsFile ? fe->Text() : cbDatabase->currentText();
    c.Logon.UserName = eUserName->text();
    c.Logon.Password = ePassword->text();
    c.IsTable = rbTables->isChecked();
    if (page == TSourcePage::Google || page == TSourcePage::Slemma) {
        c.Table = (page == TSourcePage::Google ? cbSpreadsheet : cbSlemmaSource)->currentText();
        c.Tables = c.Table;
    } else {
        const QStringList chosen = Items(lbSourceTables);
        c.Tables = ListText(chosen, QLatin1Char(';'));
        if (chosen.isEmpty())
            c.Table.clear();
        else if (!chosen.contains(c.Table, Qt::CaseInsensitive))
            c.Table = chosen.first();
    }
    c.SelectStatement = seSelect->Text().trimmed();
    c.ShowSystemTables = cbShowSystemTables->isChecked();
    c.DisableBulkFetch = cbDisableBulkFetch->isChecked();
    c.CountRecords = cbCountRecords->isChecked();
    c.CrossTable = gbPivot->isChecked();
    c.FirstField = quint32(seFirstField->value());
    c.Blocks = quint32(seBlocks->value());
    c.BlockLength = quint32(seBlockLength->value());
    c.RDelimiter = cbRDelimiter->currentText();
    c.RQuote = cbRQuote->currentText();
    c.RIncludeReaderName = cbRIncludeReaderName->isChecked();
    if (cbVersion->currentIndex() >= 0)
        c.AccessVersion = TAccessVersion(cbVersion->currentIndex());
    c.Logon.Port = page == TSourcePage::FTP ? seFtpPort->value() : sePort->value();
    if (page == TSourcePage::FTP) {
        // The numbers follow the chosen button; with none chosen they stay as they were.
        const bool none =
            !rbDataPortAuto->isChecked() && !rbDataPortOne->isChecked() && !rbDataPortRange->isChecked();
        c.DataPort = none || rbDataPortOne->isChecked() ? seDataPort->value() : 0;
        c.DataPortFrom = none || rbDataPortRange->isChecked() ? seDataPortFrom->value() : 0;
        c.DataPortTo = none || rbDataPortRange->isChecked() ? seDataPortTo->value() : 0;
        c.Passive = cbPassive->isChecked();
        c.KeepAlive = cbKeepAlive->isChecked();
        c.UseHostCommand = cbUseHostCommand->isChecked();
        c.AutoLogin = cbAutoLogin->isChecked();
    }
    c.ReadAllTables = rbReadAllTables->isChecked();
    c.NoOfTablesToRead = quint32(seTablesToRead->value());
    c.ReadAllData = rbReadAllData->isChecked();
    c.NoOfRecordsToRead = quint32(seRecordsToRead->value());
    if (form.Shown(scEncryption))
        c.Tls.Mode = std::max(cbEncryption->currentIndex(), 0);
    else if (form.Shown(scSsl))
        c.Tls.Mode = cbUseSSL->isChecked() ? 1 : 0;
    else if (page == TSourcePage::FTP)
        c.Tls.Mode = std::max(cbServerType->currentIndex(), 0);
    else
        c.Tls.Mode = 0;
    c.Logon.TimeOut = seTimeout->value();
    c.Xml.TableTag = cbTableTag->currentText();
    c.Xml.RecordTag = cbRecordTag->currentText();
    c.XMLTransformationType = cbTransformXML->isChecked() ? xttXSLT : xttNone;
    c.Xml.IgnoreTags = cbIgnoreTags->isChecked();
    c.Tls.Key = feSSLKey->Text();
    c.Tls.Cert = feSSLCert->Text();
    c.Tls.CACert = feSSLCACert->Text();
    if (form.Shown(scFileUnicode))
        c.Driver.UseUnicode = cbFileUnicode->isChecked();
    else if (form.Shown(scSsl))
        c.Driver.UseUnicode = cbServerUnicode->isChecked();
    else
        c.Driver.UseUnicode = false;
    c.Driver.Compress = cbCompression->isChecked();
    c.GoogleSpreadSheetNo = seSheetNo->value();
    if (page == TSourcePage::Google) {
        c.Service.Client_id = eGoogleClientId->text();
        c.Service.Client_Secret = eGoogleClientSecret->text();
    } else if (page == TSourcePage::Slemma) {
        c.Service.Client_id = eAppId->text();
        c.Service.Client_Secret = eSlemmaSecret->text();
    } else {
        c.Service.Client_id = eConsumerKey->text();
        c.Service.Client_Secret = eConsumerSecret->text();
    }
    c.Service.Security_Token = page == TSourcePage::Slemma ? ePermanentToken->text() : eSecurityToken->text();
    c.Service.Environment = cbEnvironment->currentText();
    c.UseQueryAll = cbUseQueryAll->isChecked();
    c.Email = eEmail->text();
    c.SearchString = eSearchString->text();
    c.ResponseFile = feResponseFile->Text();
    c.Driver.BDEDriver = cbBDEDriver->currentText();
    QStringList parameters;
    for (int row = 0; row < gBDEParameters->rowCount(); ++row) {
        const QTableWidgetItem *name = gBDEParameters->item(row, 0);
        const QTableWidgetItem *value = gBDEParameters->item(row, 1);
        if (name && !name->text().isEmpty())
            parameters.append(name->text() + QLatin1Char('=') + (value ? value->text() : QString()));
    }
    c.Driver.BDEParameters = ListText(parameters, QLatin1Char(','));
    c.Service.BasicAuthentication = cbBasicAuthentication->isChecked();
    c.Proxy.Server = eProxyServer->text();
    c.Proxy.Port = seProxyPort->value();
    c.Proxy.UserName = eProxyUserName->text();
    c.Proxy.Password = eProxyPassword->text();
    c.QueueName = eQueueName->text();
    for (int i = 0; i < 5; ++i)
        if (rbADSource[i]->isChecked())
            c.ADSource = i;
    c.ADUseMask = cbADUseMask->isChecked();
    c.ADMask = eADMask->text();
    c.ReduceMemory = cbReduceMemory->isChecked();
    c.Xml.HasRootNode = cbHasRootNode->isChecked();
    c.Xml.RootNode = eRootNode->text();
    FConnection = c;
    return c;
}

void TReaderPropFrm::ShowCheckFailure(QWidget *Tab, const QString &Message)
{
    PageControl1->setCurrentWidget(Tab);
    Prompts().ShowError(Message);
}

void TReaderPropFrm::OKBtnClick()
{
    if (PageControl1->isTabVisible(PageControl1->indexOf(tsODBC)))
        PageControl1->setCurrentWidget(tsODBC);
    const TReaderConnection c = Connection();
    if (DescriptionIsMandatory && c.Description.trimmed().isEmpty())
        return ShowCheckFailure(tsGeneral, QStringLiteral("Please provide the Description"));
    // A value of blanks names nothing: the checks look at values without their blanks.
    const auto empty = [](const QString &Value) { return Value.trimmed().isEmpty(); };
    for (const TSourceCheck &check : Form().Checks) {
        bool failed = false;
        QWidget *tab = tsODBC;
        switch (check.Field) {
        case TSourceCheckField::Tables:
            failed = c.IsTable && empty(c.Tables);
            tab = tsSourceData;
            break;
        case TSourceCheckField::SelectStatement:
            failed = !c.IsTable && empty(c.SelectStatement);
            tab = tsSourceData;
            break;
        case TSourceCheckField::OneTable:
            failed = c.IsTable && lbSourceTables->count() > 1;
            tab = tsSourceData;
            break;
        case TSourceCheckField::Server:
            failed = empty(c.Logon.Server);
            break;
        case TSourceCheckField::DataBase:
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
