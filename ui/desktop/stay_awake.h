// Keeping the machine responsive while panels are up or long work runs: a counted request.
// The desktops served here need nothing for that, so only the count is kept (tests and debug
// logs read it).
#pragma once

#include <cstdint>

namespace desktop {

// On asks to stay awake, off releases one request; off at a count of 0 does nothing.
void stay_awake(bool on);
// The requests held now.
uint64_t stay_awake_count();

}  // namespace desktop
