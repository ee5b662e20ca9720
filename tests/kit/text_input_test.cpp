/*
 * Drives a text input in a test window with simulated keystrokes, Qt key and input method events
 * and mouse clicks, then checks its text, selection, events and size. A test calls open() first,
 * since the other helpers use the input and window it makes, and mostly focus() next, which also
 * empties the list of recorded events. The helpers draw a frame after what they do, so that the
 * next step meets an up-to-date layout. Selections are byte offsets into UTF-8 text, so "é" counts
 * as two.
 */
#include "kit/text_input.h"

#include <string>
#include <vector>

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMainWindow>

#include <gtest/gtest.h>

#include "kit/app.h"
#include "kit/text_input_handler.h"

namespace kit {
namespace {

KIT_ACTION(HostToggle, "test::HostToggle");

// Heights are compared exactly with multiples of this, and point_before aims with it, so the
// host's line height has to come from the same constant.
constexpr float kLineHeight = 20;
constexpr float kFieldWidth = 300;

// A window that shows one input in a field of known width, with a second focusable box.
struct Host {
  Entity<TextInput> input;
  // Gives a test somewhere to move the focus that is inside the host but outside the input.
  FocusHandle own_focus = FocusHandle::create();
  // Counts the HostToggle actions that reached the host, which tells a key taken as a shortcut
  // from one typed into the input.
  int toggles = 0;

  Element render(Window&, Context<Host>& cx) {
    return div()
        .size_full()
        .bg(white())
        .p(10)
        .key_context("Host")
        .track_focus(own_focus)
        .text_size(14)
        .line_height(kLineHeight)
        .on_action<HostToggle>(cx.listener(
            [](Host& self, const HostToggle&, Window&, Context<Host>&) { ++self.toggles; }))
        .child(div().id("field").w(kFieldWidth).child(view(input)))
        .child(div().id("elsewhere").mt(20).size(50));
  }
};

using Kind = TextInputEvent::Kind;

class TextInputTest : public ::testing::Test {
 protected:
  // Opens a window around a new input that `setup` configures.
  void open(const std::function<void(TextInput&)>& setup = {}) {
    // `setup` works on the plain object while the entity is being built, before the subscription
    // below is made.
    input_ = app_.new_entity<TextInput>([&](Context<TextInput>& cx) {
      TextInput input(cx);
      if (setup) setup(input);
      return input;
    });
    events_sub_ = app_.subscribe<TextInputEvent>(
        input_, std::function<void(const Entity<TextInput>&, const TextInputEvent&, App&)>(
                    [this](const Entity<TextInput>&, const TextInputEvent& e, App&) {
                      events_.push_back(e);
                    }));
    WindowOptions options;
    // With the host's padding of 10 on both sides, 380 of the 400 are left across, so the field of
    // 300 keeps its full width.
    options.size = {400, 500};
    window_ = &app_.open_window(options, [this](Window&, App& app) {
      return app.new_entity<Host>([this](Context<Host>&) { return Host{input_}; });
    });
    // The same key is a shortcut in the host and a letter in the input: "!Input" turns the binding
    // off while the focus is in the input.
    app_.bind_keys({KeyBinding::must("i", HostToggle{}, "Host && !Input")});
    window_->draw_frame();
  }
  void focus() {
    read().focus(*window_);
    window_->draw_frame();
    // Drops the Focus event and whatever came before it, so that tests count from zero after this
    // call.
    events_.clear();
  }
  const TextInput& read() { return input_.read(app_); }
  std::string value() { return read().value(); }
  // The bounds are dereferenced unchecked, so this needs a window that has the field in it; open()
  // draws the first frame for that.
  Bounds field() { return *window_->element_bounds("field"); }
  QWidget* surface() { return window_->qt_window()->centralWidget(); }

