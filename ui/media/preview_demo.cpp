#include "ui/media/preview_demo.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "ui/shell/shell.h"

namespace preview_demo {

namespace {

struct Hold {
  kit::WeakEntity<shell::Shell> shell;
  float progress = 0;
};

// The holds of Shells still alive (a closed window's hold is dropped on the next look-up).
std::vector<Hold>& holds() {
  static std::vector<Hold> list;
  return list;
}

}  // namespace

void hold(const kit::WeakEntity<shell::Shell>& shell, float progress) {
  holds().push_back({shell, std::clamp(progress, 0.0f, 1.0f)});
}

std::optional<float> held(const kit::Entity<shell::Shell>& shell) {
  std::vector<Hold>& list = holds();
  std::erase_if(list, [](const Hold& h) { return !h.shell.upgrade(); });
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (it->shell.upgrade() == shell) return it->progress;
  }
  return std::nullopt;
}

}  // namespace preview_demo
