// Element styles: box model, flex layout properties, visuals and inherited text properties, with
// fluent setters shared by elements and by hover and pressed styles.
#pragma once

#include <optional>
#include <vector>

#include "kit/color.h"
#include "kit/geometry.h"

namespace kit {

enum class Display : unsigned char { Block, Flex, None };
enum class Position : unsigned char { Relative, Absolute };
enum class FlexDirection : unsigned char { Row, Column };
enum class FlexWrap : unsigned char { NoWrap, Wrap };
enum class Align : unsigned char { Start, Center, End, Stretch };
enum class Justify : unsigned char { Start, Center, End, SpaceBetween, SpaceAround, SpaceEvenly };
enum class AlignContent : unsigned char { Start, Center, End, Stretch, SpaceBetween, SpaceAround };
// Hidden and Scroll both count as clipping in Style::clips(); only Visible lets content show past
// the box.
enum class Overflow : unsigned char { Visible, Hidden, Scroll };
enum class Cursor : unsigned char {
  Default,
  PointingHand,
  IBeam,
  OpenHand,
  ClosedHand,
  ResizeLeftRight,
  ResizeUpDown,
  NotAllowed,
};
// The text system maps Mono to the monospace font and every other value to the UI font, so a
// further family needs its own branch there.
enum class FontFamily : unsigned char { Ui, Mono };
// Normal wraps lines at the available width. NoWrap stops only that: a '\n' in the text still
// starts a new line and adds to the measured height.
enum class WhiteSpace : unsigned char { Normal, NoWrap };
// Ellipsis shortens the last line of text cut by line_clamp and, with NoWrap, each line wider than
// its box. Clip leaves the lines as they were laid out.
enum class TextOverflow : unsigned char { Clip, Ellipsis };
enum class TextAlign : unsigned char { Left, Center, Right };

// The UI font and the monospace font, as installed by Debian's fonts-inter and
// fonts-jetbrains-mono.
inline constexpr const char* kUiFontFamily = "Inter";
inline constexpr const char* kMonoFontFamily = "JetBrains Mono";

// A line height: a multiple of the font size, or logical pixels.
struct LineHeight {
  bool relative = true;
  float value = 1.618034f;
  // A relative height stays a multiple until it is resolved, so a descendant with another font
  // size gets a height to match: 1.5 gives 24 at size 16 and 30 at size 20, while a fixed 24 stays
  // 24 for both.
  float resolve(float font_size) const { return relative ? value * font_size : value; }
  bool operator==(const LineHeight&) const = default;
};

// Text properties after inheritance.
struct TextStyle {
  // The colour is not part of the text system's cache keys, so styles that differ only in colour
  // share one shaped text.
  Hsla color = black();
  // May be fractional: text is shaped at one fixed size and the result is scaled to this one.
  float font_size = 16;
  // Held to 100–900 when the font is made, so 950 draws like 900.
  int font_weight = 400;
  FontFamily font_family = FontFamily::Ui;
  bool italic = false;
  LineHeight line_height;
  WhiteSpace white_space = WhiteSpace::Normal;
  TextOverflow text_overflow = TextOverflow::Clip;
  // Measuring and shaping test for a value above 0, so a negative one means no limit too.
  int line_clamp = 0;  // 0: no limit
  TextAlign text_align = TextAlign::Left;

  // Uses this style's own font size, so call it once all refinements are applied. With the
  // defaults it gives 1.618034 * 16, about 25.9 px, and three lines of text measure three times
  // that.
  float line_height_px() const { return line_height.resolve(font_size); }
  // Compares every field, so a new one is covered without a change here. The text system's
  // style_key lists its fields by hand, and a new field that affects shaping must be added there.
  bool operator==(const TextStyle&) const = default;
};

// Text properties set on one element; unset ones are inherited from the parent.
struct TextStyleRefinement {
  // The optionals keep "not set" apart from a set value that happens to be the default: italic set
  // to false turns off inherited italics, and a line_clamp of 0 lifts an inherited limit.
  std::optional<Hsla> color;
  std::optional<float> font_size;
  std::optional<int> font_weight;
  std::optional<FontFamily> font_family;
  std::optional<bool> italic;
  std::optional<LineHeight> line_height;
  std::optional<WhiteSpace> white_space;
  std::optional<TextOverflow> text_overflow;
  std::optional<int> line_clamp;
  std::optional<TextAlign> text_align;

