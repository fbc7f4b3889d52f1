#pragma once

// The road of an unattended run, shared by the two front ends that run a package from the command
// line: the runner without windows (ferrolin-run) and the main window's command-line run. Both load
// the package the same way, propose the same run log and rejected-records file, run the engine the
// same way and end with the same exit codes and counter line.

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace ferrolin {

class tZELImporter;
struct TStatusInfo;

// The exit code of a run from the command line.
enum TRunExitCode : int
{
    recSucceeded = 0,
    // The package could not be loaded, the run could not start, or an exception escaped.
    recNotLoaded = 1,
    // The run started and failed inside the engine.
    recRunFailed = 2,
};

// The run log and the rejected-records file proposed when a package names none: "Ferl.log" and
// "Rejected Records.tab" in the all-users documents folder.
QString DefaultRunLogFile();
QString DefaultRejectedFile();

// Reads the package file for a run: the name cleaned (one double quote off each end, the path macro
// expanded). Raises EZelError when the file cannot be read or is no package.
QStringList LoadRunPackage(const QString &PackageFile);

// Decodes the package into Engine and refuses one that names no target ("UNKNOWN" or no target
// line: nobody chose where the rows go). Raises EZelError naming what is wrong.
void DecodeRunPackage(tZELImporter &Engine, const QStringList &Script);

// Runs the configured engine: recSucceeded, or recRunFailed with Error holding the engine's reason.
TRunExitCode ExecuteRun(tZELImporter &Engine, QString &Error);

// The counters of the engine's last run on one line: "Read: 5  Inserted: 4  ...  Rolled back: 0".
QString RunCountersText(const tZELImporter &Engine);

// The figures of a run in progress on one line, as the progress window shows them: "Read: 1200
// Inserted: 1100  Updated: 0  Rejected: 100  Rec/Sec: 5,000  Time: 00:00:01  Time Left: 00:00:03".
QString RunProgressText(const tZELImporter &Engine, const TStatusInfo &Status);

// SIGTERM and SIGINT stop an unattended run as an abort does ("Execution Aborted" in the run log, the
// writer finished as aborted, the files closed, exit 2): the first one sets StopRequested, which the
// engine reads through its StopRequest before every row; a second one ends the program at once.
void CatchStopSignals();
const std::atomic<bool> &StopRequested();
// What a stop signal does besides setting StopRequested: Cancel stops the statement that runs then
// (called on a thread of its own, so it reaches a statement the run waits on). Empty: nothing.
void SetStopCancel(std::function<void()> Cancel);

// Appends one line to a run log in its own layout (status, TAB, date and time, TAB, message), for
// what a front end has to say outside the engine's run. Nothing is written for an empty file name;
// EZelError when the log cannot be written.
void AppendRunLogLine(const QString &LogFile, const QString &Status, const QString &Message);

} // namespace ferrolin