  // Types keystrokes separated by spaces, drawing a frame after each as the platform would.
  void keys(const std::string& strokes) {
    // Splits at single spaces: "enter c ctrl-enter" is three keystrokes. The space key itself is
    // therefore written "space", and two spaces in a row would send an empty keystroke.
    size_t at = 0;
    while (at < strokes.size()) {
      size_t end = strokes.find(' ', at);
      if (end == std::string::npos) end = strokes.size();
      window_->simulate_keystroke(strokes.substr(at, end - at));
      window_->draw_frame();
      at = end + 1;
    }
  }
  // Types text through Qt key events, as a keyboard does.
  void type(const QString& text) {
    // Goes by UTF-16 units: "é" is one key press, but a character outside the basic plane would
    // come as two halves. The key code is 0, so the text of the event alone says what was typed.
    for (QChar c : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(surface(), &press);
      window_->draw_frame();
    }
  }
  // Leaves the cursor at the end of the new text, which the tables of key cases below take as
  // their starting point.
  void set_text(const std::string& text) {
    input_.update(app_, [&](TextInput& in, Context<TextInput>& cx) { in.set_text(text, cx); });
    window_->draw_frame();
  }
  // The point of the cursor before byte `at` of a one-line text, in the window.
  Point point_before(const std::string& text, size_t at, float line = 0) {
    TextStyle style;
    // Has to equal the host's text size, or the measured advance would not match the text drawn in
    // the field.
    style.font_size = 14;
    float x = app_.text_system().advance(text.substr(0, at), style);
    return field().origin + Point{x + 0.4f, kLineHeight * (line + 0.5f)};
  }
  int count(Kind kind) {
    return static_cast<int>(std::count_if(events_.begin(), events_.end(),
                                          [&](const TextInputEvent& e) { return e.kind == kind; }));
  }
  // Anchor first, cursor second, so a selection made backwards has the larger number first, as in
  // {13, 11}.
  std::pair<size_t, size_t> selection() { return read().selection_bytes(); }

