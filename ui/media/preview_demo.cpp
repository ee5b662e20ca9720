#include "ui/media/preview_demo.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace preview_demo {

namespace {

struct Hold {
  kit::EntityId window = 0;
  std::function<bool()> alive;
  float progress = 0;
};

// The holds of windows still alive (a closed window's hold is dropped on the next look-up).
std::vector<Hold>& holds() {
  static std::vector<Hold> list;
  return list;
}

}  // namespace

void hold(kit::EntityId window, std::function<bool()> alive, float progress) {
  holds().push_back({window, std::move(alive), std::clamp(progress, 0.0f, 1.0f)});
}

std::optional<float> held(kit::EntityId window) {
  std::vector<Hold>& list = holds();
  std::erase_if(list, [](const Hold& h) { return !h.alive(); });
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (it->window == window) return it->progress;
  }
  return std::nullopt;
}

}  // namespace preview_demo
