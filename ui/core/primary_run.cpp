/*
 * Holds one atomic flag, false until set, that threads can share without a lock.
 */
#include "ui/core/primary_run.h"

#include <atomic>

namespace core {

namespace {
std::atomic<bool> g_primary{false};
}

void set_primary_run(bool primary) {
  g_primary.store(primary);
}

bool primary_run() {
  return g_primary.load();
}

}  // namespace core
