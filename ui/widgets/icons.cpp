#include "ui/widgets/icons.h"

// The pictures live in this static library, so their resource (ui/CMakeLists.txt) is registered
// by hand, as Q_INIT_RESOURCE would do it.
int qInitResources_velloran_assets();

namespace icons {

namespace {

// The resource folder the pictures are compiled in under.
constexpr std::string_view kResourceFolder = "velloran";

void ensure_assets() {
  static const bool done = (qInitResources_velloran_assets(), true);
  (void)done;
}

}  // namespace

Assets::Assets() : resources_(kResourceFolder) {
  ensure_assets();
}

std::optional<std::string_view> Assets::load(std::string_view path) const {
  return resources_.load(path);
}

std::vector<std::string> Assets::list(std::string_view prefix) const {
  return resources_.list(prefix);
}

std::string icon_path(std::string_view name) {
  return "icons/" + std::string(name) + ".svg";
}

}  // namespace icons
