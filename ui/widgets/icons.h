// The built-in icons: 64 SVG documents compiled into the program, served to kit by asset path
// ("icons/<name>.svg"), and the element through which every surface draws one. The documents
// draw in the current colour, so an icon takes the text colour of the element that draws it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/element.h"
#include "kit/icon.h"

namespace icons {

// The number of built-in icons.
inline constexpr size_t kIconCount = 64;

// The asset source that start-up installs on the application. The documents are static data:
// loading one neither reads a file nor copies or allocates.
class Assets final : public kit::AssetSource {
 public:
  // The document at `path` when it is exactly one of the 64 asset paths ("icons/star.svg");
  // nothing for any other path (not an error). Borrowed from static data.
  std::optional<std::string_view> load(std::string_view path) const override;
  // The asset paths that begin with `prefix` (compared byte by byte), in table order.
  std::vector<std::string> list(std::string_view prefix) const override;
};

// The asset path of the icon `name`: "icons/<name>.svg".
std::string icon_path(std::string_view name);

// The icon `name` as an SVG element `size` × `size` px that neither grows nor shrinks. Give it
// a text colour to colour it. An unknown name draws nothing.
kit::Element icon(std::string_view name, float size);

}  // namespace icons
