/*
 * Reads the first rows of a source for the editor's grid with a reader of its own, which is kept
 * from one load to the next. Load gives the reader an altered copy of the model's configuration,
 * and a callback collects the rows until the limit stops the reading. Field names and, except for
 * text sources, the fields and column count then go back into the model. The field positions must
 * be stored before the reader receives the fields.
 */
#include "editor/ImpEdSourceSample.h"

#include "editor/ImpEdModel.h"
#include "foundation/ZelException.h"
#include "foundation/ZelToolsFiles.h"
#include "reader/DataReader.h"
#include "reader/SourceKind.h"
#include "ui/ZelListText.h"

#include <QFileInfo>

namespace ferrolin {

TImpEdSourceSample::TImpEdSourceSample()
    : DR(std::make_unique<TDataReader>())
{
    // The callback stops the reader once FLimit rows are in, so Load must set the limit and clear
    // AbortExecution before each read. It holds this, so the object must stay where it was built.
    DR->onSetData = [this](const TTrValues &Row) {
        FRows.push_back(Row);
        if (FRows.size() >= FLimit)
            DR->AbortExecution = true;
    };
    DR->SetWriteRejected(false);
    DR->CountNumberOfRecords = false;
    DR->KeepConnectionOpen = false;
    DR->SampleRows = true;
}

TImpEdSourceSample::~TImpEdSourceSample() = default;

void TImpEdSourceSample::SetOnWriteToLog(const TWriteToLog &Value)
{
    DR->SetOnWriteToLog(Value);
}

// Turns the column widths into the field positions the reader cuts by. EndPos is the last
// character itself: a column from 10 up to 15 is stored as 10 to 14. Fields beyond the last column
// are dropped.
void StoreColumnPositions(TImpEdModel &Editor)
{
    const int columns = int(Editor.ColWidths.size()) - 1;
    Editor.FSourceFields.resize(size_t(std::max(columns, 0)));
    for (int k = 1; k <= columns; ++k) {
        TFieldMap &field = Editor.FSourceFields[size_t(k - 1)];
        field.StartPos = Editor.GetColumnStartPos(k);
        field.EndPos = Editor.GetColumnEndPos(k) - 1;
    }
}

// An empty name does not count as missing; Load answers that case with -1 and no error.
bool TImpEdSourceSample::SourceFileMissing(const TImpEdModel &Editor)
{
    const TReaderConnection &r = Editor.FRConnection;
    const QString file = SourceKindOf(r.ConnectionType).Form.DatabaseIsFile ? r.Logon.Database : r.SourceFile;
    return SourceEditorOf(r.ConnectionType).SampleReadsFile && !file.isEmpty() &&
           !QFileInfo::exists(CleanFileName(file));
}

// Returns the number of rows read, or -1 when there was nothing to read, in which case the earlier
// rows stay. Throws EZelError when the source file does not exist.
int TImpEdSourceSample::Load(TImpEdModel &Editor, int RecordsToShow, const QString &ApplicationSourceData)
{
    TReaderConnection &r = Editor.FRConnection;
    const TSourceKind &kind = SourceKindOf(r.ConnectionType);
    // A listener would wait for its peers with the window frozen: its rows come only in a run.
    if (r.ConnectionType == dsNone || kind.WaitsForPeers)
        return -1;
    if (kind.Form.DatabaseIsFile)
        r.SourceFile = r.Logon.Database;
    const QString sourceFile = CleanFileName(r.SourceFile);
    if (SourceEditorOf(r.ConnectionType).SampleReadsFile) {
        if (r.SourceFile.isEmpty())
            return -1;
        if (!QFileInfo::exists(sourceFile)) {
            // Rows of another file beside this name would pass for its rows.
            FRows.clear();
            throw EZelError(QStringLiteral("Source File: ") + r.SourceFile + QStringLiteral(" not found!"));
        }
    }
    DR->SetApplicationSourceData(r.ConnectionType == dsApplication ? ApplicationSourceData : QString());

    FLimit = size_t(std::max(RecordsToShow, MinimumRows));
    FRows.clear();
    StoreColumnPositions(Editor);

    // The changes below go into a copy, so the model keeps its masks, header lines and tables for
    // the real run.
    TReaderConnection config = r;
    config.UseTablesMask = false;
    config.UseFilesMask = false;
    config.SourceFile = sourceFile;
    if (kind.FilesInDirectory)
        config.Directory = CleanFileName(r.Directory);
    else
        config.Directory = sourceFile.isEmpty() ? QString() : QFileInfo(sourceFile).absolutePath();
    // Header lines are shown as sample rows, on their own colour.
    config.HeaderLines = 0;
    config.Tables = ListText({r.Table}, QLatin1Char(';'));
    config.ReadAllTables = true;
    config.ReadAllData = true;

    // A former load that reached its limit left this set, and the new read would stop at once.
    DR->AbortExecution = false;
    DR->SetConnection(config);
    DR->SetSourceFields(Editor.FSourceFields);
    // The sample fetches no file contents and no mail attachments.
    DR->ReadFiles = false;
    DR->ReadData();

    // Other sources know their own columns, so the reader's fields replace the model's, and the
    // widths follow with one entry more for the label column.
    if (r.ConnectionType != dsText) {
        Editor.FSourceFields = DR->SourceFields();
        Editor.ColWidths.resize(Editor.FSourceFields.size() + 1, TImpEdModel::DefaultColWidth);
    }
    // The columns of a text source are the user's, and the package's mappings refer to them by the
    // names they have: only unnamed columns get a name.
    const bool userColumns = r.ConnectionType == dsText;
    for (size_t i = 0; i < Editor.FSourceFields.size(); ++i) {
        QString &name = Editor.FSourceFields[i].FieldName;
        if (name.isEmpty()) {
            name = QStringLiteral("[F%1]").arg(i + 1);
            continue;
        }
        if (userColumns)
            continue;
        // Each bracket is added only where it is absent, so CITY becomes [CITY] and a name already
        // in brackets stays the same.
        if (!name.startsWith(QLatin1Char('[')))
            name.prepend(QLatin1Char('['));
        if (!name.endsWith(QLatin1Char(']')))
            name.append(QLatin1Char(']'));
    }
    Editor.RefreshSourceFieldNames();
    if (Editor.ColWidths.size() < 2)
        Editor.ColWidths.resize(2, TImpEdModel::DefaultColWidth);
    return int(FRows.size());
}

} // namespace ferrolin
