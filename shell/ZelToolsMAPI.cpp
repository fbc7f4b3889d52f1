/*
 * Turns a name=value list into an argument list for the desktop's mail command and starts it
 * through a replaceable launcher. SendSupportMail builds the list from the stored support address,
 * the given subject and the fixed text, and hands it to MapiSendMail, which has
 * MailCommandArguments translate it. The launcher is one shared object for the whole process, so
 * replacing it affects each later mail.
 */
#include "shell/ZelToolsMAPI.h"

#include "shell/ZelShellSettings.h"
#include "ui/ZelPrompts.h"

#include <QFileInfo>
#include <QProcess>

namespace ferrolin {

namespace {

TMailLauncher &Launcher()
{
    // Built on first use and returned by reference, which lets SetMailLauncher replace it at any
    // time. The detached start means the mail program outlives this one and is not waited for.
    static TMailLauncher launcher = [](const QString &Program, const QStringList &Arguments) {
        return QProcess::startDetached(Program, Arguments);
    };
    return launcher;
}

// The value of Name in a name=value list, names compared without regard to case.
QString Value(const QStringList &Message, const QString &Name, bool *Found = nullptr)
{
    for (const QString &line : Message) {
        // Split at the first equals sign, so a value may hold more of them: "subject=a=b" gives
        // "a=b". A line without one is skipped, and of two lines with the same name the first
        // wins.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals >= 0 && line.left(equals).compare(Name, Qt::CaseInsensitive) == 0) {
            if (Found)
                *Found = true;
            return line.mid(equals + 1);
        }
    }
    // Found tells a missing name from one with an empty value, since both return an empty string.
    if (Found)
        *Found = false;
    return QString();
}

} // namespace

void SetMailLauncher(const TMailLauncher &Value)
{
    Launcher() = Value;
}

QStringList MailCommandArguments(const QStringList &Message)
{
    QStringList arguments{QStringLiteral("--utf8")};
    bool found = false;
    // An entry that is there but empty is still passed on: "subject=" yields --subject with an
    // empty argument, while a list without the name yields no option at all.
    const QString subject = Value(Message, QStringLiteral("subject"), &found);
    if (found)
        arguments << QStringLiteral("--subject") << subject;
    const QString body = Value(Message, QStringLiteral("body"), &found);
    if (found)
        arguments << QStringLiteral("--body") << body;
    for (int i = 0;; ++i) {
        const QString file = Value(Message, QStringLiteral("attachment%1").arg(i), &found);
        if (!found)
            break;
        // A relative name is resolved against this program's current folder here, so it does not
        // depend on the folder the mail program works in.
        arguments << QStringLiteral("--attach") << QFileInfo(file).absoluteFilePath();
    }
    // The recipient goes last, as an address; "--" keeps one that starts like an option an address.
    const QString to = Value(Message, QStringLiteral("to"));
    if (!to.isEmpty())
        arguments << QStringLiteral("--") << to;
    return arguments;
}

int MapiSendMail(const QStringList &Message)
{
    // Zero says only that the command was started; whether the user sends the message is not known
    // here.
    if (Launcher()(QStringLiteral("xdg-email"), MailCommandArguments(Message)))
        return 0;
    Prompts().ShowError(QStringLiteral("Error while trying to send email"));
    return 1;
}

QString SupportMailBody()
{
    return QStringList{
        QStringLiteral("Please use our suppport forum to get support so other users will benefit as well,"),
        QStringLiteral("ony sent us email when asked by support team"),
        QString(),
        QStringLiteral("Ask yourself do you want to solve data transformation problem today or in 2 weeks?"),
        QStringLiteral("Is all depends on you.."),
        QStringLiteral("All we want to do is to help you but you have to help us by providing all necesary "
                       "information"),
        QStringLiteral("We have 11 products if you don not tell us the product name we will ask for it."),
        QStringLiteral("And you will waste time"),
        QStringLiteral("If you do not tell us version number we will ask for it"),
        QStringLiteral("And you will waste time"),
        QStringLiteral("If you do not provide steps to reproduce the problem we will ask for it"),
        QStringLiteral("And you will waste time"),
        QStringLiteral("If you do not post screeshots we will ask for it"),
        QStringLiteral(
            "and please post usefull screeshots not just error message so we can see what is going on"),
        QStringLiteral("Also post logs, examples of source data and table creation scripts"),
        QStringLiteral("It is you life you are wasting..."),
        QString(),
        QStringLiteral("All we want to do is to help you.."),
    }
        .join(QStringLiteral("\r\n"));
}

int SendSupportMail(const QString &Subject)
{
    // Without a stored support address the "to" entry is empty, and MailCommandArguments then
    // leaves the recipient out.
    return MapiSendMail({QStringLiteral("to=") + ShellSetting(ssSupportEmail),
                         QStringLiteral("subject=") + Subject, QStringLiteral("body=") + SupportMailBody()});
}

} // namespace ferrolin
