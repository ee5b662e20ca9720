/*
 * Turns keys, pointer and input-method events into edits of a TextEdit buffer, and draws the
 * result. Rendering takes a Frame, a snapshot in offsets of the shown text, and gives it to an
 * InputElement that lays out, scrolls and paints it. What painting finds out (layout, bounds,
 * scroll) stays in the shared Painted, where later pointer, arrow and wheel events read it. The
 * shown text differs from the buffer by the composition and the mask, so offsets pass through
 * to_shown and from_shown on the way. Changes end in edit, which also emits a Change event, or in
 * moved, which does not.
 */
#include "kit/text_input.h"

#include <algorithm>
#include <cmath>

#include <QGuiApplication>
#include <QInputMethod>
#include <QTextBoundaryFinder>

#include "kit/app.h"
#include "kit/paint.h"
#include "kit/text_input_handler.h"
#include "kit/text_input_layout.h"
#include "kit/window.h"

namespace kit {

namespace input {
KIT_REGISTER_ACTION(Backspace);
KIT_REGISTER_ACTION(Delete);
KIT_REGISTER_ACTION(DeleteWordLeft);
KIT_REGISTER_ACTION(DeleteWordRight);
KIT_REGISTER_ACTION(Left);
KIT_REGISTER_ACTION(Right);
KIT_REGISTER_ACTION(Up);
KIT_REGISTER_ACTION(Down);
KIT_REGISTER_ACTION(SelectLeft);
KIT_REGISTER_ACTION(SelectRight);
KIT_REGISTER_ACTION(SelectUp);
KIT_REGISTER_ACTION(SelectDown);
KIT_REGISTER_ACTION(WordLeft);
KIT_REGISTER_ACTION(WordRight);
KIT_REGISTER_ACTION(SelectWordLeft);
KIT_REGISTER_ACTION(SelectWordRight);
KIT_REGISTER_ACTION(Home);
KIT_REGISTER_ACTION(End);
KIT_REGISTER_ACTION(SelectHome);
KIT_REGISTER_ACTION(SelectEnd);
KIT_REGISTER_ACTION(MoveToStart);
KIT_REGISTER_ACTION(MoveToEnd);
KIT_REGISTER_ACTION(SelectToStart);
KIT_REGISTER_ACTION(SelectToEnd);
KIT_REGISTER_ACTION(SelectAll);
KIT_REGISTER_ACTION(Copy);
KIT_REGISTER_ACTION(Cut);
KIT_REGISTER_ACTION(Paste);
KIT_REGISTER_ACTION(Undo);
KIT_REGISTER_ACTION(Redo);
KIT_REGISTER_ACTION(Enter);
KIT_REGISTER_ACTION(SecondaryEnter);
}  // namespace input

namespace {

const Duration kBlinkInterval = milliseconds(500);
constexpr float kCursorWidth = 1.5f;
const QChar kMaskChar(0x2022);  // •

// Marks an application whose key map has the text-input bindings.
struct TextInputKeysBound {};

// The marker is a global of the application, so the first input made in it adds the bindings and
// later ones return at once.
void bind_keys_once(App& app) {
  if (app.has_global<TextInputKeysBound>()) return;
  app.set_global(TextInputKeysBound{});
  app.bind_keys(text_input_key_bindings());
}

QString from_utf8(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

size_t utf8_length(const QString& s, int upto) {
  return static_cast<size_t>(s.left(upto).toUtf8().size());
}

// Typed text that is something to insert: no control characters (Return, Tab, Escape...).
bool insertable(const QString& text) {
  // A key without text, such as an arrow, has nothing to insert.
  if (text.isEmpty()) return false;
  return std::none_of(text.begin(), text.end(), [](QChar c) {
    return c.category() == QChar::Other_Control || c == QChar::ParagraphSeparator;
  });
}

// The text as shown: the composition inserted at the cursor, and with a mask one bullet per
// character; with the offsets where the shown characters start in the unmasked text.
struct Shown {
  QString text;
  std::vector<int> starts;  // masked only: source offset of each bullet, then the end
  // An offset inside a character goes to the bullet after it. For one unit, a surrogate pair and
  // one unit, starts is {0, 1, 3, 4}: offset 3 gives bullet 2, and so does offset 2 in the middle
  // of the pair.
  int to_shown(int source) const {
    if (starts.empty()) return source;
    return static_cast<int>(std::lower_bound(starts.begin(), starts.end(), source) -
                            starts.begin());
  }
  // Past either end the nearest valid bullet is taken, so a shown offset from a layout cannot
  // index outside starts.
  int to_source(int shown) const {
    if (starts.empty()) return shown;
    return starts[static_cast<size_t>(std::clamp(shown, 0, static_cast<int>(starts.size()) - 1))];
  }
};

Shown make_shown(const QString& source, bool masked) {
  Shown s;
  if (!masked) {
    s.text = source;
    return s;
  }
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, source);
  // With a mask starts holds at least this 0, even for an empty text; an empty starts is how the
  // conversions know that there is no mask.
  s.starts.push_back(0);
  while (true) {
    qsizetype p = finder.toNextBoundary();
    if (p < 0) break;
    // Keeps the offsets strictly rising, which the binary search in to_shown relies on.
    if (p > s.starts.back()) s.starts.push_back(static_cast<int>(p));
  }
  // The last entry of starts is the end of the text, not a character, hence one bullet fewer.
  s.text = QString(static_cast<qsizetype>(s.starts.size() - 1), kMaskChar);
  return s;
}

}  // namespace

bool insertable_text(const std::string& text) {
  return insertable(from_utf8(text));
}

std::vector<KeyBinding> text_input_key_bindings() {
  using namespace input;
  // The same name that render sets as the element's key context, which limits these bindings to
  // text inputs.
  const char* ctx = "Input";
  return {
      KeyBinding::must("backspace", Backspace{}, ctx),
      KeyBinding::must("shift-backspace", Backspace{}, ctx),
      KeyBinding::must("delete", Delete{}, ctx),
      KeyBinding::must("alt-backspace", DeleteWordLeft{}, ctx),
      KeyBinding::must("ctrl-backspace", DeleteWordLeft{}, ctx),
      KeyBinding::must("alt-delete", DeleteWordRight{}, ctx),
      KeyBinding::must("ctrl-delete", DeleteWordRight{}, ctx),
      KeyBinding::must("left", Left{}, ctx),
      KeyBinding::must("right", Right{}, ctx),
      KeyBinding::must("up", Up{}, ctx),
      KeyBinding::must("down", Down{}, ctx),
      KeyBinding::must("shift-left", SelectLeft{}, ctx),
      KeyBinding::must("shift-right", SelectRight{}, ctx),
      KeyBinding::must("shift-up", SelectUp{}, ctx),
      KeyBinding::must("shift-down", SelectDown{}, ctx),
      KeyBinding::must("alt-left", WordLeft{}, ctx),
      KeyBinding::must("ctrl-left", WordLeft{}, ctx),
      KeyBinding::must("alt-right", WordRight{}, ctx),
      KeyBinding::must("ctrl-right", WordRight{}, ctx),
      KeyBinding::must("alt-shift-left", SelectWordLeft{}, ctx),
      KeyBinding::must("ctrl-shift-left", SelectWordLeft{}, ctx),
      KeyBinding::must("alt-shift-right", SelectWordRight{}, ctx),
      KeyBinding::must("ctrl-shift-right", SelectWordRight{}, ctx),
      KeyBinding::must("home", Home{}, ctx),
      KeyBinding::must("end", End{}, ctx),
      KeyBinding::must("shift-home", SelectHome{}, ctx),
      KeyBinding::must("shift-end", SelectEnd{}, ctx),
      KeyBinding::must("ctrl-home", MoveToStart{}, ctx),
      KeyBinding::must("ctrl-up", MoveToStart{}, ctx),
      KeyBinding::must("ctrl-end", MoveToEnd{}, ctx),
      KeyBinding::must("ctrl-down", MoveToEnd{}, ctx),
      KeyBinding::must("ctrl-shift-home", SelectToStart{}, ctx),
      KeyBinding::must("ctrl-shift-up", SelectToStart{}, ctx),
      KeyBinding::must("ctrl-shift-end", SelectToEnd{}, ctx),
      KeyBinding::must("ctrl-shift-down", SelectToEnd{}, ctx),
      KeyBinding::must("ctrl-a", SelectAll{}, ctx),
      KeyBinding::must("ctrl-c", Copy{}, ctx),
      KeyBinding::must("ctrl-x", Cut{}, ctx),
      KeyBinding::must("ctrl-v", Paste{}, ctx),
      KeyBinding::must("ctrl-z", Undo{}, ctx),
      KeyBinding::must("ctrl-shift-z", Redo{}, ctx),
      KeyBinding::must("ctrl-y", Redo{}, ctx),
      KeyBinding::must("enter", Enter{}, ctx),
      KeyBinding::must("shift-enter", Enter{}, ctx),
      KeyBinding::must("ctrl-enter", SecondaryEnter{}, ctx),
  };
}

// What the input's element and its input handler share with the input: the layout of the last
// frame, where it was drawn and how far its text is scrolled.
struct TextInput::Painted {
  // The layout and the three inputs it was made from; layout_for compares them to decide whether
  // it can be used again.
  std::shared_ptr<const TextInputLayout> layout;
  QString layout_text;
  TextStyle layout_style;
  std::optional<float> layout_width;

