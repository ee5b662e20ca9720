#include "kit/paint.h"

#include <QPainterPath>

#include <gtest/gtest.h>

#include "canvas.h"
#include "kit/app.h"

namespace kit {
namespace {

constexpr Size kCanvas{120, 90};

// The border as one shape: the rounded outline less the rounded inside.
void border_as_one_shape(Painter& p, const Bounds& b, const Edges<float>& w, const Hsla& color,
                         const Corners<float>& radii) {
  const Corners<float> outer = clamp_radii(radii, b.size);
  const Bounds inner{{b.left() + w.left, b.top() + w.top},
                     {b.size.width - w.left - w.right, b.size.height - w.top - w.bottom}};
  const Corners<float> in{std::max(0.f, outer.top_left - std::max(w.left, w.top)),
                          std::max(0.f, outer.top_right - std::max(w.right, w.top)),
                          std::max(0.f, outer.bottom_right - std::max(w.right, w.bottom)),
                          std::max(0.f, outer.bottom_left - std::max(w.left, w.bottom))};
  QPainterPath path = rounded_rect_path(b, outer);
  path.addPath(rounded_rect_path(inner, in));
  path.setFillRule(Qt::OddEvenFill);
  p.fill_path(path, color);
}

// Borders are drawn in pieces (corners and edges); the pieces meet on device pixels, so the
// border looks as the one shape would, at any scale and offset, in translucent colours too.
TEST(Paint, BordersLookAsOneShape) {
  App app(AppOptions::for_testing());
  struct Case {
    Bounds bounds;
    Edges<float> widths;
    Corners<float> radii;
    float scale;
    Point shift;
  };
  const Case cases[] = {
      {{{10, 8}, {100, 74}}, Edges<float>::all(1), Corners<float>::all(11), 1, {0, 0}},
      {{{10.5f, 8.25f}, {99.3f, 70.6f}},
       Edges<float>::all(1),
       Corners<float>::all(7),
       1.25f,
       {0.3f, 0.6f}},
      {{{6, 5}, {28, 28}}, Edges<float>::all(1), Corners<float>::all(14), 2, {0, 0}},
      {{{12, 10}, {90, 60}}, Edges<float>::all(2), Corners<float>::all(0), 1.5f, {0, 0}},
      {{{12, 10}, {90, 60}}, {0, 0, 1, 0}, Corners<float>::all(0), 1, {0, 0}},
      {{{12, 10}, {90, 60}}, {1, 3, 2, 4}, {12, 0, 3, 20}, 1, {0.5f, 0}},
      {{{12, 10}, {90, 60}}, Edges<float>::all(6), Corners<float>::all(4), 2, {0, 0}},
  };
  for (const Hsla& color : {hsla(0.6f, 0.8f, 0.6f, 1), hsla(0, 0, 1, 0.16f)}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "border at " << c.bounds.left() << ", scale " << c.scale
                                      << ", alpha " << color.a);
      const QImage pieces = paint_canvas(app, kCanvas, c.scale, c.shift, [&](Painter& p) {
        p.borders(c.bounds, c.widths, color, c.radii);
      });
      const QImage whole = paint_canvas(app, kCanvas, c.scale, c.shift, [&](Painter& p) {
        border_as_one_shape(p, c.bounds, c.widths, color, c.radii);
      });
      // Pixels on the arcs are covered a few per cent differently; a seam or a missing piece
      // would differ by a quarter of the colour or more.
      EXPECT_LE(largest_difference(pieces, whole), 10);
    }
  }
}

// Lines of a long text outside the clip are left out; those the clip cuts through are drawn.
TEST(Paint, TextInAShortBoxDrawsTheLinesTheBoxShows) {
  App app(AppOptions::for_testing());
  TextStyle style;
  style.font_size = 13;
  style.line_height = LineHeight{false, 16};
  const auto shaped = app.text_system().shape(
      "first line\nsecond line\nthird line\nfourth line\nfifth line", style, 100);
  ASSERT_EQ(shaped->line_count, 5);
  const Bounds box{{0, 22.5f}, {kCanvas.width, 20}};
  const QImage whole = paint_canvas(app, kCanvas, 1.5f, {0, 0}, [&](Painter& p) {
    p.text(*shaped, {4, 6}, hsla(0, 0, 1, 1));
  });
  const QImage boxed = paint_canvas(app, kCanvas, 1.5f, {0, 0}, [&](Painter& p) {
    p.push_clip(box);
    p.text(*shaped, {4, 6}, hsla(0, 0, 1, 1));
    p.pop_clip();
  });
  const QRect shown(0, static_cast<int>(box.top() * 1.5f) + 1, whole.width(),
                    static_cast<int>(box.size.height * 1.5f) - 2);
  EXPECT_EQ(whole.copy(shown), boxed.copy(shown));
  EXPECT_NE(whole.copy(shown),
            paint_canvas(app, kCanvas, 1.5f, {0, 0}, [](Painter&) {}).copy(shown))
      << "the box shows text";
}

}  // namespace
}  // namespace kit
