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
    QString Result = Text;
    for (QChar &C : Result)
        if (C == QLatin1Char('\r') || C == QLatin1Char('\n') || C == QLatin1Char('\t'))
            C = QLatin1Char(' ');
    return Result;
}

} // namespace

QString tZELImporter::LogDateTime() const
{
    const TFormatSettings &S = RegionalSettings();
    return S.Locale.toString(QDateTime::currentDateTime(),
                             S.ShortDateFormat + QLatin1Char(' ') + S.LongTimeFormat);
}

void tZELImporter::WriteToLog(const TLogMessage &LogMessage)
{
    if (onWriteToLog)
        onWriteToLog(LogMessage);
    FCurrentStatus = LogMessage.Status;
    FCurrentMessage = LogMessage.MessageText;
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
    FLogStreamFile->WriteToLog(OneLine(LogMessage.Status), OneLine(LogDateTime()),
                               OneLine(LogMessage.MessageText));
    if (++FLogLinesWritten > 100)
        FLogStreamFile->Flush();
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
    } catch (const EZelError &E) {
        FLogStreamFile.reset();
        throw EZelError(QStringLiteral("Cannot access(Create) log file ") + FLogFile + QLatin1Char(' ') +
                        E.message());
    }
    FLogStreamFile->SetDelimiter(QStringLiteral("\t"));
    FLogLinesWritten = 0;
    FLogCreated = true;
}

void tZELImporter::CloseLogFile()
{
    if (FLogCreated) {
        FLogStreamFile->Close();
        FLogStreamFile.reset();
    }
    FLogCreated = false;
}

void tZELImporter::SetLogFile(const QString &Value)
{
    CloseLogFile();
    FLogOpenFailed = false;
    FLogFile = Value;
}

void tZELImporter::LogSqlText(const QStringList &Sql, bool Trimmed)
{
    const QString Text = Sql.join(QStringLiteral("\r\n"));
    if (Trimmed ? !Text.trimmed().isEmpty() : !Text.isEmpty())
        InternalSimpleWriteToLog(QStringLiteral("Information"), Text);
}

// Beside the run log: its name without the extension followed by "LD.log". Without a run log the
// writer gets a fresh name in the temporary folder, so no file of someone else is touched.
QString tZELImporter::LoadErrorFileName() const
{
    if (FLogFile.isEmpty())
        return QDir::temp().filePath(QStringLiteral("ferrolin-") +
                                     QUuid::createUuid().toString(QUuid::WithoutBraces) +
                                     QStringLiteral("LD.log"));
    const QFileInfo Info(FLogFile);
    const QString Name = Info.fileName();
    const qsizetype Dot = Name.lastIndexOf(QLatin1Char('.'));
    const qsizetype Cut = FLogFile.size() - (Dot > 0 ? Name.size() - Dot : 0);
    return FLogFile.left(Cut) + QStringLiteral("LD.log");
}

void tZELImporter::CopyLoadErrorFile()
{
    const QString Name = Importer->ErrorLog;
    const QFileInfo Info(Name);
    if (Name.isEmpty() || !Info.exists())
        return;
    // A file that was there before the run and that the writer did not touch is not this run's.
    if (FErrorLogExisted && Info.size() == FErrorLogSize && Info.lastModified() == FErrorLogModified)
        return;
    if (WriteLog && FLogCreated) {
        QFile File(Name);
        if (File.open(QIODevice::ReadOnly)) {
            while (!File.atEnd()) {
                QString Line = QString::fromUtf8(File.readLine());
                while (Line.endsWith(QLatin1Char('\n')) || Line.endsWith(QLatin1Char('\r')))
                    Line.chop(1);
                InternalSimpleWriteToLog(QStringLiteral("Error"), Line);
            }
        }
    }
    QFile::remove(Name);
}

} // namespace ferrolin