  // Overwrites only what is set, so refinements go on from the outermost element inwards and the
  // nearest one wins. A parent's size 20 followed by a child's weight 700 gives size 20 at weight
  // 700.
  void apply_to(TextStyle& t) const;
  // True when apply_to would write nothing. A property set to its default value still counts as
  // set.
  bool empty() const;
};

// One element's whole style. Only `text` is a refinement to be merged with the parent's values;
// the other fields hold complete values, or an empty optional where nothing was chosen.
struct Style {
  Display display = Display::Block;
  Position position = Position::Relative;
  FlexDirection direction = FlexDirection::Row;
  FlexWrap wrap = FlexWrap::NoWrap;
  Align align_items = Align::Stretch;
  // Align has no automatic value, so the empty optional stands for no choice of the item's own, as
  // distinct from an explicit Stretch.
  std::optional<Align> align_self;
  Justify justify = Justify::Start;
  AlignContent align_content = AlignContent::Stretch;
  float grow = 0;
  float shrink = 1;
  Length basis;
  Length width, height;
  Length min_width, min_height;  // automatic: the content-based minimum of flex items
  Length max_width, max_height;  // automatic: no maximum
  // Margin and padding need the explicit 0 px because a default-constructed Length is automatic,
  // as it is for `inset`.
  Edges<Length> margin = Edges<Length>::all(px(0));
  Edges<Length> padding = Edges<Length>::all(px(0));
  Edges<Length> inset;  // automatic on every side
  Edges<float> border_widths;
  Hsla border_color = transparent_black();
  float gap_x = 0;  // between columns
  float gap_y = 0;  // between rows
  Overflow overflow_x = Overflow::Visible;
  Overflow overflow_y = Overflow::Visible;

  std::optional<Fill> background;
  Corners<float> radii;
  std::vector<BoxShadow> shadows;
  // A line drawn around the border box, `offset` outside it, taking no room (a focus ring).
  struct Outline {
    Hsla color = transparent_black();
    float width = 0;
    float offset = 0;
    bool operator==(const Outline&) const = default;
  };
  Outline outline;
  float opacity = 1;
  // Empty means that this element chose no cursor, which is not the same as choosing
  // Cursor::Default.
  std::optional<Cursor> cursor;
  TextStyleRefinement text;

  bool is_flex() const { return display == Display::Flex; }
  // One axis is enough: with overflow_x Hidden and overflow_y Visible this is true, so code that
  // treats the axes separately must read the two fields.
  bool clips() const { return overflow_x != Overflow::Visible || overflow_y != Overflow::Visible; }
  // Looks at the widths alone. A border whose colour is still the transparent default counts, and
  // one side above zero is enough.
  bool has_border() const {
    return border_widths.top > 0 || border_widths.right > 0 || border_widths.bottom > 0 ||
           border_widths.left > 0;
  }
};

// Fluent style setters. Derived provides `apply_style(f)`, which either changes its style now
// (an element) or records the change (a hover or pressed style).
template <class Derived>
class Styled {
 public:
  // Display and position.
  Derived& flex() {
    // Leaves the direction alone, so flex_col().flex() stays a column.
    return set([](Style& s) { s.display = Display::Flex; });
  }
  Derived& block() {
    return set([](Style& s) { s.display = Display::Block; });
  }
  Derived& hidden() {
    // Shares one field with flex() and block(), so the last call wins: hidden().flex_row() ends up
    // displayed.
    return set([](Style& s) { s.display = Display::None; });
  }
  Derived& relative() {
    return set([](Style& s) { s.position = Position::Relative; });
  }
  Derived& absolute() {
    return set([](Style& s) { s.position = Position::Absolute; });
  }

