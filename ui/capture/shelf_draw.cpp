// Drawing the shelf every frame: a shadowed mat at the window's right with its header pill
// (page title and back button, or the search field) and pin button, the status line of the
// search by meaning, and the root page's rows or a two-column grid of cells; with the opening
// slide and the rows' and cells' entrance.
#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "ui/capture/homed_items.h"
#include "ui/capture/shelf_edge.h"
#include "ui/capture/shelf_view.h"
#include "ui/core/app_prefs.h"
#include "ui/core/count_text.h"
#include "ui/core/palette.h"
#include "ui/core/prefs.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/themed_inputs.h"
#include "ui/widgets/widgets.h"

namespace shelf {

namespace {

using Seconds = std::chrono::duration<float>;

// The mat and its frame.
constexpr float kMatSlide = 16;
constexpr float kInnerRadius = 14;
// Both mat shadows leave their colour blank here, because render fills it in from the theme for
// each frame.
constexpr kit::BoxShadow kMatShadowFar{{}, {0, 18}, 48, -8};
constexpr kit::BoxShadow kMatShadowNear{{}, {0, 2}, 6, 0};
// Mat backgrounds (hue in turns, saturation, lightness, alpha) and the line colour's ink alpha.
constexpr kit::Hsla kMatDark{0.666667f, 0.0645161f, 0.121569f, 0.86f};
constexpr kit::Hsla kMatLight{0.666667f, 0.0909091f, 0.956863f, 0.9f};
constexpr float kLineDark = 0.09f;
constexpr float kLineLight = 0.08f;
// The header pill.
constexpr float kPillRadius = 12;
constexpr float kHeaderIcon = 13;
constexpr float kTitleMaxWidth = 160;
constexpr float kPinSide = 24;
constexpr float kPinIcon = 12;
// Rows.
constexpr float kRowRadius = 14;
constexpr float kLeadWidth = 52;
constexpr float kTileSide = 32;
constexpr float kRowIcon = 15;
constexpr float kStackHeight = 40;
// Places of the up to three thumbnails in a row's stack. Tiles 32 wide at 2, 10 and 18 overlap by
// 24, and the last ends at 50, inside the lead width of 52. The length of this array also caps how
// many thumbnails row_thumbs collects, so both arrays have to stay equally long.
constexpr std::array<float, 3> kStackLeft = {2, 10, 18};
// The middle tile sits 3 higher than its neighbours; the lowest edge is 6 + 32 = 38, inside the
// stack height of 40.
constexpr std::array<float, 3> kStackTop = {6, 3, 6};
// Cells.
constexpr float kCellRadius = 9;
constexpr float kCellPad = 9;
constexpr float kCellIcon = 18;
// Unlike the mat's shadows this one has a fixed colour, black at 18 percent, in light and dark
// themes alike.
constexpr kit::BoxShadow kCellShadow{{0, 0, 0, 0.18f}, {0, 1}, 3, 0};
// Animations, in seconds: the opening, the stagger of rows and grid lines, one entrance, and
// how long frames are asked for.
constexpr float kOpenTime = 0.22f;
constexpr float kStagger = 0.025f;
constexpr float kEnterTime = 0.16f;
// Slightly longer than the opening itself, 0.24 against 0.22, so that a frame is still drawn after
// the slide has reached its end.
constexpr float kOpenFrames = 0.24f;
constexpr float kPageFrames = 0.3f;
constexpr float kRowRise = 4;

// Starts fast and settles slowly: halfway through, r is 0.5 and the result is 1 - 0.0625 = 0.9375.
// The clamp gives 0 for negative input and 1 past the end, which the staggered entrances rely on
// for rows and cells whose turn has not come or is over.
float ease_out(float x) {
  const float r = 1 - std::clamp(x, 0.0f, 1.0f);
  return 1 - r * r * r * r;
}

// A start that lies after `now` counts as no time passed, so an animation never runs from a
// negative age.
float since(kit::Instant then, kit::Instant now) {
  return now < then ? 0.0f : std::chrono::duration_cast<Seconds>(now - then).count();
}

kit::Hsla ink(const theme::Theme& t, float alpha) {
  return t.color(palette::kInk).with_alpha(alpha);
}

kit::Hsla line_colour(const theme::Theme& t) {
  return ink(t, t.is_light ? kLineLight : kLineDark);
}

// An opaque mat keeps the theme's tint and gives up only its transparency.
kit::Hsla mat_background(const theme::Theme& t, bool opaque) {
  const kit::Hsla mat = t.is_light ? kMatLight : kMatDark;
  return opaque ? mat.with_alpha(1) : mat;
}

// The margins centre the tile in the lead column, (52 - 32) / 2 = 10 on each side. Tiles and
// thumbnail stacks thus take the same width, and the row names line up whichever of them a row
// has.
kit::Element leading_tile(std::string_view icon, const theme::Theme& t) {
  return kit::div()
      .w(kLeadWidth)
      .flex_none()
      .child(kit::div()
                 .size(kTileSide)
                 .m_x((kLeadWidth - kTileSide) / 2)
                 .rounded(8)
                 .bg(ink(t, 0.05f))
                 .flex()
                 .items_center()
                 .justify_center()
                 .flex_none()
                 .child(icons::icon(icon, kRowIcon).text_color(t.color(palette::kGreyText))));
}

// A thumbnail per place of a row's stack: its collection's newest live items that have one.
std::unordered_map<std::string, std::vector<std::string>> row_thumbs(
    const records::Library& library, const model::LibraryModel& model) {
  std::unordered_map<std::string, std::vector<std::string>> out;
  const model::ThumbMemoPtr memo = model.thumb_memo();
  // Without any thumbnails the walk through the library is spared, and the rows fall back to their
  // folder icons.
  if (!memo || memo->empty()) return out;
  capture::for_each_homed_item(library, [&](const records::ItemPtr& item, const std::string& home) {
    // This makes an entry for a home even if none of its items has a thumbnail, so a reader has to
    // check for an empty list as well as for a missing one.
    auto& paths = out[home];
    // A full stack is skipped but the walk goes on, since other collections may still lack theirs.
    // The first thumbnails met are the ones kept, so the order in which items are visited decides
    // which ones show.
    if (paths.size() >= kStackLeft.size()) return;
    if (auto thumb = model.thumb(item->id)) paths.push_back(thumb->path.string());
  });
  return out;
}

// The title of a page other than the rows: nothing for the rows.
std::optional<std::string> page_title(const ShelfPage& page, const records::Library& library) {
  switch (page.kind) {
    case ShelfPage::Kind::Rows:
      break;
    case ShelfPage::Kind::Downloads:
      return "Downloads";
    case ShelfPage::Kind::Inbox:
      return "Inbox";
    case ShelfPage::Kind::Collection:
      // A collection that the library no longer finds gives no title, and the header then shows
      // the search field instead of a back button.
      if (const records::Collection* c = library.collection(page.collection_id)) return c->name;
      break;
  }
  return std::nullopt;
}

// The pin that keeps the shelf open; `pin` while it is pinned.
kit::Element pin_button(bool pin, const theme::Theme& t, ShelfView::Cx& cx) {
  return kit::div()
      .id("shelf-pin")
      .size(kPinSide)
      .flex_none()
      .rounded(6)
      .flex()
      .items_center()
      .justify_center()
      .cursor_pointer()
      .when(pin, [&](kit::Element& e) { e.bg(t.color(palette::kAccentWash)); })
      .hover([c = ink(t, 0.08f)](kit::StyleRefinement& s) { s.bg(c); })
      .on_click(
          cx.listener([](ShelfView&, const kit::ClickEvent&, kit::Window&, ShelfView::Cx& cx) {
            core::AppPrefs host(cx.app());
            // Flips the stored preference and not the `pin` value this button was drawn with, so a
            // click on an outdated button still toggles the real state.
            prefs::update_prefs(host, [](prefs::Prefs& p) { p.shelfPinned = !p.shelfPinned; });
            cx.notify();
          }))
      .child(icons::icon("pin", kPinIcon)
                 .text_color(pin ? t.color(palette::kAccent) : t.color(palette::kGreyText)));
}

// A page's back button and title, and the search icon that brings the field back.
void add_page_title(kit::Element& pill, const std::string& title, const theme::Theme& t,
                    ShelfView::Cx& cx) {
  using Cx = ShelfView::Cx;
  pill.child(kit::div()
                 .id("shelf-back")
                 .flex_row()
                 .items_center()
                 .gap(4)
                 .cursor_pointer()
                 .on_click(cx.listener([](ShelfView& self, const kit::ClickEvent&, kit::Window&,
                                          Cx& cx) { self.open_page({}, cx); }))
                 .child(icons::icon("alt-arrow-left", kHeaderIcon).text_color(t.color(palette::kGreyText)))
                 .child(kit::div()
                            .max_w(kTitleMaxWidth)
                            .truncate()
                            .text_size(13)
                            .font_weight(600)
                            .text_color(t.color(palette::kStrongText))
                            .child(title)));
  // An empty stretch that takes up the spare width and pushes the search icon and the pin to the
  // right end.
  pill.child(kit::div().flex_1());
  pill.child(kit::div()
                 .id("shelf-search-icon")
                 .cursor_pointer()
                 .on_click(cx.listener([](ShelfView& self, const kit::ClickEvent&, kit::Window& win,
                                          Cx& cx) { self.focus_search(win, true, cx); }))
                 .child(icons::icon("magnifer", kHeaderIcon).text_color(t.color(palette::kGreyText))));
}

}  // namespace

// Works out every animated value from the time since the shelf opened or the page changed, so no
// progress is stored between frames. The choice between rows and grid is made once near the top;
// the same choice then measures the height and builds the content, which keeps the two in
// agreement.
kit::Element ShelfView::render(kit::Window& window, Cx& cx) {
  kit::App& app = cx.app();
  const theme::Theme& t = widgets::current_theme(app);
  const kit::Instant now = app.now();
  const bool still = app.reduce_motion();
  // With reduced motion the ages are set to a full second and the eased values to 1, so everything
  // stands in its final place at once.
  const float t_open = still ? 1.0f : since(opened_at_, now);
  const float t_page = still ? 1.0f : since(page_at_, now);
  const float w = still ? 1.0f : ease_out(t_open / kOpenTime);
  // Asks for another frame only while one of the two animations may still be running; asking
  // without this test would keep an idle shelf redrawing.
  if (!still && (t_open < kOpenFrames || t_page < kPageFrames)) window.request_animation_frame();

  const std::string q = query(app);
  // Typing a query on the root page replaces its rows with the grid of matches; clearing the query
  // brings the rows back.
  const bool rows_page = page_.kind == ShelfPage::Kind::Rows && q.empty();
  std::vector<ShelfRow> listed;
  std::vector<ShelfCell> shown;
  // Only the list that will be drawn is filled. The other stays empty and enters the height
  // calculation with a count of 0.
  if (rows_page) {
    listed = current_rows(app);
  } else {
    shown = cells(app);
  }
  const std::optional<std::string> status = meaning_.read(app).status(app);
  // The mat gets exactly this height, so the status line and the counts passed here have to match
  // what is added to the column below. A new part of the column has to be counted in
  // content_height too.
  const float content = content_height(rows_page, listed.size(), shown.size(),
                                       status.has_value(), max_height_);

  const kit::Hsla line = line_colour(t);
  const kit::Hsla shadow = t.color(palette::kShadow);
  kit::BoxShadow far = kMatShadowFar;
  far.color = shadow;
  kit::BoxShadow near = kMatShadowNear;
  // The near shadow is drawn at half the strength of the far one.
  near.color = shadow.opacity(0.5f);

  auto inner = kit::div()
                   .size_full()
                   .rounded(kInnerRadius)
                   .bg(t.color(palette::kMenuSurface))
                   .border(1)
                   .border_color(line)
                   .overflow_hidden()
                   .flex_col()
                   .child(header(app, window, cx));
  if (status) {
    inner.child(kit::div()
                    .id("shelf-search-status")
                    .h(kStatusHeight)
                    .flex_none()
                    .p_x(10)
                    .pb(6)
                    .text_size(11)
                    .line_height(15)
                    .text_color(t.color(palette::kGreyText))
                    .line_clamp(2)
                    .overflow_hidden()
                    .child(*status));
  }
  if (rows_page) {
    inner.child(rows_list(listed, t_page, cx));
  } else {
    inner.child(grid(shown, t_page, !q.empty(), cx));
  }

  // The accent marks one target at a time: a hovered row takes it in rows_list, and the mat takes
  // it while a drag is over the shelf but over no row.
  const bool mat_accent = drag_over_ && !hover_;
  // One eased value drives both the fade and the slide. At 0.11 s, half of the opening time, w is
  // 0.9375 and the left margin (1 - 0.9375) * 16 = 1, so the mat is nearly in place. Mouse moves
  // are watched on the mat and not on the cells, so a press on a cell can still turn into a drag
  // after the pointer has left that cell.
  auto mat =
      kit::div()
          .id("shelf-mat")
          .key_context("Shelf")
          .track_focus(keys_)
          .w(kMatWidth)
          .h(content)
          .flex_none()
          .p(kMatPadding)
          .rounded(kMatRadius)
          .bg(mat_background(t, opaque_))
          .border(kMatBorder)
          .border_color(mat_accent ? t.color(palette::kAccent) : line)
          .shadow({far, near})
          .opacity(w)
          .ml((1 - w) * kMatSlide)
          .on_key_down(cx.listener([](ShelfView& self, const kit::KeyDownEvent& e, kit::Window& win,
                                      Cx& cx) { self.on_key(e, win, cx); }))
          .on_mouse_move(cx.listener([](ShelfView& self, const kit::MouseMoveEvent& e,
                                        kit::Window& win, Cx& cx) { self.begin_drag(e, win, cx); }))
          .child(std::move(inner));
  // The side padding keeps the mat clear of the window's edges. Centring it vertically is what the
  // controller's drag offset counts on, so the two have to change together.
  return kit::div()
      .id("shelf-root")
      .size_full()
      .pl(kMatLeft)
      .pr(kMatRight)
      .flex_row()
      .items_center()
      .child(std::move(mat));
}

// Draws either the page title or the search field, and hands the keyboard focus over to match.
// Drawing the header can therefore move the focus, which is why it needs the window.
kit::Element ShelfView::header(const kit::App& app, kit::Window& window, Cx& cx) {
  const theme::Theme& t = widgets::current_theme(app);
  const records::Library& library = *model_.read(app).library();
  // The search button gives the keys to the input: the field shows while it has them, until
  // the page changes.
  const kit::TextInput& field = input_.read(app);
  // Becomes false as soon as there is a query, and also for an empty field that was asked for and
  // holds the keys. On the Inbox page the title gives way to the field after a click on the search
  // icon, and returns when the still empty field loses the keys.
  const bool empty_query =
      query(app).empty() && !(field_asked_ && field.focus_handle().is_focused(window));
  const std::optional<std::string> title = page_title(page_, library);
  auto pill = kit::div()
                  .h_full()
                  .p_x(10)
                  .rounded(kPillRadius)
                  .bg(ink(t, 0.04f))
                  .border(1)
                  .border_color(line_colour(t))
                  .flex_row()
                  .items_center()
                  .gap(8);
  // The keys follow what is shown: to the mat while the field is away (escape still reaches
  // it there), back to the field when it shows again.
  const bool field_shown = !(title && empty_query);
  // Each branch acts only if the side that is going away holds the keys now. Focus held elsewhere
  // is left alone, and later frames do not set it again.
  if (!field_shown && field.focus_handle().is_focused(window)) {
    keys_.focus(window);
  } else if (field_shown && keys_.is_focused(window)) {
    field.focus(window);
  }
  if (!field_shown) {
    // The title can be read without a check: the field is hidden only when there is a title.
    add_page_title(pill, *title, t, cx);
  } else {
    pill.child(icons::icon("magnifer", kHeaderIcon).text_color(t.color(palette::kGreyText)));
    pill.child(kit::div()
                   .flex_1()
                   .min_w(0)
                   .text_size(13)
                   .text_color(t.color(palette::kStrongText))
                   .child(kit::view(input_)));
  }
  pill.child(pin_button(pinned(app), t, cx));
  return kit::div().h(kHeaderHeight).flex_none().pt(10).pr(10).pb(6).pl(10).child(std::move(pill));
}

// Builds the rows in list order. The index serves as element id, as entrance delay and for the
// comparison with hover_, so hover_ has to count in the same list.
kit::Element ShelfView::rows_list(const std::vector<ShelfRow>& listed, float t_page, Cx& cx) {
  const kit::App& app = cx.app();
  const theme::Theme& t = widgets::current_theme(app);
  const records::Library& library = *model_.read(app).library();
  // Collected once for all rows, since it walks the library's items; doing it per row would repeat
  // that walk.
  const auto thumbs = row_thumbs(library, model_.read(app));
  const bool still = app.reduce_motion();
  auto list = kit::div()
                  .id("shelf-rows")
                  .flex_1()
                  .min_h(0)
                  .overflow_y_scroll()
                  .track_scroll(rows_scroll_)
                  .flex_col()
                  .gap(kRowGap)
                  .pr(8)
                  .pb(8)
                  .pl(8);
  for (size_t i = 0; i < listed.size(); ++i) {
    const ShelfRow& row = listed[i];
    // Each row starts 0.025 s after the one above it, the first at 0.025 s. Row 2 starts at 0.075
    // s; at 0.155 s it is halfway, l is 0.9375, and it sits (1 - 0.9375) * 4 = 0.25 px below its
    // place.
    const float l =
        still ? 1.0f : ease_out((t_page - kStagger * static_cast<float>(i + 1)) / kEnterTime);
    const bool is_collection = row.kind == ShelfRow::Kind::Collection;
    // The click handler keeps its own copy of the page, because the row belongs to a list that
    // lasts only for this frame.
    auto element =
        kit::div()
            .id("shelf-row-" + std::to_string(i))
            .h(kRowHeight)
            .flex_none()
            .pl(8)
            .pr(12)
            .flex_row()
            .items_center()
            .gap(11)
            .rounded(kRowRadius)
            .cursor_pointer()
            .opacity(l)
            .mt((1 - l) * kRowRise)
            .when(is_collection,
                  [&](kit::Element& e) {
                    e.bg(ink(t, 0.04f)).border(1).border_color(line_colour(t));
                  })
            .when(hover_ == i,
                  [&](kit::Element& e) {
                    // Applied after the collection's own look, so the accent replaces it on a
                    // hovered collection. While nothing is hovered, hover_ is empty and equals no
                    // index.
                    e.bg(t.color(palette::kAccentWash))
                        .border(1)
                        .border_color(t.color(palette::kAccent));
                  })
            .hover([c = ink(t, 0.07f)](kit::StyleRefinement& s) { s.bg(c); })
            .active([c = ink(t, 0.11f)](kit::StyleRefinement& s) { s.bg(c); })
            .on_click(cx.listener([page = page_of(row)](ShelfView& self, const kit::ClickEvent&,
                                                        kit::Window&,
                                                        Cx& cx) { self.open_page(page, cx); }));
    // The fixed rows skip the lookup and keep their icons; only collections can have a stack.
    const auto found = is_collection ? thumbs.find(row.id) : thumbs.end();
    if (found != thumbs.end() && !found->second.empty()) {
      auto stack = kit::div().w(kLeadWidth).h(kStackHeight).flex_none().relative();
      // Indexing the two place arrays is in range because row_thumbs stops at their length. Later
      // thumbnails lie over earlier ones, and the border in the surface colour sets them apart.
      for (size_t k = 0; k < found->second.size(); ++k) {
        stack.child(kit::img(found->second[k])
                        .absolute()
                        .left(kStackLeft[k])
                        .top(kStackTop[k])
                        .size(kTileSide)
                        .rounded(8)
                        .border(1)
                        .border_color(t.color(palette::kMenuSurface)));
      }
      element.child(std::move(stack));
    } else {
      const char* icon = row.kind == ShelfRow::Kind::Downloads ? "download"
                         : row.kind == ShelfRow::Kind::Inbox   ? "inbox"
                                                               : "folder";
      element.child(leading_tile(icon, t));
    }
    // The two fixed rows have their names here; row.name is read for collections only.
    const std::string name = row.kind == ShelfRow::Kind::Downloads ? "Downloads"
                             : row.kind == ShelfRow::Kind::Inbox   ? "Inbox"
                                                                   : row.name;
    auto text =
        kit::div().flex_1().min_w(0).flex_col().child(kit::div()
                                                          .truncate()
                                                          .text_size(13)
                                                          .font_weight(600)
                                                          .text_color(t.color(palette::kStrongText))
                                                          .child(name));
    // The fixed rows have no second line, so their name stands alone.
    if (is_collection) {
      text.child(kit::div()
                     .text_size(11.5f)
                     .text_color(t.color(palette::kDimText))
                     .child(core::count_text(row.count)));
    }
    element.child(std::move(text));
    list.child(std::move(element));
  }
  return list;
}

// An empty list ends early with a line of text, which tells a search without matches from a page
// that has nothing in it. Otherwise the cells wrap inside a scrolling box that takes the height
// left under the header.
kit::Element ShelfView::grid(const std::vector<ShelfCell>& shown, float t_page, bool searching,
                             Cx& cx) {
  const theme::Theme& t = widgets::current_theme(cx.app());
  auto box = kit::div()
                 .id("shelf-grid")
                 .w(kGridWidth)
                 .flex_1()
                 .min_h(0)
                 .overflow_y_scroll()
                 .track_scroll(grid_scroll_)
                 .pt(4)
                 .pr(kGridSidePadding)
                 .pb(10)
                 .pl(kGridSidePadding);
  if (shown.empty()) {
    return box.child(kit::div()
                         .w_full()
                         .p_y(30)
                         .text_center()
                         .text_size(12.5f)
                         .text_color(t.color(palette::kDimText))
                         .child(searching ? "No matches" : "Nothing here yet"));
  }
  // The number of columns is not set here. It follows from the grid's width, its side padding, the
  // gap and the cell size, while the entrance delay in `cell` assumes two per line; a change to
  // those sizes has to keep both in step.
  auto wrap = kit::div().flex_row().flex_wrap().gap(kCellGap);
  // Builds all cells, also those scrolled out of sight, so the cost of a frame grows with the
  // length of the list.
  for (size_t i = 0; i < shown.size(); ++i) wrap.child(cell(shown[i], i, t_page, cx));
  return box.child(std::move(wrap));
}

// Tries the looks in order and returns at the first that fits: a picture file shows itself,
// another download shows an icon and its name, a library item shows its thumbnail, then its text,
// and a link without a thumbnail shows its site mark and title. A thumbnail thus wins over the
// item's kind.
kit::Element ShelfView::cell(const ShelfCell& c, size_t i, float t_page, Cx& cx) {
  const kit::App& app = cx.app();
  const theme::Theme& t = widgets::current_theme(app);
  const float g = app.reduce_motion()
                      ? 1.0f
                      : ease_out((t_page - kStagger * static_cast<float>(i / 2)) / kEnterTime);
  // Both handlers hold a copy of the cell, as the list it came from is gone after this frame. The
  // mouse press only notes the cell and the position; opening waits for the click, which leaves
  // room for a drag in between.
  auto element =
      kit::div()
          .id("shelf-cell-" + std::to_string(i))
          .size(kCellSide)
          .flex_none()
          .rounded(kCellRadius)
          .overflow_hidden()
          .cursor_pointer()
          .shadow({kCellShadow})
          .opacity(g)
          .on_mouse_down(kit::MouseButton::Left,
                         cx.listener([c](ShelfView& self, const kit::MouseDownEvent& e,
                                         kit::Window&, Cx&) { self.press_cell(c, e.position); }))
          .on_click(cx.listener([c](ShelfView& self, const kit::ClickEvent&, kit::Window&,
                                    Cx& cx) { self.activate_cell(c, cx); }));
  // Makes a new element on each call, the common ground of the cells that have no picture to fill
  // them.
  const auto tile = [&] {
    return kit::div().size_full().bg(t.color(palette::kRaisedSurface)).p(kCellPad);
  };
  if (const auto* download = std::get_if<downloads::Download>(&c)) {
    // Judged by the path, and drawn from the downloaded file itself; the model's thumbnails are
    // used for library items only.
    if (is_picture_path(download->path)) {
      return element.child(kit::img(download->path.string()).size_full().rounded(kCellRadius));
    }
    // The icon goes to the top and the name to the bottom of the tile. A long name is cut after
    // three lines.
    return element.child(tile()
                             .rounded(kCellRadius)
                             .flex_col()
                             .justify_between()
                             .child(icons::icon(download->is_dir ? "folder" : "document", kCellIcon)
                                        .text_color(t.color(palette::kGreyText)))
                             .child(kit::div()
                                        .text_size(11)
                                        .text_color(t.color(palette::kStrongText))
                                        .line_clamp(3)
                                        .overflow_hidden()
                                        .child(download->name)));
  }
  // Whatever is not a download has to be an item here, as std::get throws otherwise. A further
  // kind of cell needs its branch before this line.
  const records::Item& item = *std::get<records::ItemPtr>(c);
  const model::LibraryModel& model = model_.read(app);
  // An item without a thumbnail falls through to the drawn tiles below.
  if (auto thumb = model.thumb(item.id)) {
    return element.child(kit::img(thumb->path.string()).size_full().rounded(kCellRadius));
  }
  if (item.kind != records::ItemKind::Link) {
    return element.child(tile()
                             .overflow_hidden()
                             .text_size(11)
                             .line_height(14)
                             .text_color(t.color(palette::kGreyText))
                             .child(tile_text(item)));
  }
  // A link may lack a source address, or have one that yields no domain. The cell is still drawn
  // then, with its title under whatever mark site_mark gives without a domain.
  const std::string domain = item.sourceURL ? domain_of(*item.sourceURL).value_or("") : "";
  return element.child(
      tile()
          .flex_col()
          .gap(6)
          .child(widgets::site_mark(model.library()->favicon(domain), domain, t, kCellIcon))
          .child(kit::div()
                     .text_size(11.5f)
                     .font_weight(600)
                     .text_color(t.color(palette::kStrongText))
                     .line_clamp(4)
                     .overflow_hidden()
                     .child(item.display_title)));
}

}  // namespace shelf
