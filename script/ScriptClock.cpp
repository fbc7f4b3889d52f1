/*
 * Holds one process-wide clock function behind a local static; while it is empty, each reading
 * converts the system's local time.
 */
#include "script/ScriptClock.h"

#include <QDateTime>

namespace ferrolin {

namespace {

TScriptClock &clock()
{
    static TScriptClock current;
    return current;
}

} // namespace

TDateTime ScriptNow()
{
    const TScriptClock &current = clock();
    return current ? current() : DateTimeFromQDateTime(QDateTime::currentDateTime());
}

void SetScriptClock(TScriptClock Clock)
{
    clock() = std::move(Clock);
}

} // namespace ferrolin
