// Text inputs: a single-line input (with an optional masked display for secrets) and a
// multi-line input that grows with its text between a least and a most number of lines. An
// input is a view: make it with `app.new_entity<TextInput>(...)`, draw it with `view(input)`,
// subscribe to its TextInputEvent. Its editing keys are bound in the key context "Input".
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/action.h"
#include "kit/color.h"
#include "kit/element.h"
#include "kit/entity.h"
#include "kit/executor.h"
#include "kit/focus.h"
#include "kit/keymap.h"
#include "kit/text_edit.h"

namespace kit {

class App;
class Window;
class TextInputLayout;
struct InputMethodEvent;

// The actions of text inputs, bound in the key context "Input" (see text_input_key_bindings).
namespace input {
KIT_ACTION(Backspace, "input::Backspace");
KIT_ACTION(Delete, "input::Delete");
KIT_ACTION(DeleteWordLeft, "input::DeleteWordLeft");
KIT_ACTION(DeleteWordRight, "input::DeleteWordRight");
KIT_ACTION(Left, "input::Left");
KIT_ACTION(Right, "input::Right");
KIT_ACTION(Up, "input::Up");
KIT_ACTION(Down, "input::Down");
KIT_ACTION(SelectLeft, "input::SelectLeft");
KIT_ACTION(SelectRight, "input::SelectRight");
KIT_ACTION(SelectUp, "input::SelectUp");
KIT_ACTION(SelectDown, "input::SelectDown");
KIT_ACTION(WordLeft, "input::WordLeft");
KIT_ACTION(WordRight, "input::WordRight");
KIT_ACTION(SelectWordLeft, "input::SelectWordLeft");
KIT_ACTION(SelectWordRight, "input::SelectWordRight");
KIT_ACTION(Home, "input::Home");
KIT_ACTION(End, "input::End");
KIT_ACTION(SelectHome, "input::SelectHome");
KIT_ACTION(SelectEnd, "input::SelectEnd");
KIT_ACTION(MoveToStart, "input::MoveToStart");
KIT_ACTION(MoveToEnd, "input::MoveToEnd");
KIT_ACTION(SelectToStart, "input::SelectToStart");
KIT_ACTION(SelectToEnd, "input::SelectToEnd");
KIT_ACTION(SelectAll, "input::SelectAll");
KIT_ACTION(Copy, "input::Copy");
KIT_ACTION(Cut, "input::Cut");
KIT_ACTION(Paste, "input::Paste");
KIT_ACTION(Undo, "input::Undo");
KIT_ACTION(Redo, "input::Redo");
KIT_ACTION(Enter, "input::Enter");
KIT_ACTION(SecondaryEnter, "input::SecondaryEnter");
}  // namespace input

// The key bindings of text inputs, all in the context "Input". A text input adds them to the
// application's key map when the first one is made.
std::vector<KeyBinding> text_input_key_bindings();

// The colours an input draws in.
struct TextInputAppearance {
  Hsla text = black();
  Hsla placeholder = hsla(0, 0, 0, 0.45f);
  Hsla faint = hsla(0, 0, 0, 0.15f);  // the underline of text being composed
  Hsla selection = hsla(0.6f, 0.9f, 0.5f, 0.3f);
  Hsla accent = hsla(0.6f, 0.9f, 0.5f, 1);  // the cursor
};

// What an input tells its subscribers.
// Typed text that is something to insert: no control characters (Return, Tab, Escape...).
bool insertable_text(const std::string& text);

struct TextInputEvent {
  enum class Kind : unsigned char { Change, Enter, Focus, Blur };
  Kind kind = Kind::Change;
  // Enter with the platform modifier held (ctrl-enter).
  bool secondary = false;
  bool operator==(const TextInputEvent&) const = default;
};

class TextInput {
 public:
  // A single-line input, empty.
  explicit TextInput(Context<TextInput>& cx);
  ~TextInput();
  TextInput(TextInput&&) noexcept;
  TextInput& operator=(TextInput&&) noexcept;

  // Set up while the entity is made.
  // Makes it a multi-line input whose height follows its lines, between min and max lines;
  // longer text scrolls.
  TextInput& multi_line(int min_lines = 2, int max_lines = 14);
  // Shows a bullet for every character; copying and cutting do nothing.
  TextInput& masked(bool on = true);
  // Puts the input in its window's tab order (`Element::tab_stop`).
  TextInput& tab_stop(bool on = true);
  TextInput& placeholder(std::string text);
  TextInput& appearance(const TextInputAppearance& appearance);
  // The initial text, without undo history; a single line takes line breaks as spaces (so make
  // it multi-line first).
  TextInput& initial_text(const std::string& text);
  // Selects the whole text, so that what is typed first replaces it. The cursor stands at the
  // start, so that an input narrower than its text shows its beginning.
  TextInput& select_all();

