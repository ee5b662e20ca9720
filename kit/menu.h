// The application menu bar: menus of action items and separators, shown in every window with
// the keystroke of each item's action, and the access keys of its titles and items.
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

// The access keys of the labels of one menu (the titles of the bar, or the items of one menu):
// for each label, the offset in it of the letter that chooses it, pressed with Alt on the bar
// and alone in an open menu, and shown underlined. No two labels share a letter, whatever its
// case. Each label, in order, takes the first letter of one of its words that no label before
// it took, else another of its letters or digits; std::string::npos when none is left.
std::vector<size_t> access_keys(const std::vector<std::string>& labels);

// The access keys of the bar's titles, and of each menu's items (separators have none).
struct MenuAccessKeys {
  std::vector<size_t> titles;
  std::vector<std::vector<size_t>> items;  // per menu, per item
};
MenuAccessKeys menu_access_keys(const std::vector<Menu>& menus);

}  // namespace kit
