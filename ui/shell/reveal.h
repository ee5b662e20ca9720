// Showing an item or a collection, or a notice, in a library window, for the views outside the
// window's root (the launcher, the shelf) that send the user there. Main thread only.
#pragma once

#include <string>
#include <variant>

namespace kit {
class App;
class Window;
}  // namespace kit

namespace shell {

// What `Shell::reveal` shows.
struct RevealTarget {
  struct Item {
    std::string id;
  };
  struct Collection {
    std::string id;
  };
  std::variant<Item, Collection> value;
};

// Shows an item or a collection in the window, when its root view is a library window's, and
// gives the window's keys to it.
void reveal_in_library_window(kit::Window& window, const RevealTarget& target, kit::App& app);
// Shows a passing notice in the window, when its root view is a library window's.
void notice_in_library_window(kit::Window& window, std::string text, kit::App& app);

}  // namespace shell
