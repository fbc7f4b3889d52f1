/*
 * Passes the run's messages to the host's handler and, while WriteLog is set, to a tab-delimited
 * UTF-8 file that the first message opens. FCreated says the file is open, and FOpenFailed keeps
 * later messages from trying again until StartRun or SetFileName clears it. A failed open throws
 * to the caller, while a failed write or close is only kept in FWriteError. StartLoadErrorFile
 * belongs before a load and CopyLoadErrorFile after it, since the second compares the file with
 * what the first recorded.
 */
#include "engine/ZelRunLog.h"

#include "foundation/ZelException.h"
#include "foundation/ZelFileWriter.h"
#include "foundation/ZelSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace ferrolin {

namespace {

// One log line holds one message: line breaks and TABs inside it would forge lines or columns.
QString OneLine(const QString &Text)
{
    // Each character is replaced by one space, so a CR LF pair becomes two and the length stays
    // the same.
    QString result = Text;
    for (QChar &c : result)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    return result;
}

} // namespace

TZelRunLog::TZelRunLog() = default;

TZelRunLog::~TZelRunLog() = default;

QString TZelRunLog::DateTimeText()
{
    const TFormatSettings &s = RegionalSettings();
    return s.Locale.toString(QDateTime::currentDateTime(),
                             s.ShortDateFormat + QLatin1Char(' ') + s.LongTimeFormat);
}

void TZelRunLog::Write(const TLogMessage &LogMessage)
{
    // The handler comes first and gets the message whether or not a file takes it; an Open that
    // throws below has already let it through.
    if (OnWriteToLog)
        OnWriteToLog(LogMessage);
    FCurrentStatus = LogMessage.Status;
    FCurrentMessage = LogMessage.MessageText;
    if (FCurrentStatus == QLatin1String("Error"))
        FLastErrorMessage = FCurrentMessage;
    if (!WriteLog)
        return;
    // A log that cannot be opened is reported once, by the message that tried; the messages that
    // follow (the error itself, "Import is finished") only reach the handler.
    if (!FCreated && !FOpenFailed) {
        try {
            Open();
        } catch (...) {
            FOpenFailed = true;
            throw;
        }
    }
    // Reached without a file after an earlier failure, or when the file name is empty, which Open
    // accepts without an error.
    if (!FCreated)
        return;
    try {
        FFile->WriteToLog(OneLine(LogMessage.Status), OneLine(DateTimeText()),
                          OneLine(LogMessage.MessageText));
        if (++FLinesWritten > 100)
            FFile->Flush();
    } catch (const EZelError &e) {
        WriteFailed(e.message());
    }
}

void TZelRunLog::Write(const QString &Status, const QString &Message)
{
    FLine.Status = Status;
    FLine.MessageText = Message.trimmed();
    Write(FLine);
}

// Changes the current state only: no handler call, no file line, and a status of "Error" leaves
// the last error message as it was.
void TZelRunLog::SetCurrent(const QString &Status, const QString &Message)
{
    FCurrentStatus = Status;
    FCurrentMessage = Message;
}

void TZelRunLog::StartRun()
{
    FLastErrorMessage.clear();
    FOpenFailed = false;
    FWriteError.clear();
}

void TZelRunLog::Open()
{
    if (!WriteLog)
        return;
    Close();
    if (FFileName.isEmpty())
        return;
    try {
        FFile = std::make_unique<TZelFileWriter>(FFileName, true, ftUTF8);
    } catch (const EZelError &e) {
        FFile.reset();
        throw EZelError(QStringLiteral("Cannot access(Create) log file ") + FFileName + QLatin1Char(' ') +
                        e.message());
    }
    FFile->SetDelimiter(QStringLiteral("\t"));
    FLinesWritten = 0;
    FCreated = true;
}

void TZelRunLog::Close()
{
    if (FCreated) {
        try {
            FFile->Close();
        } catch (const EZelError &e) {
            WriteFailed(e.message());
        }
        FFile.reset();
    }
    FCreated = false;
}

void TZelRunLog::WriteFailed(const QString &Message)
{
    // The first failure is the one kept; later ones would only hide its cause.
    if (FWriteError.isEmpty())
        FWriteError =
            QStringLiteral("The run log %1 could not be written: %2").arg(FFileName, Message.trimmed());
    // What the stream still holds cannot be written either: it is dropped, and so is the rest.
    FCreated = false;
    // With FCreated false, the next message would open the file again if this flag were not set.
    FOpenFailed = true;
    FFile.reset();
}

void TZelRunLog::SetFileName(const QString &Value)
{
    Close();
    FOpenFailed = false;
    FWriteError.clear();
    FFileName = Value;
}

void TZelRunLog::WriteSql(const QStringList &Sql, bool Trimmed)
{
    const QString text = Sql.join(QStringLiteral("\r\n"));
    // Trimmed decides only whether blank text counts as empty: two empty lines join to a CR LF,
    // which is skipped when it is true and logged as an empty message when false.
    if (Trimmed ? !text.trimmed().isEmpty() : !text.isEmpty())
        Write(QStringLiteral("Information"), text);
}

// Beside the run log: its name without the extension followed by "LD.log". Without a run log the
// writer gets a fresh name in the temporary folder, so no file of someone else is touched.
QString TZelRunLog::StartLoadErrorFile()
{
    if (FFileName.isEmpty()) {
        FLoadErrorFile = QDir::temp().filePath(QStringLiteral("ferrolin-") +
                                               QUuid::createUuid().toString(QUuid::WithoutBraces) +
                                               QStringLiteral("LD.log"));
    } else {
        const QFileInfo info(FFileName);
        const QString name = info.fileName();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // The dot is sought in the file name alone, so one in a folder name is no extension, and a
        // leading dot is none either. For "/logs/run.log", 13 - (7 - 3) = 9 characters stay,
        // giving "/logs/runLD.log".
        const qsizetype cut = FFileName.size() - (dot > 0 ? name.size() - dot : 0);
        FLoadErrorFile = FFileName.left(cut) + QStringLiteral("LD.log");
    }
    const QFileInfo info(FLoadErrorFile);
    FLoadErrorFileExisted = info.exists();
    FLoadErrorFileSize = FLoadErrorFileExisted ? info.size() : -1;
    FLoadErrorFileModified = FLoadErrorFileExisted ? info.lastModified() : QDateTime();
    return FLoadErrorFile;
}

void TZelRunLog::CopyLoadErrorFile()
{
    const QFileInfo info(FLoadErrorFile);
    if (FLoadErrorFile.isEmpty() || !info.exists())
        return;
    // Same size and time as before the load: the file holds nothing new, so it is neither logged
    // nor removed.
    if (FLoadErrorFileExisted && info.size() == FLoadErrorFileSize &&
        info.lastModified() == FLoadErrorFileModified)
        return;
    if (WriteLog && FCreated) {
        QFile file(FLoadErrorFile);
        if (file.open(QIODevice::ReadOnly)) {
            while (!file.atEnd()) {
                QString line = QString::fromUtf8(file.readLine());
                while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
                    line.chop(1);
                Write(QStringLiteral("Error"), line);
            }
        }
    }
    QFile::remove(FLoadErrorFile);
}

} // namespace ferrolin
