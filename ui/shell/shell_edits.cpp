// The window's item commands: favourite, hide, trash and restore the target items, add a note,
// list the kinds the sidebar shows, and empty the Trash after asking. Every library change goes
// to one model operation, which records its undo step and notice.
#include <algorithm>

#include "kit/window.h"
#include "ui/core/count_text.h"
#include "ui/model/model_notices.h"
#include "ui/shell/shell.h"

namespace shell {

namespace {

// Runs `f` on the model within one update of its entity and drops what `f` returns; new_note calls
// the entity's update itself because it needs the new item's id.
template <class F>
void update_model(const kit::Entity<model::LibraryModel>& entity, kit::App& app, F&& f) {
  entity.update(app, [&](model::LibraryModel& m, model::ModelContext& mcx) { f(m, mcx); });
}

// What emptying the Trash removes, as its prompt says it: `count` items, `with_files` of them
// with a file in the library (a note has none).
std::string empty_trash_detail(size_t count, size_t with_files) {
  std::string removed = core::count_items(count);
  // Needs `count` above zero, which confirm_empty_trash checks first: 0 of 0 would take this
  // branch and speak of files. With 3 items, 3 files adds " and their files", 1 file names "the
  // file of" part of them, and 0 files adds nothing.
  if (with_files == count) {
    removed += count == 1 ? " and its file" : " and their files";
  } else if (with_files > 0) {
    removed += " and the " + std::string(with_files == 1 ? "file" : "files") + " of " +
               core::count_text(with_files) + " of them";
  }
  return removed + " will be removed for good. This cannot be undone.";
}

}  // namespace

void Shell::toggle_favourite(Cx& cx) {
  const std::vector<std::string> ids = targets();
  if (ids.empty()) return;
  const records::LibraryPtr lib = library(cx.app());
  // A mixed selection becomes all favourites: with two of three marked, `all` is false and the
  // three are set; a second call finds `all` true and clears them. An id no longer in the library
  // counts as unmarked.
  const bool all = std::all_of(ids.begin(), ids.end(), [&](const std::string& id) {
    const records::Item* item = lib->item(id);
    return item && item->favourite;
  });
  update_model(library_model, cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
    m.set_favourite(ids, !all, mcx);
  });
}

void Shell::hide_selected(Cx& cx) {
  const std::vector<std::string> ids = targets();
  // The route picks the direction for the whole selection: in the Hidden view the same command
  // shows the items again.
  const bool hide = !route.is<views::Route::Hidden>();
  update_model(library_model, cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
    m.set_hidden(ids, hide, mcx);
  });
  selection.clear();
  cx.notify();
}

void Shell::trash_selected(Cx& cx) {
  const std::vector<std::string> ids = targets();
  // Within the Trash the command turns round and restores; in other views it moves the targets to
  // the Trash.
  const bool restore = route.is<views::Route::Trash>();
  update_model(library_model, cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
    if (restore) {
      m.restore(ids, mcx);
    } else {
      m.trash(ids, mcx);
    }
  });
  selection.clear();
  close_preview(false, cx);
  cx.notify();
}

void Shell::new_note(kit::Window& window, Cx& cx) {
  overlays.overlay = overlays::Overlay::None{};
  const model::LibraryModel::Target into = target();
  const std::optional<std::string> id =
      library_model.update(cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
        return m.add_text("", std::nullopt, into, mcx);
      });
  // The item must be in the library before begin_note, which returns at once for an unknown id.
  // begin_note also commits a note still being typed. With no id returned, the selection stays as
  // it was.
  if (id) {
    selection = {*id};
    begin_note(*id, window, cx);
  }
  cx.notify();
}

std::vector<records::ItemKind> Shell::kinds_present(const records::Library& library) {
  std::vector<records::ItemKind> kinds;
  for (const records::ItemPtr& item : library.items()) {
    if (!item->live()) continue;
    // Notes and documents share one row; every other kind has its own.
    const records::ItemKind kind = item->kind == records::ItemKind::Text
                                       ? records::ItemKind(records::ItemKind::File)
                                       : item->kind;
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
  }
  // Sorted by title, so the rows do not shift with the order of the library's items.
  std::sort(kinds.begin(), kinds.end(), [](records::ItemKind a, records::ItemKind b) {
    return views::kind_title(a) < views::kind_title(b);
  });
  return kinds;
}

void Shell::confirm_empty_trash(kit::Window& window, Cx& cx) {
  const records::LibraryPtr lib = library(cx.app());
  size_t count = 0;
  size_t with_files = 0;
  for (const records::ItemPtr& item : lib->items()) {
    if (item->live()) continue;
    ++count;
    if (item->path) ++with_files;
  }
  if (count == 0) {
    toast(std::string(model::kTrashAlreadyEmpty), false, cx);
    return;
  }
  const std::string detail = empty_trash_detail(count, with_files);
  auto answer = cx.app().platform().prompt(&window, kit::PromptLevel::Warning, "Empty the Trash?",
                                           detail, {"Empty Trash", "Cancel"});
  // The answer comes later, so the task holds the window's Shell weakly and does nothing if it is
  // gone by then.
  cx.spawn([answer](kit::WeakEntity<Shell> weak, kit::App& app) mutable -> kit::Task {
      const std::optional<int> chosen = co_await answer;
      // 0 is the place of "Empty Trash" in the button list; Cancel (1) and a prompt closed without
      // a choice (no value) both differ from 0 and end here.
      if (chosen != 0) co_return;
      weak.update(app, [&](Shell& self, Cx& cx) {
        update_model(self.library_model, cx.app(),
                     [](model::LibraryModel& m, model::ModelContext& mcx) { m.empty_trash(mcx); });
      });
    }).detach();
}

}  // namespace shell
