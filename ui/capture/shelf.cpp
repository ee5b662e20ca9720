#include "ui/capture/shelf.h"

#include <cctype>

#include "library/store.h"
#include "ui/model/library_model.h"

namespace shelf {

std::optional<kit::Entity<ShelfController>> ShelfController::start(
    const kit::Entity<model::LibraryModel>&, kit::App& app) {
  return app.new_entity<ShelfController>(
      [](kit::Context<ShelfController>&) { return ShelfController{}; });
}

void ShelfController::show(bool focus_search, kit::Context<ShelfController>& cx) {
  shown = true;
  search_focused = focus_search;
  cx.notify();
}

void ShelfController::hide(kit::Context<ShelfController>& cx) {
  shown = false;
  search_focused = false;
  cx.notify();
}

namespace {
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}
}  // namespace

void ShelfController::open_named(const std::string& name, kit::Context<ShelfController>& cx) {
  const std::string word = lower(name);
  if (word == "inbox" || word == "downloads") {
    page = word;
    cx.notify();
    return;
  }
  auto* handle = cx.app().try_global<model::LibraryHandle>();
  if (!handle) return;
  for (const auto& c : handle->model.read(cx.app()).library()->collections()) {
    if (c.live() && c.name == name) {
      page = "collection:" + c.id;
      cx.notify();
      return;
    }
  }
}

}  // namespace shelf