  // Flex container.
  Derived& flex_row() {
    // Sets the display as well as the direction, so no separate flex() is needed. The wrap, gap
    // and alignment setters do not touch the display.
    return set([](Style& s) { s.display = Display::Flex, s.direction = FlexDirection::Row; });
  }
  Derived& flex_col() {
    return set([](Style& s) { s.display = Display::Flex, s.direction = FlexDirection::Column; });
  }
  Derived& flex_wrap() {
    return set([](Style& s) { s.wrap = FlexWrap::Wrap; });
  }
  Derived& flex_nowrap() {
    return set([](Style& s) { s.wrap = FlexWrap::NoWrap; });
  }
  Derived& items_start() {
    return set([](Style& s) { s.align_items = Align::Start; });
  }
  Derived& items_center() {
    return set([](Style& s) { s.align_items = Align::Center; });
  }
  Derived& items_end() {
    return set([](Style& s) { s.align_items = Align::End; });
  }
  Derived& items_stretch() {
    return set([](Style& s) { s.align_items = Align::Stretch; });
  }
  Derived& justify_start() {
    return set([](Style& s) { s.justify = Justify::Start; });
  }
  Derived& justify_center() {
    return set([](Style& s) { s.justify = Justify::Center; });
  }
  Derived& justify_end() {
    return set([](Style& s) { s.justify = Justify::End; });
  }
  Derived& justify_between() {
    return set([](Style& s) { s.justify = Justify::SpaceBetween; });
  }
  Derived& justify_around() {
    return set([](Style& s) { s.justify = Justify::SpaceAround; });
  }
  Derived& justify_evenly() {
    return set([](Style& s) { s.justify = Justify::SpaceEvenly; });
  }
  Derived& content_start() {
    return set([](Style& s) { s.align_content = AlignContent::Start; });
  }
  Derived& content_center() {
    return set([](Style& s) { s.align_content = AlignContent::Center; });
  }
  Derived& content_end() {
    return set([](Style& s) { s.align_content = AlignContent::End; });
  }
  Derived& content_between() {
    return set([](Style& s) { s.align_content = AlignContent::SpaceBetween; });
  }
  Derived& content_stretch() {
    return set([](Style& s) { s.align_content = AlignContent::Stretch; });
  }
  Derived& gap(float v) {
    // Setters overwrite in call order: gap(8).gap_x(4) leaves 4 between columns and 8 between
    // rows, while gap_x(4).gap(8) leaves 8 for both.
    return set([v](Style& s) { s.gap_x = v, s.gap_y = v; });
  }
  Derived& gap_x(float v) {
    return set([v](Style& s) { s.gap_x = v; });
  }
  Derived& gap_y(float v) {
    return set([v](Style& s) { s.gap_y = v; });
  }

  // Flex item.
  Derived& flex_grow(float v = 1) {
    return set([v](Style& s) { s.grow = v; });
  }
  Derived& flex_shrink(float v = 1) {
    return set([v](Style& s) { s.shrink = v; });
  }
  Derived& flex_shrink_0() {
    // Keeps grow and basis as they are, unlike flex_none(), which also stops growth.
    return set([](Style& s) { s.shrink = 0; });
  }
  Derived& flex_basis(Length v) {
    return set([v](Style& s) { s.basis = v; });
  }
  // A plain number means logical pixels, here and in the other setters that have both overloads;
  // pass a Length for anything else, such as an automatic size.
  Derived& flex_basis(float v) { return flex_basis(px(v)); }
  // Grows and shrinks from a zero basis.
  Derived& flex_1() {
    // With nothing taken up by the basis, the whole row is shared out: by flexbox arithmetic three
    // such items in 300 px without gaps get 100 each, unless a minimum size holds one wider.
    return set([](Style& s) { s.grow = 1, s.shrink = 1, s.basis = px(0); });
  }
  // Grows and shrinks from its own size.
  Derived& flex_auto() {
    // Only the room left over is shared: by the same arithmetic, items 50 and 150 wide in 300 px
    // split the spare 100 and become 100 and 200.
    return set([](Style& s) { s.grow = 1, s.shrink = 1, s.basis = auto_length(); });
  }
  // Neither grows nor shrinks.
  Derived& flex_none() {
    // The basis stays as set, so flex_basis(40).flex_none() holds the item at a basis of 40.
    return set([](Style& s) { s.grow = 0, s.shrink = 0; });
  }
  Derived& self_start() {
    return set([](Style& s) { s.align_self = Align::Start; });
  }
  Derived& self_center() {
    return set([](Style& s) { s.align_self = Align::Center; });
  }
  Derived& self_end() {
    return set([](Style& s) { s.align_self = Align::End; });
  }
  Derived& self_stretch() {
    return set([](Style& s) { s.align_self = Align::Stretch; });
  }

