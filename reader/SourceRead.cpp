/*
 * Masks passwords in text and gives two log lines their fixed wording, sent out through the
 * virtual Log() that the concrete reader view supplies.
 */
#include "reader/SourceRead.h"

#include <QRegularExpression>

namespace ferrolin {

QString MaskPasswords(const QString &Text, const QString &Password)
{
    // A braced value runs to the brace that is not doubled: "}}" stands for a "}" inside it.
    static const QRegularExpression attribute(
        QStringLiteral("\\b((?:pwd|password)\\s*=\\s*)(\\{(?:[^}]|\\}\\})*\\}|[^;&]*)"),
        QRegularExpression::CaseInsensitiveOption);
    // Turns "//bob:x1@host" into "//bob:*****@host": the first group keeps the user and colon, and
    // the replacement puts back the "@" that the match consumed.
    static const QRegularExpression userInfo(QStringLiteral("(//[^/:@;]*:)([^@/]*)@"));
    const QString stars = QStringLiteral("*****");
    QString result = Text;
    result.replace(attribute, QStringLiteral("\\1") + stars);
    result.replace(userInfo, QStringLiteral("\\1") + stars + QLatin1Char('@'));
    // An empty search text matches at every position, so without this check asterisks would be
    // inserted throughout the result.
    if (!Password.isEmpty())
        result.replace(Password, stars);
    return result;
}

void TSourceStatus::LogRecordCount(qint64 Count)
{
    LogInformation(QStringLiteral("Data Source has: ") + QString::number(Count) +
                   QStringLiteral(" Record(s)"));
}

void TSourceRead::LogCannotOpenSource(const QString &Error)
{
    LogError(QStringLiteral("Cannot open source file ") + Connection().SourceFile +
             QStringLiteral(" Or file name is empty  ") + Error);
}

} // namespace ferrolin
