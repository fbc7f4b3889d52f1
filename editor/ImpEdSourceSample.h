#pragma once

// The sample of the source that the package editor's data grid shows: the first rows the editor's own
// data reader returns for the current reader configuration, and the source fields that come with them.

#include "foundation/ZelTypes.h"

#include <memory>
#include <vector>

namespace ferrolin {

class TDataReader;
class TImpEdModel;

class TImpEdSourceSample
{
public:
    // At least this many rows are asked for.
    static constexpr int MinimumRows = 100;

    TImpEdSourceSample();
    ~TImpEdSourceSample();

    // Reads up to RecordsToShow rows (at least MinimumRows) of Editor's source and takes its source
    // fields: a text source keeps the editor's columns (their positions recomputed from the column
    // widths), every other kind brings its own. Returns the number of rows read, or -1 when there is
    // nothing to read (no source kind, a file kind without a file). Raises EZelError
    // "Source File: NAME not found!" when the source file is missing: the rows of the file shown
    // before are dropped then, and nothing else changes.
    int Load(TImpEdModel &Editor, int RecordsToShow, const QString &ApplicationSourceData);
    // The source is a file kind whose file is named and missing.
    static bool SourceFileMissing(const TImpEdModel &Editor);

    const std::vector<TTrValues> &Rows() const { return FRows; }
    TDataReader &Reader() { return *DR; }
    // Messages of the reader while it reads the sample.
    void SetOnWriteToLog(const TWriteToLog &Value);

private:
    std::unique_ptr<TDataReader> DR;
    std::vector<TTrValues> FRows;
    size_t FLimit = MinimumRows;
};

// Positions of the editor's data columns from their widths: one source field per column, each taking
// the characters its column covers; names stay.
void StoreColumnPositions(TImpEdModel &Editor);

} // namespace ferrolin
