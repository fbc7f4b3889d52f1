#pragma once

// The library's regular-expression test: does a Perl-compatible expression match somewhere in a
// text with a match that is not empty. Each expression text is compiled once per thread and kept;
// the match has limits, so a pattern that backtracks without end fails the call instead of
// stalling the run.

#include "script/ScriptAdapter.h"

namespace ferrolin {

// The most backtracking steps, the deepest nesting and the most memory (KiB) one match may use.
constexpr quint32 ZelRegexMatchLimit = 1000000;
constexpr quint32 ZelRegexDepthLimit = 250000;
constexpr quint32 ZelRegexHeapLimitKiB = 64 * 1024;

// True when Expression matches a non-empty part of S; EZelError naming the fault when the
// expression does not compile or a match exceeds the limits.
bool ZelRegularExpressionMatches(const QString &S, const QString &Expression);

void RegisterZelRegexFunctions(TScriptAdapter &Adapter);

} // namespace ferrolin
