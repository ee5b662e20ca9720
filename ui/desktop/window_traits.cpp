/*
 * Records two flags per window as the presence of its address in one of two process-wide sets; the
 * setters insert or erase it, the getters look it up, and one mutex guards both sets.
 */
#include "ui/desktop/window_traits.h"

#include <mutex>
#include <set>

namespace desktop {

namespace {

struct Traits {
  std::mutex mutex;
  std::set<const kit::Window*> reports_key;
  std::set<const kit::Window*> high_rate;
};

Traits& traits() {
  static Traits t;
  return t;
}

// Setting the same state twice changes nothing, as a set holds an address once and erasing an
// absent one is harmless.
void set_in(std::set<const kit::Window*>& set, const kit::Window& window, bool on) {
  std::lock_guard lock(traits().mutex);
  if (on) {
    set.insert(&window);
  } else {
    set.erase(&window);
  }
}

bool is_in(const std::set<const kit::Window*>& set, const kit::Window& window) {
  std::lock_guard lock(traits().mutex);
  return set.count(&window) > 0;
}

}  // namespace

void set_reports_key(kit::Window& window, bool on) {
  set_in(traits().reports_key, window, on);
}

bool reports_key(const kit::Window& window) {
  return is_in(traits().reports_key, window);
}

void set_high_frame_rate(kit::Window& window, bool on) {
  set_in(traits().high_rate, window, on);
}

bool high_frame_rate(const kit::Window& window) {
  return is_in(traits().high_rate, window);
}

}  // namespace desktop