  // Declared first and so destroyed last, after the entity handle and the subscription that were
  // made from it.
  App app_{AppOptions::for_testing()};
  Entity<TextInput> input_;
  Subscription events_sub_;
  std::vector<TextInputEvent> events_;
  // Not owned here; null until open() has run.
  Window* window_ = nullptr;
};

TEST_F(TextInputTest, TypingInsertsAtTheCursorAndTellsOfEachChange) {
  open([](TextInput& in) { in.placeholder("Name").initial_text("ab"); });
  focus();
  type("cdé");
  EXPECT_EQ(value(), "abcdé");
  // Three steps left from the end of "abcdé" put the cursor before "c", where "x" and the space go
  // in.
  keys("left left left x space");
  EXPECT_EQ(value(), "abx cdé");
  // Three characters typed at first, then "x" and the space; moving the cursor adds no change.
  EXPECT_EQ(count(Kind::Change), 5);
  // Keys with the platform modifier and keys that type control characters insert nothing.
  keys("ctrl-q tab escape");
  EXPECT_EQ(value(), "abx cdé");
}

TEST_F(TextInputTest, ALongLineScrollsToKeepTheCursorInView) {
  open([](TextInput& in) { in.initial_text(std::string(80, 'm')); });
  focus();
  auto cursor = [&] { return *window_->input_handler()->cursor_bounds(); };
  EXPECT_LE(cursor().right(), field().right());
  // Not just inside the field but within 10 of its right edge: the text is scrolled no further
  // than it needs to be.
  EXPECT_GT(cursor().left(), field().right() - 10);
  keys("home");
  // Exact equality shows that the scrolling went all the way back to the start of the line.
  EXPECT_EQ(cursor().left(), field().left());
  EXPECT_EQ(field().size.height, kLineHeight);
}

TEST_F(TextInputTest, KeysMoveTheCursorAndSelect) {
  const std::string text = "one two three";
  // The words start at bytes 0, 4 and 8 and end at 3, 7 and 13. Word moves to the left stop at
  // starts and those to the right at ends, so "home alt-right alt-right" gives 7. An arrow without
  // shift collapses a selection to its edge on that side instead of moving on: {13, 11} followed
  // by left is 11, not 10.
  struct Case {
    const char* keys;
    std::pair<size_t, size_t> selection;  // anchor, cursor
  } cases[] = {
      {"left", {12, 12}},
      {"alt-left", {8, 8}},
      {"ctrl-left ctrl-left", {4, 4}},
      {"home alt-right", {3, 3}},
      {"home alt-right alt-right", {7, 7}},
      {"shift-left shift-left", {13, 11}},
      {"ctrl-shift-left", {13, 8}},
      {"alt-shift-left alt-shift-left", {13, 4}},
      {"shift-home", {13, 0}},
      {"home shift-end", {0, 13}},
      {"home shift-right shift-right right", {2, 2}},
      {"shift-left shift-left left", {11, 11}},
      {"ctrl-a", {0, 13}},
      {"ctrl-a left", {0, 0}},
      {"home ctrl-shift-end", {0, 13}},
      {"ctrl-home", {0, 0}},
  };
  open([&](TextInput& in) { in.initial_text(text); });
  focus();
  for (const auto& c : cases) {
    // Puts the cursor back to 13 with nothing selected, so no case depends on the one before it.
    set_text(text);
    keys(c.keys);
    EXPECT_EQ(selection(), c.selection) << c.keys;
  }
  // A selection is replaced by what is typed.
  set_text(text);
  keys("alt-shift-left z");
  EXPECT_EQ(value(), "one two z");
}

TEST_F(TextInputTest, DeletingAndUndoGoByWordsAndRuns) {
  open();
  focus();
  type("hello big world");
  keys("backspace backspace");
  EXPECT_EQ(value(), "hello big wor");
  keys("alt-backspace");
  EXPECT_EQ(value(), "hello big ");
  keys("home delete ctrl-delete");
  EXPECT_EQ(value(), " big ");
  // Each run of deleting and each typed word is one step.
  const std::vector<std::string> undone = {"hello big ", "hello big world", "hello big", "hello",
                                           ""};
  // The first undo brings back what delete and ctrl-delete took, the second what backspace and
  // alt-backspace took; the move home divides the two runs. A typed word is undone along with the
  // space before it, so taking back " world" leaves "hello big" with no space at its end.
  for (const auto& expected : undone) {
    keys("ctrl-z");
    EXPECT_EQ(value(), expected);
  }
  // Both keys redo: the first brings back "hello", the second " big".
  keys("ctrl-shift-z ctrl-y");
  EXPECT_EQ(value(), "hello big");
  // Setting the text forgets the history.
  set_text("fresh");
  keys("ctrl-z");
  EXPECT_EQ(value(), "fresh");
  // A character is what is seen, whatever its encoding.
  set_text("a\u00e9\U0001F600");
  // One byte for "a", two for "é" and four for the emoji. Backspace takes all four bytes of the
  // last, and left then steps over both bytes of "é", from 3 to 1.
  EXPECT_EQ(selection(), (std::pair<size_t, size_t>{7, 7}));
  keys("backspace left");
  EXPECT_EQ(value(), "a\u00e9");
  EXPECT_EQ(selection(), (std::pair<size_t, size_t>{1, 1}));
}

// Text written from elsewhere keeps the cursor and the selection by the characters they stood
// by; it is no change typed here, and the steps to undo were made on the text before.
TEST_F(TextInputTest, RewritingKeepsTheSelectionWhereItWas) {
  struct Case {
    const char* what;
    std::string text;
    int before, selected;  // characters before the selection, and in it
    std::string rewritten;
    std::pair<size_t, size_t> kept;
  };
  // To trace one: in "one two" the selection of "two" is bytes 4 to 7, and "zero " adds five bytes
  // in front, which gives 9 to 12. A cursor right where text is added goes to the end of the
  // addition, as from 8 to 19. In the last case the two emoji differ in just their final byte, and
  // the cursor stays after the whole character, at 1 + 4 = 5.
  const Case cases[] = {
      {"a change after the cursor", "red boat", 3, 0, "red boat and a sail", {3, 3}},
      {"text added at the cursor", "red boat", 8, 0, "red boat and a sail", {19, 19}},
      {"text added at an empty text's cursor", "", 0, 0, "one ", {4, 4}},
      {"text added at the start of the selection", "one two", 4, 3, "one big two", {8, 11}},
      {"text added at the end of the selection", "one two", 0, 3, "one, two", {0, 3}},
      {"text replaced at the cursor", "one two", 4, 0, "one 2", {4, 4}},
      {"a change before the selection", "one two", 4, 3, "zero one two", {9, 12}},
      {"the selection changed", "one two three", 4, 3, "one 2 three", {4, 5}},
      {"a character of two halves", "a\U0001F600b", 2, 0, "a\U0001F603b", {5, 5}},
  };
  open([](TextInput& in) { in.multi_line(); });
  focus();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_text(c.text);
    type("x");  // something to undo
    // Takes the "x" out again, so the text is as the case gives it but has a history. The cursor
    // then goes to the very start, from where the two loops below count characters.
    keys("backspace ctrl-home");
    for (int i = 0; i < c.before; ++i) keys("right");
    for (int i = 0; i < c.selected; ++i) keys("shift-right");
    // Typing and deleting the "x" raised Change events of their own, which would spoil the count
    // below.
    events_.clear();
    input_.update(app_,
                  [&](TextInput& in, Context<TextInput>& cx) { in.rewrite(c.rewritten, cx); });
    EXPECT_EQ(value(), c.rewritten);
    EXPECT_EQ(selection(), c.kept);
    EXPECT_EQ(count(Kind::Change), 0);
    // The steps left from typing and deleting the "x" must not be applied to the rewritten text.
    keys("ctrl-z");
    EXPECT_EQ(value(), c.rewritten);
  }
}

TEST_F(TextInputTest, MouseSelectsByDragWordAndLine) {
  const std::string text = "alpha beta gamma";
  open([&](TextInput& in) { in.initial_text(text); });
  window_->simulate_click(point_before(text, 6));
  window_->draw_frame();
  EXPECT_TRUE(read().focus_handle().is_focused(*window_));
  EXPECT_EQ(selection(), (std::pair<size_t, size_t>{6, 6}));

  window_->simulate_mouse_down(point_before(text, 6));
  window_->draw_frame();
  // The drag first goes right and then back past where it began. The anchor stays at 6, so the
  // selection turns round and ends as {6, 2}, which is "pha ".
  window_->simulate_mouse_move(point_before(text, 14), MouseButton::Left);
  window_->draw_frame();
  window_->simulate_mouse_move(point_before(text, 2), MouseButton::Left);
  window_->simulate_mouse_up(point_before(text, 2));
  EXPECT_EQ(read().selected_text(), "pha ");
  EXPECT_EQ(selection(), (std::pair<size_t, size_t>{6, 2}));
  // This move comes after the release and without a button, so it must leave the selection alone.
  window_->simulate_mouse_move(point_before(text, 14));
  EXPECT_EQ(read().selected_text(), "pha ");  // the drag is over

  window_->simulate_click(point_before(text, 0));
  // Shift keeps the anchor of the click before, at 0, and takes the cursor to 13.
  window_->simulate_click(point_before(text, 13), {.shift = true});
  EXPECT_EQ(read().selected_text(), "alpha beta ga");
  // Byte 8 is inside "beta", which covers 6 to 10. The last argument is the click count: two
  // selects the word, three the line.
  window_->simulate_click(point_before(text, 8), {}, 2);
  EXPECT_EQ(read().selected_text(), "beta");
  window_->simulate_click(point_before(text, 8), {}, 3);
  EXPECT_EQ(read().selected_text(), text);
}

TEST_F(TextInputTest, TripleClickSelectsOneLineOfAMultiLineInput) {
  open([](TextInput& in) { in.multi_line().initial_text("first line\nsecond line\nthird"); });
  // Line numbers count from 0 and the text given is that of the clicked line alone, since the
  // point is measured from the left of the field. The selection leaves out the line break.
  window_->simulate_click(point_before("second line", 3, 1), {}, 3);
  EXPECT_EQ(read().selected_text(), "second line");
  window_->simulate_click(point_before("third", 1, 2), {}, 2);
  EXPECT_EQ(read().selected_text(), "third");
}

TEST_F(TextInputTest, CopyCutAndPasteUseTheClipboard) {
  open([](TextInput& in) { in.initial_text("copy me"); });
  focus();
  auto& platform = *app_.test_platform();
  keys("alt-shift-left ctrl-c");
  // Copies are recorded in clipboard_writes, while what a paste reads is put into `clipboard` by
  // hand below.
  ASSERT_EQ(platform.clipboard_writes.size(), 1u);
  EXPECT_EQ(platform.clipboard_writes.back().text, "me");
  keys("ctrl-x");
  EXPECT_EQ(value(), "copy ");
  EXPECT_EQ(platform.clipboard_writes.back().text, "me");
  // A single line takes pasted lines as one.
  platform.clipboard.entries = {ClipboardEntry::of_text("two\r\nlines")};
  keys("ctrl-v");
  // The pair "\r\n" turns into one space, not two.
  EXPECT_EQ(value(), "copy two lines");
  // Without a selection the copy goes on to the views around.
  keys("ctrl-c");
  // Still the two writes of ctrl-c and ctrl-x above: the input itself wrote nothing this time.
  EXPECT_EQ(platform.clipboard_writes.size(), 2u);
  // What the window forwards by name reaches the focused input.
  window_->dispatch_action(*ActionRegistry::global().build("input::SelectAll"));
  EXPECT_EQ(read().selected_text(), "copy two lines");
  window_->dispatch_action(*ActionRegistry::global().build("input::Undo"));
  // The whole paste is one step to undo.
  EXPECT_EQ(value(), "copy ");
}

TEST_F(TextInputTest, InputMethodCompositionShowsAndCommitInserts) {
  open([](TextInput& in) { in.initial_text("ab"); });
  focus();
  EXPECT_TRUE(surface()->inputMethodQuery(Qt::ImEnabled).toBool());
  // Drawn with the focus already in the input, to compare with the frame that shows the
  // composition.
  QImage before = window_->draw_frame();

  // The attribute puts the cursor after the two composed characters; a length other than 0 means
  // that it is to be shown.
  QInputMethodEvent compose(QStringLiteral("ni"), {{QInputMethodEvent::Cursor, 2, 1, QVariant()}});
  QCoreApplication::sendEvent(surface(), &compose);
  EXPECT_EQ(read().composing_text(), "ni");
  // Text still being composed is kept apart from the value and raises no Change until it is
  // committed.
  EXPECT_EQ(value(), "ab");
  EXPECT_EQ(count(Kind::Change), 0);
  EXPECT_NE(window_->draw_frame(), before);  // the composition is drawn

  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("你"));
  QCoreApplication::sendEvent(surface(), &commit);
  EXPECT_EQ(read().composing_text(), "");
  EXPECT_EQ(value(), "ab你");
  EXPECT_EQ(count(Kind::Change), 1);
  // Input methods place their list of candidates by this rectangle, so an empty one would be of no
  // use to them.
  EXPECT_GT(surface()->inputMethodQuery(Qt::ImCursorRectangle).toRectF().height(), 0);
  window_->draw_frame();
  EXPECT_EQ(surface()->inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("ab你"));
  // Qt counts in UTF-16 units, which makes 3 here; in the bytes that selection() uses, the same
  // place is 2 + 3 = 5.
  EXPECT_EQ(surface()->inputMethodQuery(Qt::ImCursorPosition).toInt(), 3);

