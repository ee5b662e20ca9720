// What the workspace body, its tiles and rows and the canvas board ask of the library window
// when the user acts on them: one small command for each, the `Command` variant of them all, and
// `Send`, through which a frame's listeners hand a command to the window. The window (its Shell,
// ui/shell/shell_view_commands.cpp) makes the `Send` once a frame and carries each command out
// with its own state when the event comes.
#pragma once

#include <functional>
#include <string>
#include <variant>

#include "kit/geometry.h"
#include "kit/input.h"
#include "ui/views/canvas_state.h"

namespace kit {
class App;
class Window;
}  // namespace kit

namespace views {

// A left press on a tile or a list row at the pointer (window coordinates): selects, and on
// the board (unless it is a double press) arms moving the tiles.
struct PressTile {
  std::string id;
  int click_count = 1;
  kit::Modifiers modifiers;
  kit::Point position;
  bool on_board = false;
};
// The click that ends a press on a tile or a row: finishes a pending selection.
struct ReleaseTile {
  std::string id;
};
// A right press on a tile or a row: the item menu at the pointer, for the selection when the
// item is part of it, else for the item alone.
struct OpenItemMenu {
  std::string id;
  kit::Point position;
};
// The pointer came onto a tile (`hovered`) or left it.
struct HoverTile {
  std::string id;
  bool hovered = false;
};
// A palette dot of a tile clicked: its colour ("#RRGGBB") to the clipboard, with the notice.
struct CopyColour {
  std::string hex;
};
// A left press on the empty board: the hand tool's pan, or clearing the selection.
struct PressBoard {
  kit::Point position;
  kit::Modifiers modifiers;
};
// The board's tool bar: a tool chosen, a zoom step, fitting the board into the view.
struct ChooseCanvasTool {
  ::canvas::Tool tool = ::canvas::Tool::Select;
};
struct ZoomCanvas {
  float factor = 1;
};
struct FitCanvas {};
// The empty state's buttons: bringing in the Orlith library, adding files, pasting.
struct ImportOrlith {};
struct ImportFiles {};
struct Paste {};
// The marker of the items that came in while the view was scrolled down: to the top, where
// they show.
struct ShowNewItems {};

using Command = std::variant<PressTile, ReleaseTile, OpenItemMenu, HoverTile, CopyColour,
                             PressBoard, ChooseCanvasTool, ZoomCanvas, FitCanvas, ImportOrlith,
                             ImportFiles, Paste, ShowNewItems>;

// Hands a command to the window, from a listener of this frame's elements.
using Send = std::function<void(const Command&, kit::Window&, kit::App&)>;

}  // namespace views
