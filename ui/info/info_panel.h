// The info panel: its frame with the header, and its body and sections: everything below the
// header for the one item the panel shows. The body places the thumbnail block, the sections in
// their fixed order and the footer with the item toolbar; each section appends its heading and
// rows to the scrolling content. Drawn from the panel's `InfoState` and what it reads of the
// window (`InfoFrame`), rebuilt every frame; what the user does is sent to the window as
// `info::Command`s. Sizes are logical pixels; times milliseconds.
#pragma once

#include <string>

#include "kit/element.h"
#include "library/records.h"
#include "ui/core/theme.h"
#include "ui/info/info_commands.h"
#include "ui/info/info_frame.h"
#include "ui/info/info_state.h"

namespace kit {
class App;
class Window;
}  // namespace kit

namespace info {

// The panel's width and its outer padding.
inline constexpr float kPanelWidth = 300;
// How long the thumbnail block and the footer take to collapse or grow back when the preview
// opens or closes.
inline constexpr double kCollapseMs = 180;
// The picture text's estimated line height and the width it wraps at.
inline constexpr float kTextLineHeight = 17;
inline constexpr float kTextWrapWidth = 234;

// The whole panel: its header with the close button, then the body for the item an editor is
// open on, else the previewed item, else the last selected one, else the empty state; while an
// editor's item is gone, that editor.
kit::Element render_info_panel(const InfoState& state, const InfoFrame& view, kit::Window& window);

// The body for `item`: scrolling sections, then the footer while the preview is closed or still
// collapsing.
kit::Element panel_body(const InfoState& state, const InfoFrame& view,
                        const records::ItemPtr& item, const theme::Theme& theme,
                        kit::Window& window);

// The line that says the item `id` went (emptied from the Trash in another window, or removed
// by another program) while editors were open on it, then those editors with what was typed in
// them (info_edit_sections.cpp).
void add_gone_editors(kit::Element& content, const InfoState& state, const InfoFrame& view,
                      const std::string& id, const theme::Theme& theme);
// NAME, the AI caption, NOTE or TEXT (info_edit_sections.cpp).
void add_name_and_note(kit::Element& content, const InfoState& state, const InfoFrame& view,
                       const records::Item& item, const theme::Theme& theme);
// TAGS with the tag editor and its suggestions (info_edit_sections.cpp).
void add_tags(kit::Element& content, const InfoState& state, const InfoFrame& view,
              const records::Item& item, const records::Library& library,
              const theme::Theme& theme, const kit::App& app);
// COLLECTION, SOURCE and DETAILS (info_facts.cpp).
void add_facts(kit::Element& content, const records::Item& item, const records::Library& library,
               const theme::Theme& theme, const Send& send);
// TEXT IN PICTURE, when the item's picture holds text (info_facts.cpp).
void add_picture_text(kit::Element& content, const InfoFrame& view, const records::Item& item,
                      const theme::Theme& theme);
// FIND, when the library holds an embedding of the item (info_facts.cpp).
void add_find(kit::Element& content, const records::Item& item, const records::Library& library,
              const theme::Theme& theme, const Send& send);
// AI, when an AI provider is ready to answer (info_ai.cpp).
void add_ai(kit::Element& content, const records::Item& item, const theme::Theme& theme,
            const Send& send, kit::App& app);
// COLOURS, when the item has a palette (info_facts.cpp).
void add_colours(kit::Element& content, const InfoFrame& view, const records::Item& item,
                 const theme::Theme& theme);

}  // namespace info