  // Without a focused input the window takes no composed text.
  window_->simulate_click(window_->element_bounds("elsewhere")->center());
  window_->draw_frame();
  EXPECT_FALSE(surface()->inputMethodQuery(Qt::ImEnabled).toBool());
}

TEST_F(TextInputTest, EnterTellsWhetherThePlatformModifierWasHeld) {
  open();
  focus();
  keys("enter ctrl-enter");
  // Exactly two, so on a single line Enter raises its own event and no Change.
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0], (TextInputEvent{Kind::Enter, false}));
  EXPECT_EQ(events_[1], (TextInputEvent{Kind::Enter, true}));
  EXPECT_EQ(value(), "");
}

TEST_F(TextInputTest, EnterInAMultiLineInputBreaksTheLine) {
  open([](TextInput& in) { in.multi_line().initial_text("ab"); });
  focus();
  keys("enter c ctrl-enter");
  EXPECT_EQ(value(), "ab\nc");
  // Both presses are told as Enter, but the plain one alone also breaks the line.
  EXPECT_EQ(count(Kind::Enter), 2);
  EXPECT_EQ(events_.back(), (TextInputEvent{Kind::Enter, true}));
  // Up and down go between lines, keeping the column.
  set_text("abcd\nx\nabcd");
  keys("up up");
  EXPECT_EQ(selection(), (std::pair<size_t, size_t>{4, 4}));
  keys("down");
  EXPECT_EQ(selection(), (std::pair<size_t, size_t>{6, 6}));
  keys("shift-down");
  EXPECT_EQ(read().selected_text(), "\nabcd");
  keys("ctrl-up home end");
  EXPECT_EQ(selection(), (std::pair<size_t, size_t>{4, 4}));
}

