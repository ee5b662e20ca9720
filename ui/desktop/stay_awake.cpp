/*
 * Keeps one process-wide count of requests behind a mutex, and logs at debug level only when the
 * count leaves 0 or comes back to it.
 */
#include "ui/desktop/stay_awake.h"

#include <mutex>

#include "ui/core/log_target.h"

namespace desktop {

namespace {

struct Activity {
  std::mutex mutex;
  uint64_t count = 0;
};

Activity& activity() {
  static Activity a;
  return a;
}

}  // namespace

void stay_awake(bool on) {
  std::lock_guard lock(activity().mutex);
  if (on) {
    if (activity().count++ == 0) core::log_target("velloran::desktop")->debug("staying awake");
  } else if (activity().count > 0) {
    // Reached only above 0, as an unsigned count would wrap round below it.
    if (--activity().count == 0) core::log_target("velloran::desktop")->debug("awake no longer");
  }
}

uint64_t stay_awake_count() {
  std::lock_guard lock(activity().mutex);
  return activity().count;
}

}  // namespace desktop
