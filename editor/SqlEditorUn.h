#pragma once

// A text editor that also runs its text as an SQL script against a target, batch by batch between
// separator lines, and shows each batch and its outcome in its execution log.

#include "foundation/ZelTypes.h"
#include "ui/TextEditorFrameUn.h"

#include <memory>

class QSplitter;

namespace ferrolin {

class TImporterDM;
class TSqlLogFrame;

class TSqlEditorFrm : public TTextEditorFrame
{
    Q_OBJECT

public:
    explicit TSqlEditorFrm(QWidget *Parent = nullptr);
    ~TSqlEditorFrm() override;

    const TWriterConnection &Connection() const { return FConnection; }
    // A new target closes the connection to the old one; the next run reaches the new target.
    void SetConnection(const TWriterConnection &Value);

    // Takes the key words of the tools module's current SQL dialect.
    void RefreshHighlighter();
    // Shows or hides the log as "Show Log" says.
    void ShowLog();
    // Runs the script.
    void tbRunClick();

private:
    TSqlLogFrame *LogPanel = nullptr;
    QSplitter *Spliter = nullptr;

    // Runs one batch; false when it failed.
    bool RunBatch(QStringList &Batch);

    TWriterConnection FConnection;
    std::unique_ptr<TImporterDM> FWriter;
    bool FConnected = false;
};

} // namespace ferrolin
