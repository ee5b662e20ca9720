/*
 * Reads the system clock unless a test function is installed; one mutex guards both installing and
 * calling it.
 */
#include "library/util/clock.h"

#include <time.h>

#include <mutex>

namespace util {

namespace {
std::mutex& clock_mutex() {
  static std::mutex m;
  return m;
}
std::function<double()>& test_clock() {
  static std::function<double()> f;
  return f;
}
}  // namespace

double now_seconds() {
  {
    std::lock_guard lock(clock_mutex());
    // Runs with the mutex held, which is not recursive: the test function must not call back into
    // this clock.
    if (test_clock()) return test_clock()();
  }
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  if (ts.tv_sec < 0) return 0.0;
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void set_clock_for_testing(std::function<double()> clock) {
  std::lock_guard lock(clock_mutex());
  test_clock() = std::move(clock);
}

}  // namespace util
