#include "foundation/ZelSettings.h"

#include <QDir>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>

namespace ferrolin {

namespace {

// Qt's long time format carries the time zone ("t"); the regional long time format of the program
// is the clock time only, so the zone and the blanks around it are dropped. Quoted text is kept.
QString withoutTimeZone(const QString &Format)
{
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < Format.size(); ++i) {
        const QChar c = Format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
        } else if (!quoted && c == QLatin1Char('t')) {
            while (!result.isEmpty() && result.back() == QLatin1Char(' '))
                result.chop(1);
            while (i + 1 < Format.size() && Format.at(i + 1) == QLatin1Char('t'))
                ++i;
            continue;
        }
        result.append(c);
    }
    return result.trimmed();
}

// The first character of a date or time format that is neither a format letter nor quoted.
QChar separatorOf(const QString &Format, QChar Fallback)
{
    for (const QChar c : Format) {
        if (!c.isLetter() && c != QLatin1Char('\'') && c != QLatin1Char(' '))
            return c;
    }
    return Fallback;
}

TFormatSettings &currentSettings()
{
    static TFormatSettings settings = TFormatSettings::fromLocale(QLocale::system());
    return settings;
}

// Constant-initialized, so it may be read before any other initialization.
std::atomic<int> gSettingsGeneration{0};

const QString kDefaultCodePage = QStringLiteral("Windows-1252");

struct CodePageState
{
    std::mutex lock;
    QString name = kDefaultCodePage;
    std::atomic<int> generation{0};
};

CodePageState &codePage()
{
    static CodePageState state;
    return state;
}

// Converters are not thread-safe, and creating one per call is costly on the row path: each
// thread keeps its own pair and renews it when the code page changes.
struct Converters
{
    int generation = -1;
    // Rebuilt in place: a move-assigned ICU converter of Qt 6.4 stops reporting errors.
    std::optional<QStringDecoder> decoder;
    std::optional<QStringEncoder> encoder;
    // The code page writes the characters below 128 as their own codes, as nearly all do.
    bool keepsAscii = false;
};

bool isAscii(QStringView Text)
{
    return std::all_of(Text.begin(), Text.end(), [](QChar C) { return C.unicode() < 0x80; });
}

Converters &converters()
{
    thread_local Converters local;
    CodePageState &state = codePage();
    const int generation = state.generation.load();
    if (local.generation != generation) {
        QString name;
        {
            std::lock_guard guard(state.lock);
            name = state.name;
        }
        const QByteArray latin = name.toLatin1();
        local.decoder.emplace(latin.constData(), QStringConverter::Flag::Stateless);
        local.encoder.emplace(latin.constData(), QStringConverter::Flag::Stateless);
        QString ascii(0x80, Qt::Uninitialized);
        for (char16_t c = 0; c < 0x80; ++c)
            ascii[c] = QChar(c);
        QByteArray bytes = local.encoder->encode(ascii);
        local.keepsAscii = !local.encoder->hasError() && bytes == ascii.toLatin1();
        // A fresh encoder, as an error would stay with this one.
        local.encoder.emplace(latin.constData(), QStringConverter::Flag::Stateless);
        local.generation = generation;
    }
    return local;
}

// Encodes with the thread's encoder; false when a character could not be expressed. The error flag
// of a Qt 6.4 ICU converter survives resetState(), so a failed encoder is rebuilt.
bool encodeChecked(QStringView Text, QByteArray &Result)
{
    Converters &local = converters();
    Result = local.encoder->encode(Text);
    if (!local.encoder->hasError())
        return true;
    const QByteArray latin = AnsiCodePageName().toLatin1();
    local.encoder.emplace(latin.constData(), QStringConverter::Flag::Stateless);
    return false;
}

} // namespace

TFormatSettings TFormatSettings::fromLocale(const QLocale &Locale)
{
    TFormatSettings s;
    s.Locale = Locale;
    s.DecimalSeparator = Locale.decimalPoint().isEmpty() ? QLatin1Char('.') : Locale.decimalPoint().at(0);
    s.ThousandSeparator =
        Locale.groupSeparator().isEmpty() ? QLatin1Char(',') : Locale.groupSeparator().at(0);
    s.ShortDateFormat = Locale.dateFormat(QLocale::ShortFormat);
    s.LongDateFormat = Locale.dateFormat(QLocale::LongFormat);
    s.ShortTimeFormat = withoutTimeZone(Locale.timeFormat(QLocale::ShortFormat));
    s.LongTimeFormat = withoutTimeZone(Locale.timeFormat(QLocale::LongFormat));
    s.DateSeparator = separatorOf(s.ShortDateFormat, QLatin1Char('/'));
    s.TimeSeparator = separatorOf(s.LongTimeFormat, QLatin1Char(':'));
    s.TimeAMString = Locale.amText();
    s.TimePMString = Locale.pmText();
    for (int m = 1; m <= 12; ++m) {
        s.ShortMonthNames.append(Locale.monthName(m, QLocale::ShortFormat));
        s.LongMonthNames.append(Locale.monthName(m, QLocale::LongFormat));
    }
    for (int d = 0; d < 7; ++d) {
        const int qtDay = d == 0 ? 7 : d; // Sunday first
        s.ShortDayNames.append(Locale.dayName(qtDay, QLocale::ShortFormat));
        s.LongDayNames.append(Locale.dayName(qtDay, QLocale::LongFormat));
    }
    s.TwoDigitYearCenturyWindow = 50;
    return s;
}

