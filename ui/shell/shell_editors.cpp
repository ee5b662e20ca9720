// The window's inline editors: the note editor (multi-line), the tag editor and the
// rename editor (single-line), how each opens, which input events commit or close it, and the
// commits, each handed to one model operation. At most one editor of each kind per window. A
// note is also written while it is typed, a moment after its changes, and its editor follows
// what other windows write to the note.
#include <optional>
#include <string>
#include <utility>

#include "kit/window.h"
#include "library/util/unicode.h"
#include "ui/info/note_merge.h"
#include "ui/shell/shell.h"
#include "ui/widgets/text.h"

namespace shell {

namespace {

constexpr const char* kTagPlaceholder = "Search tags, or name a new one";
constexpr const char* kRenamePlaceholder = "Name";

using InputEvent = kit::TextInputEvent;

template <class F>
void update_model(const kit::Entity<model::LibraryModel>& entity, kit::App& app, F&& f) {
  entity.update(app, [&](model::LibraryModel& m, model::ModelContext& mcx) { f(m, mcx); });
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

// The item's note as the library holds it (empty for none), or nothing when the item is gone.
std::optional<std::string> stored_note(const Shell& self, const std::string& id,
                                       const kit::App& app) {
  const records::Item* item = self.library(app)->item(id);
  if (!item) return std::nullopt;
  return item->note ? std::string(*item->note) : std::string();
}

// Writes what was typed in `editor` since its last write, as typed (`write`); nothing when
// nothing was. Leaving the editor trims the note all the same: its last write kept the white
// space at its ends, and so may another window's.
void write_note(Shell& self, info::NoteEditor& editor, model::NoteWrite write, Shell::Cx& cx) {
  const std::string text = text::area_value_of(editor.input, cx.app());
  if (text == editor.base && write == model::NoteWrite::Typed) return;
  const bool written =
      self.library_model.update(cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
        return m.set_note(editor.item, text, editor.editing, write, mcx);
      });
  if (!written) return;
  editor.base = text;
  editor.stored = stored_note(self, editor.item, cx.app()).value_or("");
}

void save_note_later(Shell& self, Shell::Cx& cx);

// Takes into the note editor what was written to its note from elsewhere (another window, an
// undo) since the editor last wrote it or took it: the note as it is when nothing was typed
// since, else the note with what was typed since merged in (info::merge_note), written at the
// next save. The caret and the selection stay by the characters they stood by.
void follow_note(Shell& self, Shell::Cx& cx) {
  if (!self.info.note_editor) return;
  info::NoteEditor& editor = *self.info.note_editor;
  const std::optional<std::string> stored = stored_note(self, editor.item, cx.app());
  if (!stored || *stored == editor.stored) return;
  if (*stored == util::unicode::trim(editor.stored)) {
    // Only trimmed, by another window leaving it: the spaces and line breaks at its ends that
    // are typed here stay, to be written with what is typed next.
    editor.stored = *stored;
    return;
  }
  const std::string typed = text::area_value_of(editor.input, cx.app());
  const bool typed_since = typed != editor.base;
  const std::string text = typed_since ? info::merge_note(editor.base, typed, *stored) : *stored;
  editor.input.update(cx.app(), [&](kit::TextInput& in, kit::Context<kit::TextInput>& icx) {
    in.rewrite(text, icx);
  });
  editor.base = typed_since ? *stored : text::area_value_of(editor.input, cx.app());
  editor.stored = *stored;
  if (typed_since) save_note_later(self, cx);
  cx.notify();
}

// Writes the text of the note being typed, leaving the editor as it is: its caret, its
// selection and the keyboard focus stay. What another window wrote meanwhile is taken first,
// so that the write keeps it.
void save_note(Shell& self, Shell::Cx& cx) {
  if (!self.info.note_editor) return;
  follow_note(self, cx);
  write_note(self, *self.info.note_editor, model::NoteWrite::Typed, cx);
}

// The first change after a write starts the wait for the next one, which writes what is typed
// by then: a pause writes it a moment after the last key, and typing on without one is written
// as often, so a crash never loses more than that moment.
void save_note_later(Shell& self, Shell::Cx& cx) {
  if (!self.info.note_editor || !self.info.note_editor->save.finished()) return;
  self.info.note_editor->save =
      cx.spawn([](kit::WeakEntity<Shell> weak, kit::App& app) -> kit::Task {
        co_await app.timer(info::kNoteSaveDelay);
        weak.update(app, [](Shell& self, Shell::Cx& cx) { save_note(self, cx); });
      });
}

// The field lost the keys to an overlay drawn over the window (a sheet or a menu opened while
// typing): its editor stays open, and the keys come back to it when the overlay closes.
bool lent_to_overlay(const Shell& self, const InputEvent& e) {
  return e.kind == InputEvent::Kind::Blur && !self.overlays.overlay.is_none();
}

// The note editor: Return makes a new line; Ctrl+Return and leaving the field save; what is
// typed is saved as it goes.
void on_note_event(Shell& self, const InputEvent& e, kit::Window& window, Shell::Cx& cx) {
  if (e.kind == InputEvent::Kind::Change) save_note_later(self, cx);
  if (lent_to_overlay(self, e)) {
    // Written now all the same: the overlay may be a while.
    save_note(self, cx);
    return;
  }
  const bool commit =
      (e.kind == InputEvent::Kind::Enter && e.secondary) || e.kind == InputEvent::Kind::Blur;
  if (commit) self.commit_note(window, cx);
}

// The tag editor: typing redraws the suggestions; Return adds the tag and stays for the next
// one; leaving the field adds what is typed and closes it.
void on_tag_event(Shell& self, const InputEvent& e, kit::Window& window, Shell::Cx& cx) {
  if (lent_to_overlay(self, e)) return;
  switch (e.kind) {
    case InputEvent::Kind::Change:
      cx.notify();
      break;
    case InputEvent::Kind::Enter:
      self.commit_tag(true, window, cx);
      break;
    case InputEvent::Kind::Blur:
      self.commit_tag(false, window, cx);
      break;
    case InputEvent::Kind::Focus:
      break;
  }
}

// The rename editor: Return, Ctrl+Return and leaving the field save.
void on_rename_event(Shell& self, const InputEvent& e, kit::Window& window, Shell::Cx& cx) {
  if (lent_to_overlay(self, e)) return;
  if (e.kind == InputEvent::Kind::Enter || e.kind == InputEvent::Kind::Blur) {
    self.commit_rename(window, cx);
  }
}

// Drops the editor whose input holds the focus, giving the focus back to the window.
void refocus_if(Shell& shell, const kit::Entity<kit::TextInput>& input, kit::Window& window) {
  if (input.read(window.app()).focus_handle().is_focused(window)) shell.focus.focus(window);
}

}  // namespace

void Shell::begin_note(const std::string& id, kit::Window& window, Cx& cx) {
  if (!library(cx.app())->item(id)) return;
  // A note being typed is saved before another one opens (New Note, Edit Note or a click on
  // another item's note while typing), so its text is never lost.
  if (info.note_editor) commit_note(window, cx);
  const std::optional<std::string> note = stored_note(*this, id, cx.app());
  if (!note) return;
  info.info_visible = true;
  auto input = widgets::note_input(cx.app(), *note);
  auto subscription = on_input(input, window, cx, on_note_event);
  input.read(cx.app()).focus(window);
  std::string base = text::area_value_of(input, cx.app());
  auto follow = cx.observe(library_model, [](Shell& self, const kit::Entity<model::LibraryModel>&,
                                             Cx& cx) { follow_note(self, cx); });
  info.note_editor = info::NoteEditor{.item = id,
                                      .input = std::move(input),
                                      .subscription = std::move(subscription),
                                      .editing = {},
                                      .save = {},
                                      .base = std::move(base),
                                      .stored = *note,
                                      .follow = std::move(follow)};
  cx.notify();
}

void Shell::begin_tags(const std::string& id, kit::Window& window, Cx& cx) {
  if (!library(cx.app())->item(id)) return;
  info.info_visible = true;
  info.tag_editor.reset();
  auto input = widgets::text_input(cx.app(), "", kTagPlaceholder);
  auto subscription = on_input(input, window, cx, on_tag_event);
  input.read(cx.app()).focus(window);
  info.tag_editor = info::TagEditor{id, std::move(input), std::move(subscription)};
  scroll_handles.info.scroll_to_bottom();
  cx.notify();
}

void Shell::begin_rename(const overlays::RenameTarget& target, kit::Window& window, Cx& cx) {
  const records::LibraryPtr lib = library(cx.app());
  std::string initial;
  if (const auto* item_target = std::get_if<overlays::RenameTarget::Item>(&target.value)) {
    const records::Item* item = lib->item(item_target->id);
    if (!item) return;
    initial = item->title ? *item->title : item->display_title;
    info.info_visible = true;
  } else {
    const records::Collection* c =
        lib->collection(std::get<overlays::RenameTarget::Collection>(target.value).id);
    if (!c) return;
    initial = c->name;
  }
  // An earlier rename is dropped unsaved: renaming something else abandons it.
  overlays.rename.reset();
  auto input = widgets::text_input(cx.app(), initial, kRenamePlaceholder);
  // The name starts selected, so a new name typed at once replaces it ("Untitled Collection"
  // of a new collection too); an arrow key keeps it for editing.
  input.update(cx.app(),
               [](kit::TextInput& in, kit::Context<kit::TextInput>&) { in.select_all(); });
  auto subscription = on_input(input, window, cx, on_rename_event);
  input.read(cx.app()).focus(window);
  overlays.rename = overlays::RenameEditor{target, std::move(input), std::move(subscription)};
  cx.notify();
}

void Shell::commit_note(kit::Window& window, Cx& cx) {
  if (!info.note_editor) return;
  follow_note(*this, cx);
  info::NoteEditor editor = std::move(*info.note_editor);
  info.note_editor.reset();
  // What was typed since the last write, in the editing's one undo step, and the note trimmed;
  // a write still waiting is dropped with the editor.
  write_note(*this, editor, model::NoteWrite::Left, cx);
  refocus_if(*this, editor.input, window);
  cx.notify();
}

void Shell::commit_rename(kit::Window& window, Cx& cx) {
  if (!overlays.rename) return;
  overlays::RenameEditor editor = std::move(*overlays.rename);
  overlays.rename.reset();
  const std::string text = text::value_of(editor.input, cx.app());
  update_model(library_model, cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
    if (const auto* item = std::get_if<overlays::RenameTarget::Item>(&editor.target.value)) {
      m.rename_item(item->id, text, mcx);
    } else {
      m.rename_collection(std::get<overlays::RenameTarget::Collection>(editor.target.value).id,
                          text, mcx);
    }
  });
  refocus_if(*this, editor.input, window);
  cx.notify();
}

