// The run log, the logging of the SQL run before and after the rows, and the copy of the writer's
// load-error file into the run log.

#include "engine/ZELImporter.h"

#include "foundation/ZelException.h"
#include "foundation/ZelFileWriter.h"
#include "foundation/ZelSettings.h"
#include "writers/ImporterDMUn.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace ferrolin {

namespace {

// One log line holds one message: line breaks and TABs inside it would forge lines or columns.
QString OneLine(const QString &Text)
{
    QString result = Text;
    for (QChar &c : result)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    return result;
}

} // namespace

QString tZELImporter::LogDateTime() const
{
    const TFormatSettings &s = RegionalSettings();
    return s.Locale.toString(QDateTime::currentDateTime(),
                             s.ShortDateFormat + QLatin1Char(' ') + s.LongTimeFormat);
}

void tZELImporter::WriteToLog(const TLogMessage &LogMessage)
{
    if (onWriteToLog)
        onWriteToLog(LogMessage);
    FCurrentStatus = LogMessage.Status;
    FCurrentMessage = LogMessage.MessageText;
    if (FCurrentStatus == QLatin1String("Error"))
        FLastErrorMessage = FCurrentMessage;
    if (!WriteLog)
        return;
    // A log that cannot be opened is reported once, by the message that tried; the messages that
    // follow (the error itself, "Import is finished") only reach the handler.
    if (!FLogCreated && !FLogOpenFailed) {
        try {
            OpenLogFile();
        } catch (...) {
            FLogOpenFailed = true;
            throw;
        }
    }
    if (!FLogCreated)
        return;
    try {
        FLogStreamFile->WriteToLog(OneLine(LogMessage.Status), OneLine(LogDateTime()),
                                   OneLine(LogMessage.MessageText));
        if (++FLogLinesWritten > 100)
            FLogStreamFile->Flush();
    } catch (const EZelError &e) {
        LogWriteFailed(e.message());
    }
}

void tZELImporter::InternalSimpleWriteToLog(const QString &Status, const QString &LogMessage)
{
    GLM.Status = Status;
    GLM.MessageText = LogMessage.trimmed();
    WriteToLog(GLM);
}

void tZELImporter::OpenLogFile()
{
    if (!WriteLog)
        return;
    CloseLogFile();
    if (FLogFile.isEmpty())
        return;
    try {
        FLogStreamFile = std::make_unique<TZelFileWriter>(FLogFile, true, ftUTF8);
    } catch (const EZelError &e) {
        FLogStreamFile.reset();
        throw EZelError(QStringLiteral("Cannot access(Create) log file ") + FLogFile + QLatin1Char(' ') +
                        e.message());
    }
    FLogStreamFile->SetDelimiter(QStringLiteral("\t"));
    FLogLinesWritten = 0;
    FLogCreated = true;
}

void tZELImporter::CloseLogFile()
{
    if (FLogCreated) {
        try {
            FLogStreamFile->Close();
        } catch (const EZelError &e) {
            LogWriteFailed(e.message());
        }
        FLogStreamFile.reset();
    }
    FLogCreated = false;
}

void tZELImporter::LogWriteFailed(const QString &Message)
{
    if (FLogWriteError.isEmpty())
        FLogWriteError =
            QStringLiteral("The run log %1 could not be written: %2").arg(FLogFile, Message.trimmed());
    // What the stream still holds cannot be written either: it is dropped, and so is the rest.
    FLogCreated = false;
    FLogOpenFailed = true;
    FLogStreamFile.reset();
}

void tZELImporter::SetLogFile(const QString &Value)
{
    CloseLogFile();
    FLogOpenFailed = false;
    FLogWriteError.clear();
    FLogFile = Value;
}

void tZELImporter::LogSqlText(const QStringList &Sql, bool Trimmed)
{
    const QString text = Sql.join(QStringLiteral("\r\n"));
    if (Trimmed ? !text.trimmed().isEmpty() : !text.isEmpty())
        InternalSimpleWriteToLog(QStringLiteral("Information"), text);
}

// Beside the run log: its name without the extension followed by "LD.log". Without a run log the
// writer gets a fresh name in the temporary folder, so no file of someone else is touched.
QString tZELImporter::LoadErrorFileName() const
{
    if (FLogFile.isEmpty())
        return QDir::temp().filePath(QStringLiteral("ferrolin-") +
                                     QUuid::createUuid().toString(QUuid::WithoutBraces) +
                                     QStringLiteral("LD.log"));
    const QFileInfo info(FLogFile);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype cut = FLogFile.size() - (dot > 0 ? name.size() - dot : 0);
    return FLogFile.left(cut) + QStringLiteral("LD.log");
}

void tZELImporter::CopyLoadErrorFile()
{
    const QString name = FLoadSettings.ErrorLog;
    const QFileInfo info(name);
    if (name.isEmpty() || !info.exists())
        return;
    // A file that was there before the run and that the writer did not touch is not this run's.
    if (FErrorLogExisted && info.size() == FErrorLogSize && info.lastModified() == FErrorLogModified)
        return;
    if (WriteLog && FLogCreated) {
        QFile file(name);
        if (file.open(QIODevice::ReadOnly)) {
            while (!file.atEnd()) {
                QString line = QString::fromUtf8(file.readLine());
                while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
                    line.chop(1);
                InternalSimpleWriteToLog(QStringLiteral("Error"), line);
            }
        }
    }
    QFile::remove(name);
}

} // namespace ferrolin
