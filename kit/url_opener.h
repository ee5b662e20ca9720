// Opening web addresses with the desktop's xdg-open, started and watched here rather than by
// Qt: Qt only says whether xdg-open started, while its exit status is what says whether a
// program took the address (3: a tool it needs is missing, 4: opening failed). The opener runs
// in a session of its own, so the browser it starts, and may wait for, is not tied to this
// program and outlives it.
#pragma once

#include <optional>
#include <string>

#include "kit/executor.h"

class QObject;

namespace kit {

// Starts `opener` with the address, its standard streams on the null device, in a session of
// its own, and watches for its end from the main thread's event loop (no thread waits for it).
// The future is ready with whether it exited with status 0, once it exits: an opener that waits
// for the browser it started leaves it pending meanwhile. The watch is a child of `owner`; when
// the owner goes first, the opener runs on unwatched. Nothing when the opener could not start.
std::optional<Future<bool>> start_url_opener(const std::string& opener, const std::string& url,
                                             QObject& owner);

}  // namespace kit
