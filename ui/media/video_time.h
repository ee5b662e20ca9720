// The video stage's time label: "m:ss" below an hour, "h:mm:ss" from an hour on.
#pragma once

#include <string>
#include <string_view>

namespace playback {

inline constexpr std::string_view kTimeSeparator = " / ";

// The whole seconds of `seconds` (negative or not finite: 0) as a time.
std::string time_text(double seconds);
// The current time, and " / " and the duration when it is known.
std::string time_label(double current, double duration, bool duration_known);

}  // namespace playback
