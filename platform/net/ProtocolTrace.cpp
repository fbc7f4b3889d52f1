/*
 * Records a mail session line by line in a temporary log, with credentials masked. Nothing is
 * written until Open has succeeded; without an open file the writers simply return. Sent and
 * Received both lead to WriteLines, which splits the data and passes each line through Redact.
 * Redact keeps state between calls: a sent AUTH or AUTHENTICATE begins an exchange, a received "+"
 * line arms it, and the next sent line is masked whole. Data must therefore be passed in the order
 * it crossed the wire.
 */
#include "platform/net/ProtocolTrace.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrolin {

namespace {

const QByteArray Stars = QByteArrayLiteral("****");

QString programName()
{
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    const QString name = QFileInfo(exe).completeBaseName();
    return name.isEmpty() ? QStringLiteral("ferrolin") : name;
}

// Line is upper-cased before comparing but Word is not, so Word must be given in capitals: "pass
// x" matches "PASS ".
bool startsWithWord(const QByteArray &Line, const char *Word)
{
    const QByteArray word(Word);
    return Line.size() >= word.size() && Line.left(word.size()).toUpper() == word;
}

} // namespace

TProtocolTrace::~TProtocolTrace()
{
    Remove();
}

bool TProtocolTrace::Open(const QString &Suffix, QString &Error)
{
    Close();
    // mkstemps overwrites the six X in this buffer, and its argument 4 is the length of ".log"
    // after them, so a different ending needs a different number.
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + programName() + Suffix) +
                         QByteArrayLiteral("-XXXXXX.log");
    // mkstemps makes the file with mode 0600, so no other user reads the session.
    const int fd = mkstemps(pattern.data(), 4);
    if (fd < 0) {
        Error = QStringLiteral("Cannot create the protocol trace file in %1").arg(QDir::tempPath());
        return false;
    }
    FFileName = QFile::decodeName(pattern);
    if (!FFile.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ::unlink(pattern.constData());
        Error = QStringLiteral("Cannot open the protocol trace file %1").arg(FFileName);
        FFileName.clear();
        return false;
    }
    FInAuthentication = false;
    FContinuationSeen = false;
    return true;
}

void TProtocolTrace::Close()
{
    if (FFile.isOpen())
        FFile.close();
}

void TProtocolTrace::Remove()
{
    Close();
    if (!FFileName.isEmpty())
        QFile::remove(FFileName);
    // With the name cleared, a second Remove, such as the destructor's, has nothing to delete.
    FFileName.clear();
}

void TProtocolTrace::SetCredentials(const QString &UserName, const QString &Password)
{
    FPassword = Password.toUtf8();
    FSecrets.clear();
    if (FPassword.isEmpty())
        return;
    const QByteArray user = UserName.toUtf8();
    FSecrets << FPassword << FPassword.toBase64();
    // SASL PLAIN: authorization identity, NUL, user, NUL, password.
    FSecrets << (QByteArray() + '\0' + user + '\0' + FPassword).toBase64();
    // Naming the user as authorization identity too changes the whole Base64 text, so this form
    // needs its own entry.
    FSecrets << (user + '\0' + user + '\0' + FPassword).toBase64();
}

QByteArray TProtocolTrace::Redact(const QByteArray &Line, bool Sent)
{
    if (!Sent) {
        // POP3's "+OK" is a completed reply, although it starts with the same character as a
        // request to continue.
        const bool continuation = Line.startsWith('+') && !startsWithWord(Line, "+OK");
        if (FInAuthentication)
            FContinuationSeen = continuation;
        if (!continuation)
            FInAuthentication = false;
        QByteArray text = Line;
        for (const QByteArray &secret : FSecrets)
            text.replace(secret, Stars);
        return text;
    }
    // The answer to a SASL challenge is a credential, whatever the mechanism.
    if (FInAuthentication && FContinuationSeen) {
        // One "+" covers one answer; the next line is masked whole only after another "+".
        FContinuationSeen = false;
        return Stars;
    }
    QByteArray text = Line;
    const QList<QByteArray> words = Line.split(' ');
    if (startsWithWord(Line, "PASS ")) {
        text = QByteArrayLiteral("PASS ") + Stars;
    } else if (startsWithWord(Line, "AUTH ")) {
        FInAuthentication = true;
        // "AUTH PLAIN abc" becomes "AUTH PLAIN ****", while "AUTH PLAIN" alone carries no data and
        // stays as it is.
        if (words.size() > 2)
            text = words.at(0) + ' ' + words.at(1) + ' ' + Stars;
    } else if (words.size() > 1 && words.at(1).toUpper() == "AUTHENTICATE") {
        FInAuthentication = true;
        // IMAP puts a tag first, so the initial response is the fourth word: "a1 AUTHENTICATE
        // PLAIN abc" loses "abc".
        if (words.size() > 3)
            text = words.at(0) + ' ' + words.at(1) + ' ' + words.at(2) + ' ' + Stars;
    } else if (words.size() > 1 && words.at(1).toUpper() == "LOGIN") {
        text = words.at(0) + ' ' + words.at(1) + ' ' + Stars;
    }
    for (const QByteArray &secret : FSecrets)
        text.replace(secret, Stars);
    return text;
}

void TProtocolTrace::Sent(const QByteArray &Data)
{
    WriteLines("Sent", Data, true);
}

void TProtocolTrace::Received(const QByteArray &Data)
{
    WriteLines("Recv", Data, false);
}

void TProtocolTrace::Note(const QString &Text)
{
    if (!FFile.isOpen())
        return;
    const QByteArray stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
    QByteArray text = Text.toUtf8();
    for (const QByteArray &secret : FSecrets)
        text.replace(secret, Stars);
    FFile.write("Stat " + stamp + ": " + text + "\r\n");
}

void TProtocolTrace::WriteLines(const char *Direction, const QByteArray &Data, bool Sent)
{
    if (!FFile.isOpen())
        return;
    const QByteArray stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
    QList<QByteArray> lines = Data.split('\n');
    // "A\r\nB\r\n" splits into "A\r", "B\r" and an empty piece, which is not a line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        FFile.write(QByteArray(Direction) + ' ' + stamp + ": " + Redact(line, Sent) + "\r\n");
    }
}

} // namespace ferrolin
