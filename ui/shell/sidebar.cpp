// The sidebar of a library window: the fixed places, the collection tree with its new-collection
// button, the kinds the library holds and the settings gear. Rebuilt every frame from the
// snapshot's rows (sidebar_rows.h); its state is the window's SidebarState (sidebar_state.h). A
// collection's rename field outlives the collection's row when another window deletes it.
#include <string>
#include <utility>
#include <variant>

#include "kit/app.h"
#include "kit/window.h"
#include "ui/core/palette.h"
#include "ui/shell/notice_texts.h"
#include "ui/shell/shell.h"
#include "ui/shell/shell_layout.h"
#include "ui/shell/sidebar_rows.h"
#include "ui/views/tile_drag.h"
#include "ui/widgets/hover.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/keycap.h"
#include "ui/widgets/section_label.h"
#include "ui/widgets/widgets.h"

namespace shell {

namespace {

using kit::div;
using kit::Element;

constexpr float kPadTop = 6;
constexpr float kPadX = 12;
constexpr float kRowGap = 2;
constexpr float kSpacer = 18;
constexpr float kRowPadLeft = 10;
constexpr float kRowPadRight = 8;
// Added to `kRowPadLeft` once per level of the tree: rows at depth 0, 1 and 2 start their content
// at 10, 24 and 38.
constexpr float kIndent = 14;
constexpr float kRowRadius = 8;
constexpr float kRowGapInside = 8;
constexpr float kRowIcon = 16;
constexpr float kRowText = 13.5f;
constexpr int kTrailingWeight = 500;
constexpr float kHeaderRowHeight = 24;
constexpr float kHeaderPadRight = 4;
constexpr float kHeaderPadBottom = 2;
constexpr float kTypesPadBottom = 6;
constexpr float kPlusSize = 20;
constexpr float kPlusRadius = 6;
constexpr float kPlusIcon = 13;
constexpr float kHintText = 12;
constexpr float kHintPadY = 6;
constexpr float kFooterHeight = 56;
constexpr float kGearSize = 30;
constexpr float kGearRadius = 7;
constexpr float kGearIcon = 16;
constexpr float kGearPressAlpha = 0.14f;
constexpr float kRenameHeight = 24;
constexpr float kRenamePadX = 6;
constexpr float kRenameRadius = 6;
constexpr float kChevronSize = 18;
constexpr float kChevronRadius = 5;
constexpr float kChevronIcon = 10;
// Ties the new-collection button to its header: the header declares this group and the button's
// reveal names it, so both must use the same string.
constexpr const char* kHeaderGroup = "collections-header";

// The accent wash and border of a row while something it takes is dragged over it.
kit::StyleFn drop_highlight(const theme::Theme& t) {
  // The colours are copied into the closure because it runs later, during a drag, and must not
  // hold a reference to the theme passed in here.
  return [wash = t.color(palette::kAccentWash),
          edge = t.color(palette::kAccent)](kit::StyleRefinement& s) {
    // Only colours change. A sidebar row already carries a transparent border of width 1, so
    // showing the edge does not move what is inside it.
    s.bg(wash).border_color(edge);
  };
}

using Cx = Shell::Cx;

// A row's drops: items dragged from the workspace onto a place that takes them, and files from
// other programs onto one that takes files.
void take_drops(Element& element, const views::Route& route, const theme::Theme& t, Cx& cx) {
  // The two tests are independent. The inbox and collections pass both, All takes files but no
  // items, Favourites and Trash take items but no files, and the rows of kinds pass neither and
  // get no drop handlers.
  if (takes_items(route)) {
    element.drag_over<views::TileDrag>(drop_highlight(t));
    element.on_drop<views::TileDrag>(
        [weak = cx.weak_entity(), route](const views::TileDrag& drag, kit::Window&, kit::App& app) {
          // The handler stays with the element after this call returns, so it holds its own copy
          // of the route and a weak handle to the window, not references to the row.
          weak.update(app,
                      [&](Shell& self, Cx& cx) { self.drop_items_on(route, drag.item_ids(), cx); });
        });
  }
  if (takes_files(route)) {
    element.drag_over_paths(drop_highlight(t));
    element.on_drop_paths([weak = cx.weak_entity(), target = route.collection_id()](
                              const kit::ExternalPaths& drop, kit::Window& window, kit::App& app) {
      // Ends the drop at this row, so that a drop listener further out does not handle the same
      // files as well.
      window.stop_propagation();
      weak.update(app, [&](Shell& self, Cx& cx) { self.add_paths_to(drop.paths, target, cx); });
    });
  }
}

// The field a collection is renamed in, in place of its title; presses stay in it.
Element rename_field(const kit::Entity<kit::TextInput>& input, const theme::Theme& t) {
  // The field sits inside a row whose click navigates, so both the press and the click are stopped
  // here; otherwise placing the caret in the name would also open the collection. `min_w(0)` lets
  // a long name shrink within the row instead of pushing the count out.
  return div()
      .id("rename-collection")
      .flex_1()
      .min_w(0)
      .h(kRenameHeight)
      .p_x(kRenamePadX)
      .rounded(kRenameRadius)
      .bg(t.color(palette::kTextFieldBackground))
      .border(1)
      .border_color(t.color(palette::kAccent))
      .flex_row()
      .items_center()
      .text_size(kRowText)
      .text_color(t.color(palette::kStrongText))
      .on_mouse_down(kit::MouseButton::Left, [](const kit::MouseDownEvent&, kit::Window& window,
                                                kit::App&) { window.stop_propagation(); })
      .on_click(
          [](const kit::ClickEvent&, kit::Window& window, kit::App&) { window.stop_propagation(); })
      .child(div().flex_1().min_w(0).child(kit::view(input)));
}

// The collection being renamed, when the library no longer holds it (deleted in another window,
// or by another program once the library is read back): its row went with it.
bool renaming_gone_collection(const overlays::OverlayState& state, const records::Library& lib) {
  // A rename can be absent or aimed at something other than a collection; both give false, which
  // leaves the sidebar without the extra field.
  if (!state.rename) return false;
  const auto* target = std::get_if<overlays::RenameTarget::Collection>(&state.rename->target.value);
  if (!target) return false;
  // A collection counts as gone in two ways: the library has no record under the id, or it still
  // has one that is no longer live.
  const records::Collection* collection = lib.collection(target->id);
  return !collection || !collection->live();
}

// The rename field of a collection deleted while it was renamed, under the collections in place
// of its row, with a line that says so: it keeps the keys until it is left, and what it commits
// finds no collection to write to.
Element gone_rename_row(const kit::Entity<kit::TextInput>& input, const theme::Theme& t) {
  // Draws the same input entity the collection's row was showing, so the rename under way carries
  // on in it instead of starting again in a new field. The caller must have checked that a rename
  // exists, since the input is taken from it.
  const kit::Hsla dim = t.color(palette::kDimText);
  return div()
      .id("sidebar-rename-gone")
      .flex_col()
      .flex_none()
      .child(div()
                 .id("collection-gone")
                 .flex_row()
                 .items_center()
                 .gap(kRowGapInside)
                 .p_y(kHintPadY)
                 .pl(kRowPadLeft)
                 .pr(kRowPadRight)
                 .text_size(kHintText)
                 .text_color(dim)
                 .child(icons::icon("trash-bin-minimalistic", kRowIcon).text_color(dim))
                 .child(div().flex_1().min_w(0).child(std::string(kCollectionGone))))
      .child(div()
                 .flex_row()
                 .items_center()
                 .gap(kRowGapInside)
                 .h(kSidebarRowHeight)
                 .pl(kRowPadLeft)
                 .pr(kRowPadRight)
                 .child(icons::icon("folder", kRowIcon)
                            .text_color(t.color(palette::kSecondaryText)))
                 .child(rename_field(input, t)));
}

// The chevron that folds and unfolds the children of collection `id`.
Element disclosure_chevron(const std::string& id, bool expanded, const theme::Theme& t, Cx& cx) {
  // The chevron lies inside the collection's row, so it stops both the press and the click;
  // without that, folding a branch would also navigate to the collection.
  return widgets::hover_fill(div()
                                 .id("disclose-" + id)
                                 .size(kChevronSize)
                                 .flex_none()
                                 .rounded(kChevronRadius)
                                 .flex_row()
                                 .items_center()
                                 .justify_center()
                                 .on_mouse_down(kit::MouseButton::Left,
                                                [](const kit::MouseDownEvent&, kit::Window& window,
                                                   kit::App&) { window.stop_propagation(); })
                                 .on_click(cx.listener([id](Shell& self, const kit::ClickEvent&,
                                                            kit::Window& window, Cx& cx) {
                                   window.stop_propagation();
                                   // `erase` returns how many ids it removed, which makes this a
                                   // toggle: 1 means the collection was folded and is now open, 0
                                   // means it was open and its id goes in. The set holds folded
                                   // ids, so a collection it has not met starts out open.
                                   if (!self.sidebar.collapsed.erase(id))
                                     self.sidebar.collapsed.insert(id);
                                   cx.notify();
                                 })),
                             t, palette::kFaintInkWash)
      .child(icons::icon(expanded ? "alt-arrow-down" : "alt-arrow-right", kChevronIcon)
                 .text_color(t.color(palette::kMutedText)));
}

// The row's count, or its shortcut's key cap while the command key is held.
Element trailing(const SidebarRow& row, bool command_held, const theme::Theme& t) {
  // Both parts are needed: `sidebar_contents` gives shortcuts to the fixed places alone, so
  // collections and kinds go on showing their counts while the key is held. `command_held` is kept
  // up to date by the window's modifier listener, which redraws when it changes.
  const bool show_keys = row.shortcut && command_held;
  auto out = div()
                 .id(row.element_id() + (show_keys ? "-keycap" : "-count"))
                 .flex_none()
                 .font_weight(kTrailingWeight);
  if (show_keys) {
    out.child(widgets::keycap(std::string_view(*row.shortcut), t));
  } else {
    out.child(widgets::count_badge(row.count, t.color(palette::kMutedText)));
  }
  return out;
}

// The header over the collection tree, with its new-collection button (always shown while there
// is no collection, else on hover).
Element collections_header(bool has_top_level, const theme::Theme& t, Cx& cx) {
  // With collections present the button is drawn at opacity 0 and `group_show` brings it out when
  // the header is hovered. It is hidden by opacity and not left out, so it keeps its place in the
  // header and the label's width does not change.
  auto plus = widgets::hover_fill_with(
      div()
          .id("new-collection")
          .size(kPlusSize)
          .flex_none()
          .rounded(kPlusRadius)
          .flex_row()
          .items_center()
          .justify_center()
          .cursor_pointer()
          .opacity(has_top_level ? 0 : 1)
          .on_click(cx.listener([](Shell& self, const kit::ClickEvent&, kit::Window& window,
                                   Cx& cx) { self.new_collection(std::nullopt, window, cx); })),
      t.color(palette::kFaintInkWash));
  plus = widgets::group_show(std::move(plus), kHeaderGroup);
  plus.child(icons::icon("plus", kPlusIcon).text_color(t.color(palette::kSecondaryText)));
  return div()
      .group(kHeaderGroup)
      .flex_row()
      .flex_none()
      .items_center()
      .h(kHeaderRowHeight)
      .pl(kRowPadLeft)
      .pr(kHeaderPadRight)
      .pb(kHeaderPadBottom)
      .child(
          div().flex_1().child(widgets::section_label("COLLECTIONS", t.color(palette::kMutedText))))
      .child(std::move(plus));
}

// The gear that opens Settings.
Element settings_gear(const theme::Theme& t, Cx& cx) {
  auto gear = widgets::press_sink_with(
      widgets::hover_fill(
          div()
              .id("settings-gear")
              .size(kGearSize)
              .rounded(kGearRadius)
              .flex_row()
              .items_center()
              .justify_center()
              .cursor_pointer()
              .on_click(cx.listener([](Shell& self, const kit::ClickEvent&, kit::Window&, Cx& cx) {
                // There is one overlay slot, so this replaces whatever was open in it. Settings
                // opened from the gear starts on the General page, whichever page was shown last.
                self.overlays.overlay =
                    overlays::Overlay::Settings{overlays::SettingsPage::General};
                cx.notify();
              })),
          t, palette::kFaintInkWash),
      t.color(palette::kInk).with_alpha(kGearPressAlpha));
  gear.child(icons::icon("settings", kGearIcon).text_color(t.color(palette::kSecondaryText)));
  return gear;
}

}  // namespace

Element Shell::sidebar_row(const SidebarRow& row, const theme::Theme& t, Cx& cx) {
  const bool active = row.route == route;
  auto element = div()
                     .id(row.element_id())
                     .flex_row()
                     .flex_none()
                     .items_center()
                     .gap(kRowGapInside)
                     .h(kSidebarRowHeight)
                     .pl(kRowPadLeft + kIndent * static_cast<float>(row.depth))
                     .pr(kRowPadRight)
                     .rounded(kRowRadius)
                     .border(1)
                     .border_color(kit::transparent_black())
                     .cursor_pointer();
  // The current place keeps its stronger wash and gets no hover fill, so pointing at it does not
  // change its look.
  if (active) {
    element.bg(t.color(palette::kStrongInkWash));
  } else {
    // `hover_fill` takes the element over and hands one back, so the result must be assigned
    // before the calls below add to it.
    element = widgets::hover_fill(std::move(element), t, palette::kFaintInkWash);
  }
  element.on_click(
      cx.listener([route = row.route](Shell& self, const kit::ClickEvent&, kit::Window&, Cx& cx) {
        self.navigate(route, cx);
      }));
  take_drops(element, row.route, t, cx);
  // Null for a row that is not a collection, which then gets no context menu, rename field or
  // chevron. The pointer looks into `row.route`, so it is good for this call and not for a
  // listener.
  const auto* collection = row.route.get<views::Route::Collection>();
  if (collection) {
    element.on_mouse_down(
        kit::MouseButton::Right,
        cx.listener(
            [id = collection->id](Shell& self, const kit::MouseDownEvent& e, kit::Window&, Cx& cx) {
              self.overlays.overlay = overlays::Overlay::ContextMenu{
                  overlays::MenuTarget{overlays::MenuTarget::Collection{id}}, e.position};
              cx.notify();
            }));
  }

  element.child(icons::icon(row.icon, kRowIcon)
                    .text_color(t.color(active ? palette::kPrimaryText : palette::kSecondaryText)));

  // Renaming is matched on the whole target, kind and id, so a rename of something else with the
  // same id does not open a field here. `overlays.rename` is the window's member while
  // `overlays::` is the namespace; the lookup before `::` skips data members, so the two can share
  // a name.
  const bool renaming =
      collection && overlays.rename &&
      overlays.rename->target ==
          overlays::RenameTarget{overlays::RenameTarget::Collection{collection->id}};
  if (renaming) {
    element.child(rename_field(overlays.rename->input, t));
  } else {
    element.child(div()
                      .flex_1()
                      .min_w(0)
                      .truncate()
                      .text_size(kRowText)
                      .text_color(t.color(palette::kPrimaryText))
                      .child(row.title));
  }

  if (row.disclosure != Disclosure::None && collection) {
    element.child(
        disclosure_chevron(collection->id, row.disclosure == Disclosure::Expanded, t, cx));
  } else {
    // An empty child takes the chevron's slot, so the row has four children either way and the gap
    // of 8 falls on both sides of the slot.
    element.child(div());
  }
  element.child(trailing(row, command_held, t));
  return element;
}

Element Shell::render_sidebar(kit::Window&, Cx& cx) {
  const theme::Theme& t = widgets::current_theme(cx.app());
  // The snapshot is held for the whole method, and rows, counts and the test for a vanished rename
  // all read from it. Reading the library again halfway could pair a collection's row with counts
  // from another state, or show its rename field twice or not at all.
  const records::LibraryPtr lib = library(cx.app());
  const SidebarContents contents =
      sidebar_contents(*lib, views::sidebar_counts(lib), sidebar.collapsed);

  // `min_h(0)` lets the list become shorter than its rows, so it scrolls instead of pushing the
  // footer down. The scroll handle lives in the sidebar's state, so the position survives the
  // rebuild of each frame.
  auto scroll = div()
                    .id("sidebar-scroll")
                    .flex_1()
                    .min_h(0)
                    .overflow_y_scroll()
                    .track_scroll(sidebar.sidebar_scroll)
                    .flex_col()
                    .gap(kRowGap);
  for (const SidebarRow& row : contents.fixed) scroll.child(sidebar_row(row, t, cx));
  scroll.child(div().flex_none().h(kSpacer));

  scroll.child(collections_header(contents.has_top_level, t, cx));

  for (const SidebarRow& row : contents.collections) scroll.child(sidebar_row(row, t, cx));
  // Comes after the collection rows because the vanished one no longer has a place among them. The
  // test also guarantees that `overlays.rename` is set before its input is read.
  if (renaming_gone_collection(overlays, *lib)) {
    scroll.child(gone_rename_row(overlays.rename->input, t));
  }
  if (!contents.has_top_level) {
    scroll.child(div()
                     .id("sidebar-hint")
                     .flex_none()
                     .p_y(kHintPadY)
                     .p_x(kRowPadLeft)
                     .text_size(kHintText)
                     .text_color(t.color(palette::kMutedText))
                     .child("Drop items on a collection to file them."));
  }
  // With no kinds present the spacer and the header are left out too, so an empty library shows no
  // bare heading.
  if (!contents.kinds.empty()) {
    scroll.child(div().flex_none().h(kSpacer));
    scroll.child(div()
                     .id("types-header")
                     .flex_none()
                     .p_x(kRowPadLeft)
                     .pb(kTypesPadBottom)
                     .child(widgets::section_label("TYPES", t.color(palette::kMutedText))));
    for (const SidebarRow& row : contents.kinds) scroll.child(sidebar_row(row, t, cx));
  }

  // The list takes the height left over, and the footer is its sibling and not its child, so the
  // gear stays at the bottom while the rows scroll.
  return div()
      .id("sidebar")
      .flex_col()
      .w(kSidebarWidth)
      .h_full()
      .pt(kPadTop)
      .p_x(kPadX)
      .child(std::move(scroll))
      .child(div()
                 .id("sidebar-footer")
                 .flex_row()
                 .flex_none()
                 .items_center()
                 .h(kFooterHeight)
                 .child(settings_gear(t, cx)));
}

}  // namespace shell
