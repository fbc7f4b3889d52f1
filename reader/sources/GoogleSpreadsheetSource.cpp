// The Google spreadsheet kind (dsGoogleSpreadsheet): one worksheet downloaded as tab-separated
// text into a temporary file, read with the reader's text parser.

#include "connectors/GoogleRestDMUn.h"
#include "foundation/ZelException.h"
#include "foundation/ZelToolsFiles.h"
#include "reader/SourceKind.h"

#include <QFile>

namespace ferrolin {

namespace {

// Removes the temporary file however the read ends.
struct TRemoveFile
{
    QString Name;
    ~TRemoveFile() { QFile::remove(Name); }
};

void ReadGoogleSpreadsheet(TSourceReader &Reader)
{
    TReaderConnection &connection = Reader.Connection();
    Reader.LogInformation(QStringLiteral("Spreadsheet Name: ") + connection.Table);
    Reader.LogInformation(QStringLiteral("Spreadsheet Number: ") +
                          QString::number(connection.GoogleSpreadSheetNo));
    const qsizetype eq = connection.Table.indexOf(QLatin1Char('='));
    const QString key = eq < 0 ? connection.Table : connection.Table.mid(eq + 1, 1000);
    TGoogleDM &google = GoogleDM();
    google.SetClient_ID(connection.Client_id);
    google.SetClient_Secret(connection.Client_Secret);
    google.SetRefreshToken(connection.Security_Token);
    const QString text = DownloadWorksheet(key, connection.GoogleSpreadSheetNo);

    TRemoveFile file{GetTempFileWithExt(QStringLiteral(".tab"))};
    QFile out(file.Name);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text.toUtf8()) < 0 || !out.flush())
        throw EZelError(QStringLiteral("The worksheet could not be written to the temporary file ") +
                        file.Name);
    out.close();
    connection.SourceFile = file.Name;
    connection.Delimited = true;
    connection.Delimiter = QStringLiteral("\t");
    connection.LineTerminator = QStringLiteral("{LF}");
    connection.FileEncoding = ftUTF8;
    Reader.ReadText();
}

} // namespace

const TSourceKind &GoogleSpreadsheetSourceKind()
{
    static const TSourceKind Kind = [] {
        TSourceKind Entry;
        Entry.Kind = dsGoogleSpreadsheet;
        Entry.Drive = TSourceDrive::Tables;
        // One worksheet of one spreadsheet: the table loop runs once.
        Entry.Connect = [](TSourceReader &Reader, QString &) {
            Reader.Connection().IsTable = false;
            return true;
        };
        Entry.Read = &ReadGoogleSpreadsheet;
        TSourceForm &form = Entry.Form;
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
        return Entry;
    }();
    return Kind;
}

} // namespace ferrolin
