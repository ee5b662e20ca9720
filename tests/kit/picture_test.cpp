/*
 * Checks that a drawing recorded once and replayed looks as if it had been painted directly.
 * Inside a paint_canvas callback, record keeps the drawing for that painter's transform, fits
 * tells whether the kept drawing suits a painter, and draw lays it down. A Picture has to be
 * recorded before it fits, and a change of scale or offset makes it unfit again.
 */
#include "kit/picture.h"

#include <functional>

#include <QImage>
#include <QPainterPath>

#include <gtest/gtest.h>

#include "canvas.h"
#include "kit/app.h"
#include "kit/paint.h"

namespace kit {
namespace {

constexpr Size kPictureCanvas{96, 64};
const Bounds kArea{{8, 4}, {80, 56}};

// Antialiased curves, a gradient, and a translucent layer over it.
void draw_shapes(Painter& p) {
  QPainterPath oval;
  oval.addEllipse(QPointF(40.3, 30.7), 25.2, 18.9);
  p.fill_path(oval, linear_gradient(180, {hsla(0.6f, 0.5f, 0.5f, 0.9f), 0},
                                    {hsla(0.1f, 0.7f, 0.4f, 1), 1}));
  QPainterPath box;
  box.addRoundedRect(QRectF(20.5, 10.25, 50, 30), 12, 12);
  p.fill_path(box, hsla(0, 0, 0, 0.3f));
}

// Fixes the canvas size for the tests here; the call is qualified so that it names the function in
// kit and not this one.
QImage paint_canvas(App& app, float scale, Point shift,
                    const std::function<void(Painter&)>& paint) {
  return kit::paint_canvas(app, kPictureCanvas, scale, shift, paint);
}

TEST(Picture, DrawsWhatPaintingDirectlyWouldAtAnyScaleAndOffset) {
  App app(AppOptions::for_testing());
  struct Case {
    float scale;
    Point shift;
  };
  for (const Case c : {Case{1, {0, 0}}, Case{2, {0.25f, 0.5f}}, Case{1.5f, {3.3f, -1.7f}}}) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", shift " << c.shift.x);
    const QImage direct = paint_canvas(app, c.scale, c.shift, draw_shapes);
    Picture picture;
    const QImage recorded = paint_canvas(app, c.scale, c.shift, [&](Painter& p) {
      EXPECT_FALSE(picture.fits(p));
      picture.record(app, p, kArea, draw_shapes);
      EXPECT_TRUE(picture.fits(p));
      picture.draw(p);
    });
    // Layers composed apart and then laid over the backdrop round a little differently.
    EXPECT_LE(largest_difference(direct, recorded), 2);
    // A later frame with the same transform blits the kept drawing.
    const QImage again = paint_canvas(app, c.scale, c.shift, [&](Painter& p) {
      ASSERT_TRUE(picture.fits(p));
      picture.draw(p);
    });
    EXPECT_EQ(again, recorded);
    // Another scale or place on the device does not fit.
    paint_canvas(app, c.scale * 2, c.shift, [&](Painter& p) { EXPECT_FALSE(picture.fits(p)); });
    // The scale is unchanged here: a move by one whole unit is enough to make the drawing unfit.
    paint_canvas(app, c.scale, c.shift + Point{1, 0},
                 [&](Painter& p) { EXPECT_FALSE(picture.fits(p)); });
  }
}

TEST(Picture, KeepsNothingOutsideItsArea) {
  App app(AppOptions::for_testing());
  Picture picture;
  // The callback fills all 96 columns but the area ends at x 30, so x 10 turns red and x 60 keeps
  // the canvas's backdrop.
  const QImage image = paint_canvas(app, 1, {0, 0}, [&](Painter& p) {
    picture.record(app, p, Bounds{{0, 0}, {30, 64}}, [](Painter& q) {
      q.fill(Bounds{{0, 0}, kPictureCanvas}, hsla(0, 1, 0.5f, 1));
    });
    picture.draw(p);
  });
  EXPECT_EQ(image.pixelColor(10, 10), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(60, 10), QColor(30, 40, 50));
  picture.clear();
  EXPECT_TRUE(picture.empty());
}

}  // namespace
}  // namespace kit
