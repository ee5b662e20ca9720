/*
 * Checks how clicks, releases and arrow keys change the selection, the preview and the scroll
 * offset of a library window. The helpers call the shell's handlers directly with an item id or a
 * direction, so no pointer position or tile hit is involved. Four seeded notes give a known route
 * order that the expected lists rely on. Arrow keys are tested both with hand-placed tile
 * positions and with none, since the shell picks the next item differently in the two cases.
 */
#include <functional>

#include <gtest/gtest.h>

#include "shell_test_support.h"

namespace {

using records::ItemKind;
using Ids = std::vector<std::string>;
using views::Direction;

kit::Modifiers plain() { return {}; }
kit::Modifiers shift() { return {.shift = true}; }
kit::Modifiers ctrl() { return {.control = true}; }

class ShellSelection : public ShellTest {
 protected:
  // Four notes shown in the route's order a, b, c, d (newest first).
  void SetUp() override {
    // The base fixture is set up first, because seeding needs what it prepares. The notes are then
    // added from D to A, so that the newest, a, comes first in the route.
    ShellTest::SetUp();
    d = seed_item(ItemKind::Text, "D");
    c = seed_item(ItemKind::Text, "C");
    b = seed_item(ItemKind::Text, "B");
    a = seed_item(ItemKind::Text, "A");
  }
  template <class F>
  void act(kit::Window& window, F&& f) {
    window.root<shell::Shell>()->update(
        app_, [&](shell::Shell& s, shell::Shell::Cx& cx) { f(s, cx); });
  }
  // Only the press half of a click. Whatever waits for the button to come up is left in
  // pending_click until release() is called.
  void click(kit::Window& window, const std::string& id, int count, kit::Modifiers mods) {
    act(window, [&](shell::Shell& s, shell::Shell::Cx& cx) {
      s.click_item(id, count, mods, window, cx);
    });
  }
  void release(kit::Window& window, const std::string& id) {
    act(window, [&](shell::Shell& s, shell::Shell::Cx& cx) { s.release_item(id, cx); });
  }
  void arrow(kit::Window& window, Direction direction) {
    act(window, [&](shell::Shell& s, shell::Shell::Cx& cx) { s.move_selection(direction, cx); });
  }

