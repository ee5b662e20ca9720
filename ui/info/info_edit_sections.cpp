// The info panel's editable sections: the name, the AI caption, the note and the tags, each
// shown as text that opens the window's editor on a click, or as that editor's field while it
// is open on the shown item; and the editors of an item that went while they were open.
#include <algorithm>
#include <string>
#include <vector>

#include "kit/window.h"
#include "library/util/unicode.h"
#include "ui/core/palette.h"
#include "ui/info/info_panel.h"
#include "ui/info/info_pieces.h"
#include "ui/info/info_text.h"
#include "ui/widgets/hover.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/text.h"
#include "ui/widgets/themed_inputs.h"

namespace info {

namespace {

using kit::div;
using kit::Element;

constexpr float kNameRowBelow = 8;
constexpr float kLabelText = 11;
constexpr int kLabelWeight = 700;
// The radius and the hover wash of the name serve the shown note too.
constexpr float kNameRadius = 6;
constexpr float kNameHover = 0.04f;
constexpr float kNameText = 17;
constexpr int kNameWeight = 600;
// A longer title is cut after this many lines; the editor is where all of it can be reached.
constexpr int kNameLines = 3;
constexpr float kCaptionAbove = 4;
constexpr float kCaptionText = 12.5f;
constexpr float kCaptionLineHeight = 18;
// The shown note has less vertical padding than its editor box, but both use the same text size
// and line height.
constexpr float kNotePadY = 2;
constexpr float kNoteEditorPadY = 6;
constexpr float kNoteText = 13;
constexpr float kNoteLineHeight = 19;

// What the panel says over the editors of an item that went while they were open.
constexpr const char* kItemGone = "This item was removed for good";
constexpr float kGoneText = 12.5f;
constexpr float kGoneIcon = 14;

constexpr float kTagGap = 6;
constexpr float kSuggestionGap = 5;
constexpr float kChipHeight = 24;
constexpr float kChipPadX = 9;
constexpr float kChipRadius = 7;
constexpr float kAutoGap = 5;
constexpr int kAutoWeight = 600;
constexpr float kChipText = 12;
constexpr float kAutoIcon = 12;
constexpr float kAddGap = 4;
constexpr float kAddHover = 0.06f;
constexpr float kAddIcon = 11;

// The heading over a present item's name. A gone item's name editor gets the common
// section_heading instead.
Element name_label(const theme::Theme& theme) {
  return div().flex_row().items_center().pb(kNameRowBelow).child(
      div()
          .flex_1()
          .text_size(kLabelText)
          .font_weight(kLabelWeight)
          .text_color(theme.color(palette::kDimText))
          .child("NAME"));
}

// The "Auto" chip of a tag row whose item carries AI tags; not clickable.
Element auto_chip(const theme::Theme& theme) {
  const kit::Hsla accent = theme.color(palette::kAccent);
  return div()
      .id("info-auto")
      .h(kChipHeight)
      .p_x(kChipPadX)
      .rounded(kChipRadius)
      .bg(theme.color(palette::kAccentWash))
      .flex_row()
      .items_center()
      .gap(kAutoGap)
      .font_weight(kAutoWeight)
      .text_size(kChipText)
      .text_color(accent)
      .child(icons::icon("sparkles", kAutoIcon).text_color(accent))
      .child("Auto");
}

// Stands at the end of the tag row while no tag editor is open on the item. Its click only sends
// BeginTags; the field takes the button's place in add_tags once the state holds a tag editor for
// this id.
Element add_tag_button(const std::string& id, const theme::Theme& theme, const Send& send) {
  const kit::Hsla grey = theme.color(palette::kGreyText);
  Element button =
      div()
          .id("add-tag")
          .h(kChipHeight)
          .p_x(kChipPadX)
          .rounded(kChipRadius)
          .border(1)
          .border_color(theme.color(palette::kFaintInk))
          .flex_row()
          .items_center()
          .gap(kAddGap)
          .cursor_pointer()
          .text_size(kChipText)
          .text_color(grey)
          .on_click(click_sends(send, BeginTags{id}))
          .child(icons::icon("plus", kAddIcon).text_color(grey))
          .child("Tag");
  return widgets::hover_wash(std::move(button), theme, kAddHover);
}

// The editor boxes, the same on a gone item's body as on the item's own.
Element rename_box(const ItemRename& rename, const theme::Theme& theme) {
  return widgets::editor_box("info-rename", rename.input, theme);
}
// Sets the note's own text size and line height on the common editor box, so the text keeps its
// measure when a click turns the shown note into the field.
Element note_box(const NoteEditor& editor, const theme::Theme& theme) {
  return widgets::editor_box("info-note-editor", editor.input, theme)
      .p_y(kNoteEditorPadY)
      .text_size(kNoteText)
      .line_height(kNoteLineHeight);
}
Element tag_box(const TagEditor& editor, const theme::Theme& theme) {
  return widgets::editor_box("info-tag-editor", editor.input, theme);
}

// The line over a gone item's editors.
Element gone_line(const theme::Theme& theme) {
  // One dim colour for both icon and text. The text may shrink to a width of 0, which lets it
  // truncate in a narrow panel instead of pushing the row wider.
  const kit::Hsla dim = theme.color(palette::kDimText);
  return row_box("info-gone", theme)
      .text_size(kGoneText)
      .text_color(dim)
      .child(icons::icon("trash-bin-minimalistic", kGoneIcon).text_color(dim))
      .child(div().flex_1().min_w(0).truncate().child(std::string(kItemGone)));
}

}  // namespace

// Takes an id rather than an item, as there is no record left to draw from. The three editors are
// tested one by one, so those open on this id show together, in the order name, note, tags; with
// none open the gone line stands alone. The name's editor comes from the frame's view, the other
// two from the panel's state.
void add_gone_editors(Element& content, const InfoState& state, const InfoFrame& view,
                      const std::string& id, const theme::Theme& theme) {
  content.child(gone_line(theme));
  // Nothing here acts on the item: the suggestions and the tag chips are left out, and what the
  // editors commit finds no item to write to.
  if (view.rename && view.rename->item == id) {
    content.child(section_heading("NAME", theme)).child(rename_box(*view.rename, theme));
  }
  if (state.note_editor && state.note_editor->item == id) {
    content.child(section_heading("NOTE", theme)).child(note_box(*state.note_editor, theme));
  }
  if (state.tag_editor && state.tag_editor->item == id) {
    content.child(section_heading("TAGS", theme)).child(tag_box(*state.tag_editor, theme));
  }
}

// Draws the name, the AI caption and the note, in that order. Name and note each have two forms:
// text whose click sends a Begin command, or the editor's field once that editor is open. Nothing
// is edited here; the window acts on the command and a later draw shows the result.
void add_name_and_note(Element& content, const InfoState& state, const InfoFrame& view,
                       const records::Item& item, const theme::Theme& theme) {
  const std::string id = item.id;
  content.child(name_label(theme));
  // The ids are compared because an editor may be open on another item; this one then still shows
  // its plain name.
  if (view.rename && view.rename->item == id) {
    content.child(rename_box(*view.rename, theme));
  } else {
    Element name = div()
                       .id("info-name")
                       .rounded(kNameRadius)
                       .cursor_text()
                       .text_size(kNameText)
                       .font_weight(kNameWeight)
                       .text_color(theme.color(palette::kStrongText))
                       .line_clamp(kNameLines)
                       .on_click(click_sends(view.send, BeginRename{id}))
                       .child(item.display_title);
    content.child(widgets::hover_wash(std::move(name), theme, kNameHover));
  }
  // The caption has no click of its own. One that is missing or only white space is skipped, so it
  // leaves no gap between the name and the note.
  if (item.aiCaption && util::unicode::has_non_white_space(*item.aiCaption)) {
    content.child(div()
                      .id("info-caption")
                      .pt(kCaptionAbove)
                      .text_size(kCaptionText)
                      .line_height(kCaptionLineHeight)
                      .text_color(theme.color(palette::kGreyText))
                      .child(std::string(*item.aiCaption)));
  }

  // For a text item the same note field is headed "TEXT"; the editor and the commands don't
  // differ.
  content.child(section_heading(item.kind == records::ItemKind::Text ? "TEXT" : "NOTE", theme));
  if (state.note_editor && state.note_editor->item == id) {
    content.child(note_box(*state.note_editor, theme));
    // The field stands in for the shown note, which is the last piece, so nothing is skipped by
    // leaving here.
    return;
  }
  // Blank covers a missing note, an empty one and one of white space only: a note of two spaces
  // shows the dim "+ Note", which still opens the editor on a click.
  const bool blank = !item.note || !util::unicode::has_non_white_space(*item.note);
  Element note =
      div()
          .id("info-note")
          .rounded(kNameRadius)
          .p_y(kNotePadY)
          .cursor_text()
          .text_size(kNoteText)
          .line_height(kNoteLineHeight)
          .text_color(theme.color(blank ? palette::kDimText : palette::kStrongText))
          .on_click(click_sends(view.send, BeginNote{id}))
          .child(blank ? std::string("+ Note") : std::string(*item.note));
  content.child(widgets::hover_wash(std::move(note), theme, kNameHover));
}

// Fills one wrapping row: a chip for each tag, the "Auto" chip if it applies, then either the open
// editor with its suggestions or the "+ Tag" button. The chips stay, with their remove buttons,
// while the editor is open.
void add_tags(Element& content, const InfoState& state, const InfoFrame& view,
              const records::Item& item, const records::Library& library,
              const theme::Theme& theme, const kit::App& app) {
  const std::string id = item.id;
  const std::vector<records::Tag> tags = library.tags_for(id);
  Element row = div().id("info-tags").flex_row().flex_wrap().gap(kTagGap);
  for (const records::Tag& tag : tags) {
    // The command carries both ids, since removing a tag concerns this item's link to it.
    row.child(tag_chip(tag, theme, click_sends(view.send, RemoveTag{id, tag.id})));
  }
  // The source is kept on the links, not on the tags, so they are looked up separately; the
  // pointer may be null. One link from "ai" is enough, and several still give a single chip.
  if (const std::vector<records::TagLink>* links = library.links_of(id);
      links && std::any_of(links->begin(), links->end(),
                           [](const records::TagLink& link) { return link.source == "ai"; })) {
    row.child(auto_chip(theme));
  }
  if (state.tag_editor && state.tag_editor->item == id) {
    // The full width puts the field on a line of its own in the wrapping row, below the chips.
    Element column =
        div().w_full().flex_col().gap(kTagGap).child(tag_box(*state.tag_editor, theme));
    // Worked out anew at each draw from the library's tags, those the item already has and the
    // text typed so far, so the list follows the typing.
    const std::vector<std::string> names =
        tag_suggestions(library.tags(), tags, text::value_of(state.tag_editor->input, app));
    // An empty suggestions box would still add the column's gap under the field.
    if (!names.empty()) {
      Element suggestions = div().id("info-suggestions").flex_row().flex_wrap().gap(kSuggestionGap);
      // A suggestion is sent by name, whereas a chip's removal goes by tag id.
      for (const std::string& name : names) {
        suggestions.child(
            suggestion_row(name, theme, click_sends(view.send, AddTagName{id, name})));
      }
      column.child(std::move(suggestions));
    }
    row.child(std::move(column));
  } else {
    row.child(add_tag_button(id, theme, view.send));
  }
  // The row joins the content only now, complete, under its heading.
  content.child(section_heading("TAGS", theme)).child(std::move(row));
}

}  // namespace info
