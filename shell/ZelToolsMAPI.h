#pragma once

// Support mail: the user's mail program opens with a prepared message, which the user edits and
// sends. The message is a name=value list: "to", "subject", "body" and "attachment0", "attachment1"
// ... (numbered without gaps; the first missing number ends the list). The desktop's mail command
// (xdg-email) is started with an argument list, so no text of the message is read by a shell.

#include <QString>
#include <QStringList>

#include <functional>

namespace ferrolin {

// Starts a program with its arguments; false when it could not be started.
using TMailLauncher = std::function<bool(const QString &Program, const QStringList &Arguments)>;

// The launcher in use (the desktop's, unless a test replaces it).
void SetMailLauncher(const TMailLauncher &Launcher);

// The arguments of the mail command for a name=value list.
QStringList MailCommandArguments(const QStringList &Message);

// 0 when the mail program was started; otherwise the error "Error while trying to send email" has
// been shown and 1 is returned.
int MapiSendMail(const QStringList &Message);

// The support request: the maker's support address (a setting), Subject and the support text.
int SendSupportMail(const QString &Subject);

// The support text of the message body.
QString SupportMailBody();

} // namespace ferrolin
