// What the info panel and the item toolbar ask of the library window when the user acts on
// them: one small command for each, the `Command` variant of them all, and `Send`, through which
// a frame's listeners hand a command to the window. The window (its Shell,
// ui/shell/shell_info_commands.cpp) makes the `Send` once a frame and carries each command out
// with its own state when the event comes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "kit/element.h"
#include "kit/geometry.h"
#include "kit/input.h"

namespace kit {
class App;
class Window;
}  // namespace kit

namespace info {

// The panel's close button.
struct CloseInfo {};
// The name, the note or the tags clicked: the item's editor opens in the panel.
struct BeginRename {
  std::string id;
};
struct BeginNote {
  std::string id;
};
struct BeginTags {
  std::string id;
};
// A tag chip's remove button, and a suggested tag picked.
struct RemoveTag {
  std::string id;
  std::string tag_id;
};
struct AddTagName {
  std::string id;
  std::string name;
};
// The COLLECTION row or the toolbar's move button: the collection picker for the item.
struct MoveToCollection {
  std::string id;
};
// The SOURCE row: the item's web or mail address opened outside.
struct OpenAddress {
  std::string address;
};
// Text of the panel clicked (the text in the picture, a colour, an art prompt): copied, with
// the notice that says so.
struct CopyText {
  std::string text;
  std::string notice;
};
// "Show Full Text": the item's picture text in a sheet, opened from the pointer (window
// coordinates).
struct ShowPictureText {
  std::string id;
  kit::Point position;
};
// "Find Similar": the items like this one.
struct FindSimilar {
  std::string id;
};
// An AI button: the active provider asked to describe the item, or to write an art prompt.
struct AskAi {
  std::string id;
  bool art = false;
};
// The toolbar's buttons: open (the address outside, else the preview), copy, show in folder,
// favourite, restore from the Trash, move to the Trash; and the pointer on a hover-tracked one.
struct OpenItem {
  std::string id;
  std::optional<std::string> address;
};
struct CopyItem {
  std::string id;
};
struct RevealItem {
  std::optional<std::string> path;
};
struct SetFavourite {
  std::string id;
  bool favourite = false;
};
struct RestoreItem {
  std::string id;
};
struct TrashItem {
  std::string id;
};
struct HoverButton {
  std::string id;
  bool hovered = false;
};

using Command =
    std::variant<CloseInfo, BeginRename, BeginNote, BeginTags, RemoveTag, AddTagName,
                 MoveToCollection, OpenAddress, CopyText, ShowPictureText, FindSimilar, AskAi,
                 OpenItem, CopyItem, RevealItem, SetFavourite, RestoreItem, TrashItem, HoverButton>;

// Hands a command to the window, from a listener of this frame's elements.
using Send = std::function<void(const Command&, kit::Window&, kit::App&)>;

// A click listener that sends `command` (info_commands.cpp).
kit::Handler<kit::ClickEvent> click_sends(const Send& send, Command command);

}  // namespace info
