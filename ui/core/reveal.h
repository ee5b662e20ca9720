// Showing an item or a collection, or a notice, in a library window, for the views outside the
// window's root (the launcher, the shelf) that send the user there. The library windows come
// later in the order of the ui/ areas, so they answer through the `LibraryWindows` global the
// program sets at its start. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <variant>

namespace kit {
class App;
class Window;
}  // namespace kit

namespace core {

// What a library window is asked to show.
struct RevealTarget {
  struct Item {
    std::string id;
  };
  struct Collection {
    std::string id;
  };
  std::variant<Item, Collection> value;
};

// The library windows as the views outside them reach them (an App global).
struct LibraryWindows {
  // The first library window, brought forward; a new one when none is open.
  std::function<kit::Window&(kit::App&)> show;
  // Shows an item or a collection in the window, when its root view is a library window's, and
  // gives the window's keys to it.
  std::function<void(kit::Window&, const RevealTarget&, kit::App&)> reveal;
  // Shows a passing notice in the window, when its root view is a library window's.
  std::function<void(kit::Window&, std::string, kit::App&)> notice;
};

}  // namespace core
