/*
 * Copies out the refused ids, or none while the global is unset.
 */
#include "ui/core/hotkey_ids.h"

#include "kit/app.h"

namespace core {

std::vector<uint32_t> taken_hotkeys(const kit::App& app) {
  if (auto* taken = app.try_global<TakenHotkeys>()) return taken->ids;
  return {};
}

}  // namespace core
