// What the sidebar's rows do with what is dropped on them: tiles dragged from the workspace are
// filed, favourited, hidden or trashed by the row's route; files from the file manager are added
// into the row's collection.
#include <string>
#include <vector>

#include "ui/shell/shell.h"

namespace shell {

void Shell::drop_items_on(const views::Route& target, const std::vector<std::string>& ids, Cx& cx) {
  if (ids.empty()) return;
  const records::LibraryPtr lib = library(cx.app());
  std::optional<std::string> into;
  if (target.is<views::Route::Inbox>()) {
    if (const auto inbox = views::inbox_id(*lib)) into = std::string(*inbox);
    if (!into) return;
  } else if (const auto* collection = target.get<views::Route::Collection>()) {
    into = collection->id;
  } else if (!target.is<views::Route::Favourites>() && !target.is<views::Route::Trash>() &&
             !target.is<views::Route::Hidden>()) {
    return;
  }
  library_model.update(cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
    if (into) {
      m.move_items(ids, *into, mcx);
    } else if (target.is<views::Route::Favourites>()) {
      m.set_favourite(ids, true, mcx);
    } else if (target.is<views::Route::Trash>()) {
      m.trash(ids, mcx);
    } else {
      m.set_hidden(ids, true, mcx);
    }
  });
}

void Shell::add_paths_to(const std::vector<std::string>& paths,
                         const std::optional<std::string>& collection, Cx& cx) {
  if (paths.empty()) return;
  library_model.update(cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
    m.add_paths(paths, collection, mcx);
  });
}

}  // namespace shell
