/*
 * Holds the program-wide clock pointer and falls back to a LocalClock while none is set.
 */
#include "programs/clock.h"

namespace {
LocalClock g_local;
Clock* g_clock = nullptr;
} // namespace

QDateTime LocalClock::now() const
{
    return QDateTime::currentDateTime();
}

Clock& ProgramClock()
{
    return g_clock ? *g_clock : g_local;
}

void SetProgramClock(Clock* clock)
{
    g_clock = clock;
}