  // Sizes.
  Derived& w(Length v) {
    return set([v](Style& s) { s.width = v; });
  }
  Derived& w(float v) { return w(px(v)); }
  Derived& h(Length v) {
    return set([v](Style& s) { s.height = v; });
  }
  Derived& h(float v) { return h(px(v)); }
  Derived& size(Length v) {
    return set([v](Style& s) { s.width = v, s.height = v; });
  }
  Derived& size(float v) { return size(px(v)); }
  Derived& size(float width, float height) {
    return set([width, height](Style& s) { s.width = px(width), s.height = px(height); });
  }
  Derived& w_full() { return w(full()); }
  Derived& h_full() { return h(full()); }
  Derived& size_full() { return size(full()); }
  Derived& min_w(Length v) {
    return set([v](Style& s) { s.min_width = v; });
  }
  Derived& min_w(float v) { return min_w(px(v)); }
  Derived& min_h(Length v) {
    return set([v](Style& s) { s.min_height = v; });
  }
  Derived& min_h(float v) { return min_h(px(v)); }
  Derived& max_w(Length v) {
    return set([v](Style& s) { s.max_width = v; });
  }
  Derived& max_w(float v) { return max_w(px(v)); }
  Derived& max_h(Length v) {
    return set([v](Style& s) { s.max_height = v; });
  }
  Derived& max_h(float v) { return max_h(px(v)); }

  // Padding and margin, per side (margins may be negative).
  Derived& p(float v) {
    // Replaces all four sides, so it belongs before the setters for single sides: p(8).pt(2) has 2
    // at the top, pt(2).p(8) has 8. The margin setters work the same way.
    return set([v](Style& s) { s.padding = Edges<Length>::all(px(v)); });
  }
  Derived& p_x(float v) {
    return set([v](Style& s) { s.padding.left = s.padding.right = px(v); });
  }
  Derived& p_y(float v) {
    return set([v](Style& s) { s.padding.top = s.padding.bottom = px(v); });
  }
  Derived& pt(float v) {
    return set([v](Style& s) { s.padding.top = px(v); });
  }
  Derived& pr(float v) {
    return set([v](Style& s) { s.padding.right = px(v); });
  }
  Derived& pb(float v) {
    return set([v](Style& s) { s.padding.bottom = px(v); });
  }
  Derived& pl(float v) {
    return set([v](Style& s) { s.padding.left = px(v); });
  }
  Derived& m(float v) {
    return set([v](Style& s) { s.margin = Edges<Length>::all(px(v)); });
  }
  Derived& m_x(float v) {
    return set([v](Style& s) { s.margin.left = s.margin.right = px(v); });
  }
  Derived& m_y(float v) {
    return set([v](Style& s) { s.margin.top = s.margin.bottom = px(v); });
  }
  Derived& mt(float v) {
    return set([v](Style& s) { s.margin.top = px(v); });
  }
  Derived& mr(float v) {
    return set([v](Style& s) { s.margin.right = px(v); });
  }
  Derived& mb(float v) {
    return set([v](Style& s) { s.margin.bottom = px(v); });
  }
  Derived& ml(float v) {
    return set([v](Style& s) { s.margin.left = px(v); });
  }

  // Insets of positioned elements.
  Derived& top(Length v) {
    // The inset setters do not change `position`; call absolute() as well for an element that is
    // to leave the flow.
    return set([v](Style& s) { s.inset.top = v; });
  }
  Derived& top(float v) { return top(px(v)); }
  Derived& right(Length v) {
    return set([v](Style& s) { s.inset.right = v; });
  }
  Derived& right(float v) { return right(px(v)); }
  Derived& bottom(Length v) {
    return set([v](Style& s) { s.inset.bottom = v; });
  }
  Derived& bottom(float v) { return bottom(px(v)); }
  Derived& left(Length v) {
    return set([v](Style& s) { s.inset.left = v; });
  }
  Derived& left(float v) { return left(px(v)); }
  Derived& inset(float v) {
    // An inset of 0 is a set value, unlike the automatic default, so inset(0) fixes all four
    // sides.
    return set([v](Style& s) { s.inset = Edges<Length>::all(px(v)); });
  }

