// The QVX kind (dsQVX): one QVX file is one table, its header names the columns, and each record
// becomes one row of texts.

#include "reader/RowSink.h"
#include "reader/SourceRead.h"

#include "connectors/QvxLib.h"
#include "foundation/ZelException.h"

namespace ferrolin {

namespace {

// The progress of a QVX read is its position in the file, in ten-thousandths.
constexpr qint64 PositionScale = 10000;

class TQvxClient : public TSourceClient
{
public:
    void Close() override { File.CloseStreams(); }

    TQVXFile File;
};

// Closes the file's streams however the read ends.
struct TQvxStreams
{
    TQVXFile &File;
    ~TQvxStreams() { File.CloseStreams(); }
};

void OpenQvx(const TSourceSettings &Settings, TQVXFile &File)
{
    File.FileName = Settings.Connection().SourceFile;
    File.ReadHeader();
    if (!File.IsOpen())
        throw EZelError(QStringLiteral("Settings File: %1 not found!").arg(Settings.Connection().SourceFile));
}

void ReadQVX(TSourceRead &Source)
{
    TQVXFile &file = Source.Client<TQvxClient>().File;
    const TQvxStreams streams{file};
    Source.ResetCounters();
    const TReaderConnection &connection = Source.Connection();
    TStatusInfo &status = Source.StatusInfo();
    status.Source = connection.SourceFile;
    status.Max = PositionScale;
    OpenQvx(Source, file);
    TRowSink sink(Source);
    sink.DefineColumns(file.NumberOfFields(), TColumnNaming::Bracketed, TColumnIds::FromZero);
    for (int i = 0; i < file.NumberOfFields(); ++i)
        sink.DefineColumn(i, file.Fields[size_t(i)].FieldName, TextColumn(file.Fields[size_t(i)].FTypeName));
    Source.SetFirstRecordInFile();
    while (!Source.Aborted() && file.ReadRecord(Source.Row())) {
        // The file says which record is the last; the position scale must not say it instead.
        const bool last = file.EndOfRecords();
        if (last)
            Source.SetLastRecord();
        else if (Source.CurRecNo() + 1 == status.Max)
            status.Max = PositionScale + 1;
        const bool readOn = sink.DeliverRow(file.SourceFilePosition());
        status.Max = PositionScale;
        if (!readOn)
            break;
    }
    status.Max = Source.CurRecNo();
    status.Position = Source.CurRecNo();
}

int EstimateQVXColumns(TSourceRead &Source)
{
    TQVXFile &file = Source.Client<TQvxClient>().File;
    const TQvxStreams streams{file};
    file.FileName = Source.Connection().SourceFile;
    file.ReadHeader();
    const int count = file.IsOpen() ? file.NumberOfFields() : 0;
    file.SetNumberOfFields(0);
    return count;
}

// The table a QVX file holds: the one its header names.
void ListQVXTables(TSourceRead &Source, QStringList &List)
{
    List.clear();
    if (Source.Connection().SourceFile.isEmpty())
        return;
    TQVXFile &file = Source.Client<TQvxClient>().File;
    const TQvxStreams streams{file};
    OpenQvx(Source, file);
    List << file.TableName;
    file.SetNumberOfFields(0);
}

} // namespace

const TSourceKind &QvxSourceKind()
{
    static const TSourceKind kind = [] {
        TSourceKind entry;
        entry.Keyword = QStringLiteral("QVX");
        entry.Editor.ShowsFile = true;
        entry.Editor.EditsFile = true;
        entry.Editor.ColoursHeaderLines = true;
        entry.Image = 188;
        entry.Kind = dsQVX;
        entry.Drive = TSourceDrive::Files;
        entry.Read = &ReadQVX;
        entry.ProbeColumns = &EstimateQVXColumns;
        entry.ListTables = &ListQVXTables;
        TSourceForm &form = entry.Form;
        form.Caption = QStringLiteral("QlikView QVX File");
        form.Order = 4;
        form.Page = TSourcePage::File;
        form.PageHeight = 115;
        form.Show({scFileMask});
        form.Hide({scUserName});
        form.FileFilter = QStringLiteral("QlikView QVX files|*.qvx|All files (*.*)|*.*");
        form.Check(TSourceCheckField::SourceFile, QStringLiteral("Please provide Source QVX File Name"));
        return entry;
    }();
    return kind;
}

} // namespace ferrolin
