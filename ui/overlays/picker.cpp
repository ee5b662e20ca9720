/*
 * Draws the collection picker and works out the rows it offers. On each render `picker` reads the
 * query from the text input, has `picker_choices` turn it into rows and lays title, query field
 * and list in a box sized by `picker_frame`. The rows come in a fixed order: the inbox, the
 * matching collections in tree order, then the offer to create what was typed. A row is drawn with
 * its index in that list, so code that acts on an index must count over the same list.
 */
#include "ui/overlays/picker.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/app.h"
#include "kit/text_input.h"
#include "library/util/unicode.h"
#include "ui/core/count_text.h"
#include "ui/core/palette.h"
#include "ui/overlays/overlay_frame.h"
#include "ui/widgets/icons.h"

namespace overlays {

namespace {

using kit::div;
using kit::Element;

// Title.
constexpr float kTitleSize = 12;
constexpr int kTitleWeight = 600;
constexpr float kTitlePadTop = 14;
constexpr float kTitlePadX = 16;
// Query row.
constexpr float kQueryMargin = 12;
constexpr float kQueryHeight = 40;
constexpr float kQueryRadius = 10;
constexpr float kQueryGap = 10;
constexpr float kQueryPadX = 12;
constexpr float kQueryIcon = 15;
constexpr float kQueryText = 15;

// The input takes the width the icon leaves; its minimum width of 0 lets it shrink instead of
// pushing the row wider when the query is long.
Element query_row(const PickerState& picker, const theme::Theme& theme) {
  return div()
      .id("picker-query")
      .flex_row()
      .flex_none()
      .items_center()
      .gap(kQueryGap)
      .mt(kQueryMargin)
      .m_x(kQueryMargin)
      .h(kQueryHeight)
      .p_x(kQueryPadX)
      .rounded(kQueryRadius)
      .bg(theme.color(palette::kTextFieldBackground))
      .border(1)
      .border_color(theme.color(palette::kFaintInk))
      .child(icons::icon("folder", kQueryIcon).text_color(theme.color(palette::kGreyText)))
      .child(div()
                 .flex_1()
                 .min_w(0)
                 .text_size(kQueryText)
                 .text_color(theme.color(palette::kStrongText))
                 .child(kit::view(picker.input)));
}

// The collection tree below `parent`, depth first, with the depth of each collection; with a
// query only the matching collections (the walk still goes below those that do not match).
void walk_collections(const records::Library& library, std::optional<std::string_view> parent,
                      size_t depth, const std::string& query, std::vector<PickerRow>& rows) {
  for (const records::Collection* c : library.children(parent)) {
    // `query` must already be lower case, since only the name is lowered here. Depth counts the
    // levels of the tree, not the rows shown: "rome" finds Travel / Italy / Rome as a single row
    // of depth 2.
    if (query.empty() || util::unicode::to_lower(c->name).find(query) != std::string::npos) {
      rows.push_back({c->id, c->name, depth});
    }
    walk_collections(library, c->id, depth + 1, query, rows);
  }
}

}  // namespace

// The top is fixed and the width centred; where `sheet_width` has to narrow the box, 20 px stay
// free on each side. The height follows the window only between its two limits, so in a very low
// window the box keeps its minimum height.
kit::Bounds picker_frame(kit::Size window) {
  const float width = sheet_width(kPickerMaxWidth, window.width);
  const float left = std::max((window.width - width) / 2, 0.0f);
  const float height =
      std::clamp(window.height - kPickerHeightRoom, kPickerMinHeight, kPickerMaxHeight);
  return {{left, kPickerTop}, {width, height}};
}

// Only a count of exactly 1 drops the number; 0 takes the plural form too.
std::string picker_title(size_t count) {
  if (count == 1) return "Move to Collection";
  return "Move " + core::count_text(count) + " Items to a Collection";
}

Element picker(const SlotFrame& slot, float window_width, float window_height,
               const kit::App& app) {
  // Without picker state there is nothing to draw, and the dereference below relies on this test.
  if (!slot.overlay.picker) return div();
  const PickerState& state = *slot.overlay.picker;
  const theme::Theme& theme = slot.frame.theme;
  const std::string query = state.input.read(app).value();
  const std::vector<overlays::PickerRow> rows = picker_choices(query, *slot.frame.library);
  const kit::Bounds frame = picker_frame({window_width, window_height});

  // The list alone may shrink and scroll: with a minimum height of 0 it gives way when the box
  // reaches its height limit, while title and query row keep their size.
  auto list = div()
                  .id("picker-scroll")
                  .flex_col()
                  .flex_shrink()
                  .min_h(0)
                  .p(kPickerListPad)
                  .gap(kPickerRowGap)
                  .overflow_y_scroll()
                  .track_scroll(state.scroll);
  for (size_t i = 0; i < rows.size(); ++i) list.child(picker_row(slot, rows[i], i));
  // The arrows' listeners send the highlight's move.
  auto move_by = [send = slot.send](int step) {
    // The `auto` parameter lets one lambda serve both the Up and the Down action. It holds its own
    // copy of `send`, as it runs after this render.
    return [send, step](const auto&, kit::Window& window, kit::App& app) {
      send(MovePickerCursor{step}, window, app);
    };
  };

  // The height is a maximum, so a short list makes a shorter box. Presses inside the box stop here
  // and don't travel on to the elements around it.
  auto sheet = div()
                   .id("picker")
                   .key_context("Picker")
                   .absolute()
                   .left(frame.left())
                   .top(frame.top())
                   .w(frame.size.width)
                   .max_h(frame.size.height)
                   .flex_col()
                   .on_any_mouse_down([](const kit::MouseDownEvent&, kit::Window& window,
                                         kit::App&) { window.stop_propagation(); })
                   .on_action<kit::input::Up>(move_by(-1))
                   .on_action<kit::input::Down>(move_by(1))
                   .child(div()
                              .flex_none()
                              .pt(kTitlePadTop)
                              .p_x(kTitlePadX)
                              .text_size(kTitleSize)
                              .font_weight(kTitleWeight)
                              .text_color(theme.color(palette::kGreyText))
                              .child(picker_title(state.ids.size())))
                   .child(query_row(state, theme))
                   .child(std::move(list));

  return div()
      .id("picker-layer")
      .absolute()
      .inset(0)
      .child(plain_scrim(true, theme, slot.send))
      .child(sheet_chrome(std::move(sheet), theme));
}

std::vector<PickerRow> picker_choices(std::string_view query, const records::Library& library) {
  // `typed` keeps the user's capitals for the name of a new collection; `q` is the lowered form
  // used for matching.
  const std::string typed = util::unicode::trim(query);
  const std::string q = util::unicode::to_lower(typed);
  std::vector<PickerRow> rows;
  if (const records::Collection* inbox = library.inbox()) {
    // The query is sought in the fixed word "inbox", not in the collection's own name: "box"
    // matches, and so does an empty query, which is found at position 0.
    if (std::string_view("inbox").find(q) != std::string_view::npos) {
      rows.push_back({inbox->id, "Inbox", 0});
    }
  }
  walk_collections(library, std::nullopt, 0, q, rows);
  // Looking through the gathered rows is enough, because a name equal to the query also contains
  // it and so is among them. The inbox row counts as well: where there is an inbox, typing "Inbox"
  // offers no new collection.
  const bool exact = std::any_of(rows.begin(), rows.end(), [&](const PickerRow& row) {
    return util::unicode::to_lower(row.name) == q;
  });
  // Typing " Trips " beside a collection "Trips Abroad" lists that one and then a row with an
  // empty id and the name "Trips". A query of blanks trims to nothing and adds no such row.
  if (!exact && !q.empty()) rows.push_back({"", typed, 0});
  return rows;
}

}  // namespace overlays
