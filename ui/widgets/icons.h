// The built-in pictures compiled into the program: the SVG icons ("icons/<name>.svg") and the
// application icon, served to kit by path.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/icon.h"

namespace icons {

// The asset source that start-up registers with the application: the program's resource
// folder "velloran" (ui/assets), read through kit.
class Assets final : public kit::AssetSource {
 public:
  Assets();
  // The bytes of the asset at `path` ("icons/x.svg"), or nothing when there is none.
  std::optional<std::string_view> load(std::string_view path) const override;
  // The asset paths that begin with `prefix`, sorted.
  std::vector<std::string> list(std::string_view prefix) const override;

 private:
  kit::QtResourceAssets resources_;
};

// The path of the built-in icon `name`: "icons/<name>.svg".
std::string icon_path(std::string_view name);

}  // namespace icons
