// The library window's text inputs, coloured from the current theme, and the theme itself: what
// views outside the window's root (the launcher, the shelf, the rail) share with it; the editors'
// field box. Main thread only.
#pragma once

#include <string>

#include "kit/element.h"
#include "kit/entity.h"
#include "kit/text_input.h"
#include "ui/core/theme.h"

namespace kit {
class App;
}  // namespace kit

namespace widgets {

// Makes a single-line text input coloured from the current theme.
kit::Entity<kit::TextInput> text_input(kit::App& app, const std::string& initial,
                                       const std::string& placeholder);
// Makes the note editor's multi-line input holding `initial`, coloured from the current theme.
kit::Entity<kit::TextInput> note_input(kit::App& app, const std::string& initial);
// Empties an input's text.
void clear_input(kit::App& app, const kit::Entity<kit::TextInput>& input);
// The current theme, or the dark one while none is set.
const theme::Theme& current_theme(const kit::App& app);
// Info panel: the shared box of an editor's field (accent border, text-field fill) around the
// input's view; a left press inside stops there.
kit::Element editor_box(std::string id, const kit::Entity<kit::TextInput>& input,
                        const theme::Theme& t);

}  // namespace widgets
