/*
 * Holds one process-wide TNetSettings, filled from the environment on the first read unless
 * SetNetSettings stored a value earlier. Both functions take the same mutex, so concurrent first
 * readers cause a single load.
 */
#include "platform/net/NetSettings.h"

#include <QDir>

#include <mutex>
#include <optional>

namespace ferrolin {

namespace {

std::mutex settingsMutex;
std::optional<TNetSettings> currentSettings;

QString environmentText(const char *Name)
{
    return qEnvironmentVariable(Name);
}

// A positive whole number from the environment, else Default.
qint64 environmentNumber(const char *Name, qint64 Default)
{
    // Unset, "0", "-5", "60s" and numbers too large for 64 bits all give Default.
    bool ok = false;
    const qint64 value = environmentText(Name).trimmed().toLongLong(&ok);
    return ok && value > 0 ? value : Default;
}

} // namespace

TNetSettings NetSettingsFromEnvironment()
{
    TNetSettings settings;
    settings.CaFile = environmentText("FERROLIN_CA_FILE");
    settings.KnownHostsFile = environmentText("FERROLIN_SSH_KNOWN_HOSTS");
    // An empty path falls back to the user's own file, whereas an empty CaFile stays empty because
    // it selects the system's store.
    if (settings.KnownHostsFile.isEmpty())
        settings.KnownHostsFile = QDir::homePath() + QStringLiteral("/.ssh/known_hosts");
    // The variable is in seconds and the field in milliseconds: 90 is stored as 90000. The
    // fallback 60 repeats the member's default and has to change along with it.
    settings.ClientTimeOut = std::chrono::seconds(environmentNumber("FERROLIN_NET_TIMEOUT", 60));
    // The floor also applies to a value that was set: 1000 becomes 16384, while 2000000 stays.
    settings.MaxHl7Frame =
        qMax<qint64>(16384, environmentNumber("FERROLIN_HL7_MAX_FRAME", settings.MaxHl7Frame));
    settings.Hl7IdleTimeOut = std::chrono::seconds(environmentNumber("FERROLIN_HL7_IDLE_TIMEOUT", 60));
    settings.MaxHttpBody = environmentNumber("FERROLIN_HTTP_MAX_BODY", settings.MaxHttpBody);
    settings.HttpReadTimeOut = std::chrono::seconds(environmentNumber("FERROLIN_HTTP_READ_TIMEOUT", 30));
    settings.MaxHttpConnections =
        environmentNumber("FERROLIN_HTTP_MAX_CONNECTIONS", settings.MaxHttpConnections);
    return settings;
}

const TNetSettings &NetSettings()
{
    std::lock_guard lock(settingsMutex);
    if (!currentSettings)
        currentSettings = NetSettingsFromEnvironment();
    return *currentSettings;
}

void SetNetSettings(const TNetSettings &Value)
{
    std::lock_guard lock(settingsMutex);
    currentSettings = Value;
}

} // namespace ferrolin