  Bounds bounds;
  Point scroll;  // the text's offset inside the bounds (never positive)
  // Set by edits and cursor moves and cleared by the next paint, so scrolling with the wheel is
  // not pulled back to the cursor.
  bool reveal_cursor = true;
  std::optional<Bounds> cursor;  // in window coordinates, while focused
  int visible_lines = 1;
  bool masked = false;
  SurroundingText surrounding;  // as of the last render

  // Returns the kept layout while text, style and width are the same, so measuring, painting and
  // hit testing in one frame can share it. No width means that lines do not wrap, and such a
  // layout does not match one with a width.
  std::shared_ptr<const TextInputLayout> layout_for(TextSystem& text_system, const QString& text,
                                                    const TextStyle& style,
                                                    std::optional<float> width) {
    if (!layout || layout_text != text || !(layout_style == style) ||
        !same_width(layout_width, width)) {
      layout = std::make_shared<TextInputLayout>(text_system, text, style, width);
      layout_text = text;
      layout_style = style;
      layout_width = width;
    }
    return layout;
  }
  Point text_origin() const { return bounds.origin + scroll; }
  // Widths apart by less than the rounding of boxes wrap alike.
  static bool same_width(std::optional<float> a, std::optional<float> b) {
    // Two absent widths are the same; an absent and a known one are not.
    if (!a || !b) return !a && !b;
    return std::abs(*a - *b) < 0.5f;
  }
};

// Hands the text of input methods to the input while it has the focus.
class TextInput::Handler final : public InputHandler {
 public:
  // The input is held weakly because it owns this handler; a strong handle would make the two keep
  // each other alive.
  Handler(WeakEntity<TextInput> input, std::shared_ptr<Painted> painted)
      : input_(std::move(input)), painted_(std::move(painted)) {}