  // Overflow.
  Derived& overflow_hidden() {
    return set([](Style& s) { s.overflow_x = s.overflow_y = Overflow::Hidden; });
  }
  Derived& overflow_x_hidden() {
    // Changes one axis and keeps the other, so it can be combined with overflow_y_scroll().
    return set([](Style& s) { s.overflow_x = Overflow::Hidden; });
  }
  Derived& overflow_y_hidden() {
    return set([](Style& s) { s.overflow_y = Overflow::Hidden; });
  }
  Derived& overflow_scroll() {
    return set([](Style& s) { s.overflow_x = s.overflow_y = Overflow::Scroll; });
  }
  Derived& overflow_x_scroll() {
    return set([](Style& s) { s.overflow_x = Overflow::Scroll; });
  }
  Derived& overflow_y_scroll() {
    return set([](Style& s) { s.overflow_y = Overflow::Scroll; });
  }

  // Visuals.
  Derived& bg(Fill f) {
    // The value is moved into the closure but copied out of it, because a recorded change may be
    // applied more than once and must still hold its fill.
    return set([f = std::move(f)](Style& s) { s.background = f; });
  }
  Derived& rounded(float r) {
    return set([r](Style& s) { s.radii = Corners<float>::all(r); });
  }
  // A fixed large radius, since the element's size is not known when the style is set.
  Derived& rounded_full() { return rounded(9999); }
  Derived& rounded_tl(float r) {
    return set([r](Style& s) { s.radii.top_left = r; });
  }
  Derived& rounded_tr(float r) {
    return set([r](Style& s) { s.radii.top_right = r; });
  }
  Derived& rounded_br(float r) {
    return set([r](Style& s) { s.radii.bottom_right = r; });
  }
  Derived& rounded_bl(float r) {
    return set([r](Style& s) { s.radii.bottom_left = r; });
  }
  Derived& rounded_t(float r) {
    // Touches two corners and keeps the others: rounded(8).rounded_t(0) leaves the top square and
    // the bottom at 8.
    return set([r](Style& s) { s.radii.top_left = s.radii.top_right = r; });
  }
  Derived& rounded_b(float r) {
    return set([r](Style& s) { s.radii.bottom_left = s.radii.bottom_right = r; });
  }
  Derived& rounded_l(float r) {
    return set([r](Style& s) { s.radii.top_left = s.radii.bottom_left = r; });
  }
  Derived& rounded_r(float r) {
    return set([r](Style& s) { s.radii.top_right = s.radii.bottom_right = r; });
  }
  Derived& border(float w) {
    // Sets widths only. The border colour starts out transparent, so a visible border needs
    // border_color() too.
    return set([w](Style& s) { s.border_widths = Edges<float>::all(w); });
  }
  Derived& border_t(float w) {
    return set([w](Style& s) { s.border_widths.top = w; });
  }
  Derived& border_r(float w) {
    return set([w](Style& s) { s.border_widths.right = w; });
  }
  Derived& border_b(float w) {
    return set([w](Style& s) { s.border_widths.bottom = w; });
  }
  Derived& border_l(float w) {
    return set([w](Style& s) { s.border_widths.left = w; });
  }
  Derived& border_color(Hsla c) {
    return set([c](Style& s) { s.border_color = c; });
  }
  Derived& shadow(std::vector<BoxShadow> shadows) {
    // Replaces the whole list instead of adding to it; an empty vector removes the shadows. The
    // list is copied out for the same reason as in bg().
    return set([sh = std::move(shadows)](Style& s) { s.shadows = sh; });
  }
  Derived& opacity(float o) {
    return set([o](Style& s) { s.opacity = o; });
  }
  Derived& outline(Hsla color, float width, float offset) {
    // The braces fill Outline by position, so the order of its fields must stay colour, width,
    // offset.
    return set([=](Style& s) { s.outline = {color, width, offset}; });
  }
  Derived& cursor(Cursor c) {
    return set([c](Style& s) { s.cursor = c; });
  }
  Derived& cursor_pointer() { return cursor(Cursor::PointingHand); }
  Derived& cursor_text() { return cursor(Cursor::IBeam); }
  Derived& cursor_open_hand() { return cursor(Cursor::OpenHand); }
  Derived& cursor_default() { return cursor(Cursor::Default); }