TEST_F(TextInputTest, FocusBlurAndTheInputKeyContext) {
  open();
  // The input has no focus yet, so the key is the host's shortcut.
  keys("i");
  EXPECT_EQ(window_->root<Host>()->read(app_).toggles, 1);
  focus();
  window_->simulate_click(field().center());  // already focused: no second focus event
  window_->draw_frame();
  EXPECT_EQ(window_->context_path().back(), KeyContext{"Input"});
  keys("i");
  EXPECT_EQ(value(), "i");
  EXPECT_EQ(window_->root<Host>()->read(app_).toggles, 1);

  window_->simulate_click(window_->element_bounds("elsewhere")->center());
  window_->draw_frame();
  keys("i");
  EXPECT_EQ(window_->root<Host>()->read(app_).toggles, 2);
  read().focus(*window_);
  window_->draw_frame();
  std::vector<Kind> kinds;
  for (const auto& e : events_) kinds.push_back(e.kind);
  // The "i" typed in the input, the click elsewhere and the focus given back. The first Focus was
  // cleared by focus(), and the "i" sent to the host in between adds nothing.
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Change, Kind::Blur, Kind::Focus}));
}

// Keys and composed text that come before a frame has shown a moved focus (the key before
// opened the input, or left it) go where the focus is now, not to the key map of where it was.
TEST_F(TextInputTest, WhatIsTypedRightAfterTheFocusMovesGoesWhereItIsNow) {
  open();
  const auto toggles = [&] { return window_->root<Host>()->read(app_).toggles; };
  // Not the fixture's focus(), which draws a frame: the keystroke has to come while the last frame
  // still shows the old focus.
  read().focus(*window_);
  window_->simulate_keystroke("i");
  EXPECT_EQ(value(), "i");
  EXPECT_EQ(toggles(), 0);

  window_->root<Host>()->read(app_).own_focus.focus(*window_);
  window_->simulate_keystroke("i");
  EXPECT_EQ(value(), "i");
  EXPECT_EQ(toggles(), 1);

  // Composed text arrives by another path than keystrokes, so the same is tried with a commit,
  // again with no frame in between.
  read().focus(*window_);
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("y"));
  QCoreApplication::sendEvent(surface(), &commit);
  EXPECT_EQ(value(), "iy");
}

