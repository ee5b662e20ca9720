// The shelf: the panel at the screen's edge that shows the Inbox, the downloads or one
// collection. It only keeps its state for now; nothing of it shows on screen yet.
#pragma once

#include <optional>
#include <string>

#include "kit/app.h"

namespace model {
class LibraryModel;
}

namespace shelf {

struct ShelfController {
  bool shown = false;
  bool search_focused = false;
  std::string page = "inbox";

  static std::optional<kit::Entity<ShelfController>> start(
      const kit::Entity<model::LibraryModel>& model, kit::App& app);
  void show(bool focus_search, kit::Context<ShelfController>& cx);
  void hide(kit::Context<ShelfController>& cx);
  // "inbox", "downloads" (either in any case) or a collection of exactly that name.
  void open_named(const std::string& name, kit::Context<ShelfController>& cx);
};

}  // namespace shelf