void Shell::commit_tag(bool keep_open, kit::Window&, Cx& cx) {
  if (!info.tag_editor) return;
  const std::string text = text::value_of(info.tag_editor->input, cx.app());
  if (!util::unicode::trim(text).empty()) {
    const std::string item = info.tag_editor->item;
    update_model(library_model, cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
      m.add_tag(item, text, mcx);
    });
  }
  if (keep_open && info.tag_editor) {
    widgets::clear_input(cx.app(), info.tag_editor->input);
    scroll_handles.info.scroll_to_bottom();
  } else {
    info.tag_editor.reset();
  }
  cx.notify();
}

void Shell::commit_editors(kit::Window& window, Cx& cx) {
  commit_rename(window, cx);
  commit_note(window, cx);
  commit_tag(false, window, cx);
}

void Shell::add_tag_name(const std::string& id, const std::string& name, kit::Window& window,
                         Cx& cx) {
  update_model(library_model, cx.app(),
               [&](model::LibraryModel& m, model::ModelContext& mcx) { m.add_tag(id, name, mcx); });
  if (info.tag_editor) {
    widgets::clear_input(cx.app(), info.tag_editor->input);
    info.tag_editor->input.read(cx.app()).focus(window);
  }
  cx.notify();
}

}  // namespace shell