TEST_F(TextInputTest, TheCursorBlinksAndShowsAgainOnTyping) {
  open();
  focus();
  EXPECT_TRUE(read().cursor_visible());
  // Each half of the blink lasts 500 ms: hidden after one, shown after two.
  app_.advance_clock(milliseconds(500));
  EXPECT_FALSE(read().cursor_visible());
  app_.advance_clock(milliseconds(500));
  EXPECT_TRUE(read().cursor_visible());
  // Hidden once more, so that the key has something to bring back without waiting for the next
  // half.
  app_.advance_clock(milliseconds(500));
  keys("a");
  EXPECT_TRUE(read().cursor_visible());
}

TEST_F(TextInputTest, AMaskedInputShowsBulletsAndKeepsItsSecret) {
  open([](TextInput& in) { in.masked().initial_text("s3cr3t"); });
  // Compares the field alone, leaving out the rest of the window.
  auto crop = [&](const QImage& frame) {
    QRectF r = field().to_qt();
    return frame.copy(r.toRect());
  };
  QImage masked = crop(window_->draw_frame());
  // Six bullets, one for each character of "s3cr3t". Shown unmasked, they must give the same
  // picture as the masked text.
  set_text("\u2022\u2022\u2022\u2022\u2022\u2022");
  input_.update(app_, [](TextInput& in, Context<TextInput>& cx) { in.set_masked(false, cx); });
  EXPECT_EQ(crop(window_->draw_frame()), masked);
  set_text("");
  // An empty field looks different, so the match above was not one of two blank pictures.
  EXPECT_NE(crop(window_->draw_frame()), masked);

  input_.update(app_, [](TextInput& in, Context<TextInput>& cx) {
    in.set_masked(true, cx);
    in.set_text("s3cr3t", cx);
  });
  focus();
  EXPECT_TRUE(window_->input_handler()->sensitive());
  // An invalid QVariant means that the input method is told nothing of the text around the cursor.
  EXPECT_FALSE(surface()->inputMethodQuery(Qt::ImSurroundingText).isValid());
  keys("ctrl-a ctrl-c ctrl-x");
  EXPECT_TRUE(app_.test_platform()->clipboard_writes.empty());
  EXPECT_EQ(value(), "s3cr3t");
  // Word moves would tell where the words are: they go to the ends.
  keys("alt-left backspace");
  EXPECT_EQ(value(), "s3cr3t");
}

