#pragma once

// The run log: every line goes to the host's handler and, with WriteLog, to the log file (status,
// time, message; TAB-separated). It also copies the writer's load-error file into the log once the
// writer finished.

#include "foundation/ZelTypes.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

namespace ferrolin {

class TZelFileWriter;

class TZelRunLog
{
public:
    TZelRunLog();
    ~TZelRunLog();

    TZelRunLog(const TZelRunLog &) = delete;
    TZelRunLog &operator=(const TZelRunLog &) = delete;

    // Also write the lines into the log file.
    bool WriteLog = false;
    // Gets every line, whether the file is written or not.
    TWriteToLog OnWriteToLog;

    const QString &FileName() const { return FFileName; }
    void SetFileName(const QString &Value);
    void Open();
    void Close();

    void Write(const TLogMessage &LogMessage);
    void Write(const QString &Status, const QString &Message);
    // The SQL run before or after the rows, as one line; Trimmed: a text of blanks is no line.
    void WriteSql(const QStringList &Sql, bool Trimmed);

    const QString &CurrentStatus() const { return FCurrentStatus; }
    const QString &CurrentMessage() const { return FCurrentMessage; }
    // What the host sees as the last line, without writing one.
    void SetCurrent(const QString &Status, const QString &Message);
    // The last error line of the run: what a read that failed without raising reported.
    const QString &LastErrorMessage() const { return FLastErrorMessage; }
    // Why the log file could not be written (a full disk): the run goes on without it and fails at
    // its end with this message, so that a run is never reported done with its log lost.
    const QString &WriteError() const { return FWriteError; }
    // A new run: the last run's error line and the failures of its log are forgotten.
    void StartRun();

    // The time as the log and the system date parameter give it.
    static QString DateTimeText();

    // The name of the writer's load-error file for a run, noting how the file stands before it.
    QString StartLoadErrorFile();
    // The lines of the load-error file into the log, the file removed; a file left by someone
    // else (there before the run and untouched) is not this run's.
    void CopyLoadErrorFile();

private:
    void WriteFailed(const QString &Message);

    QString FFileName;
    std::unique_ptr<TZelFileWriter> FFile;
    bool FCreated = false;
    bool FOpenFailed = false;
    QString FWriteError;
    qint32 FLinesWritten = 0;
    // The line of Write(Status, Message), kept to reuse its texts.
    TLogMessage FLine;
    QString FCurrentMessage;
    QString FCurrentStatus;
    QString FLastErrorMessage;

    QString FLoadErrorFile;
    bool FLoadErrorFileExisted = false;
    qint64 FLoadErrorFileSize = -1;
    QDateTime FLoadErrorFileModified;
};

} // namespace ferrolin
