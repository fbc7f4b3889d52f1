/*
 * Finds the character set an HL7 message declares, converts between its bytes and text, and builds
 * a rejection from whatever part of the header arrived. HeaderField does the splitting that
 * CharsetOf and Reject rely on. The name CharsetOf returns fits the Charset parameter of Decode
 * and Encode, so a message and its answer can share one set; an empty name stands for the 8-bit
 * code page throughout. No state is kept between calls.
 */
#include "platform/net/Hl7Text.h"

#include "foundation/ZelSettings.h"

#include <QDateTime>
#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

namespace ferrolin {

namespace {

// HL7 table 0211 names and the converters that read them.
QString converterFor(const QByteArray &Declared)
{
    // Keys must be in upper case, because the lookup upper-cases the declared name. A name not
    // listed is passed on as it stands, so a declaration that is itself a converter name can still
    // work; CharsetOf tests that.
    static const QHash<QByteArray, QString> names = {
        {"ASCII", QString()},
        {"ISO IR6", QString()},
        {"8859/1", QStringLiteral("ISO-8859-1")},
        {"8859/2", QStringLiteral("ISO-8859-2")},
        {"8859/3", QStringLiteral("ISO-8859-3")},
        {"8859/4", QStringLiteral("ISO-8859-4")},
        {"8859/5", QStringLiteral("ISO-8859-5")},
        {"8859/6", QStringLiteral("ISO-8859-6")},
        {"8859/7", QStringLiteral("ISO-8859-7")},
        {"8859/8", QStringLiteral("ISO-8859-8")},
        {"8859/9", QStringLiteral("ISO-8859-9")},
        {"8859/15", QStringLiteral("ISO-8859-15")},
        {"ISO IR100", QStringLiteral("ISO-8859-1")},
        {"ISO IR101", QStringLiteral("ISO-8859-2")},
        {"ISO IR109", QStringLiteral("ISO-8859-3")},
        {"ISO IR110", QStringLiteral("ISO-8859-4")},
        {"ISO IR144", QStringLiteral("ISO-8859-5")},
        {"ISO IR127", QStringLiteral("ISO-8859-6")},
        {"ISO IR126", QStringLiteral("ISO-8859-7")},
        {"ISO IR138", QStringLiteral("ISO-8859-8")},
        {"ISO IR148", QStringLiteral("ISO-8859-9")},
        {"ISO IR192", QStringLiteral("UTF-8")},
        {"UNICODE", QStringLiteral("UTF-8")},
        {"UNICODE UTF-8", QStringLiteral("UTF-8")},
        {"UNICODE UTF-16", QStringLiteral("UTF-16")},
        {"UNICODE UTF-32", QStringLiteral("UTF-32")},
        {"GB 18030-2000", QStringLiteral("GB18030")},
        {"KS X 1001", QStringLiteral("EUC-KR")},
        {"CNS 11643-1992", QStringLiteral("Big5")},
        {"BIG-5", QStringLiteral("Big5")},
        {"ISO IR87", QStringLiteral("Shift_JIS")},
        {"ISO IR159", QStringLiteral("Shift_JIS")},
    };
    const auto found = names.constFind(Declared.toUpper());
    return found != names.constEnd() ? *found : QString::fromLatin1(Declared);
}

} // namespace

QByteArray THl7Text::HeaderField(const QByteArray &Message, int Number)
{
    if (!Message.startsWith("MSH") || Message.size() < 4 || Number < 1)
        return {};
    const char separator = Message.at(3);
    if (Number == 1)
        return QByteArray(1, separator);
    qsizetype end = Message.indexOf('\r');
    // Without a CR the whole input counts as the segment, so a header that was cut off can still
    // be read.
    const QByteArray segment = end < 0 ? Message : Message.left(end);
    const QList<QByteArray> fields = segment.split(separator);
    // "MSH|^~\&|LAB" splits into "MSH", "^~\&" and "LAB". The separator itself counts as MSH-1, so
    // MSH-2 is at index 1 and MSH-3 at index 2.
    return Number - 1 < fields.size() ? fields.at(Number - 1) : QByteArray();
}

QString THl7Text::CharsetOf(const QByteArray &Message, bool &Known)
{
    Known = true;
    QByteArray declared = HeaderField(Message, 18);
    // Only the first repetition names the set of the message as a whole.
    const QByteArray encoding = HeaderField(Message, 2);
    // The second encoding character separates repetitions: with "^~\&", "UNICODE UTF-8~ISO IR87"
    // yields "UNICODE UTF-8".
    if (encoding.size() > 1)
        declared = declared.split(encoding.at(1)).at(0);
    declared = declared.trimmed();
    if (declared.isEmpty())
        return QString();
    const QString converter = converterFor(declared);
    if (converter.isEmpty())
        return QString();
    // Known separates this case from a message that declares no set, since both return an empty
    // name.
    if (!QStringDecoder(converter.toLatin1().constData()).isValid()) {
        Known = false;
        return QString();
    }
    return converter;
}

QString THl7Text::Decode(const QByteArray &Message, const QString &Charset)
{
    if (Charset.isEmpty())
        return AnsiToString(Message);
    QStringDecoder decoder(Charset.toLatin1().constData());
    return decoder.isValid() ? decoder.decode(Message) : AnsiToString(Message);
}

QByteArray THl7Text::Encode(const QString &Text, const QString &Charset)
{
    if (Charset.isEmpty())
        return StringToAnsi(Text);
    QStringEncoder encoder(Charset.toLatin1().constData());
    return encoder.isValid() ? QByteArray(encoder.encode(Text)) : StringToAnsi(Text);
}

QByteArray THl7Text::Reject(const QByteArray &MessageHead, const QString &Reason)
{
    QByteArray separator = HeaderField(MessageHead, 1);
    QByteArray encoding = HeaderField(MessageHead, 2);
    // Both are replaced together even if one was found, so the pair stays consistent and at(0)
    // below has a character to read.
    if (separator.isEmpty() || encoding.isEmpty()) {
        separator = "|";
        encoding = "^~\\&";
    }
    const char s = separator.at(0);
    // The control id is repeated in MSH-10 and MSA-2; the latter lets the sender match the
    // rejection to its message. It stays empty when the header ended before it.
    const QByteArray controlId = HeaderField(MessageHead, 10);
    QByteArray version = HeaderField(MessageHead, 12);
    if (version.isEmpty())
        version = "2.5";
    const QByteArray now = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    // The answer goes back to the sender: its sending and receiving application and facility swap.
    QByteArray text = "MSH" + separator + encoding + s + HeaderField(MessageHead, 5) + s +
                      HeaderField(MessageHead, 6) + s + HeaderField(MessageHead, 3) + s +
                      HeaderField(MessageHead, 4) + s + now + s + s + "ACK" + s + controlId + s +
                      HeaderField(MessageHead, 11) + s + version + '\r';
    QByteArray reason = Reason.toLatin1();
    // A separator within the reason would start a new field and cut MSA-3 short, so "a|b" is sent
    // as "a b".
    reason.replace(s, ' ');
    text += "MSA" + separator + "AR" + s + controlId + s + reason + '\r';
    return text;
}

} // namespace ferrolin
