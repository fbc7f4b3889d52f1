#pragma once

// The run progress window: owns the import engine for one run, starts the run once it is on screen,
// shows the run's status lines, the first log messages and a progress bar, lets the user cancel, and
// closes itself when the run is over and the user asked for that.

#include "engine/ZelPackageRun.h"
#include "foundation/ZelTypes.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace ferrolin {

class tZELImporter;
class TZelFormStorage;

class TProgresFrm : public QDialog
{
    Q_OBJECT

public:
    // The number of status lines and the most log messages listed per run.
    static constexpr int StatusLines = 15;
    static constexpr int MaxListedMessages = 101;

    explicit TProgresFrm(QWidget *Parent = nullptr);
    ~TProgresFrm() override;

    tZELImporter &ZELImp() { return *FZELImp; }
    // The check boxes "Close once finished" and "Clear log first", kept under "Transformation Progress\".
    std::unique_ptr<TZelFormStorage> RegAuto;
    // A run from the command line closes the window when it ends, successful or not.
    bool CloseWhenDone = false;

    // The run (the one-shot timer's work); the silent run calls it without showing the window.
    void Timer1Timer();
    // The outcome of the run: recSucceeded, or recRunFailed with the engine's error.
    TRunExitCode Result() const { return FResult; }
    const QString &ErrorText() const { return FErrorText; }
    bool Cancelled() const;
    // Lists one log message of the run (the first ones only).
    void WriteToLog(const TLogMessage &LogMessage);
    // "Clear log first": the package editor empties its run log before the run.
    bool ClearsLogFirst() const;

    QTimer *Timer1 = nullptr;

protected:
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void reject() override;

private:
    QListWidget *LB = nullptr;
    QTreeWidget *PList = nullptr;
    QProgressBar *pb = nullptr;
    QCheckBox *cbClosed = nullptr;
    QCheckBox *cbClear = nullptr;
    QPushButton *BtnCancel = nullptr;

    void ZELImpProgress(TStatusInfo &Value, bool &StopLoad);
    void ShowStatus(const TStatusInfo &Value);
    void BtnCancelClick();
    void SetStatusLines(const QStringList &Lines);
    void SetStatusLine(int Line, const QString &Text);

    std::unique_ptr<tZELImporter> FZELImp;
    int FLogLineNo = 0;
    bool FRunning = false;
    bool FFinished = false;
    TRunExitCode FResult = recRunFailed;
    QString FErrorText;
};

} // namespace ferrolin
