// A library window's info panel as the window remembers it: whether it is asked for, the panel's
// slide and when a closing slide ends, the visibility the last frame saw, and the note and tag
// editors typed into in the panel, with the note's save while it is typed and what the note
// editor last had in common with the library. The panel's rows are made every frame from the
// snapshot (info_panel.h). Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "kit/clock.h"
#include "kit/entity.h"
#include "kit/executor.h"
#include "kit/text_input.h"
#include "ui/model/library_model.h"
#include "ui/widgets/slide.h"

namespace info {

inline constexpr double kInfoSlideMs = 220;
// A note being typed is written this long after the first change since its last write (so a
// moment after a pause, and as often while the typing goes on), so that a crash loses at most
// this much of it; leaving the editor writes it at once.
inline constexpr std::chrono::milliseconds kNoteSaveDelay{1000};

// A note editor follows its note: what another window (or an undo) writes to it shows in the
// editor at once, and what was typed since the editor's last write is kept over it.
struct NoteEditor {
  std::string item;
  kit::Entity<kit::TextInput> input;  // multi-line
  kit::Subscription subscription;
  model::NoteEditing editing;  // its undo step, shared by its writes
  kit::Task save;              // the write due, kNoteSaveDelay after a change
  // The editor's text when it last wrote the note or took it from the library: something is
  // typed since when the input holds another text.
  std::string base;
  // The item's note in the library then (as typed while it is typed, trimmed once left):
  // another one means that the note was written from elsewhere since.
  std::string stored;
  kit::Subscription follow;  // the library model's changes
};
struct TagEditor {
  std::string item;
  kit::Entity<kit::TextInput> input;
  kit::Subscription subscription;
};

struct InfoState {
  bool info_visible = false;
  widgets::Slide info_slide{std::nullopt, 0, 0};
  uint64_t info_slide_gen = 0;
  bool info_seen = false;  // `info_visible` as the last frame saw it; a change starts a slide
  std::optional<kit::Instant> info_slide_end;  // a closing slide's end: drawn until then

  // Editors.
  std::optional<NoteEditor> note_editor;
  std::optional<TagEditor> tag_editor;
};

}  // namespace info
