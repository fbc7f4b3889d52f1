// The QVD kind (dsQVD): one QVD file is one table, its header names the columns, and each record
// of its index table becomes one row of texts. The connection's ReduceMemory chooses how the
// symbols are held: as texts in memory, or in a private temporary file with only their positions
// in memory.

#include "reader/RowSink.h"
#include "reader/SourceRead.h"

#include "connectors/QVDLib.h"
#include "foundation/ZelException.h"

namespace ferrolin {

namespace {

class TQvdClient : public TSourceClient
{
public:
    void Close() override { File.CloseStreams(); }

    TQvdFile File;
};

// Closes the file's streams however the read ends.
struct TQvdStreams
{
    TQvdFile &File;
    ~TQvdStreams() { File.CloseStreams(); }
};

using TQvdRecordCall = bool (TQvdFile::*)(TTrValues &Data);

// The record loop of both modes.
void ReadQVDRecords(TSourceRead &Source, TQvdFile &File, TQvdRecordCall Record)
{
    Source.SetFirstRecordInFile();
    TRowSink sink(Source);
    bool more = true;
    while (more) {
        more = (File.*Record)(Source.Row());
        if (!sink.DeliverRow(File.CurrentRecordNo()))
            break;
    }
}

void ReadQVDValues(TSourceRead &Source, TQvdFile &File)
{
    File.ReadValues();
    ReadQVDRecords(Source, File, &TQvdFile::ReadRecord);
}

void ReadQVDPointers(TSourceRead &Source, TQvdFile &File)
{
    File.ReadPointers();
    ReadQVDRecords(Source, File, &TQvdFile::ReadRecordLess);
}

void OpenQvd(const TSourceSettings &Settings, TQvdFile &File)
{
    File.SetFileName(Settings.Connection().SourceFile);
    File.ReadHeader();
    if (!File.IsOpen())
        throw EZelError(QStringLiteral("Settings File: %1 not found!").arg(Settings.Connection().SourceFile));
}

void ReadQVD(TSourceRead &Source)
{
    TQvdFile &file = Source.Client<TQvdClient>().File;
    const TQvdStreams streams{file};
    Source.ResetCounters();
    OpenQvd(Source, file);
    TStatusInfo &status = Source.StatusInfo();
    status.Source = Source.Connection().SourceFile;
    status.Max = file.NoOfRecords;
    TRowSink sink(Source);
    sink.DefineColumns(file.NumberOfFields(), TColumnNaming::Bracketed, TColumnIds::FromZero);
    for (int i = 0; i < file.NumberOfFields(); ++i)
        sink.DefineColumn(i, file.Fields[size_t(i)].FieldName, TextColumn(file.Fields[size_t(i)].FTypeName));
    if (file.NoOfRecords == 0)
        return;
    if (Source.Connection().ReduceMemory)
        ReadQVDPointers(Source, file);
    else
        ReadQVDValues(Source, file);
}

int EstimateQVDColumns(TSourceRead &Source)
{
    TQvdFile &file = Source.Client<TQvdClient>().File;
    const TQvdStreams streams{file};
    file.SetFileName(Source.Connection().SourceFile);
    file.ReadHeader();
    const int count = file.IsOpen() ? file.NumberOfFields() : 0;
    file.SetNumberOfFields(0);
    return count;
}

} // namespace

const TSourceKind &QvdSourceKind()
{
    static const TSourceKind kind = [] {
        TSourceKind entry;
        entry.Keyword = QStringLiteral("QVD");
        entry.Editor.ShowsFile = true;
        entry.Editor.EditsFile = true;
        entry.Editor.ColoursHeaderLines = true;
        entry.Image = 188;
        entry.Kind = dsQVD;
        entry.Drive = TSourceDrive::Files;
        entry.Read = &ReadQVD;
        entry.ProbeColumns = &EstimateQVDColumns;
        TSourceForm &form = entry.Form;
        form.Caption = QStringLiteral("QlikView QVD File");
        form.Order = 5;
        form.Page = TSourcePage::File;
        form.PageHeight = 115;
        form.Show({scFileMask, scReduceMemory});
        form.Hide({scUserName});
        form.FileFilter = QStringLiteral("QlikView QVD files|*.qvd|All files (*.*)|*.*");
        form.Check(TSourceCheckField::SourceFile, QStringLiteral("Please provide Source QVD File Name"));
        return entry;
    }();
    return kind;
}

} // namespace ferrolin
