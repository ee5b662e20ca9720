// Time for the UI layer: a monotonic clock that tests replace with virtual time.
#pragma once

#include <chrono>

namespace kit {

using Instant = std::chrono::steady_clock::time_point;
using Duration = std::chrono::steady_clock::duration;

inline Duration milliseconds(double ms) {
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double, std::milli>(ms));
}
inline double to_milliseconds(Duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Instant now() const = 0;
  // True when time only moves when a test advances it.
  virtual bool is_virtual() const { return false; }
};

class SystemClock final : public Clock {
 public:
  Instant now() const override { return std::chrono::steady_clock::now(); }
};

// Time that stands still until advanced.
class VirtualClock final : public Clock {
 public:
  VirtualClock() : now_(Instant{} + std::chrono::hours(1)) {}
  Instant now() const override { return now_; }
  bool is_virtual() const override { return true; }
  void set(Instant t) { now_ = t; }
  void advance(Duration d) { now_ += d; }

 private:
  Instant now_;
};

}  // namespace kit