  void input_method(const InputMethodEvent& event, Window&, App& app) override {
    input_.update(app,
                  [&](TextInput& self, Context<TextInput>& cx) { self.input_method(event, cx); });
  }
  std::optional<Bounds> cursor_bounds() const override { return painted_->cursor; }
  bool sensitive() const override { return painted_->masked; }
  // Withheld while masked, so the input method gets neither the text nor the positions in it.
  std::optional<SurroundingText> surrounding_text() const override {
    if (painted_->masked) return std::nullopt;
    return painted_->surrounding;
  }

 private:
  WeakEntity<TextInput> input_;
  std::shared_ptr<Painted> painted_;
};

// What one frame of an input shows, in offsets of the shown text.
struct TextInput::Frame {
  std::shared_ptr<Painted> painted;
  QString shown;
  std::string placeholder;
  TextInputAppearance colors;
  int min_lines = 1;
  int max_lines = 1;
  int cursor = 0;
  int selection_from = 0;
  int selection_to = 0;
  int preedit_from = 0;
  int preedit_to = 0;
  bool focused = false;
  bool cursor_on = false;
};

// The element of one frame: measures the lines, scrolls the cursor into view, and paints the
// selection, the text or the placeholder, the composition's underline and the cursor.
class TextInput::InputElement final : public CustomElement {
 public:
  explicit InputElement(Frame frame) : f_(std::move(frame)) {}

  std::optional<Size> measure(std::optional<float> known_width, std::optional<float>,
                              Size available, Window& window) override {
    const TextStyle& style = window.text_style();
    const float lh = style.line_height_px();
    float width = known_width ? *known_width : available.width;
    // An unbounded width cannot be filled, so the box becomes as wide as the unwrapped text plus
    // room for a cursor after its end.
    if (!std::isfinite(width)) {
      width = layout(window, std::nullopt).size().width + kCursorWidth;
    }
    if (f_.max_lines <= 1) return Size{width, lh};
    // The height follows the number of wrapped lines within the limits: with limits 2 and 5, one
    // line takes the height of 2 and nine lines that of 5, the rest being scrolled.
    int lines =
        std::clamp(layout(window, wrap_width(width)).line_count(), f_.min_lines, f_.max_lines);
    f_.painted->visible_lines = lines;
    return Size{width, lh * static_cast<float>(lines)};
  }

  void paint(const Bounds& bounds, Window& window, App& app, Painter& painter,
             const std::function<void()>& paint_children) override {
    Painted& painted = *f_.painted;
    const bool multi = f_.max_lines > 1;
    // Only a multi-line input wraps; a single line keeps its natural width and is scrolled
    // sideways.
    const TextInputLayout& text =
        layout(window, multi ? std::optional(wrap_width(bounds.size.width)) : std::nullopt);
    painted.bounds = bounds;
    if (multi) {
      painted.visible_lines =
          std::clamp(text.line_count(), f_.min_lines, std::max(f_.min_lines, f_.max_lines));
    }
    Point caret = text.cursor_point(f_.cursor);
    // Has to come before text_origin, which includes the scroll that this call settles.
    scroll_into_view(text, caret, bounds.size, multi);
    const Point origin = painted.text_origin();
    const TextStyle& style = window.text_style();

    painter.push_clip(bounds);
    if (f_.focused) {
      // Filled before the text is painted, so the glyphs lie on top of the selection.
      for (const Bounds& b : text.selection_boxes(f_.selection_from, f_.selection_to))
        painter.fill(b.offset(origin), f_.colors.selection);
    }
    // The shown text includes the composition, so the placeholder goes away with the first
    // composed character, before anything is committed.
    if (f_.shown.isEmpty()) {
      paint_placeholder(app, painter, style, origin, bounds.size.width, multi);
    } else {
      text.paint(painter.qt(), origin, f_.colors.text.to_qcolor());
    }
    // Centres the glyphs in the line: with a line of 20 and glyphs of 16 the cursor spans 2 to 18,
    // and the underline of a composition sits at 18.
    const float glyph_top = (text.line_height() - text.glyph_height()) / 2;
    for (const Bounds& b : text.selection_boxes(f_.preedit_from, f_.preedit_to)) {
      Bounds under{{b.left(), b.top() + glyph_top + text.glyph_height()}, {b.size.width, 1}};
      painter.fill(under.offset(origin), f_.colors.faint);
    }
    painted.cursor.reset();
    if (f_.focused) {
      Bounds cursor{{origin.x + caret.x, origin.y + caret.y + glyph_top},
                    {kCursorWidth, text.glyph_height()}};
      // Recorded in the dark half of the blink too, since the input method asks for this place
      // whether or not the cursor is drawn.
      painted.cursor = cursor;
      if (f_.cursor_on) painter.fill(cursor, f_.colors.accent);
    }
    painter.pop_clip();
    paint_children();
  }

 private:
  // Lines wrap where the cursor still fits after them.
  static float wrap_width(float width) { return std::max(1.f, width - kCursorWidth); }

  // The reference is good while painted keeps this layout; a call with another text, style or
  // width may replace it.
  const TextInputLayout& layout(Window& window, std::optional<float> width) {
    return *f_.painted->layout_for(window.app().text_system(), f_.shown,
                                   window.text_style(), width);
  }

