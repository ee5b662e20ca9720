#include "kit/layout.h"

#include "kit/app.h"
#include "probe.h"

#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

namespace kit {
namespace {

// Text of 10 px per character and 20 px per line, wrapping between words.
// Counts the leaves it measures.
class FixedHost : public LayoutHost {
 public:
  // Keeps adding up over all layouts done with this host, so a test that wants the cost of one
  // layout needs a host of its own.
  int measured = 0;

  // Fills lines word by word. "aaaa bbbb cccc" at 100 px: 40, then 40 + 10 + 40 = 90, then 140
  // would be too wide, so the third word starts a second line and the height is 40. The width is
  // the known one if given, otherwise the widest line, here 90.
  Size measure_leaf(Node& leaf, std::optional<float> known_w, std::optional<float>, float avail_w,
                    float) override {
    // Counted before the check of the kind, so a leaf without text costs a measurement as well.
    ++measured;
    if (leaf.kind != NodeKind::Text) return {};
    // A word is never split: with a limit below the longest word the result is wider than the
    // limit, and that is what gives a text its minimum width.
    float width_limit = known_w ? *known_w : avail_w;
    std::vector<std::string> words;
    std::string w;
    for (char c : leaf.content) {
      if (c == ' ') {
        words.push_back(w);
        w.clear();
      } else {
        w += c;
      }
    }
    words.push_back(w);
    float line = 0, widest = 0;
    int lines = 1;
    for (auto& word : words) {
      float ww = 10.f * static_cast<float>(word.size());
      // The check for a started line keeps a first word that is too wide from leaving an empty
      // line above it.
      if (line > 0 && line + 10 + ww > width_limit) {
        ++lines;
        widest = std::max(widest, line);
        line = ww;
      } else {
        line += (line > 0 ? 10 : 0) + ww;
      }
    }
    // The loop compares a line only when the next one begins, so the last line is still to be
    // counted.
    widest = std::max(widest, line);
    return {known_w ? *known_w : widest, 20.f * static_cast<float>(lines)};
  }
};

// Boxes without an id are skipped but their children are still visited. If an id occurs twice, the
// one visited later replaces the earlier.
void collect(const Node& n, std::map<std::string, Bounds>& out) {
  if (!n.id.empty()) out[n.id] = n.layout.bounds;
  for (auto& c : n.children) collect(*c, out);
}

std::map<std::string, Bounds> boxes_of(const Node& root) {
  std::map<std::string, Bounds> out;
  collect(root, out);
  return out;
}

// Uses a fresh host for each tree, so nothing carries over from one case to the next through it.
std::map<std::string, Bounds> lay_out(Element root, Size viewport) {
  FixedHost host;
  compute_layout(*root.node(), viewport, host);
  return boxes_of(*root.node());
}

Element box(const char* id) {
  return div().id(id);
}

struct Case {
  const char* name;
  Size viewport;
  // A function rather than a finished tree, so whatever a case sets up, such as a scroll offset,
  // happens just before its own layout.
  std::function<Element()> build;
  std::map<std::string, Bounds> expect;
};

// Only the ids in `expect` are checked; further boxes in `got` are ignored. A missing id ends this
// helper but not the calling test, so later cases still run.
void expect_boxes(const std::string& what, std::map<std::string, Bounds> got,
                  const std::map<std::string, Bounds>& expect) {
  for (auto& [id, want] : expect) {
    ASSERT_TRUE(got.count(id)) << what << ": no element " << id;
    const Bounds& b = got[id];
    EXPECT_EQ(b, want) << what << ": " << id << " is (" << b.left() << ", " << b.top() << ", "
                       << b.size.width << ", " << b.size.height << ")";
  }
}

void expect_cases(const std::vector<Case>& cases) {
  for (auto& c : cases) expect_boxes(c.name, lay_out(c.build(), c.viewport), c.expect);
}

// One handle shared by the scrolling case and the check after the table, which reads what the
// layout stored in it.
ScrollHandle& scrolled_handle() {
  static ScrollHandle h;
  return h;
}

TEST(Layout, Table) {
  // Two shrinking cases by number. Two boxes of 150 in 200 would get 100 each, but b stops at 120
  // and leaves 80 for a. Bases of 100 and 400 in 400 are 100 over, and losing 20 and 80 in
  // proportion leaves 80 and 320.
  std::vector<Case> cases = {
      {"row with fixed sizes and a gap, stretched across",
       {400, 100},
       [] { return div().flex_row().gap(10).child(box("a").w(50)).child(box("b").w(60)); },
       {{"a", bounds(0, 0, 50, 100)}, {"b", bounds(60, 0, 60, 100)}}},
      {"grow shares the free space by factor",
       {350, 100},
       [] {
         // 350 - 50 leaves 300 for three shares: 100 for b and 200 for c.
         return div()
             .flex_row()
             .child(box("a").w(50))
             .child(box("b").flex_grow(1))
             .child(box("c").flex_grow(2));
       },
       {{"b", bounds(50, 0, 100, 100)}, {"c", bounds(150, 0, 200, 100)}}},
      {"shrink stops at a minimum and the rest shrinks further",
       {200, 100},
       [] { return div().flex_row().child(box("a").w(150)).child(box("b").w(150).min_w(120)); },
       {{"a", bounds(0, 0, 80, 100)}, {"b", bounds(80, 0, 120, 100)}}},
      {"grow stops at a maximum",
       {300, 100},
       [] {
         // An even split would be 150 each; a stops at 100 and the 50 it cannot take go to b.
         return div()
             .flex_row()
             .child(box("a").flex_grow(1).max_w(100))
             .child(box("b").flex_grow(1));
       },
       {{"a", bounds(0, 0, 100, 100)}, {"b", bounds(100, 0, 200, 100)}}},
      {"grow from a basis",
       {300, 100},
       [] {
         // The bases use 100 of the 300, and the free 200 is split evenly on top of them: 100 +
         // 100 and 0 + 100.
         return div()
             .flex_row()
             .child(box("a").flex_basis(100).flex_grow(1))
             .child(box("b").flex_basis(0).flex_grow(1));
       },
       {{"a", bounds(0, 0, 200, 100)}, {"b", bounds(200, 0, 100, 100)}}},
      {"shrink in proportion to the base sizes",
       {400, 200},
       [] { return div().flex_row().child(box("a").w(relative(0.25f))).child(box("b").w_full()); },
       {{"a", bounds(0, 0, 80, 200)}, {"b", bounds(80, 0, 320, 200)}}},
      {"column centred both ways",
       {200, 200},
       [] { return div().flex_col().justify_center().items_center().child(box("a").size(50, 40)); },
       {{"a", bounds(75, 80, 50, 40)}}},
      {"space between",
       {300, 50},
       [] {
         // The free 150 makes two spaces of 75, so b starts at 50 + 75 = 125.
         return div()
             .flex_row()
             .justify_between()
             .child(box("a").w(50))
             .child(box("b").w(50))
             .child(box("c").w(50));
       },
       {{"a", bounds(0, 0, 50, 50)}, {"b", bounds(125, 0, 50, 50)}, {"c", bounds(250, 0, 50, 50)}}},
      {"justify end inside padding",
       {300, 50},
       [] { return div().flex_row().p(10).justify_end().child(box("a").w(50)); },
       {{"a", bounds(240, 10, 50, 30)}}},
      {"wrap with separate column and row gaps",
       {230, 500},
       [] {
         auto wrap = box("wrap").flex_row().flex_wrap().gap_x(10).gap_y(20);
         // Three boxes and two gaps are 3 * 70 + 2 * 10 = 230, exactly the width, so the fourth is
         // the first to wrap, to 30 + 20 = 50. It alone has an id, as the others are not checked.
         for (int i = 0; i < 6; ++i) wrap.child(box(i == 3 ? "fourth" : "").size(70, 30));
         return div().flex_col().child(wrap);
       },
       {{"wrap", bounds(0, 0, 230, 80)}, {"fourth", bounds(0, 50, 70, 30)}}},
      {"absolute with insets on opposite sides and in a corner",
       {400, 300},
       [] {
         // Opposite insets set the size, 400 - 10 - 20 = 370; in a corner the box keeps its own
         // size and the insets only place it.
         return div()
             .child(box("band").absolute().left(10).right(20).top(5).h(50))
             .child(box("corner").absolute().right(0).bottom(0).size(40));
       },
       {{"band", bounds(10, 5, 370, 50)}, {"corner", bounds(360, 260, 40, 40)}}},
      {"negative margins pull siblings over each other",
       {300, 300},
       [] {
         // b starts at 100 - 20 = 80 and c at 50 - 10 = 40, each over the box before it.
         return div()
             .flex_col()
             .child(div().flex_row().h(50).child(box("a").w(100)).child(box("b").w(100).ml(-20)))
             .child(box("c").h(50).mt(-10));
       },
       {{"b", bounds(80, 0, 100, 50)}, {"c", bounds(0, 40, 300, 50)}}},
      {"maximum height caps a full height",
       {300, 300},
       [] { return div().flex_row().items_start().child(box("a").w(10).h_full().max_h(100)); },
       {{"a", bounds(0, 0, 10, 100)}}},
      {"text wraps to the width it is given",
       {100, 300},
       [] { return div().flex_col().child(div().id("t").child("aaaa bbbb cccc")); },
       {{"t", bounds(0, 0, 100, 40)}}},
      {"a flex-1 item keeps its content's minimum width",
       {100, 50},
       [] {
         // Twelve characters need 120 px, more than the whole row. So a overflows at 120, and b,
         // which has no content to protect, shrinks to 0.
         return div()
             .flex_row()
             .child(box("a").flex_1().child("xxxxxxxxxxxx"))
             .child(box("b").w(50));
       },
       {{"a", bounds(0, 0, 120, 50)}, {"b", bounds(120, 0, 0, 50)}}},
      {"an item with a width of its own shrinks no further than its content",
       {100, 50},
       [] {
         // Shrinking 160 to 100 evenly would give 50 each, but the seven characters of a hold it
         // at 70, so b goes down to 30.
         return div()
             .flex_row()
             .child(box("a").w(80).child("aaaaaaa"))
             .child(box("b").w(80).child("c"));
       },
       {{"a", bounds(0, 0, 70, 50)}, {"b", bounds(70, 0, 30, 50)}}},
      {"a flex-1 item with minimum width 0 shrinks",
       {100, 50},
       [] {
         // The same tree as the earlier flex-1 case apart from the explicit minimum of 0, which
         // lifts the content's limit and lets b keep its 50.
         return div()
             .flex_row()
             .child(box("a").flex_1().min_w(0).child("xxxxxxxxxxxx"))
             .child(box("b").w(50));
       },
       {{"a", bounds(0, 0, 50, 50)}, {"b", bounds(50, 0, 50, 50)}}},
      {"align self end and stretch with margins",
       {200, 100},
       [] {
         // The end of the row puts a at 100 - 20 = 80. Stretching leaves room for the margins: 100
         // - 10 - 5 = 85.
         return div()
             .flex_row()
             .items_start()
             .child(box("a").w(10).h(20).self_end())
             .child(box("b").w(10).self_stretch().mt(10).mb(5));
       },
       {{"a", bounds(0, 80, 10, 20)}, {"b", bounds(10, 10, 10, 85)}}},
      {"a scrolled column moves its children",
       {100, 100},
       [] {
         // r1 would start at 60 and moves to 30. Without flex_shrink_0 the three rows would be
         // squeezed into the 100 px and there would be nothing to scroll.
         scrolled_handle().set_offset({0, -30});
         return div()
             .flex_col()
             .overflow_y_scroll()
             .track_scroll(scrolled_handle())
             .children({box("r0").h(60).flex_shrink_0(), box("r1").h(60).flex_shrink_0(),
                        box("r2").h(60).flex_shrink_0()});
       },
       {{"r1", bounds(0, 30, 100, 60)}}},
      {"a block stacks its children at full width",
       {120, 300},
       [] { return div().p(10).child(box("a").h(20)).child(box("b").h(30).mt(5)); },
       {{"a", bounds(10, 10, 100, 20)}, {"b", bounds(10, 35, 100, 30)}}},
  };

  expect_cases(cases);
  // Only valid after the cases have run, since the layout works out the range: 3 * 60 - 100 = 80.
  EXPECT_EQ(scrolled_handle().max_offset().y, 80);
}

// Boxes sized by their content inside each other, where the engine measures the same box under
// many constraints: the results below are the engine's own, checked by hand.
TEST(Layout, NestedContentSizedBoxes) {
  std::vector<Case> cases = {
      {"rows in columns in rows with wrapping text",
       {300, 400},
       [] {
         // On one line "tc" needs 340 px, so with padding "col" wants 350 and "side" 50. That is
         // 100 too many for 300, and shrinking in proportion leaves about 263 and 37. The height
         // is 5 + 20 + 4 + 40 + 5 = 74, as "tc" now takes two lines.
         return div()
             .flex_row()
             .items_start()
             .child(box("col")
                        .flex_col()
                        .p(5)
                        .gap(4)
                        .child(box("row")
                                   .flex_row()
                                   .gap(6)
                                   .child(box("ta").child("aaa bbb"))
                                   .child(box("tb").child("cc dd ee")))
                        .child(box("tc").child("ffff gggg hhhh iiii jjjj kkkk llll")))
             .child(box("side").w(50).h(30));
       },
       {{"col", bounds(0, 0, 263, 74)},
        {"row", bounds(5, 5, 253, 20)},
        {"side", bounds(263, 0, 37, 30)},
        {"ta", bounds(5, 5, 70, 20)},
        {"tb", bounds(81, 5, 80, 20)},
        {"tc", bounds(5, 29, 253, 40)}}},
      {"minimum and maximum widths of nested boxes sized by their content",
       {400, 300},
       [] {
         // The words need 180 px and wrap to two lines under the maximum of 120. "short" keeps its
         // 20 inside the minimum of 90, because a row does not widen its children. "both" is 50 +
         // 40 + 8 = 98, within its limits.
         return div()
             .flex_col()
             .items_start()
             .child(box("capped").flex_row().max_w(120).child(
                 box("inner").flex_col().child(box("words").child("one two three four"))))
             .child(box("floor").flex_row().min_w(90).child(box("short").child("ab")))
             .child(box("both")
                        .flex_row()
                        .min_w(60)
                        .max_w(100)
                        .p(4)
                        .child(box("b1").child("xx yy"))
                        .child(box("b2").child("zzzz")));
       },
       {{"capped", bounds(0, 0, 120, 40)},
        {"inner", bounds(0, 0, 120, 40)},
        {"words", bounds(0, 0, 120, 40)},
        {"floor", bounds(0, 40, 90, 20)},
        {"short", bounds(0, 40, 20, 20)},
        {"both", bounds(0, 60, 98, 28)},
        {"b1", bounds(4, 64, 50, 20)},
        {"b2", bounds(54, 64, 40, 20)}}},
      {"grow and shrink among nested boxes sized by their content",
       {300, 200},
       [] {
         // The contents want 30 + 290 + 100 = 420 in 300, so nothing grows. "grows" cannot go
         // below its text and "stays" does not shrink, which leaves 170 for the long text: three
         // words fill that exactly and two wrap.
         return div()
             .flex_row()
             .items_start()
             .child(box("grows").flex_grow(1).flex_col().child(
                 box("g1").flex_row().child(box("g1t").child("abc"))))
             .child(box("shrinks").flex_col().min_w(0).child(box("s1").flex_row().min_w(0).child(
                 box("s1t").min_w(0).child("aaaaa bbbbb ccccc ddddd eeeee"))))
             .child(box("stays").flex_none().flex_col().child(box("st").child("fixed text")));
       },
       {{"grows", bounds(0, 0, 30, 20)},
        {"g1", bounds(0, 0, 30, 20)},
        {"g1t", bounds(0, 0, 30, 20)},
        {"shrinks", bounds(30, 0, 170, 40)},
        {"s1", bounds(30, 0, 170, 40)},
        {"s1t", bounds(30, 0, 170, 40)},
        {"stays", bounds(200, 0, 100, 20)},
        {"st", bounds(200, 0, 100, 20)}}},
      {"a wrapping row of cards sized by their content",
       {260, 400},
       [] {
         // Padding and border add 12 to each card: 62, 112, 192 and 42 wide. The first two with a
         // gap take 184, so the third wraps to 52 + 10 = 62, and both lines with the gap make 114.
         auto cards = box("cards").flex_row().flex_wrap().gap(10);
         const char* texts[] = {"alpha", "beta gamma", "delta epsilon zeta", "eta"};
         for (int i = 0; i < 4; ++i) {
           std::string id = "card" + std::to_string(i);
           // The note holds a single character but is stretched to the card's inner width, 50 in
           // the first card.
           cards.child(div()
                           .id(id)
                           .flex_col()
                           .p(5)
                           .border(1)
                           .child(box("").flex_row().child(texts[i]))
                           .child(div().id(id + "-note").child("n")));
         }
         return div().flex_col().items_start().child(cards);
       },
       {{"cards", bounds(0, 0, 260, 114)},
        {"card0", bounds(0, 0, 62, 52)},
        {"card0-note", bounds(6, 26, 50, 20)},
        {"card1", bounds(72, 0, 112, 52)},
        {"card1-note", bounds(78, 26, 100, 20)},
        {"card2", bounds(0, 62, 192, 52)},
        {"card2-note", bounds(6, 88, 180, 20)},
        {"card3", bounds(202, 62, 42, 52)},
        {"card3-note", bounds(208, 88, 30, 20)}}},
  };
  expect_cases(cases);
}

// A block of boxes sized by their content, nested `depth` deep, rows and columns in turn: each
// box holds a label that wraps, the next box and a note.
Element nested_block(int depth, int level = 0) {
  auto b = div().id("level" + std::to_string(level)).p(3).gap(4);
  // Even levels are rows and odd ones columns, so each level asks the next one for its size along
  // the other axis.
  if (level % 2 == 0) {
    b.flex_row();
  } else {
    b.flex_col();
  }
  b.child(div().child("label of level " + std::to_string(level)));
  // Levels count from 0, so a depth of 3 gives levels 0 to 2. Each adds two leaves, its label and
  // its note.
  if (level + 1 < depth) b.child(nested_block(depth, level + 1));
  b.child("note");
  return b;
}

int count_leaves(const Node& n) {
  // A node without children is itself a leaf, so nested_block(8) counts 16.
  if (n.children.empty()) return 1;
  int sum = 0;
  for (auto& c : n.children) sum += count_leaves(*c);
  return sum;
}

TEST(LayoutCost, LeafMeasurementsGrowWithTheLeavesNotWithTheNesting) {
  // A leaf is measured under a few constraints (largest and smallest content, the width it is
  // given, in rows and in columns), whatever its depth.
  constexpr int kMeasurementsPerLeaf = 12;
  std::vector<int> measured;
  for (int depth = 1; depth <= 8; ++depth) {
    auto root = div().flex_col().items_start().child(nested_block(depth));
    // A new host for each depth keeps the counts apart.
    FixedHost host;
    compute_layout(*root.node(), {400, 600}, host);
    const int leaves = count_leaves(*root.node());
    EXPECT_LE(host.measured, kMeasurementsPerLeaf * leaves) << "depth " << depth;
    // Entry i belongs to depth i + 1, so measured[7] - measured[6] below is what the eighth level
    // added. The factor of 2 there is slack; a cost that doubled with every level would go far
    // beyond it.
    measured.push_back(host.measured);
  }
  // Each level adds its own leaves' measurements, no more: the eighth costs what the third did.
  EXPECT_LE(measured[7] - measured[6], 2 * (measured[2] - measured[1]));
}

// Measurements are kept for one layout only: a tree laid out again after a change (a leaf's
// text, a box's size) is measured again.
TEST(LayoutCost, ALayoutAfterAChangeMeasuresAgain) {
  // Kept as a handle on the node inside the tree, so the edits below change the tree that is laid
  // out again.
  auto label = div().id("label").child("short");
  auto root = div().flex_col().items_start().child(
      box("outer").flex_row().p(5).child(box("inner").flex_col().child(label)));
  FixedHost host;
  compute_layout(*root.node(), {400, 300}, host);
  expect_boxes("first", boxes_of(*root.node()), {{"outer", bounds(0, 0, 60, 30)}});

  // The text is a child node of the label. Thirteen characters make 130, plus 10 of padding 140.
  label.node()->children[0]->content = "a longer text";
  compute_layout(*root.node(), {400, 300}, host);
  expect_boxes("longer text", boxes_of(*root.node()),
               {{"outer", bounds(0, 0, 140, 30)}, {"label", bounds(5, 5, 130, 20)}});

  // Now the width changes and the text stays: at 40 px each of the three words takes its own line,
  // "longer" sticking out, so the height is 60 + 10.
  label.w(40);
  compute_layout(*root.node(), {400, 300}, host);
  expect_boxes("narrowed", boxes_of(*root.node()),
               {{"outer", bounds(0, 0, 50, 70)}, {"label", bounds(5, 5, 40, 60)}});
}

// The parent is measured once as wide as the room (its fractions unresolved) and laid out once at
// that width: a box whose maximum is half of it must not be handed the size measured without the
// maximum, a text on one line in a box wrapped to two.
TEST(LayoutCost, AFractionOfTheParentIsMeasuredAgainstTheParentsWidth) {
  // The text is 190 px on one line, exactly the viewport. Half of that is 95, which fits two
  // words, so the box must come out 90 wide and two lines high.
  auto root = div().flex_col().items_start().child(box("parent").flex_col().items_start().child(
      box("half").max_w(relative(0.5f)).child("aaaa bbbb cccc dddd")));
  FixedHost host;
  compute_layout(*root.node(), {190, 300}, host);
  expect_boxes("half of 190", boxes_of(*root.node()), {{"half", bounds(0, 0, 90, 40)}});
}

// Measures the leaf "scene" by laying out a small tree of its own with the same host, as a custom
// element with a scene of its own may: its size is the two boxes of the scene side by side.
class SceneHost : public FixedHost {
 public:
  Size measure_leaf(Node& leaf, std::optional<float> known_w, std::optional<float> known_h,
                    float avail_w, float avail_h) override {
    // Also ends the recursion: the inner tree's text is "ab cd", so measuring it takes this
    // branch.
    if (leaf.content != "scene") {
      return FixedHost::measure_leaf(leaf, known_w, known_h, avail_w, avail_h);
    }
    auto scene = div()
                     .flex_row()
                     .items_start()
                     .child(box("part").child("ab cd"))
                     .child(box("fixed").w(30).h(50));
    // Starts a second layout on the same host while the outer one is still waiting for this leaf's
    // size. The result is 50 + 30 wide and 50 high.
    compute_layout(*scene.node(), {200, 200}, *this);
    auto got = boxes_of(*scene.node());
    return {got["part"].size.width + got["fixed"].size.width, got["fixed"].size.height};
  }
};

TEST(LayoutCost, ALayoutInsideAMeasurementKeepsTheOuterOneIntact) {
  // The scene has a measured sibling on either side, so damage to what was measured before or
  // after it would show. Across: 30 + 10 + 80 + 10 + 20 = 150.
  auto root = div().flex_col().items_start().child(
      box("row")
          .flex_row()
          .gap(10)
          .child(box("a").child("aaa"))
          .child(box("b").flex_col().child(box("inner").flex_row().child("scene")))
          .child(box("c").child("cc")));
  SceneHost host;
  compute_layout(*root.node(), {400, 300}, host);
  expect_boxes("outer", boxes_of(*root.node()),
               {{"row", bounds(0, 0, 150, 50)},
                {"a", bounds(0, 0, 30, 50)},
                {"b", bounds(40, 0, 80, 50)},
                {"inner", bounds(40, 0, 80, 50)},
                {"c", bounds(130, 0, 20, 50)}});
}

// The same through a window: each frame's tree is measured afresh.
TEST(LayoutCost, EachFrameMeasuresItsOwnContent) {
  App app(AppOptions::for_testing());
  std::string text = "short";
  WindowOptions options;
  options.size = {600, 300};
  // The view captures `text` by reference, so the assignment below reaches the next frame without
  // touching the tree.
  Window& window = app.open_window(options, [&](Window&, App& app) {
    return app.new_entity<Probe>([&](Context<Probe>&) {
      return Probe{[&](Window&) {
        return div().size_full().flex_col().items_start().child(
            box("outer").flex_row().child(box("inner").flex_col().child(box("label").child(text))));
      }};
    });
  });
  window.draw_frame();
  // Copied out of the window, because the second frame lays the same id out anew.
  const Bounds before = *window.element_bounds("outer");
  text = "a much longer text than before";
  window.draw_frame();
  const Bounds after = *window.element_bounds("outer");
  // Thirty characters against five. The window measures with its own text and not with FixedHost,
  // so only a rough ratio is checked.
  EXPECT_GT(after.size.width, before.size.width * 3);
  EXPECT_EQ(window.element_bounds("label")->size.width, after.size.width);
}

}  // namespace
}  // namespace kit
