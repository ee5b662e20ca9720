/*
 * Formats playback positions as clock text, the hour form starting at 3600 seconds.
 */
#include "ui/media/video_time.h"

#include <cmath>
#include <cstdint>

#include <fmt/format.h>

namespace playback {

namespace {
constexpr int64_t kSecondsPerMinute = 60;
constexpr int64_t kSecondsPerHour = 3600;
}  // namespace

std::string time_text(double seconds) {
  // Finiteness is tested before the cast, which is undefined for NaN or infinity; the cast drops
  // the fraction, so 59.9 shows as 0:59.
  const int64_t s = std::isfinite(seconds) && seconds > 0 ? static_cast<int64_t>(seconds) : 0;
  if (s < kSecondsPerHour) {
    return fmt::format("{}:{:02}", s / kSecondsPerMinute, s % kSecondsPerMinute);
  }
  // 3725 gives 1 hour, 125 / 60 = 2 minutes and 5 seconds: "1:02:05".
  return fmt::format("{}:{:02}:{:02}", s / kSecondsPerHour, s % kSecondsPerHour / kSecondsPerMinute,
                     s % kSecondsPerMinute);
}

std::string time_label(double current, double duration, bool duration_known) {
  if (!duration_known) return time_text(current);
  return time_text(current) + std::string(kTimeSeparator) + time_text(duration);
}

}  // namespace playback
