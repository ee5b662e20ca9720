// The window's item edits: the note, tag and rename editors, and the commands that favourite,
// hide, trash, restore, add a note, open an item's source, reveal its file and empty the Trash.
// Every library change goes to one model operation, which records its undo step and notice.
#include <algorithm>

#include "kit/window.h"
#include "library/util/unicode.h"
#include "ui/shell/shell.h"

namespace shell {

namespace {

constexpr const char* kNotePlaceholder = "Add a note\u2026";
constexpr const char* kTagPlaceholder = "Search tags, or name a new one";
constexpr const char* kRenamePlaceholder = "Name";
// The note field's height in lines.
constexpr int kNoteMinLines = 2;
constexpr int kNoteMaxLines = 14;

using InputEvent = kit::TextInputEvent;

template <class F>
void update_model(const kit::Entity<model::LibraryModel>& entity, kit::App& app, F&& f) {
  entity.update(app, [&](model::LibraryModel& m, model::ModelContext& mcx) { f(m, mcx); });
}

// A multi-line input for notes, coloured from the current theme.
kit::Entity<kit::TextInput> note_input(kit::App& app, const std::string& initial) {
  const kit::TextInputAppearance colours = input_appearance(current_theme(app));
  return app.new_entity<kit::TextInput>([&](kit::Context<kit::TextInput>& cx) {
    kit::TextInput input(cx);
    input.multi_line(kNoteMinLines, kNoteMaxLines)
        .placeholder(kNotePlaceholder)
        .appearance(colours)
        .initial_text(initial);
    return input;
  });
}

// Subscribes the window to an editor's input; `handle` gets the event and the window.
template <class Handle>
kit::Subscription on_input(const kit::Entity<kit::TextInput>& input, kit::Window& window,
                           Shell::Cx& cx, Handle handle) {
  return cx.template subscribe<InputEvent>(
      input, [id = window.id(), handle](Shell& self, const kit::Entity<kit::TextInput>&,
                                        const InputEvent& event, Shell::Cx& cx) {
        if (kit::Window* w = cx.app().window(id)) handle(self, event, *w, cx);
      });
}

}  // namespace

void Shell::refocus_if(const kit::Entity<kit::TextInput>& input, kit::Window& window, Cx&) {
  if (input.read(window.app()).focus_handle().is_focused(window)) focus.focus(window);
}

void Shell::begin_note(const std::string& id, kit::Window& window, Cx& cx) {
  const model::Item* item = library(cx.app())->item(id);
  if (!item) return;
  info_visible = true;
  auto input = note_input(cx.app(), item->note ? std::string(*item->note) : std::string());
  auto subscription =
      on_input(input, window, cx, [](Shell& self, const InputEvent& e, kit::Window& w, Cx& cx) {
        const bool commit =
            (e.kind == InputEvent::Kind::Enter && e.secondary) || e.kind == InputEvent::Kind::Blur;
        if (commit) self.commit_note(w, cx);
      });
  input.read(cx.app()).focus(window);
  note_editor = NoteEditor{id, std::move(input), std::move(subscription)};
  cx.notify();
}

void Shell::begin_tags(const std::string& id, kit::Window& window, Cx& cx) {
  info_visible = true;
  auto input = text_input(cx.app(), "", kTagPlaceholder);
  auto subscription =
      on_input(input, window, cx, [](Shell& self, const InputEvent& e, kit::Window& w, Cx& cx) {
        switch (e.kind) {
          case InputEvent::Kind::Change:
            cx.notify();
            break;
          case InputEvent::Kind::Enter:
            self.commit_tag(true, w, cx);
            break;
          case InputEvent::Kind::Blur:
            self.commit_tag(false, w, cx);
            break;
          case InputEvent::Kind::Focus:
            break;
        }
      });
  input.read(cx.app()).focus(window);
  tag_editor = TagEditor{id, std::move(input), std::move(subscription)};
  scroll_handles.info.scroll_to_bottom();
  cx.notify();
}

void Shell::begin_rename(const RenameTarget& target, kit::Window& window, Cx& cx) {
  const model::LibraryPtr lib = library(cx.app());
  std::string initial;
  if (const auto* item_target = std::get_if<RenameTarget::Item>(&target.value)) {
    const model::Item* item = lib->item(item_target->id);
    if (!item) return;
    initial = item->title ? *item->title : item->display_title;
    info_visible = true;
  } else {
    const model::Collection* c =
        lib->collection(std::get<RenameTarget::Collection>(target.value).id);
    if (!c) return;
    initial = c->name;
  }
  auto input = text_input(cx.app(), initial, kRenamePlaceholder);
  auto subscription =
      on_input(input, window, cx, [](Shell& self, const InputEvent& e, kit::Window& w, Cx& cx) {
        if (e.kind == InputEvent::Kind::Enter || e.kind == InputEvent::Kind::Blur) {
          self.commit_rename(w, cx);
        }
      });
  input.read(cx.app()).focus(window);
  rename = RenameEditor{target, std::move(input), std::move(subscription)};
  cx.notify();
}

void Shell::commit_note(kit::Window& window, Cx& cx) {
  if (!note_editor) return;
  NoteEditor editor = std::move(*note_editor);
  note_editor.reset();
  const std::string text = editor.input.read(cx.app()).value();
  update_model(library_model, cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
    m.set_note(editor.item, text, mcx);
  });
  refocus_if(editor.input, window, cx);
  cx.notify();
}

