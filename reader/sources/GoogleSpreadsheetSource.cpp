// The Google spreadsheet kind (dsGoogleSpreadsheet): one worksheet downloaded as tab-separated
// text into a temporary file, read with the reader's text parser.

#include "connectors/GoogleRestDMUn.h"
#include "foundation/ZelException.h"
#include "foundation/ZelToolsFiles.h"
#include "reader/SourceRead.h"

#include <QFile>

namespace ferrolin {

namespace {

// Removes the temporary file however the read ends.
struct TRemoveFile
{
    QString Name;
    ~TRemoveFile() { QFile::remove(Name); }
};

TGoogleDM &SignedInGoogle(const TReaderConnection &Connection)
{
    TGoogleDM &google = GoogleDM();
    google.SetClient_ID(Connection.Service.Client_id);
    google.SetClient_Secret(Connection.Service.Client_Secret);
    google.SetRefreshToken(Connection.Service.Security_Token);
    return google;
}

// Downloads the worksheet of the configured spreadsheet ("title=key", or the key) into File: the
// configuration that reads it as a tab-separated UTF-8 text.
TReaderConnection DownloadToTextFile(const TSourceSettings &Settings, const TRemoveFile &File)
{
    TReaderConnection connection = Settings.Connection();
    const qsizetype eq = connection.Table.indexOf(QLatin1Char('='));
    const QString key = eq < 0 ? connection.Table : connection.Table.mid(eq + 1, 1000);
    SignedInGoogle(connection);
    const QString text = DownloadWorksheet(key, connection.GoogleSpreadSheetNo);
    QFile out(File.Name);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text.toUtf8()) < 0 || !out.flush())
        throw EZelError(QStringLiteral("The worksheet could not be written to the temporary file ") +
                        File.Name);
    out.close();
    connection.SourceFile = File.Name;
    connection.TextLayout.Delimited = true;
    connection.TextLayout.Delimiter = QStringLiteral("\t");
    connection.LineTerminator = QStringLiteral("{LF}");
    connection.TextLayout.FileEncoding = ftUTF8;
    return connection;
}

void ReadGoogleSpreadsheet(TSourceRead &Source)
{
    const TReaderConnection &connection = Source.Connection();
    Source.LogInformation(QStringLiteral("Spreadsheet Name: ") + connection.Table);
    Source.LogInformation(QStringLiteral("Spreadsheet Number: ") +
                          QString::number(connection.GoogleSpreadSheetNo));
    const TRemoveFile file{GetTempFileWithExt(QStringLiteral(".tab"))};
    Source.ReadText(DownloadToTextFile(Source, file));
}

// The columns of the worksheet's first lines, counted as those of a text file.
int EstimateGoogleColumns(TSourceRead &Source)
{
    const TRemoveFile file{GetTempFileWithExt(QStringLiteral(".tab"))};
    return Source.EstimateTextColumns(DownloadToTextFile(Source, file));
}

// One "title=key" entry per spreadsheet of the account.
void ListSpreadsheets(TSourceRead &Source, QStringList &List)
{
    SignedInGoogle(Source.Connection());
    const StringArray sheets = GetSpreadsheetList();
    List.clear();
    for (qsizetype i = 0; i + 2 < sheets.size(); i += 3)
        List << sheets[i] + QLatin1Char('=') + sheets[i + 2];
}

} // namespace

const TSourceKind &GoogleSpreadsheetSourceKind()
{
    static const TSourceKind kind = [] {
        TSourceKind entry;
        entry.Keyword = QStringLiteral("GOOGLESPREADSHEET");
        entry.Editor.ColumnCommands = true;
        entry.Editor.ReloadsOnColumns = true;
        entry.Editor.ColoursHeaderLines = true;
        entry.Image = 190;
        entry.Kind = dsGoogleSpreadsheet;
        entry.Drive = TSourceDrive::Tables;
        // One worksheet of one spreadsheet: the table loop runs once.
        entry.Connect = [](TSourceRead &Source, QString &) {
            Source.SetIsTable(false);
            return true;
        };
        entry.Read = &ReadGoogleSpreadsheet;
        entry.ProbeColumns = &EstimateGoogleColumns;
        entry.ListTables = &ListSpreadsheets;
        TSourceForm &form = entry.Form;
        form.Caption = QStringLiteral("Google Spreadsheet");
        form.Order = 23;
        form.Page = TSourcePage::Google;
        form.PageHeight = 115;
        form.Show({scLinesToSkip, scUpdateList});
        form.Hide({scSourceIs});
        form.ChoosesTables = true;
        form.LinesToSkipTop = 270;
        form.ListsOnLoad = true;
        form.Check(TSourceCheckField::Table, QStringLiteral("Please provide Google Spreadsheet name"));
        return entry;
    }();
    return kind;
}

} // namespace ferrolin
