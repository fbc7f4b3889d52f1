/*
 * Answers each prompt at once in place of a user. Errors, information, input boxes and questions
 * pass through one Report step, which writes the message to the error output first and then to the
 * run log. The file, folder, printer, save and address prompts give their refusal without a word,
 * so callers have to take an empty name or false as a cancel.
 */
#include "shell/ZelCommandLinePrompts.h"

#include "engine/ZelPackageRun.h"
#include "foundation/ZelException.h"
#include "foundation/ZelToolsFiles.h"

#include <QTextStream>

namespace ferrolin {

TCommandLinePrompts::TCommandLinePrompts(std::function<QString()> LogFile)
    : FLogFile(std::move(LogFile))
{}

void TCommandLinePrompts::Report(const QString &Status, const QString &Message)
{
    QTextStream err(stderr);
    QString text = Message.trimmed();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    err << "ferrolin: " << text << Qt::endl;
    // The log comes second and its failure is caught here, so a log that cannot be written adds
    // one more line to the error output instead of throwing out of a message call.
    try {
        // The log name is asked for again at each message, so it may change during the run.
        AppendRunLogLine(CleanFileName(FLogFile ? FLogFile() : QString()), Status, Message);
    } catch (const EZelError &e) {
        err << "ferrolin: " << e.message() << Qt::endl;
    }
}

void TCommandLinePrompts::ShowError(const QString &Message)
{
    Report(QStringLiteral("Error"), Message);
}

void TCommandLinePrompts::ShowInformation(const QString &Message)
{
    Report(QStringLiteral("Information"), Message);
}

TSaveAnswer TCommandLinePrompts::AskSaveChanges(const QString &)
{
    return saDiscard;
}

bool TCommandLinePrompts::InputText(const QString &Caption, const QString &, QString &)
{
    // Value stays as the caller passed it.
    Report(QStringLiteral("Warning"), Caption + QStringLiteral(": no answer in a run from the command line"));
    return false;
}

QString TCommandLinePrompts::OpenFileName(const QString &, const QString &)
{
    return QString();
}

QString TCommandLinePrompts::SaveFileName(const QString &, const QString &)
{
    return QString();
}

QString TCommandLinePrompts::DirectoryName(const QString &)
{
    return QString();
}

bool TCommandLinePrompts::Confirm(const QString &Message, bool)
{
    Report(QStringLiteral("Warning"),
           Message + QStringLiteral(" (answered No in a run from the command line)"));
    return false;
}

bool TCommandLinePrompts::ChooseSaveFile(TSaveFileChoice &)
{
    return false;
}

bool TCommandLinePrompts::ChoosePrinter(QPrinter &)
{
    return false;
}

bool TCommandLinePrompts::SetupPrinter(QPrinter &)
{
    return false;
}

bool TCommandLinePrompts::OpenUrl(const QUrl &)
{
    return false;
}

void TCommandLinePrompts::Beep() {}

} // namespace ferrolin