TFormatSettings TFormatSettings::fixedEnglish()
{
    TFormatSettings s;
    s.Locale = QLocale(QLocale::English, QLocale::UnitedStates);
    s.DecimalSeparator = QLatin1Char('.');
    s.ThousandSeparator = QLatin1Char(',');
    s.DateSeparator = QLatin1Char('/');
    s.TimeSeparator = QLatin1Char(':');
    s.ShortDateFormat = QStringLiteral("M/d/yyyy");
    s.LongDateFormat = QStringLiteral("dddd, MMMM d, yyyy");
    s.ShortTimeFormat = QStringLiteral("h:mm AP");
    s.LongTimeFormat = QStringLiteral("h:mm:ss AP");
    s.TimeAMString = QStringLiteral("AM");
    s.TimePMString = QStringLiteral("PM");
    s.LongMonthNames = {QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
                        QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
                        QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
                        QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
    for (const QString &m : s.LongMonthNames)
        s.ShortMonthNames.append(m.left(3));
    s.LongDayNames = {QStringLiteral("Sunday"),    QStringLiteral("Monday"),   QStringLiteral("Tuesday"),
                      QStringLiteral("Wednesday"), QStringLiteral("Thursday"), QStringLiteral("Friday"),
                      QStringLiteral("Saturday")};
    for (const QString &d : s.LongDayNames)
        s.ShortDayNames.append(d.left(3));
    s.TwoDigitYearCenturyWindow = 50;
    return s;
}

QString TFormatSettings::longDayName(int QtDayOfWeek) const
{
    return LongDayNames.value(QtDayOfWeek % 7);
}

QString TFormatSettings::shortDayName(int QtDayOfWeek) const
{
    return ShortDayNames.value(QtDayOfWeek % 7);
}

void InitZelSettings()
{
    currentSettings() = TFormatSettings::fromLocale(QLocale::system());
    gSettingsGeneration.fetch_add(1, std::memory_order_release);
    const QString configured = qEnvironmentVariable("FERROLIN_ANSI_CODEPAGE");
    QString error;
    if (configured.isEmpty() || !SetAnsiCodePage(configured, error))
        SetAnsiCodePage(kDefaultCodePage, error);
}

const TFormatSettings &RegionalSettingsObject()
{
    return currentSettings();
}

void SetRegionalSettings(const TFormatSettings &Settings)
{
    currentSettings() = Settings;
    gSettingsGeneration.fetch_add(1, std::memory_order_release);
}

int RegionalSettingsGeneration()
{
    return gSettingsGeneration.load(std::memory_order_acquire);
}

QString CommonDocumentsDir()
{
    QString dir = qEnvironmentVariable("FERROLIN_COMMON_DOCUMENTS");
    if (dir.isEmpty()) {
        dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // Run logs and rejected-records files go here by default, and a new account may not have
        // its documents folder yet.
        if (!dir.isEmpty())
            QDir().mkpath(dir);
    }
    dir = QDir::cleanPath(dir);
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

QString ExpandPathMacros(const QString &Text)
{
    static const QString macro = QStringLiteral("<CommonDocumentsDir>");
    if (!Text.contains(macro))
        return Text;
    QString result = Text;
    return result.replace(macro, CommonDocumentsDir());
}

QString AnsiCodePageName()
{
    CodePageState &state = codePage();
    std::lock_guard guard(state.lock);
    return state.name;
}

bool SetAnsiCodePage(const QString &Name, QString &Error)
{
    const QByteArray latin = Name.toLatin1();
    const QStringDecoder decoder(latin.constData());
    const QStringEncoder encoder(latin.constData());
    if (!decoder.isValid() || !encoder.isValid()) {
        Error = QStringLiteral("Unknown code page: %1").arg(Name);
        return false;
    }
    CodePageState &state = codePage();
    {
        std::lock_guard guard(state.lock);
        state.name = Name;
    }
    state.generation.fetch_add(1);
    return true;
}

QString AnsiToString(const QByteArray &Bytes)
{
    return converters().decoder->decode(Bytes);
}

QByteArray StringToAnsi(const QString &Text)
{
    QByteArray result;
    if (encodeChecked(Text, result))
        return result;
    // Characters the code page lacks become "?", one at a time.
    result.clear();
    result.reserve(Text.size());
    qsizetype i = 0;
    while (i < Text.size()) {
        const qsizetype len = (Text.at(i).isHighSurrogate() && i + 1 < Text.size()) ? 2 : 1;
        QByteArray part;
        if (encodeChecked(QStringView(Text).mid(i, len), part))
            result.append(part);
        else
            result.append('?');
        i += len;
    }
    return result;
}

void StringToAnsi(const QString &Text, QByteArray &Result)
{
    if (converters().keepsAscii && isAscii(Text)) {
        // Narrowed into Result's own buffer, which it reuses when it holds it alone.
        const qsizetype n = Text.size();
        Result.resize(n);
        char *out = Result.data();
        const QChar *in = Text.constData();
        for (qsizetype i = 0; i < n; ++i)
            out[i] = char(in[i].unicode());
        return;
    }
    Result = StringToAnsi(Text);
}

bool TryStringToAnsi(const QString &Text, QByteArray &Result)
{
    QByteArray result;
    if (!encodeChecked(Text, result))
        return false;
    Result = result;
    return true;
}

} // namespace ferrolin