  // Text, inherited by the element's descendants.
  Derived& text_color(Hsla c) {
    // Text setters write to the refinement, which marks the property as set on this element even
    // when the value equals the inherited one.
    return set([c](Style& s) { s.text.color = c; });
  }
  Derived& text_size(float v) {
    return set([v](Style& s) { s.text.font_size = v; });
  }
  Derived& font_weight(int w) {
    return set([w](Style& s) { s.text.font_weight = w; });
  }
  Derived& font_family(FontFamily f) {
    return set([f](Style& s) { s.text.font_family = f; });
  }
  Derived& font_mono() { return font_family(FontFamily::Mono); }
  Derived& italic() {
    return set([](Style& s) { s.text.italic = true; });
  }
  // Line height in px.
  Derived& line_height(float v) {
    // Fixed whatever the font size: line_height(20) stays 20 px when a descendant sets its text to
    // 30.
    return set([v](Style& s) { s.text.line_height = LineHeight{false, v}; });
  }
  // Line height as a multiple of the font size.
  Derived& line_height_relative(float v) {
    // Resolved only when the text is measured or shaped, so the order of calls does not matter:
    // with text_size(20), 1.5 gives 30 px before or after it.
    return set([v](Style& s) { s.text.line_height = LineHeight{true, v}; });
  }
  Derived& whitespace_nowrap() {
    return set([](Style& s) { s.text.white_space = WhiteSpace::NoWrap; });
  }
  Derived& whitespace_normal() {
    return set([](Style& s) { s.text.white_space = WhiteSpace::Normal; });
  }
  Derived& text_ellipsis() {
    // Does not stop wrapping. Text that wraps shows the ellipsis only when line_clamp() cuts it;
    // for a single line use truncate().
    return set([](Style& s) { s.text.text_overflow = TextOverflow::Ellipsis; });
  }
  // One line, cut with "…" at the width the element is given.
  Derived& truncate() {
    return set([](Style& s) {
      // The three settings work together: NoWrap keeps the text from wrapping, Ellipsis shortens a
      // line that is too wide, and hidden overflow clips the content at the box. A '\n' still
      // breaks the line.
      s.overflow_x = s.overflow_y = Overflow::Hidden;
      s.text.white_space = WhiteSpace::NoWrap;
      s.text.text_overflow = TextOverflow::Ellipsis;
    });
  }
  // At most n lines; the rest is cut.
  Derived& line_clamp(int n) {
    // With n = 2 and five lines of text, shaping lays out a third line to learn that the text is
    // cut, then keeps two. Add text_ellipsis() to mark the cut; 0 lifts an inherited limit.
    return set([n](Style& s) { s.text.line_clamp = n; });
  }
  Derived& text_left() {
    return set([](Style& s) { s.text.text_align = TextAlign::Left; });
  }
  Derived& text_center() {
    return set([](Style& s) { s.text.text_align = TextAlign::Center; });
  }
  Derived& text_right() {
    return set([](Style& s) { s.text.text_align = TextAlign::Right; });
  }

  // Applies a condition-dependent change: `.when(selected, [](auto& e) { e.bg(accent); })`.
  template <class F>
  Derived& when(bool condition, F&& f) {
    // Runs `f` at once, within the chain, so its setters override earlier calls and are overridden
    // by later ones. What `f` returns is ignored, and it is not called when the condition is
    // false.
    if (condition) f(self());
    return self();
  }

 private:
  // Valid only when the object really is a Derived, so a class must pass itself as the argument:
  // `class X : public Styled<X>`. The cast makes no check at run time.
  Derived& self() { return static_cast<Derived&>(*this); }
  template <class F>
  Derived& set(F&& f) {
    // Every setter ends up here, directly or through another setter. apply_style must take a
    // callable on Style& and return the Derived for chaining. As it may keep the callable for
    // later, the setters capture their arguments by value; a reference would dangle by then.
    return self().apply_style(std::forward<F>(f));
  }
};

}  // namespace kit
