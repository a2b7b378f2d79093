/*
 * Keeps the installed observer in one global pointer, null until set.
 */
#include "match/match_observer.h"

namespace {
MatchObserver* g_observer = nullptr;
}  // namespace

MatchObserver* CurrentMatchObserver() { return g_observer; }
void SetMatchObserver(MatchObserver* observer) { g_observer = observer; }
