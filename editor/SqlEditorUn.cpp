/*
 * Turns the text editor frame into an SQL runner with a log pane below the text. A run walks the
 * lines, gathers them into a batch until a separator line, and hands each batch to RunBatch, which
 * creates the writer and opens its connection on first need. The writer and its open state are
 * kept between runs until SetConnection or the destructor ends the script.
 */
#include "editor/SqlEditorUn.h"

#include "foundation/ZelSettings.h"
#include "ui/SqlLogFrameUn.h"
#include "ui/ZelSqlLexer.h"
#include "writers/ImporterDMUn.h"
#include "writers/WriterKind.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QCoreApplication>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace ferrolin {

TSqlEditorFrm::TSqlEditorFrm(QWidget *Parent)
    : TTextEditorFrame(Parent)
{
    FileFilter = QStringLiteral("All Files [*.*]|*.*|SQL Scripts  [*.sql]|*.sql");
    DefaultExtension = QStringLiteral("sql");
    SetLexer(new TZelSqlLexer(this));

    // The editor and the log share the frame below the tool bar.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    // The editor leaves the layout first because the splitter becomes its new parent and places it
    // from then on.
    layout->removeWidget(&Editor());
    Spliter = new QSplitter(Qt::Vertical, this);
    Spliter->addWidget(&Editor());
    LogPanel = new TSqlLogFrame(Spliter);
    Spliter->addWidget(LogPanel);
    // Extra height is shared three to one between text and log.
    Spliter->setStretchFactor(0, 3);
    Spliter->setStretchFactor(1, 1);
    layout->addWidget(Spliter, 1);

    Command(ecRun)->setVisible(true);
    Command(ecShowLog)->setVisible(true);
    connect(Command(ecShowLog), &QAction::triggered, this, &TSqlEditorFrm::ShowLog);
    connect(this, &TTextEditorFrame::RunClicked, this, &TSqlEditorFrm::tbRunClick);
    // Unticking the action does not emit triggered, so ShowLog is called by hand, after the tick
    // it reads has changed.
    connect(LogPanel->CloseButton, &QAbstractButton::clicked, this, [this] {
        Command(ecShowLog)->setChecked(false);
        ShowLog();
    });
}

// A script is ended only if it was started; an error at this point is dropped.
TSqlEditorFrm::~TSqlEditorFrm()
{
    if (FWriter && FConnected) {
        QString error;
        FWriter->EndSqlScript(error);
    }
}

void TSqlEditorFrm::SetConnection(const TWriterConnection &Value)
{
    // The old script must end while its writer still exists, so this comes before the reset.
    if (FWriter && FConnected) {
        QString error;
        FWriter->EndSqlScript(error);
    }
    FWriter.reset();
    FConnected = false;
    FConnection = Value;
}

void TSqlEditorFrm::RefreshHighlighter()
{
    // The highlighter reads its key words when it is set.
    Editor().setLexer(Lexer());
}

void TSqlEditorFrm::ShowLog()
{
    LogPanel->setVisible(Command(ecShowLog)->isChecked());
}

bool TSqlEditorFrm::RunBatch(QStringList &Batch)
{
    const QString sql = Batch.join(QStringLiteral("\r\n"));
    // Emptied at once, whatever the outcome, so the caller can gather the next batch in the same
    // list.
    Batch.clear();
    // A blank batch counts as success and touches neither log nor connection, as when the script
    // ends with a separator line.
    if (sql.trimmed().isEmpty())
        return true;
    QCoreApplication::processEvents();
    LogPanel->SetSQL(sql);
    QString error;
    bool ok = true;
    if (!FWriter) {
        FWriter = CreateTargetWriter(FConnection.ConnectionType);
        if (FWriter)
            FWriter->SetConnection(FConnection);
    }
    if (!FWriter) {
        error = QStringLiteral("The target type of the package has no database to run SQL on");
        ok = false;
    } else if (!FConnected) {
        // The connection opens with the first batch and stays open.
        ok = FWriter->StartSqlScript(error);
        // After a failed start this stays false, so the next batch tries to connect again.
        FConnected = ok;
    }
    if (ok)
        ok = FWriter->ExecSql(sql, 0, error);
    if (ok)
        LogPanel->SetMessage(QStringLiteral("OK"), 0);
    else
        LogPanel->SetMessage(error, 2);
    return ok;
}

void TSqlEditorFrm::tbRunClick()
{
    if (!Command(ecShowLog)->isChecked()) {
        Command(ecShowLog)->setChecked(true);
        ShowLog();
    }
    const QString separator = FConnection.Sql.Separator.trimmed();
    const QStringList lines = Lines();
    QStringList batch;
    for (int i = 0; i < lines.size(); ++i) {
        Editor().setCursorPosition(i, 0);
        QCoreApplication::processEvents();
        // With the separator "GO", a line "  go " ends the batch, while "GO 5" is ordinary batch
        // text. The separator line itself is not sent.
        if (lines.at(i).toUpper().trimmed() != separator) {
            batch.append(lines.at(i));
            continue;
        }
        // A failed batch ends the run only while Stop is ticked; otherwise the next batch still
        // runs.
        if (!RunBatch(batch) && Command(ecStop)->isChecked())
            return;
    }
    // Only the batch after the last separator line gets the path macro expanded.
    for (QString &line : batch)
        line = ExpandPathMacros(line);
    RunBatch(batch);
}

} // namespace ferrolin