TEST_F(TextInputTest, AMultiLineInputGrowsFromTwoToFourteenLines) {
  open([](TextInput& in) { in.multi_line(2, 14).placeholder("Write a note"); });
  // Empty, it takes the minimum of two lines, 40 high, with the placeholder in it.
  EXPECT_EQ(field().size.height, 2 * kLineHeight);
  focus();
  keys("a enter b enter c enter d");
  EXPECT_EQ(read().visible_lines(), 4);
  EXPECT_EQ(field().size.height, 4 * kLineHeight);
  // Twenty more lines make 24, of which 14 show: the field stops growing at 280.
  for (int i = 0; i < 20; ++i) keys("enter x");
  EXPECT_EQ(read().visible_lines(), 14);
  EXPECT_EQ(field().size.height, 14 * kLineHeight);
  // The rest scrolls, keeping the cursor in view.
  Bounds cursor = *window_->input_handler()->cursor_bounds();
  EXPECT_GE(cursor.top(), field().top());
  EXPECT_LE(cursor.bottom(), field().bottom());
  keys("ctrl-up");
  // Back in the top row, so the text has scrolled all the way up again.
  EXPECT_LT(window_->input_handler()->cursor_bounds()->top(), field().top() + kLineHeight);
  // A long line wraps to the width and counts as the lines it takes.
  set_text(std::string(120, 'w'));
  // The exact number depends on the width of the glyphs; three is already more than the minimum of
  // two, which proves that the line wrapped.
  EXPECT_GE(read().visible_lines(), 3);
  EXPECT_EQ(field().size.height, static_cast<float>(read().visible_lines()) * kLineHeight);
  set_text("");
  EXPECT_EQ(field().size.height, 2 * kLineHeight);
  // A line break at the end opens the line the cursor goes to.
  set_text("a\nb\nc\n");
  // Three breaks make four lines, the last of them empty; the cursor is there, at least 3 * 20 =
  // 60 below the top of the field.
  EXPECT_EQ(read().visible_lines(), 4);
  EXPECT_GE(window_->input_handler()->cursor_bounds()->top(), field().top() + 3 * kLineHeight);
}

}  // namespace
}  // namespace kit
