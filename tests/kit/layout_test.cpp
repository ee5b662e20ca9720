#include "kit/layout.h"

#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

namespace kit {
namespace {

// Text of 10 px per character and 20 px per line, wrapping between words.
class FixedHost : public LayoutHost {
 public:
  Size measure_leaf(Node& leaf, std::optional<float> known_w, std::optional<float>, float avail_w,
                    float) override {
    if (leaf.kind != NodeKind::Text) return {};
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
      if (line > 0 && line + 10 + ww > width_limit) {
        ++lines;
        widest = std::max(widest, line);
        line = ww;
      } else {
        line += (line > 0 ? 10 : 0) + ww;
      }
    }
    widest = std::max(widest, line);
    return {known_w ? *known_w : widest, 20.f * static_cast<float>(lines)};
  }
};

void collect(const Node& n, std::map<std::string, Bounds>& out) {
  if (!n.id.empty()) out[n.id] = n.layout.bounds;
  for (auto& c : n.children) collect(*c, out);
}

std::map<std::string, Bounds> lay_out(Element root, Size viewport) {
  FixedHost host;
  compute_layout(*root.node(), viewport, host);
  std::map<std::string, Bounds> out;
  collect(*root.node(), out);
  return out;
}

Element box(const char* id) {
  return div().id(id);
}

struct Case {
  const char* name;
  Size viewport;
  std::function<Element()> build;
  std::map<std::string, Bounds> expect;
};

ScrollHandle& scrolled_handle() {
  static ScrollHandle h;
  return h;
}

TEST(Layout, Table) {
  std::vector<Case> cases = {
      {"row with fixed sizes and a gap, stretched across",
       {400, 100},
       [] { return div().flex_row().gap(10).child(box("a").w(50)).child(box("b").w(60)); },
       {{"a", bounds(0, 0, 50, 100)}, {"b", bounds(60, 0, 60, 100)}}},
      {"grow shares the free space by factor",
       {350, 100},
       [] {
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
         return div()
             .flex_row()
             .child(box("a").flex_grow(1).max_w(100))
             .child(box("b").flex_grow(1));
       },
       {{"a", bounds(0, 0, 100, 100)}, {"b", bounds(100, 0, 200, 100)}}},
      {"grow from a basis",
       {300, 100},
       [] {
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
         for (int i = 0; i < 6; ++i) wrap.child(box(i == 3 ? "fourth" : "").size(70, 30));
         return div().flex_col().child(wrap);
       },
       {{"wrap", bounds(0, 0, 230, 80)}, {"fourth", bounds(0, 50, 70, 30)}}},
      {"absolute with insets on opposite sides and in a corner",
       {400, 300},
       [] {
         return div()
             .child(box("band").absolute().left(10).right(20).top(5).h(50))
             .child(box("corner").absolute().right(0).bottom(0).size(40));
       },
       {{"band", bounds(10, 5, 370, 50)}, {"corner", bounds(360, 260, 40, 40)}}},
      {"negative margins pull siblings over each other",
       {300, 300},
       [] {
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
         return div()
             .flex_row()
             .child(box("a").flex_1().child("xxxxxxxxxxxx"))
             .child(box("b").w(50));
       },
       {{"a", bounds(0, 0, 120, 50)}, {"b", bounds(120, 0, 0, 50)}}},
      {"a flex-1 item with minimum width 0 shrinks",
       {100, 50},
       [] {
         return div()
             .flex_row()
             .child(box("a").flex_1().min_w(0).child("xxxxxxxxxxxx"))
             .child(box("b").w(50));
       },
       {{"a", bounds(0, 0, 50, 50)}, {"b", bounds(50, 0, 50, 50)}}},
      {"align self end and stretch with margins",
       {200, 100},
       [] {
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

  for (auto& c : cases) {
    auto got = lay_out(c.build(), c.viewport);
    for (auto& [id, want] : c.expect) {
      ASSERT_TRUE(got.count(id)) << c.name << ": no element " << id;
      const Bounds& b = got[id];
      EXPECT_EQ(b, want) << c.name << ": " << id << " is (" << b.left() << ", " << b.top() << ", "
                         << b.size.width << ", " << b.size.height << ")";
    }
  }
  EXPECT_EQ(scrolled_handle().max_offset().y, 80);
}

}  // namespace
}  // namespace kit
