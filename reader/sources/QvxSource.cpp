// The QVX kind (dsQVX): one QVX file is one table, its header names the columns, and each record
// becomes one row of texts.

#include "reader/DataReader.h"
#include "reader/RowSink.h"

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

void OpenQvx(TDataReader &Reader, TQVXFile &File)
{
    File.FileName = Reader.Connection().SourceFile;
    File.ReadHeader();
    if (!File.IsOpen())
        throw EZelError(QStringLiteral("Source File: %1 not found!").arg(Reader.Connection().SourceFile));
}

void ReadQVX(TDataReader &Reader)
{
    TQVXFile &file = Reader.Client<TQvxClient>().File;
    const TQvxStreams streams{file};
    Reader.ResetCounters();
    TReaderConnection &connection = Reader.Connection();
    TStatusInfo &status = Reader.StatusInfo();
    status.Source = connection.SourceFile;
    status.Max = PositionScale;
    OpenQvx(Reader, file);
    TRowSink sink(Reader);
    sink.DefineColumns(file.NumberOfFields(), TColumnNaming::Bracketed, TColumnIds::FromZero);
    for (int i = 0; i < file.NumberOfFields(); ++i)
        sink.DefineColumn(i, file.Fields[size_t(i)].FieldName, TextColumn(file.Fields[size_t(i)].FTypeName));
    Reader.SetFirstRecordInFile();
    while (!Reader.Aborted() && file.ReadRecord(Reader.Row())) {
        // The file says which record is the last; the position scale must not say it instead.
        const bool last = file.EndOfRecords();
        if (last)
            Reader.SetLastRecord();
        else if (Reader.CurRecNo() + 1 == status.Max)
            status.Max = PositionScale + 1;
        const bool readOn = sink.DeliverRow(file.SourceFilePosition());
        status.Max = PositionScale;
        if (!readOn)
            break;
    }
    status.Max = Reader.CurRecNo();
    status.Position = Reader.CurRecNo();
}

int EstimateQVXColumns(TDataReader &Reader)
{
    TQVXFile &file = Reader.Client<TQvxClient>().File;
    const TQvxStreams streams{file};
    file.FileName = Reader.Connection().SourceFile;
    file.ReadHeader();
    const int count = file.IsOpen() ? file.NumberOfFields() : 0;
    file.SetNumberOfFields(0);
    return count;
}

// The table a QVX file holds: the one its header names.
void ListQVXTables(TDataReader &Reader, QStringList &List)
{
    List.clear();
    if (Reader.Connection().SourceFile.isEmpty())
        return;
    TQVXFile &file = Reader.Client<TQvxClient>().File;
    const TQvxStreams streams{file};
    OpenQvx(Reader, file);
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
