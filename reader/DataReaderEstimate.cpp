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
    return FSourceKind->ProbeColumns(Source());
}

int TDataReader::EstimateTextColumns()
{
    // Fixed-width files have no delimiters to count.
    if (!FConnection.TextLayout.Delimited || FConnection.SourceFile.isEmpty())
        return DefaultColumns;
    try {
        OpenImportFile();
    } catch (const EZelError &e) {
        FImportFile.reset();
        Source().LogCannotOpenSource(e.message());
        return 0;
    }
    int result = 0;
    int lines = 0;
    QString line;
    try {
        while (!FImportFile->Eof() && lines < ProbedLines) {
            FImportFile->ReadLine(line);
            ++lines;
            const StringArray pieces =
                SplitStringEx(line, FConnection.TextLayout.Delimiter, FConnection.TextLayout.Quote);
            // Trailing empty pieces do not count, inner ones do.
            int count = int(pieces.size());
            while (count > 0 && pieces[count - 1].isEmpty())
                --count;
            result = std::max(result, count);
        }
    } catch (...) {
        FImportFile.reset();
        throw;
    }
    FImportFile.reset();
    // An empty line early in the file does not hide the columns of the lines after it.
    return lines > 0 && result == 0 ? DefaultColumns : result;
}

} // namespace ferrolin
