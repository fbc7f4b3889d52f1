/*
 * Checks the listener limits one table row at a time: the built-in default, the variable unset,
 * three values that are ignored and one that is accepted.
 */
#include "platform/net/NetSettings.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ferrolin;

// The listeners' limits come from the environment; a value that is not a positive number keeps the
// default.
TEST(NetSettings, ListenerLimitsFromTheEnvironment)
{
    const TNetSettings defaults;
    const struct
    {
        const char *Variable;
        // Brings durations and plain numbers to one type, so that a single loop can compare them.
        std::function<qint64(const TNetSettings &)> Field;
        // In the unit Field returns, milliseconds for time-outs: 60000 is one minute.
        qint64 Default;
    } limits[] = {
        {"FERROLIN_HL7_MAX_FRAME", [](const TNetSettings &S) { return S.MaxHl7Frame; }, 1024 * 1024},
        {"FERROLIN_HL7_IDLE_TIMEOUT", [](const TNetSettings &S) { return qint64(S.Hl7IdleTimeOut.count()); },
         60000},
        {"FERROLIN_HTTP_MAX_BODY", [](const TNetSettings &S) { return S.MaxHttpBody; }, 64 * 1024 * 1024},
        {"FERROLIN_HTTP_READ_TIMEOUT",
         [](const TNetSettings &S) { return qint64(S.HttpReadTimeOut.count()); }, 30000},
        {"FERROLIN_HTTP_MAX_CONNECTIONS", [](const TNetSettings &S) { return S.MaxHttpConnections; }, 8},
    };
    // Seconds for the time-outs, counts and bytes for the others.
    const auto scaled = [](const char *Variable, qint64 Value) {
        // An idle time-out of 20000 seconds is expected as 20000000 ms, while a frame limit of
        // 20000 stays 20000.
        return QByteArray(Variable).endsWith("TIMEOUT") ? Value * 1000 : Value;
    };
    for (const auto &limit : limits) {
        SCOPED_TRACE(limit.Variable);
        EXPECT_EQ(limit.Field(defaults), limit.Default);
        // The environment the tests run in may already set the variable.
        qunsetenv(limit.Variable);
        EXPECT_EQ(limit.Field(NetSettingsFromEnvironment()), limit.Default);
        for (const char *ignored : {"0", "-3", "many"}) {
            qputenv(limit.Variable, ignored);
            EXPECT_EQ(limit.Field(NetSettingsFromEnvironment()), limit.Default) << ignored;
        }
        // Differs from the defaults in the table, so an ignored value would be noticed.
        qputenv(limit.Variable, "20000");
        EXPECT_EQ(limit.Field(NetSettingsFromEnvironment()), scaled(limit.Variable, 20000));
        // The environment belongs to the whole process, so a value left behind would reach later
        // tests.
        qunsetenv(limit.Variable);
    }
}
