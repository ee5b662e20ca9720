// What the info panel and the item toolbar read of the library window in one frame, besides the
// panel's own `InfoState`: the window's frame record, the selection, the preview's state (which
// item is shown, and the collapse while the preview opens or closes), the library model (the
// thumbnails), the item rename editor while it renames an item, the panel's scroll handle and
// text probe, and the window's `Send` for what the user does. The toolbar's part
// (`ToolbarFrame`) is drawn in the preview's dock too. The window's Shell makes both
// (`Shell::info_frame`, `Shell::toolbar_frame`); they refer to the Shell's state, so they live no
// longer than the frame's drawing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/entity.h"
#include "kit/scroll.h"
#include "kit/text_input.h"
#include "ui/core/frame.h"
#include "ui/info/info_commands.h"
#include "ui/media/preview_state.h"
#include "ui/model/library_model.h"
#include "ui/views/selection.h"

namespace info {

struct ToolbarFrame {
  // The hover-tracked button under the pointer, and where this frame's hover-tracked buttons
  // record their ids (the window lets go of a hover whose button is gone).
  std::optional<std::string> button_hover;
  kit::Cell<std::vector<std::string>> tracked;
  Send send;
};

// The window's rename editor while it renames an item.
struct ItemRename {
  std::string item;
  kit::Entity<kit::TextInput> input;
};

struct InfoFrame {
  core::Frame frame;
  const views::Selection& selection;
  const media::PreviewState& preview;
  const model::LibraryModel& model;
  std::optional<ItemRename> rename;
  kit::ScrollHandle scroll;
  // The picture text's measured height.
  kit::Cell<float> text_probe;
  ToolbarFrame toolbar;
  Send send;
};

}  // namespace info
