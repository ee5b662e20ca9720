// Time as seconds since 1970 in a double, from a replaceable clock.
#pragma once

#include <functional>

namespace util {

// Seconds since 1970-01-01 00:00 UTC: whole seconds plus nanoseconds / 1e9 of the
// system clock; 0 when the clock reads earlier than 1970.
double now_seconds();

// Replaces the clock for tests; an empty function restores the system clock.
void set_clock_for_testing(std::function<double()> clock);

}  // namespace util
