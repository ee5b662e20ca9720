// The application menu bar: menus of action items and separators, shown in every window with
// the keystroke of each item's action.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/action.h"

namespace kit {

struct MenuItem {
  enum class Kind { Action, Separator };
  Kind kind = Kind::Separator;
  std::string label;
  std::shared_ptr<const Action> action;

  static MenuItem separator() { return {}; }
  static MenuItem item(std::string label, const Action& action) {
    return {Kind::Action, std::move(label), std::shared_ptr<const Action>(action.boxed_clone())};
  }
};

struct Menu {
  std::string title;
  std::vector<MenuItem> items;
};

}  // namespace kit