  // Keeps the scroll inside the text, and after an edit or a move brings the cursor into view.
  void scroll_into_view(const TextInputLayout& text, Point caret, Size box, bool multi) {
    Painted& painted = *f_.painted;
    if (multi) {
      float lh = text.line_height();
      // The lowest scroll allowed puts the last line at the bottom of the box. Ten lines of 20 in
      // a box of 60 give -140; a text that fits gives 0 and cannot scroll.
      float min_y = std::min(0.f, box.height - lh * static_cast<float>(text.line_count()));
      float y = painted.scroll.y;
      if (painted.reveal_cursor) {
        // The scroll moves only as far as needed. In a box of 60 with lines of 20, a caret at 100
        // scrolls to 60 - 100 - 20 = -60, which makes its line the last visible one.
        if (caret.y + y < 0) y = -caret.y;
        if (caret.y + lh + y > box.height) y = box.height - caret.y - lh;
      }
      painted.scroll = {0, std::clamp(y, min_y, 0.f)};
    } else {
      // Leaves room for the cursor after the last character: a box of 100 has 98.5 for text, so a
      // caret at 120 scrolls to -21.5.
      float room = box.width - kCursorWidth;
      float min_x = std::min(0.f, room - text.size().width);
      float x = painted.scroll.x;
      if (painted.reveal_cursor) {
        if (caret.x + x < 0) x = -caret.x;
        if (caret.x + x > room) x = room - caret.x;
      }
      // Clamped even when nothing is revealed, because the text may have become shorter or the box
      // wider since the last frame.
      painted.scroll = {std::clamp(x, min_x, 0.f), 0};
    }
    painted.reveal_cursor = false;
  }

  void paint_placeholder(App& app, Painter& painter, const TextStyle& style, Point origin,
                         float width, bool multi) {
    if (f_.placeholder.empty()) return;
    TextStyle s = style;
    // The placeholder follows the mode of the input: it wraps up to max_lines when there are
    // several lines, and is cut with an ellipsis on a single one.
    s.white_space = multi ? WhiteSpace::Normal : WhiteSpace::NoWrap;
    s.text_overflow = multi ? TextOverflow::Clip : TextOverflow::Ellipsis;
    s.line_clamp = multi ? f_.max_lines : 1;
    s.text_align = TextAlign::Left;
    auto shaped = app.text_system().shape(f_.placeholder, s, width);
    painter.text(*shaped, origin, f_.colors.placeholder);
  }

