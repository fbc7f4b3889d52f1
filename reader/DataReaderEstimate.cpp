#include "reader/DataReader.h"

#include "foundation/ZelException.h"
#include "foundation/ZelToolsFiles.h"
#include "foundation/ZelToolsStrings.h"

namespace ferrolin {

namespace {

// Lines of a text file that the probe looks at.
constexpr int ProbedLines = 100;
// The count of the kinds that are not probed, and of a text file whose probed lines are all empty.
constexpr int DefaultColumns = 4;

} // namespace

int TDataReader::EstimateNumberOfDelimiters()
{
    if (!FSourceKind->ProbeColumns)
        return DefaultColumns;
    TSourceReader Source(*this);
    return FSourceKind->ProbeColumns(Source);
}

int TDataReader::EstimateTextColumns()
{
    // Fixed-width files have no delimiters to count.
    if (!FConnection.Delimited || FConnection.SourceFile.isEmpty())
        return DefaultColumns;
    try {
        OpenImportFile();
    } catch (const EZelError &E) {
        FImportFile.reset();
        LogCannotOpenSource(E.message());
        return 0;
    }
    int Result = 0;
    int Lines = 0;
    QString Line;
    try {
        while (!FImportFile->Eof() && Lines < ProbedLines) {
            FImportFile->ReadLine(Line);
            ++Lines;
            const StringArray Pieces = SplitStringEx(Line, FConnection.Delimiter, FConnection.Quote);
            // Trailing empty pieces do not count, inner ones do.
            int Count = int(Pieces.size());
            while (Count > 0 && Pieces[Count - 1].isEmpty())
                --Count;
            Result = std::max(Result, Count);
        }
    } catch (...) {
        FImportFile.reset();
        throw;
    }
    FImportFile.reset();
    // An empty line early in the file does not hide the columns of the lines after it.
    return Lines > 0 && Result == 0 ? DefaultColumns : Result;
}

} // namespace ferrolin
