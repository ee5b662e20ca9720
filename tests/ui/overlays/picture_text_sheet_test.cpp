// The picture-text sheet: where it opens beside its anchor, the whole text scrolling inside it,
// the copy button and the ways it closes or disappears.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../shell/shell_test_support.h"
#include "ui/core/actions.h"
#include "ui/overlays/picture_text_sheet.h"
#include "ui/desktop/copy.h"

namespace {

using overlays::Overlay;

// Without limits the panel sits at the anchor's x − 376 and its y − half the height limit: (900,
// 400) gives 524 and 400 − 280 = 120. The result is then held to at least 8 and 52, and to the
// right and bottom bounds. With the info panel shown, an anchor at 1150 is placed as if it were at
// 900, giving 524 instead of 774.
TEST(PictureTextPlacement, OpensLeftOfTheAnchorInsideTheWindow) {
  struct Case {
    const char* name;
    kit::Point at;
    kit::Size window;
    bool info;
    kit::Point origin;
  };
  // Window 1200 × 800: height limit 560, right bound 832, bottom bound 232.
  const Case cases[] = {
      {"room everywhere", {900, 400}, {1200, 800}, false, {524, 120}},
      {"near the left edge", {100, 400}, {1200, 800}, false, {8, 120}},
      {"narrower than the panel", {300, 200}, {370, 500}, false, {8, 52}},
      {"anchor inside the info panel", {1150, 400}, {1200, 800}, true, {524, 120}},
      {"info panel hidden", {1150, 400}, {1200, 800}, false, {774, 120}},
      {"near the top", {900, 30}, {1200, 800}, false, {524, 52}},
      {"near the bottom", {900, 790}, {1200, 800}, false, {524, 232}},
      // 300 high: limit 232, so the bottom bound is 60.
      {"short window", {900, 290}, {1200, 300}, false, {524, 60}},
      {"short window, anchor high", {900, 20}, {1200, 300}, false, {524, 52}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const kit::Point origin = overlays::picture_text_origin(c.at, c.window, c.info);
    EXPECT_FLOAT_EQ(origin.x, c.origin.x);
    EXPECT_FLOAT_EQ(origin.y, c.origin.y);
  }
  // The limit is the window's height less 68, held between 160 and 560: 500 gives 432, 100 gets
  // 160 and 900 gets 560.
  for (const auto& [window, limit] :
       std::vector<std::pair<float, float>>{{100, 160}, {500, 432}, {900, 560}}) {
    EXPECT_FLOAT_EQ(overlays::picture_text_height(window), limit) << window;
  }
}

class PictureTextSheet : public ShellTest {
 protected:
  // A window 1200 × 800 showing the sheet of a note whose picture text is `text`.
  kit::Window& open_with_text(const std::string& text) {
    item_ = seed_item(records::ItemKind::Image, "scan");
    EXPECT_TRUE(store_now().set_reading(item_, text, {}).ok());
    kit::Window& window = open_sized({1200, 800});
    show(window, item_);
    return window;
  }
  // Sets the slot directly and draws twice: the first frame starts the slide-in, the second, 200
  // ms later, has the panel at rest. Bounds read after the first would be those of a panel still
  // moving.
  void show(kit::Window& window, const std::string& item) {
    entity_.update(app_, [&](shell::Shell& s, shell::Shell::Cx& cx) {
      s.overlays.overlay = Overlay::PictureText{item, {900, 400}};
      cx.notify();
    });
    window.draw_frame();
    // Past the slide-in.
    app_.advance_clock(kit::milliseconds(200));
    window.draw_frame();
  }
  // A missing element fails here and returns from this helper alone; the calling test goes on. The
  // frame drawn after the click lets callers read its result at once.
  void click(kit::Window& window, const std::string& id) {
    const auto bounds = window.element_bounds(id);
    ASSERT_TRUE(bounds) << id;
    window.simulate_click(bounds->center());
    window.draw_frame();
  }
  std::string item_;
};

TEST_F(PictureTextSheet, ShowsTheWholeTextScrollsAndCopiesIt) {
  std::string text;
  for (int i = 1; i <= 80; ++i) text += "Line " + std::to_string(i) + " of the receipt\n";
  text += "TOTAL 42.00";
  kit::Window& window = open_with_text(text);

  const kit::Bounds panel = window.element_bounds("picture-text").value();
  EXPECT_FLOAT_EQ(panel.origin.x, 524);
  EXPECT_FLOAT_EQ(panel.size.width, overlays::kPictureTextWidth);
  EXPECT_FLOAT_EQ(panel.size.height, overlays::picture_text_height(800));
  // The text is laid out whole: far taller than the panel, which scrolls through it.
  EXPECT_GT(window.element_bounds("picture-text-body")->size.height, 80 * 20 - 1);
  // 81 lines at about 20 each against a panel of 560 leave more than 1000 to scroll. The handle
  // shares its position with the shell's, so the reset on reopening can be read from it below.
  kit::ScrollHandle handle = shell(window).scroll_handles.picture_text;
  ASSERT_GT(handle.max_offset().y, 1000);
  EXPECT_TRUE(window.element_bounds("picture-text-bar"));
  handle.set_offset({0, -handle.max_offset().y});
  window.draw_frame();
  EXPECT_FLOAT_EQ(handle.offset().y, -handle.max_offset().y);

  click(window, "picture-text-copy");
  const auto& writes = app_.test_platform()->clipboard_writes;
  // The panel is scrolled to its end here, yet the whole text must arrive, in one write: what is
  // copied does not depend on what is visible.
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].text, text);
  EXPECT_EQ(notice_text(window), copy::kCopiedTheText);
  EXPECT_TRUE(shell(window).overlays.overlay.is<Overlay::PictureText>());  // copying keeps it open