  Frame f_;
};

TextInput::TextInput(Context<TextInput>& cx)
    : focus_(FocusHandle::create()), painted_(std::make_shared<Painted>()) {
  // Shares the same Painted as the element, so the handler answers with what was last drawn.
  handler_ = std::make_shared<Handler>(cx.weak_entity(), painted_);
  bind_keys_once(cx.app());
}

TextInput::~TextInput() = default;
TextInput::TextInput(TextInput&&) noexcept = default;
TextInput& TextInput::operator=(TextInput&&) noexcept = default;

TextInput& TextInput::multi_line(int min_lines, int max_lines) {
  min_lines_ = std::max(1, min_lines);
  // At least 2, as a maximum of 1 is what the element takes for a single line, and never below the
  // minimum, which std::clamp requires. Limits of 4 and 3 become 4 and 4.
  max_lines_ = std::max({2, min_lines_, max_lines});
  // Gives visible_lines an answer before the first layout.
  painted_->visible_lines = min_lines_;
  return *this;
}

TextInput& TextInput::tab_stop(bool on) {
  tab_stop_ = on;
  return *this;
}

TextInput& TextInput::masked(bool on) {
  masked_ = on;
  // The handler sees only Painted, so the flag is kept there as well; both copies have to change
  // together.
  painted_->masked = on;
  return *this;
}

TextInput& TextInput::placeholder(std::string text) {
  placeholder_ = std::move(text);
  return *this;
}

TextInput& TextInput::appearance(const TextInputAppearance& appearance) {
  appearance_ = appearance;
  return *this;
}

TextInput& TextInput::initial_text(const std::string& text) {
  // clean looks at the mode as it is now, so multi_line has to be called before a text whose line
  // breaks should stay.
  edit_.reset(clean(from_utf8(text)));
  painted_->reveal_cursor = true;
  return *this;
}

TextInput& TextInput::select_all() {
  // The head goes to the start, so the beginning of a long text is what scrolls into view; the
  // SelectAll action puts it at the end instead.
  edit_.select(edit_.size(), 0);
  painted_->reveal_cursor = true;
  return *this;
}

std::string TextInput::value() const {
  return edit_.text().toStdString();
}

int TextInput::visible_lines() const {
  return painted_->visible_lines;
}

// Emits no Change event, so an owner that sets the text is not told of its own change. The undo
// history goes with the old text.
void TextInput::set_text(const std::string& text, Context<TextInput>& cx) {
  end_composition();
  goal_x_.reset();
  initial_text(text);
  cx.notify();
}

// Like set_text it emits no Change event, but it does not ask for the cursor to be revealed, so
// the view keeps its scroll as far as the new text allows.
void TextInput::rewrite(const std::string& text, Context<TextInput>& cx) {
  end_composition();
  goal_x_.reset();
  edit_.rewrite(clean(from_utf8(text)));
  cx.notify();
}

void TextInput::set_masked(bool on, Context<TextInput>& cx) {
  masked(on);
  cx.notify();
}

std::string TextInput::selected_text() const {
  return edit_.selected_text().toStdString();
}

// The anchor comes first and the head second, so the first may be the larger. Offsets count UTF-8
// bytes: a cursor after a single "é" is at 1 in the buffer and at 2 here.
std::pair<size_t, size_t> TextInput::selection_bytes() const {
  const auto& s = edit_.selection();
  return {utf8_length(edit_.text(), s.anchor), utf8_length(edit_.text(), s.head)};
}

std::string TextInput::composing_text() const {
  return preedit_.toStdString();
}

QString TextInput::clean(QString text) const {
  // Pairs go first; otherwise "a\r\nb" would end up with two line breaks.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  if (!is_multi_line()) text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return text;
}

// Offsets between the text and what is shown.

QString TextInput::shown_text() const {
  QString source = edit_.text();
  // The composition is only ever shown, not stored in the buffer, so it takes no part in value()
  // or in the undo history.
  if (!preedit_.isEmpty()) source.insert(edit_.cursor(), preedit_);
  return make_shown(source, masked_).text;
}

int TextInput::to_shown(int offset) const {
  QString source = edit_.text();
  int c = edit_.cursor();
  if (!preedit_.isEmpty()) source.insert(c, preedit_);
  // Text after the cursor is pushed along by the composition. In "abcd" with the cursor at 2 and
  // "xy" being composed, offset 3 is shown at 5 and offset 2 stays.
  int at = offset <= c ? offset : offset + static_cast<int>(preedit_.size());
  return make_shown(source, masked_).to_shown(at);
}

int TextInput::from_shown(int shown) const {
  QString source = edit_.text();
  int c = edit_.cursor();
  int p = static_cast<int>(preedit_.size());
  if (p > 0) source.insert(c, preedit_);
  int at = make_shown(source, masked_).to_source(shown);
  if (at <= c) return at;
  // A place inside the composition maps to the cursor. With "xy" composed at 2, shown offset 3
  // gives max(2, 1) = 2 and shown offset 5 gives 3.
  return std::max(c, at - p);
}

const TextInputLayout* TextInput::layout(App& app) {
  Painted& p = *painted_;
  // Before the first measure or paint there is no style or width to lay out with, so callers have
  // to handle null.
  if (!p.layout) return nullptr;
  QString shown = shown_text();
  // An edit made since the last frame leaves the layout behind the text; it is redone with the
  // last style and width, so a second key before the next paint moves by current lines.
  if (p.layout_text != shown) {
    p.layout_for(app.text_system(), shown, p.layout_style, p.layout_width);
  }
  return p.layout.get();
}

// Drops the text being composed, and tells the input method so.
void TextInput::end_composition() {
  // Without a composition the input method is left alone.
  if (preedit_.isEmpty()) return;
  preedit_.clear();
  QGuiApplication::inputMethod()->reset();
}

// Editing.

void TextInput::edit(Context<TextInput>& cx) {
  goal_x_.reset();
  painted_->reveal_cursor = true;
  restart_blink(cx);
  cx.emit(TextInputEvent{TextInputEvent::Kind::Change});
  cx.notify();
}

// Leaves goal_x_ as it is, because move_vertically sets it just before calling this; other moves
// that should forget the column reset it themselves.
void TextInput::moved(Context<TextInput>& cx) {
  painted_->reveal_cursor = true;
  restart_blink(cx);
  cx.notify();
}

void TextInput::insert(const QString& text, EditKind kind, Context<TextInput>& cx) {
  // Nothing selected and nothing to insert changes nothing, and then no event is sent.
  if (edit_.replace_selection(clean(text), kind)) edit(cx);
}

void TextInput::type(const std::string& text, Context<TextInput>& cx) {
  insert(from_utf8(text), EditKind::Typing, cx);
}

void TextInput::backspace(Context<TextInput>& cx) {
  // At the start of the text the previous character is the cursor itself, so an empty selection
  // leaves nothing to delete and no event is sent.
  if (edit_.delete_towards(edit_.previous_grapheme(edit_.cursor()))) edit(cx);
}

void TextInput::delete_forward(Context<TextInput>& cx) {
  if (edit_.delete_towards(edit_.next_grapheme(edit_.cursor()))) edit(cx);
}

void TextInput::delete_word(bool forward, Context<TextInput>& cx) {
  int c = edit_.cursor();
  // With a mask the whole side of the cursor goes, since stopping at a word would show where the
  // words of the hidden text lie.
  int to = masked_   ? (forward ? edit_.size() : 0)
           : forward ? edit_.next_word_end(c)
                     : edit_.previous_word_start(c);
  if (edit_.delete_towards(to)) edit(cx);
}

void TextInput::move_horizontally(bool forward, bool by_word, bool select, Context<TextInput>& cx) {
  const TextSelection sel = edit_.selection();
  goal_x_.reset();
  // A plain arrow with a selection only collapses it to the edge in that direction; it does not
  // step a character further.
  if (!select && !by_word && !sel.empty()) {
    edit_.move_to(forward ? sel.end() : sel.start());
    moved(cx);
    return;
  }
  int c = sel.head;
  int to;
  if (by_word && masked_) {
    to = forward ? edit_.size() : 0;
  } else if (by_word) {
    to = forward ? edit_.next_word_end(c) : edit_.previous_word_start(c);
  } else {
    to = forward ? edit_.next_grapheme(c) : edit_.previous_grapheme(c);
  }
  select ? edit_.select_to(to) : edit_.move_to(to);
  moved(cx);
}

bool TextInput::move_vertically(int lines, bool select, Context<TextInput>& cx) {
  if (!is_multi_line()) return false;
  int to;
  const TextInputLayout* text = layout(cx.app());
  if (!text) {
    to = lines < 0 ? 0 : edit_.size();
  } else {
    Point caret = text->cursor_point(to_shown(edit_.cursor()));
    // The column where the vertical movement began. Going from x = 80 through a line that ends at
    // 30 to another long line comes back to 80, not 30.
    float x = goal_x_.value_or(caret.x);
    int line = text->line_of(to_shown(edit_.cursor())) + lines;
    // Going up from the first line or down from the last goes to the start or the end of the text.
    if (line < 0) {
      to = 0;
    } else if (line >= text->line_count()) {
      to = edit_.size();
    } else {
      float y = text->line_height() * (static_cast<float>(line) + 0.5f);
      to = from_shown(text->offset_at({x, y}));
    }
    goal_x_ = x;
  }
  select ? edit_.select_to(to) : edit_.move_to(to);
  moved(cx);
  return true;
}

void TextInput::move_home_end(bool end, bool select, Context<TextInput>& cx) {
  goal_x_.reset();
  int to = end ? edit_.size() : 0;
  // With several lines the edges are those of the line as laid out, wrapping included; otherwise
  // they are those of the whole text.
  if (const TextInputLayout* text = layout(cx.app()); text && is_multi_line()) {
    auto [start, stop] = text->line_range(text->line_of(to_shown(edit_.cursor())));
    to = from_shown(end ? stop : start);
  }
  select ? edit_.select_to(to) : edit_.move_to(to);
  moved(cx);
}

void TextInput::move_document(bool end, bool select, Context<TextInput>& cx) {
  goal_x_.reset();
  int to = end ? edit_.size() : 0;
  select ? edit_.select_to(to) : edit_.move_to(to);
  moved(cx);
}

void TextInput::copy(bool cut, Window& window, Context<TextInput>& cx) {
  if (edit_.selection().empty()) {
    window.propagate();  // someone else may copy something
    return;
  }
  if (masked_) return;  // a secret stays in its field
  cx.app().platform().write_clipboard_text(selected_text());
  // The kind Other keeps a cut from merging with deletions around it, so it is undone on its own.
  if (cut && edit_.replace_selection({}, EditKind::Other)) edit(cx);
}

void TextInput::paste(Context<TextInput>& cx) {
  ExternalContent content = cx.app().platform().read_clipboard();
  for (const auto& entry : content.entries) {
    // Only the first text entry is inserted; a clipboard without text leaves the input as it is.
    if (entry.kind != ClipboardEntry::Kind::Text) continue;
    insert(from_utf8(entry.text), EditKind::Other, cx);
    return;
  }
}

void TextInput::undo(bool redo, Context<TextInput>& cx) {
  // The composition is shown at the cursor, which the step is about to move.
  end_composition();
  if (redo ? edit_.redo() : edit_.undo()) edit(cx);
}

void TextInput::enter(bool secondary, Context<TextInput>& cx) {
  // With several lines a plain Enter both inserts a line break and emits the event, after the
  // Change event; a secondary Enter only emits.
  if (is_multi_line() && !secondary) insert(QStringLiteral("\n"), EditKind::Other, cx);
  cx.emit(TextInputEvent{TextInputEvent::Kind::Enter, secondary});
}

// Commits text, then replaces the composition with the event's. An event with an empty preedit
// therefore ends the composition. Text that is only composed changes no buffer and so emits no
// Change event.
void TextInput::input_method(const InputMethodEvent& event, Context<TextInput>& cx) {
  const QString commit = from_utf8(event.commit);
  const QString preedit = from_utf8(event.preedit);
  bool changed = false;
  if (!commit.isEmpty() || event.replacement_length > 0) {
    int from = edit_.selection().start(), to = edit_.selection().end();
    if (event.replacement_length > 0) {
      // The range is relative to the cursor and takes the place of the selection: start -3 and
      // length 3 with the cursor at 5 replace 2 to 5. replace clamps both ends to the text.
      from = edit_.cursor() + event.replacement_start;
      to = from + event.replacement_length;
    }
    changed = edit_.replace(from, to, clean(commit), EditKind::Other);
  } else if (!preedit.isEmpty() && !edit_.selection().empty()) {
    // A composition over a selection takes its place.
    changed = edit_.replace_selection({}, EditKind::Other);
  }
  preedit_ = clean(preedit);
  // A negative cursor puts it after the composition, and one too large is held to its end, as
  // clean may have shortened the text.
  preedit_cursor_ = event.preedit_cursor >= 0
                        ? std::min(event.preedit_cursor, static_cast<int>(preedit_.size()))
                        : static_cast<int>(preedit_.size());
  if (changed) {
    edit(cx);
  } else {
    moved(cx);
  }
}

// The pointer.

std::pair<int, int> TextInput::unit_at(Point p, App& app) {
  const TextInputLayout* text = layout(app);
  if (!text) return {edit_.size(), edit_.size()};
  // Pointer positions are in window coordinates; the origin takes off the bounds and the scroll of
  // the last paint.
  Point local = p - painted_->text_origin();
  switch (granularity_) {
    case Granularity::Character: {
      int at = from_shown(text->offset_at(local));
      return {at, at};
    }
    case Granularity::Word:
      if (masked_) return {0, edit_.size()};
      // Asks for the character under the pointer, where offset_at may give the gap after it and
      // with that the next word.
      return edit_.word_at(from_shown(text->character_at(local)));
    case Granularity::Line:
      if (!is_multi_line()) return {0, edit_.size()};
      return edit_.paragraph_at(from_shown(text->offset_at(local)));
  }
  return {0, 0};
}

void TextInput::mouse_down(const MouseDownEvent& e, Context<TextInput>& cx) {
  // Done before the hit test, so the position is found in the text without the composition.
  end_composition();
  goal_x_.reset();
  granularity_ = e.click_count >= 3   ? Granularity::Line
                 : e.click_count == 2 ? Granularity::Word
                                      : Granularity::Character;
  auto unit = unit_at(e.position, cx.app());
  if (granularity_ == Granularity::Character && e.modifiers.shift) {
    edit_.select_to(unit.first);
    // A drag after a shift-click keeps turning around the old anchor.
    drag_origin_ = {edit_.selection().anchor, edit_.selection().anchor};
  } else {
    edit_.select(unit.first, unit.second);
    drag_origin_ = unit;
  }
  selecting_ = true;
  moved(cx);
}

// Keeps the unit of the press selected whichever way the drag goes. In "one two three", a double
// click on "two" sets the origin to 4 and 7: dragging onto "one" selects from 7 back to 0, onto
// "three" from 4 to 13.
void TextInput::mouse_drag(Point p, Context<TextInput>& cx) {
  auto unit = unit_at(p, cx.app());
  if (unit.first < drag_origin_.first) {
    edit_.select(drag_origin_.second, unit.first);
  } else {
    edit_.select(drag_origin_.first, unit.second);
  }
  moved(cx);
}

void TextInput::wheel(const ScrollWheelEvent& e, Window& window, Context<TextInput>& cx) {
  const TextInputLayout* text = layout(cx.app());
  if (!text || !is_multi_line()) return;
  float lh = text->line_height();
  // Three visible lines out of ten, each 20 high, let the text go up to -140.
  float min_y = std::min(0.f, lh * static_cast<float>(visible_lines() - text->line_count()));
  float y = std::clamp(painted_->scroll.y + e.delta.pixels(lh).y, min_y, 0.f);
  if (y == painted_->scroll.y) return;  // the containers around scroll instead
  painted_->scroll.y = y;
  window.stop_propagation();
  cx.notify();
}

// Focus and the cursor.

void TextInput::track_focus(bool focused, Window& window, Context<TextInput>& cx) {
  // Called on each render, so only a real change of focus passes.
  if (focused == focused_) return;
  focused_ = focused;
  if (!focused) {
    selecting_ = false;
    end_composition();
  }
  restart_blink(cx);
  auto kind = focused ? TextInputEvent::Kind::Focus : TextInputEvent::Kind::Blur;
  // This runs while the input renders, so the event is handed to the window for later. The input
  // is held weakly, as it may be gone by then.
  window.defer([weak = cx.weak_entity(), kind](Window&, App& app) {
    weak.update(app, [&](TextInput&, Context<TextInput>& cx) { cx.emit(TextInputEvent{kind}); });
  });
}

void TextInput::restart_blink(Context<TextInput>& cx) {
  // Starts with the cursor lit, so a full interval passes before it goes dark.
  cursor_on_ = true;
  if (!focused_) {
    blink_ = Task();
    return;
  }
  // The coroutine gets the input as a parameter and captures nothing: captures live in the lambda
  // object, which may not outlast the first wait, while parameters are kept in the coroutine's own
  // frame.
  blink_ = cx.spawn([](WeakEntity<TextInput> weak, App& app) -> Task {
    while (true) {
      co_await app.timer(kBlinkInterval);
      bool alive = weak.update(app, [](TextInput& self, Context<TextInput>& cx) {
        self.cursor_on_ = !self.cursor_on_;
        cx.notify();
      });
      // A failed update means the input no longer exists, which ends the loop.
      if (!alive) co_return;
    }
  });
}

// The element.

namespace {

// Binds an input action to a member of the input: f(TextInput&, Window&, Context<TextInput>&).
template <class A, class F>
void bind(Element& e, Context<TextInput>& cx, F f) {
  e.on_action<A>(cx.listener(
      [f](TextInput& self, const A&, Window& w, Context<TextInput>& cx) { f(self, w, cx); }));
}

}  // namespace

Element TextInput::with_actions(Element e, Context<TextInput>& cx) {
  using namespace input;
  using Cx = Context<TextInput>;
  bind<Backspace>(e, cx, [](TextInput& s, Window&, Cx& cx) { s.backspace(cx); });
  bind<Delete>(e, cx, [](TextInput& s, Window&, Cx& cx) { s.delete_forward(cx); });
  bind<DeleteWordLeft>(e, cx, [](TextInput& s, Window&, Cx& cx) { s.delete_word(false, cx); });
  bind<DeleteWordRight>(e, cx, [](TextInput& s, Window&, Cx& cx) { s.delete_word(true, cx); });
  // The action value serves only to name its type. The inner lambda copies the flags, since it
  // runs long after this function has returned.
  auto horizontal = [&](auto action, bool forward, bool by_word, bool select) {
    bind<decltype(action)>(e, cx, [=](TextInput& s, Window&, Cx& cx) {
      s.move_horizontally(forward, by_word, select, cx);
    });
  };
  horizontal(Left{}, false, false, false);
  horizontal(Right{}, true, false, false);
  horizontal(SelectLeft{}, false, false, true);
  horizontal(SelectRight{}, true, false, true);
  horizontal(WordLeft{}, false, true, false);
  horizontal(WordRight{}, true, true, false);
  horizontal(SelectWordLeft{}, false, true, true);
  horizontal(SelectWordRight{}, true, true, true);
  // A single line leaves the vertical arrows to the views around it (lists under a query).
  auto vertical = [&](auto action, int lines, bool select) {
    bind<decltype(action)>(e, cx, [=](TextInput& s, Window& w, Cx& cx) {
      if (!s.move_vertically(lines, select, cx)) w.propagate();
    });
  };
  vertical(Up{}, -1, false);
  vertical(Down{}, 1, false);
  vertical(SelectUp{}, -1, true);
  vertical(SelectDown{}, 1, true);
  // With document set, the same keys' edges are those of the whole text, even where lines wrap.
  auto line_edge = [&](auto action, bool end, bool select, bool document) {
    bind<decltype(action)>(e, cx, [=](TextInput& s, Window&, Cx& cx) {
      document ? s.move_document(end, select, cx) : s.move_home_end(end, select, cx);
    });
  };
  line_edge(Home{}, false, false, false);
  line_edge(End{}, true, false, false);
  line_edge(SelectHome{}, false, true, false);
  line_edge(SelectEnd{}, true, true, false);
  line_edge(MoveToStart{}, false, false, true);
  line_edge(MoveToEnd{}, true, false, true);
  line_edge(SelectToStart{}, false, true, true);
  line_edge(SelectToEnd{}, true, true, true);
  bind<SelectAll>(e, cx, [](TextInput& s, Window&, Cx& cx) {
    s.edit_.select_all();
    s.moved(cx);
  });
  bind<Copy>(e, cx, [](TextInput& s, Window& w, Cx& cx) { s.copy(false, w, cx); });
  bind<Cut>(e, cx, [](TextInput& s, Window& w, Cx& cx) { s.copy(true, w, cx); });
  bind<Paste>(e, cx, [](TextInput& s, Window&, Cx& cx) { s.paste(cx); });
  bind<Undo>(e, cx, [](TextInput& s, Window&, Cx& cx) { s.undo(false, cx); });
  bind<Redo>(e, cx, [](TextInput& s, Window&, Cx& cx) { s.undo(true, cx); });
  bind<Enter>(e, cx, [](TextInput& s, Window&, Cx& cx) { s.enter(false, cx); });
  bind<SecondaryEnter>(e, cx, [](TextInput& s, Window&, Cx& cx) { s.enter(true, cx); });
  return e;
}

TextInput::Frame TextInput::frame() const {
  Frame frame;
  frame.painted = painted_;
  frame.shown = shown_text();
  frame.placeholder = placeholder_;
  frame.colors = appearance_;
  frame.min_lines = min_lines_;
  frame.max_lines = max_lines_;
  const TextSelection& sel = edit_.selection();
  // The buffer's offsets are converted here once, so the element works in shown offsets alone.
  frame.selection_from = to_shown(sel.start());
  frame.selection_to = to_shown(sel.end());
  const int c = to_shown(edit_.cursor());
  frame.preedit_from = c;
  frame.preedit_to = c + static_cast<int>(make_shown(preedit_, masked_).text.size());
  // The cursor stands inside the composition: with the composition "xyz" shown from 4 and its
  // cursor at 1, the underline covers 4 to 7 and the cursor is at 5.
  frame.cursor =
      c + static_cast<int>(make_shown(preedit_.left(preedit_cursor_), masked_).text.size());
  frame.focused = focused_;
  frame.cursor_on = cursor_on_;
  return frame;
}

void TextInput::key_down(const KeyDownEvent& e, Window& window, Context<TextInput>& cx) {
  const Modifiers& m = e.keystroke.modifiers;
  // Keys with control, alt or meta are left to others. Shift is not checked, as it is part of
  // typing capitals.
  if (m.control || m.alt || m.meta || !insertable(from_utf8(e.text))) return;
  type(e.text, cx);
  // The key was used as text, so the elements around must not act on it too.
  window.stop_propagation();
}

Element TextInput::with_pointer(Element e, Window& window, Context<TextInput>& cx) {
  using Cx = Context<TextInput>;
  auto stop_selecting = [](TextInput& self, const MouseUpEvent&, Window&, Cx&) {
    self.selecting_ = false;
  };
  e.on_mouse_down(MouseButton::Left, cx.listener([](TextInput& self, const MouseDownEvent& e,
                                                    Window&, Cx& cx) { self.mouse_down(e, cx); }))
      .on_mouse_up(MouseButton::Left, cx.listener(stop_selecting))
      .on_mouse_up_out(MouseButton::Left, cx.listener(stop_selecting))
      .on_scroll_wheel(cx.listener([](TextInput& self, const ScrollWheelEvent& e, Window& w,
                                      Cx& cx) { self.wheel(e, w, cx); }));
  // While a press selects, the pointer is followed over the whole window.
  if (selecting_) {
    window.on_mouse_move(cx.listener([](TextInput& self, const MouseMoveEvent& e, Window&, Cx& cx) {
      // The listener was added by an earlier render, and the selection may have ended since.
      if (!self.selecting_) return;
      // A move without a pressed button means the release was missed, so selecting stops here.
      if (!e.dragging()) {
        self.selecting_ = false;
        return;
      }
      self.mouse_drag(e.position, cx);
    }));
  }
  return e;
}

Element TextInput::render(Window& window, Context<TextInput>& cx) {
  // Comes first, so that the surrounding text, the handler and the frame below go by the current
  // focus.
  track_focus(focus_.is_focused(window), window, cx);
  if (focused_) {
    const TextSelection& sel = edit_.selection();
    // Refreshed on each focused render, so the handler can answer from Painted without reaching
    // into the input. A masked text is not even copied there.
    painted_->surrounding = {masked_ ? std::string() : value(), sel.head, sel.anchor};
    window.handle_input(focus_, handler_);
  }
  Element e =
      custom(std::make_shared<InputElement>(frame()))
          .key_context("Input")
          .track_focus(focus_)
          .cursor_text()
          .on_key_down(cx.listener([](TextInput& self, const KeyDownEvent& e, Window& w,
                                      Context<TextInput>& cx) { self.key_down(e, w, cx); }));
  if (tab_stop_) e.tab_stop(focus_);
  return with_actions(with_pointer(std::move(e), window, cx), cx);
}

}  // namespace kit