  // The text as typed, whole.
  std::string value() const;
  bool is_multi_line() const { return max_lines_ > 1; }
  bool is_masked() const { return masked_; }
  const std::string& placeholder_text() const { return placeholder_; }
  const FocusHandle& focus_handle() const { return focus_; }
  void focus(Window& window) const { focus_.focus(window); }
  // Replaces the text, puts the cursor at its end and clears the undo history. Tells
  // observers, but sends no change event.
  void set_text(const std::string& text, Context<TextInput>& cx);
  // Replaces the text with a version of it written elsewhere (another window's edit of the
  // same text), keeping the cursor and the selection where they were (TextEdit::rewrite) and
  // the view where it was. Clears the undo history. Tells observers, but sends no change event.
  void rewrite(const std::string& text, Context<TextInput>& cx);
  void set_masked(bool on, Context<TextInput>& cx);
  std::string selected_text() const;
  // The selection in bytes of the text: where it is anchored and where the cursor is.
  std::pair<size_t, size_t> selection_bytes() const;
  // The text being composed by an input method, empty when there is none.
  std::string composing_text() const;
  // The number of lines the input shows (for a multi-line input, between its limits).
  int visible_lines() const;
  bool cursor_visible() const { return cursor_on_; }

  Element render(Window& window, Context<TextInput>& cx);

 private:
  struct Painted;
  struct Frame;
  class InputElement;
  class Handler;
  enum class Granularity : unsigned char { Character, Word, Line };

  // Editing.
  void edit(Context<TextInput>& cx);
  void moved(Context<TextInput>& cx);
  void insert(const QString& text, EditKind kind, Context<TextInput>& cx);
  void backspace(Context<TextInput>& cx);
  void delete_forward(Context<TextInput>& cx);
  void delete_word(bool forward, Context<TextInput>& cx);
  void move_horizontally(bool forward, bool by_word, bool select, Context<TextInput>& cx);
  bool move_vertically(int lines, bool select, Context<TextInput>& cx);
  void move_home_end(bool end, bool select, Context<TextInput>& cx);
  void move_document(bool end, bool select, Context<TextInput>& cx);
  void copy(bool cut, Window& window, Context<TextInput>& cx);
  void paste(Context<TextInput>& cx);
  void undo(bool redo, Context<TextInput>& cx);
  void enter(bool secondary, Context<TextInput>& cx);
  void type(const std::string& text, Context<TextInput>& cx);
  void input_method(const InputMethodEvent& event, Context<TextInput>& cx);
  QString clean(QString text) const;

  // The pointer.
  void mouse_down(const MouseDownEvent& e, Context<TextInput>& cx);
  void mouse_drag(Point p, Context<TextInput>& cx);
  std::pair<int, int> unit_at(Point p, App& app);
  void wheel(const ScrollWheelEvent& e, Window& window, Context<TextInput>& cx);

  // Focus and the blinking cursor.
  void track_focus(bool focused, Window& window, Context<TextInput>& cx);
  void restart_blink(Context<TextInput>& cx);

  // Mapping between offsets of the text and of what is shown (composition, mask).
  // The layout of the last frame, laid out again when the text changed since.
  const TextInputLayout* layout(App& app);
  void end_composition();
  int to_shown(int offset) const;
  int from_shown(int shown) const;
  QString shown_text() const;

  // The element.
  Frame frame() const;
  Element with_actions(Element e, Context<TextInput>& cx);
  Element with_pointer(Element e, Window& window, Context<TextInput>& cx);
  void key_down(const KeyDownEvent& e, Window& window, Context<TextInput>& cx);

  FocusHandle focus_;
  TextEdit edit_;
  std::string placeholder_;
  TextInputAppearance appearance_;
  int min_lines_ = 1;
  int max_lines_ = 1;
  bool masked_ = false;
  bool tab_stop_ = false;
  QString preedit_;
  int preedit_cursor_ = 0;
  std::optional<float> goal_x_;
  bool focused_ = false;
  bool cursor_on_ = true;
  bool selecting_ = false;
  Granularity granularity_ = Granularity::Character;
  std::pair<int, int> drag_origin_;
  Task blink_;
  std::shared_ptr<Painted> painted_;
  std::shared_ptr<Handler> handler_;
};

}  // namespace kit