void Shell::commit_rename(kit::Window& window, Cx& cx) {
  if (!rename) return;
  RenameEditor editor = std::move(*rename);
  rename.reset();
  const std::string text = editor.input.read(cx.app()).value();
  update_model(library_model, cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
    if (const auto* item = std::get_if<RenameTarget::Item>(&editor.target.value)) {
      m.rename_item(item->id, text, mcx);
    } else {
      m.rename_collection(std::get<RenameTarget::Collection>(editor.target.value).id, text, mcx);
    }
  });
  refocus_if(editor.input, window, cx);
  cx.notify();
}

void Shell::commit_tag(bool keep_open, kit::Window&, Cx& cx) {
  if (!tag_editor) return;
  const std::string text = tag_editor->input.read(cx.app()).value();
  if (!util::unicode::trim(text).empty()) {
    const std::string item = tag_editor->item;
    update_model(library_model, cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
      m.add_tag(item, text, mcx);
    });
  }
  if (keep_open && tag_editor) {
    tag_editor->input.update(cx.app(),
                             [](kit::TextInput& input, auto& icx) { input.set_text("", icx); });
    scroll_handles.info.scroll_to_bottom();
  } else {
    tag_editor.reset();
  }
  cx.notify();
}

void Shell::toggle_favourite(Cx& cx) {
  const std::vector<std::string> ids = targets();
  if (ids.empty()) return;
  const model::LibraryPtr lib = library(cx.app());
  const bool all = std::all_of(ids.begin(), ids.end(), [&](const std::string& id) {
    const model::Item* item = lib->item(id);
    return item && item->favourite;
  });
  update_model(library_model, cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
    m.set_favourite(ids, !all, mcx);
  });
}

void Shell::hide_selected(Cx& cx) {
  const std::vector<std::string> ids = targets();
  const bool hide = !route.is<Route::Hidden>();
  update_model(library_model, cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
    m.set_hidden(ids, hide, mcx);
  });
  selection.clear();
  cx.notify();
}

void Shell::trash_selected(Cx& cx) {
  const std::vector<std::string> ids = targets();
  const bool restore = route.is<Route::Trash>();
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
  overlay = Overlay::None{};
  const model::LibraryModel::Target into = target();
  const std::optional<std::string> id =
      library_model.update(cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
        return m.add_text("", std::nullopt, into, mcx);
      });
  if (id) {
    selection = {*id};
    begin_note(*id, window, cx);
  }
  cx.notify();
}

void Shell::open_source(Cx& cx) {
  const std::optional<std::string> id = current_item();
  const model::Item* item = id ? library(cx.app())->item(*id) : nullptr;
  if (!item || !item->sourceURL) {
    toast("No Source for This One", false, cx);
    return;
  }
  cx.app().platform().open_url(*item->sourceURL);
}

void Shell::reveal_selected(Cx& cx) {
  const std::optional<std::string> id = current_item();
  const model::Item* item = id ? library(cx.app())->item(*id) : nullptr;
  if (!item || !item->path) {
    toast("No Files to Reveal", false, cx);
    return;
  }
  cx.app().platform().reveal_path((*item->path).string());
}

std::vector<model::ItemKind> Shell::kinds_present(const model::Library& library) {
  std::vector<model::ItemKind> kinds;
  for (const model::ItemPtr& item : library.items()) {
    if (!item->live()) continue;
    // Notes and documents share one row; every other kind has its own.
    const model::ItemKind kind =
        item->kind == model::ItemKind::Text ? model::ItemKind(model::ItemKind::File) : item->kind;
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
  }
  std::sort(kinds.begin(), kinds.end(),
            [](model::ItemKind a, model::ItemKind b) { return kind_title(a) < kind_title(b); });
  return kinds;
}

void Shell::confirm_empty_trash(kit::Window& window, Cx& cx) {
  const model::LibraryPtr lib = library(cx.app());
  size_t count = 0;
  for (const model::ItemPtr& item : lib->items()) count += item->live() ? 0 : 1;
  if (count == 0) {
    toast("The Trash is already empty", false, cx);
    return;
  }
  const std::string detail = model::count_items(count) + " and " +
                             (count == 1 ? "its file" : "their files") +
                             " will be removed for good. This cannot be undone.";
  auto answer = cx.app().platform().prompt(&window, kit::PromptLevel::Warning, "Empty the Trash?",
                                           detail, {"Empty Trash", "Cancel"});
  cx.spawn([answer](kit::WeakEntity<Shell> weak, kit::App& app) mutable -> kit::Task {
      const std::optional<int> chosen = co_await answer;
      if (chosen != 0) co_return;
      weak.update(app, [&](Shell& self, Cx& cx) {
        update_model(self.library_model, cx.app(),
                     [](model::LibraryModel& m, model::ModelContext& mcx) { m.empty_trash(mcx); });
      });
    }).detach();
}

}  // namespace shell
