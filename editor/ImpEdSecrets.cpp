/*
 * Hides the secret values of package lines and puts them back later. MaskSecretLine alone decides
 * what is secret: the other functions compare its result with the line, and a difference means
 * that the line holds a secret. RestoreSecrets masks the real lines again and uses the masked text
 * as the key to find them, so both directions must mask alike.
 */
#include "editor/ImpEdSecrets.h"

#include "engine/ZelPackageText.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>

namespace ferrolin {

namespace {

// The comparison is case-sensitive, so the key must arrive in upper case.
bool IsSecretKey(const QString &Key)
{
    return Key == QLatin1String("PASSWORD") || Key == QLatin1String("CLIENT_SECRET") ||
           Key == QLatin1String("SECURITY_TOKEN") || Key == QLatin1String("PROXYPASS");
}

// Keys whose value may be a connection string with a password attribute.
bool IsConnectionKey(const QString &Key)
{
    return Key == QLatin1String("ODBCDSNNAME") || Key == QLatin1String("SERVER") ||
           Key == QLatin1String("DATABASE") || Key == QLatin1String("BDEPARAMETERS");
}

} // namespace

QString MaskSecretLine(const QString &Line)
{
    const QString key = PackageLineKey(PackageKeyCopy(Line));
    if (key.isEmpty())
        return Line;
    const qsizetype equals = Line.indexOf(QLatin1Char('='));
    const QString value = Line.mid(equals + 1);
    // An empty value stays unmasked, so a line without a password does not make HoldsSecret true.
    if (IsSecretKey(key))
        return value.isEmpty() ? Line : Line.left(equals + 1) + QLatin1String(SecretMask);
    if (IsConnectionKey(key)) {
        // A "PWD=" or "Password=" attribute with a value: braced and quoted values end where the
        // connection string's own rules end them, any other at the next ";".
        static const QRegularExpression password(
            QStringLiteral(
                "\\b((?:pwd|password)\\s*=\\s*)(\\{(?:[^}]|\\}\\})*\\}?|\"(?:[^\"]|\"\")*\"?|[^;\\s][^;]*)"),
            QRegularExpression::CaseInsensitiveOption);
        // Only the attribute's value is replaced: "DSN=x;PWD={a;b};UID=u" becomes
        // "DSN=x;PWD=********;UID=u", the braces keeping the inner ";" from ending the value.
        QString masked = value;
        masked.replace(password, QStringLiteral("\\1") + QLatin1String(SecretMask));
        return Line.left(equals + 1) + masked;
    }
    return Line;
}

QStringList MaskSecrets(const QStringList &Lines)
{
    QStringList result;
    result.reserve(Lines.size());
    for (const QString &line : Lines)
        result.append(MaskSecretLine(line));
    return result;
}

bool HoldsSecret(const QStringList &Lines)
{
    for (const QString &line : Lines)
        if (MaskSecretLine(line) != line)
            return true;
    return false;
}

QStringList RestoreSecrets(const QStringList &Shown, const QStringList &Real)
{
    // Different secrets can mask to the same text, so each masked line has a queue: "PASSWORD=a"
    // and "PASSWORD=b" share one and are handed out in that order. Once it is empty, further
    // copies stay as shown.
    QHash<QString, QList<QString>> pending;
    for (const QString &line : Real) {
        const QString masked = MaskSecretLine(line);
        if (masked != line)
            pending[masked].append(line);
    }
    QStringList result;
    result.reserve(Shown.size());
    for (const QString &line : Shown) {
        auto found = pending.find(line);
        if (found != pending.end() && !found->isEmpty())
            result.append(found->takeFirst());
        else
            result.append(line);
    }
    return result;
}

} // namespace ferrolin
