/*
 * Collects process-wide facts at start-up and finds the Oracle client's alias file on request.
 * InitZelTools fills one shared ToolValues and passes the reserved words and date settings to
 * their own modules; the accessors then return references into that shared object. Until it has
 * run, the computer and user names read "Unknown". GetTnsAliases works independently of those
 * stored values, from environment variables and the file system at each call.
 */
#include "foundation/ZelToolsEnvironment.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsDates.h"
#include "foundation/ZelToolsFiles.h"
#include "foundation/ZelToolsIdentifiers.h"
#include "foundation/ZelToolsXml.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <climits>
#include <mutex>
#include <pwd.h>
#include <unistd.h>

namespace ferrolin {

namespace {

// Both limits count bytes before decoding. A longer host name is cut to its first 64 bytes, while
// a login name over 32 bytes is replaced by "Unknown".
constexpr int kMaxHostName = 64;
constexpr int kMaxUserName = 32;

struct ToolValues
{
    QString computerName = QStringLiteral("Unknown");
    QString userName = QStringLiteral("Unknown");
    QStringList sqlServerNames;
};

// A function-local static is built on first use, so the accessors work even before InitZelTools
// and from other static initialisers.
ToolValues &toolValues()
{
    static ToolValues values;
    return values;
}

QString executableDir()
{
    char path[PATH_MAX + 1];
    // readlink writes no terminating zero, so the path is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", path, PATH_MAX);
    if (n <= 0)
        return QString();
    return QFileInfo(QFile::decodeName(QByteArray(path, int(n)))).absolutePath();
}

QByteArray platformHostName()
{
    // The zeroed buffer and the size reduced by one keep the name terminated even if gethostname
    // cuts it.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return QByteArray();
    return QByteArray(name);
}

QByteArray platformUserName()
{
    // The entry belongs to the C library and a later lookup may overwrite it, so the name is
    // copied out at once.
    const struct passwd *entry = ::getpwuid(::geteuid());
    return entry && entry->pw_name ? QByteArray(entry->pw_name) : QByteArray();
}

// The text of a file's bytes: by its byte-order mark, else in the 8-bit code page.
QString decodeText(const QByteArray &Bytes)
{
    if (const auto encoding = QStringConverter::encodingForData(Bytes)) {
        QStringDecoder decoder(*encoding);
        QString text = decoder.decode(Bytes);
        // A mark left in the text would become part of the first word or alias.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    return AnsiToString(Bytes);
}

// Raises EZelError if the file cannot be opened. The two-argument arg fills both places in one
// pass, so a "%2" inside the file name stays as it is.
QByteArray readWholeFile(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EZelError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, file.errorString()));
    return file.readAll();
}

} // namespace

void InitZelTools()
{
    static std::once_flag once;
    // Later calls do nothing, and concurrent ones wait for the first to finish. If a step throws,
    // the flag stays unset and the next call runs all steps again.
    std::call_once(once, [] {
        InitZelSettings();
        InitZelXml();
        ToolValues &values = toolValues();
        // Server names added through SqlServerNameList before the first InitZelTools are lost
        // here.
        values.sqlServerNames.clear();
        values.computerName = ComputerNameFrom(platformHostName());
        values.userName = UserNameFrom(platformUserName());
        SetReservedWordList(
            ReadReservedWordFile(CleanFileName(executableDir() + QStringLiteral("/sql_reserved_words.txt"))));
        InitDateSettings(RegionalSettings(), quint16(QDate::currentDate().year()));
    });
}

const QString &ComputerName()
{
    return toolValues().computerName;
}

const QString &CurrentUserName()
{
    return toolValues().userName;
}

QString ComputerNameFrom(const QByteArray &HostName)
{
    const QString name = QString::fromLocal8Bit(HostName.left(kMaxHostName));
    return name.isEmpty() ? QStringLiteral("Unknown") : name;
}

QString UserNameFrom(const QByteArray &LoginName)
{
    if (LoginName.isEmpty() || LoginName.size() > kMaxUserName)
        return QStringLiteral("Unknown");
    return QString::fromLocal8Bit(LoginName);
}

QStringList &SqlServerNameList()
{
    return toolValues().sqlServerNames;
}

// Reads the date engine's copy of the settings, so it follows what InitDateSettings was given.
QChar LocaleDecimalSeparator()
{
    return DateSettings().DecimalSeparator;
}

// A missing or unopenable file gives an empty list rather than an error, so start-up continues
// without it.
QStringList ReadReservedWordFile(const QString &FileName)
{
    if (!QFileInfo(FileName).isFile())
        return QStringList();
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return QStringList();
    QString text = decodeText(file.readAll());
    // CR LF must be replaced before lone CR, or each such line end would become two and add an
    // empty word.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList words = text.split(QLatin1Char('\n'));
    // "A\nB\n" splits into "A", "B" and an empty string, which is dropped. Blank lines further up
    // stay.
    if (!words.isEmpty() && words.last().isEmpty())
        words.removeLast();
    return words;
}

QString GetOracleHome()
{
    return qEnvironmentVariable("ORACLE_HOME");
}

QString GetTnsAliases()
{
    QStringList candidates;
    const QString tnsAdmin = qEnvironmentVariable("TNS_ADMIN");
    if (!tnsAdmin.isEmpty())
        candidates.append(tnsAdmin + QStringLiteral("/tnsnames.ora"));
    const QString home = GetOracleHome();
    if (!home.isEmpty()) {
        for (const char *sub : {"/network/admin", "/net8/admin", "/net80/admin", "/net81/admin"})
            candidates.append(home + QLatin1String(sub) + QStringLiteral("/tnsnames.ora"));
    }
    // The first existing candidate decides, TNS_ADMIN before ORACLE_HOME; later ones are not tried
    // even if reading it fails.
    for (const QString &candidate : candidates) {
        if (!QFileInfo::exists(candidate))
            continue;
        const QString file = CleanFileName(candidate);
        if (!QFileInfo::exists(file))
            return QString();
        return NormalizeTnsText(AnsiToString(readWholeFile(file)));
    }
    return QString();
}

// "A = (X=(Y=1))\nB=(Z=2)" becomes "A=B=": only the alias names and their equal signs remain. Tabs
// are kept, and so is a group that never closes.
QString NormalizeTnsText(const QString &Text)
{
    // One pass that copies what stays: blanks, line breaks and comments never enter the result, and
    // an outermost parenthesised group is cut off again when it closes.
    QString out;
    out.reserve(Text.size());
    int open = 0;
    int close = 0;
    qsizetype groupStart = 0;
    for (qsizetype p = 0; p < Text.size(); ++p) {
        const QChar c = Text.at(p);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char(' '))
            continue;
        if (c == QLatin1Char('#')) {
            // A comment runs to the end of its line (CR LF, a lone LF or CR) or of the text.
            while (p + 1 < Text.size() && Text.at(p + 1) != QLatin1Char('\n') &&
                   Text.at(p + 1) != QLatin1Char('\r'))
                ++p;
            continue;
        }
        if (c == QLatin1Char('(')) {
            // Taken before the parenthesis is appended, so truncating to it removes the
            // parenthesis too.
            if (open == 0)
                groupStart = out.size();
            ++open;
        } else if (c == QLatin1Char(')')) {
            ++close;
            // The counts meet only when the outermost group closes; inner groups disappear with
            // it.
            if (close == open) {
                out.truncate(groupStart);
                open = close = 0;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

// Always fails, leaving the reason in Error for the caller to show.
bool RunBdeAdministrator(QString &Error)
{
    Error = QStringLiteral("The BDE Administrator is not available on this platform");
    return false;
}

} // namespace ferrolin