  // Reopened for another item, it starts at the top.
  const std::string other = seed_item(records::ItemKind::Image, "other");
  ASSERT_TRUE(store_now().set_reading(other, "short", {}).ok());
  entity_.update(app_,
                 [&](shell::Shell& s, shell::Shell::Cx& cx) { s.close_overlay(window, cx); });
  window.draw_frame();
  show(window, other);
  EXPECT_FLOAT_EQ(handle.offset().y, 0);
  // A short text makes a short panel.
  EXPECT_LT(window.element_bounds("picture-text")->size.height, 160);
}

TEST_F(PictureTextSheet, EscapeScrimAndCloseButtonClose) {
  ASSERT_TRUE(core::register_actions().ok());
  kit::Window& window = open_with_text("A few words");
  // The steps capture the window by reference and run later, in the loop, once `show` has brought
  // back the sheet that the previous case closed.
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"escape", [&] { window.dispatch_action(core::Cancel{}); }},
      {"scrim",
       [&] {
         // Left of the panel, which starts at x 524, and so on the scrim.
         window.simulate_click({20, 700});
       }},
      {"close button", [&] { click(window, "picture-text-close"); }},
  };
  for (const auto& [name, close] : cases) {
    SCOPED_TRACE(name);
    show(window, item_);
    // A click on the text leaves it open.
    window.simulate_click(window.element_bounds("picture-text-body")->center());
    window.draw_frame();
    // If the click on the text had closed the sheet, the checks after `close` would pass for the
    // wrong reason.
    ASSERT_TRUE(shell(window).overlays.overlay.is<Overlay::PictureText>());
    close();
    window.draw_frame();
    EXPECT_TRUE(shell(window).overlays.overlay.is_none());
    EXPECT_FALSE(window.element_bounds("picture-text"));
  }
}

TEST_F(PictureTextSheet, DrawsNothingOnceTheItemOrItsTextIsGone) {
  kit::Window& window = open_with_text("Gone soon");
  ASSERT_TRUE(window.element_bounds("picture-text"));
  ASSERT_TRUE(store_now().set_reading(item_, "", {}).ok());
  // The reading was changed in the store, so the model is notified by hand to have the window draw
  // from the new state.
  with([](model::LibraryModel&, model::ModelContext& cx) { cx.notify(); });
  window.draw_frame();
  EXPECT_FALSE(window.element_bounds("picture-text"));
  EXPECT_TRUE(shell(window).overlays.overlay.is<Overlay::PictureText>());  // the slot stays set
  // An id the library does not hold draws nothing either, just like an item whose text is empty.
  show(window, "no-such-item");
  EXPECT_FALSE(window.element_bounds("picture-text"));
}

}  // namespace