  // Ids returned by seeding, not the titles.
  std::string a, b, c, d;
};

TEST_F(ShellSelection, ClicksShiftAndCtrlBuildTheSelectionAndAPressKeepsIt) {
  kit::Window& window = open_window();
  const shell::Shell& s = shell(window);

  click(window, a, 1, plain());
  EXPECT_EQ(s.selection, Ids{a});
  // The range runs from a, the item selected before, to d and takes in both ends. The ctrl-click
  // that follows takes b out and leaves the others in order.
  click(window, d, 1, shift());
  EXPECT_EQ(s.selection, (Ids{a, b, c, d}));
  click(window, b, 1, ctrl());
  EXPECT_EQ(s.selection, (Ids{a, c, d}));
  // A press on a selected tile keeps them all, so that a drag can carry them.
  click(window, c, 1, plain());
  EXPECT_EQ(s.selection, (Ids{a, c, d}));
  EXPECT_EQ(s.pending_click, c);
  // A release elsewhere leaves them; the release on the pressed tile keeps only it.
  release(window, a);
  EXPECT_EQ(s.selection, (Ids{a, c, d}));
  // Narrows to c only because the release on a left the pending click in place. The second release
  // on c finds nothing pending and changes nothing.
  release(window, c);
  EXPECT_EQ(s.selection, Ids{c});
  EXPECT_FALSE(s.pending_click);
  release(window, c);
  EXPECT_EQ(s.selection, Ids{c});
}

TEST_F(ShellSelection, ClickCases) {
  kit::Window& window = open_window();
  struct Case {
    const char* what;
    Ids selection;
    std::optional<std::string> preview;
    std::string clicked;
    int count;
    kit::Modifiers mods;
    Ids expected;
    std::optional<std::string> expected_preview;
  };
  // A shift range starts at the last selected item and adds what is missing to the end. With {d}
  // selected and b clicked, the range is b, c, d; d is already there, so the result is {d, b, c}.
  // If that last item is not on the route, the range starts at the first item, and the unknown id
  // stays in the selection.
  const Case cases[] = {
      {"ctrl-click on the only selected item empties the selection", {b}, std::nullopt, b, 1,
       ctrl(), {}, std::nullopt},
      {"the preview follows a ctrl-click that removed its item", {b}, c, b, 1, ctrl(), {}, b},
      {"ctrl wins over shift", {a}, std::nullopt, c, 1, {.control = true, .shift = true},
       Ids{a, c}, std::nullopt},
      {"shift with nothing selected runs from the first item", {}, std::nullopt, c, 1, shift(),
       Ids{a, b, c}, std::nullopt},
      {"shift above the last selected appends in route order", {d}, std::nullopt, b, 1, shift(),
       Ids{d, b, c}, std::nullopt},
      {"shift from an item the route does not show runs from the first", {"gone"},
       std::nullopt, b, 1, shift(), Ids{"gone", a, b}, std::nullopt},
      {"a plain click on the only selected item keeps it alone", {a}, std::nullopt, a, 1,
       plain(), Ids{a}, std::nullopt},
      {"the preview moves to a plain click", {a}, a, d, 1, plain(), Ids{d}, d},
      {"double-click outside the selection selects it alone and opens it", {a, c},
       std::nullopt, b, 2, plain(), Ids{b}, b},
      {"double-click inside the selection keeps it", {a, c}, std::nullopt, c, 2, plain(),
       Ids{a, c}, c},
  };
  for (const Case& k : cases) {
    // Sets the full starting state, so a case does not depend on the one before. The stale pending
    // click shows that a new click does not leave an old one behind, which a later release could
    // act on.
    act(window, [&](shell::Shell& s, shell::Shell::Cx&) {
      s.selection = k.selection;
      s.media.preview = k.preview;
      s.pending_click = "stale";
    });
    click(window, k.clicked, k.count, k.mods);
    const shell::Shell& s = shell(window);
    EXPECT_EQ(s.selection, k.expected) << k.what;
    EXPECT_EQ(s.media.preview, k.expected_preview) << k.what;
    EXPECT_FALSE(s.pending_click) << k.what;
  }
}

TEST_F(ShellSelection, ArrowsMoveBetweenTheLaidOutTilesAndKeepThemInView) {
  const std::string hidden = seed_item(ItemKind::Text, "Hidden");
  ASSERT_TRUE(store_now().set_hidden({hidden}, true).ok());
  kit::Window& window = open_window();
  // Two masonry columns: a over a tall c in the first, b over d in the second; the hidden
  // item's stale spot lies top-left of them all.
  act(window, [&](shell::Shell& s, shell::Shell::Cx&) {
    // Without animation the offset takes its final value at once, so it can be compared right
    // after the key press.
    s.animate = false;
    s.body.spots = {{hidden, {0, 0, 10, 10}},
                    {a, {16, 2, 200, 60}},
                    {b, {228, 2, 200, 60}},
                    {d, {228, 74, 200, 100}},
                    {c, {16, 74, 200, 700}}};
    // The view is 500 high over content 1000 high, which leaves 500 to scroll. Offsets are
    // negative when scrolled down.
    s.scroll_handles.workspace.set_layout({{250, 60}, {900, 500}}, {900, 1000}, {0, 500});
  });
  const shell::Shell& s = shell(window);

  struct Step {
    const char* what;
    Direction direction;
    Ids selected;
    float offset_y;
  };
  // Tile c starts at 74 and is 700 high, more than the view, so its top is brought to 24 below the
  // view's edge: 24 - 74 = -50. Going right from c, whose centre is at 424, d with its centre at
  // 124 is nearer than b at 32. At -50, d spans 24 to 124 and needs no scrolling. Going up to b at
  // 2 would give a positive offset, so it stops at 0.
  const Step steps[] = {
      {"nothing selected: the top-left tile", Direction::Right, {a}, 0},
      {"down stays in its column; a tall tile shows from its top", Direction::Down, {c}, -50},
      {"nothing further down", Direction::Down, {c}, -50},
      {"right to the tile nearest the centre line", Direction::Right, {d}, -50},
      {"up within the column scrolls back", Direction::Up, {b}, 0},
      {"left back to the first", Direction::Left, {a}, 0},
  };
  for (const Step& step : steps) {
    arrow(window, step.direction);
    EXPECT_EQ(s.selection, step.selected) << step.what;
    EXPECT_FLOAT_EQ(s.scroll_handles.workspace.offset().y, step.offset_y) << step.what;
    EXPECT_FALSE(s.body.glide) << step.what;
  }

  // A selected item without a spot starts again from the top-left tile.
  act(window, [&](shell::Shell& s, shell::Shell::Cx&) { s.selection = {hidden}; });
  arrow(window, Direction::Down);
  EXPECT_EQ(s.selection, Ids{a});
}

TEST_F(ShellSelection, ArrowsWithoutTilesFollowTheRouteAndThePreviewPagesWithoutWrapping) {
  kit::Window& window = open_window();
  act(window, [&](shell::Shell& s, shell::Shell::Cx&) { s.body.spots.clear(); });
  const shell::Shell& s = shell(window);
  struct Step {
    const char* what;
    Ids selection;
    std::optional<std::string> preview;
    Direction direction;
    Ids expected;
    std::optional<std::string> expected_preview;
  };
  // Without tile positions, right and down both mean the next item in the route, and left and up
  // the previous one. Both ends hold, so d stays d. With a preview open, selection and preview
  // move together.
  const Step steps[] = {
      {"nothing selected: the first item", {}, std::nullopt, Direction::Down, {a}, std::nullopt},
      {"right moves one along", {b}, std::nullopt, Direction::Right, {c}, std::nullopt},
      {"up moves one back", {b}, std::nullopt, Direction::Up, {a}, std::nullopt},
      {"left on the first stays", {a}, std::nullopt, Direction::Left, {a}, std::nullopt},
      {"right on the last stays", {d}, std::nullopt, Direction::Right, {d}, std::nullopt},
      {"the preview pages", {b}, b, Direction::Down, {c}, c},
      {"the preview does not wrap", {d}, d, Direction::Right, {d}, d},
  };
  for (const Step& step : steps) {
    act(window, [&](shell::Shell& s, shell::Shell::Cx&) {
      // Cleared again for each step, so that positions recorded in the meantime cannot bring back
      // the layout-based choice.
      s.body.spots.clear();
      s.selection = step.selection;
      s.media.preview = step.preview;
    });
    arrow(window, step.direction);
    EXPECT_EQ(s.selection, step.expected) << step.what;
    EXPECT_EQ(s.media.preview, step.expected_preview) << step.what;
  }
}

}  // namespace
