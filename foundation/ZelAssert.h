#pragma once

// FERROLIN_ASSERT(Condition, Why): what the code relies on, checked where NDEBUG is not defined, as
// in the test build (scripts/test.sh); a release build defines NDEBUG and compiles it to nothing, so
// the condition must have no effect the program needs. A failed check names the condition, the
// reason it must hold and the place, and aborts.
//
// FERROLIN_ASSERTS is 1 where the checks are compiled in, for state that only a check reads.

#include <cstdio>
#include <cstdlib>

#ifdef NDEBUG
#define FERROLIN_ASSERTS 0
// The condition is compiled (so what it names stays used) but never evaluated.
#define FERROLIN_ASSERT(Condition, Why) static_cast<void>(sizeof(!(Condition)))
#else
#define FERROLIN_ASSERTS 1
#define FERROLIN_ASSERT(Condition, Why)                                                                      \
    ((Condition) ? static_cast<void>(0) : ::ferrolin::AssertFailed(#Condition, Why, __FILE__, __LINE__))
#endif

namespace ferrolin {

[[noreturn]] inline void AssertFailed(const char *Condition, const char *Why, const char *File, int Line)
{
    std::fprintf(stderr, "%s:%d: assertion failed: %s (%s)\n", File, Line, Condition, Why);
    std::fflush(stderr);
    std::abort();
}

} // namespace ferrolin
