// A small scene drawn headless: a header with an icon, rows with hover styles, and a grid of
// rounded pictures with shadows and truncated captions. The frame is saved as
// kit_demo_scene.png in the build folder.
#include "kit/app.h"

#include <map>
#include <string>

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kit {
namespace {

// The path is filled with currentColor, so the icon has no colour of its own and takes the
// text_color set on the svg element. The test relies on this when it looks for kAccent at the
// icon's centre.
const char* kStar =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill="currentColor" )"
    R"(d="M12 2l2.9 6.6 7.1.6-5.4 4.7 1.6 7-6.2-3.7-6.2 3.7 1.6-7L2 9.2l7.1-.6z"/></svg>)";

// Serves a single icon from memory. The returned view points into a string literal, which lives as
// long as the program, so it cannot dangle. Any other path gives nullopt.
class InlineAssets : public AssetSource {
 public:
  std::optional<std::string_view> load(std::string_view path) const override {
    if (path == "icons/star.svg") return std::string_view(kStar);
    return std::nullopt;
  }
  std::vector<std::string> list(std::string_view) const override { return {"icons/star.svg"}; }
};

const Hsla kSurface = hsla(0.62f, 0.12f, 0.11f, 1);
const Hsla kRaised = hsla(0.62f, 0.12f, 0.15f, 1);
const Hsla kInk = hsla(0, 0, 1, 1);
const Hsla kAccent = hsla(0.58f, 0.9f, 0.6f, 1);
// White at 12 % opacity: laid over a row it lightens whatever is below, which is how the test
// tells a hovered row from its neighbours.
const Hsla kHover = hsla(0, 0, 1, 0.12f);

// The root view's state and the element tree built from it. render() reads `pictures` and
// `clicked` afresh on each call, and the ids it hands out are the names by which the test looks up
// bounds, so renaming one breaks a lookup.
struct Scene {
  std::vector<std::string> pictures;
  // Index of the selected row, or -1 while none is selected; -1 matches no row in the loop below.
  int clicked = -1;

  Element render(Window&, Context<Scene>& cx) {
    // The header must not shrink, or the 52 px on which the positions of the rows and the grid
    // rest would change. The empty flex_1 child takes the spare width and so pushes the pill to
    // the right end.
    auto header = div()
                      .id("header")
                      .flex_row()
                      .items_center()
                      .gap(10)
                      .h(52)
                      .p_x(16)
                      .flex_shrink_0()
                      .bg(kRaised)
                      .border_b(1)
                      .border_color(kInk.with_alpha(0.08f))
                      .child(svg("icons/star.svg").id("icon").size(18).text_color(kAccent))
                      .child(div().text_size(15).font_weight(600).child("Library"))
                      .child(div().flex_1())
                      .child(div()
                                 .id("pill")
                                 .p_x(12)
                                 .p_y(5)
                                 .rounded_full()
                                 .bg(linear_gradient(180, {kAccent, 0}, {kAccent.opacity(0.6f), 1}))
                                 .text_size(12.5f)
                                 .font_weight(500)
                                 .child("Add"));

    // With 8 px of padding, a 2 px gap and rows 32 px high, row i starts 8 + 34 * i px below the
    // top of this column, so row-1 is 42 px down.
    auto rows = div().id("rows").flex_col().w(220).p(8).gap(2).flex_shrink_0();
    const char* names[] = {"All", "Inbox", "Favourites", "Links", "Trash"};
    for (int i = 0; i < 5; ++i) {
      rows.child(div()
                     .id("row-" + std::to_string(i))
                     .flex_row()
                     .items_center()
                     .h(32)
                     .p_x(10)
                     .rounded(8)
                     .cursor_pointer()
                     .hover([](StyleRefinement& s) { s.bg(kHover); })
                     .on_click(cx.listener(
                         [i](Scene& self, const ClickEvent&, Window&, Context<Scene>& cx) {
                           // `i` is captured by value because the listener runs long after the
                           // loop has ended.
                           self.clicked = i;
                           // Changing the field alone draws nothing: the notification asks for the
                           // frame in which the selected row gets its tint.
                           cx.notify();
                         }))
                     .when(clicked == i, [](Element& e) { e.bg(kAccent.with_alpha(0.25f)); })
                     .child(names[i]));
    }

    // min_w(0) lets the grid become narrower than its content, so it keeps to the width left
    // beside the rows and wraps its tiles there.
    auto grid =
        div().id("grid").flex_1().min_w(0).flex_row().flex_wrap().content_start().gap(14).p(16);
    // Each tile is 150 px wide with a fixed 110 px card, and its caption is cut to that width. The
    // picture covers the whole card and therefore carries the same 12 px rounding; without it, its
    // square corners would hide those of the card.
    for (size_t i = 0; i < pictures.size(); ++i) {
      grid.child(
          div()
              .id("tile-" + std::to_string(i))
              .flex_col()
              .gap(6)
              .w(150)
              .child(
                  div()
                      .id("card-" + std::to_string(i))
                      .h(110)
                      .rounded(12)
                      .bg(kRaised)
                      .shadow({{hsla(0, 0, 0, 0.5f), {0, 8}, 18, -2}})
                      .child(
                          img(pictures[i]).id("pic-" + std::to_string(i)).size_full().rounded(12)))
              .child(div()
                         .id("caption-" + std::to_string(i))
                         .truncate()
                         .text_size(12)
                         .text_color(kInk.with_alpha(0.7f))
                         .child("A rather long caption for picture " + std::to_string(i))));
    }

    // The colour and text size set here are inherited by text that sets none itself. The lower
    // part takes the height the header leaves, and min_h(0) keeps tall content from stretching it
    // past the window.
    return div()
        .id("root")
        .size_full()
        .flex_col()
        .bg(kSurface)
        .text_color(kInk)
        .text_size(13)
        .child(header)
        .child(div().flex_row().flex_1().min_h(0).child(rows).child(grid));
  }
};

// Writes a flat picture with a darker circle at the upper right and returns its path. The hue is i
// / 6, so the indexes 0 to 5 give six different colours. At 300 x 220 the picture has exactly the
// proportions of the 150 x 110 card.
std::string write_picture(const QString& dir, int i) {
  QImage img(300, 220, QImage::Format_RGB32);
  QColor base = QColor::fromHsvF(i / 6.0, 0.6, 0.85);
  img.fill(base);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(base.darker(140));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(220, 60), 50, 50);
  // The painter has to finish with the image before the image is saved.
  p.end();
  QString path = dir + QStringLiteral("/pic-%1.png").arg(i);
  img.save(path);
  return path.toStdString();
}

// Takes a point in window coordinates and scales it by the image's device pixel ratio, so the same
// point works on a high-density frame. Fractions are cut off, not rounded.
QColor pixel(const QImage& img, Point p) {
  float s = static_cast<float>(img.devicePixelRatio());
  return img.pixelColor(static_cast<int>(p.x * s), static_cast<int>(p.y * s));
}

// Sum of the differences of the three colour channels, from 0 for equal colours to 765 for black
// against white. Alpha is ignored.
int distance(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
         std::abs(a.blue() - b.blue());
}

// Pictures arrive over several frames, so the test alternates drawing with running the app until
// idle before it looks at any pixel. It then hovers a row, checks layout and colours in one saved
// frame, and ends with a click.
TEST(Scene, RendersHeaderRowsPicturesAndIcon) {
  // Declared before the app, so it is destroyed after it and the picture files exist for as long
  // as the app might read them.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  App app(AppOptions::for_testing());
  app.set_assets(std::make_shared<InlineAssets>());
  std::vector<std::string> pictures;
  for (int i = 0; i < 6; ++i) pictures.push_back(write_picture(dir.path(), i));

  WindowOptions options;
  options.size = {800, 560};
  Window& window = app.open_window(options, [&](Window&, App& app) {
    return app.new_entity<Scene>([&](Context<Scene>&) { return Scene{pictures, -1}; });
  });
  window.draw_frame();  // asks for the pictures
  app.run_until_idle();
  window.draw_frame();  // draws them, asks for scaled copies
  app.run_until_idle();

  auto row1 = window.element_bounds("row-1");
  ASSERT_TRUE(row1);
  // The pointer moves before the frame is drawn, so that the hover style is part of the image
  // examined below.
  window.simulate_mouse_move(row1->center());
  EXPECT_TRUE(window.needs_frame());
  QImage frame = window.draw_frame();
  QString out = QStringLiteral(VELLORAN_BUILD_DIR "/kit_demo_scene.png");
  ASSERT_TRUE(frame.save(out));

  // Bounds.
  EXPECT_EQ(*window.element_bounds("header"), bounds(0, 0, 800, 52));
  // The window's 560 px less the 52 px header leave 508 px.
  EXPECT_EQ(*window.element_bounds("rows"), bounds(0, 52, 220, 508));
  // Padding of 8 px on both sides leaves 220 - 16 = 204 px, and the first row starts at 52 + 8 =
  // 60.
  EXPECT_EQ(*window.element_bounds("row-0"), bounds(8, 60, 204, 32));
  EXPECT_EQ(*window.element_bounds("row-1"), bounds(8, 94, 204, 32));
  EXPECT_EQ(*window.element_bounds("grid"), bounds(220, 52, 580, 508));
  // The height is compared with itself because it depends on the caption's font; only position and
  // width are fixed.
  EXPECT_EQ(*window.element_bounds("tile-0"),
            bounds(236, 68, 150, window.element_bounds("tile-0")->size.height));
  EXPECT_EQ(window.element_bounds("tile-1")->left(), 236 + 150 + 14);
  // Three tiles fit in a line of 548 px: the fourth starts the second line.
  EXPECT_EQ(window.element_bounds("tile-3")->left(), 236);
  EXPECT_EQ(window.element_bounds("tile-3")->top(), window.element_bounds("tile-0")->bottom() + 14);
  EXPECT_EQ(window.element_bounds("caption-0")->size.width, 150);
  EXPECT_EQ(window.element_bounds("icon")->size, (Size{18, 18}));

  // Colours.
  QColor surface = kSurface.to_qcolor();
  QColor raised = kRaised.to_qcolor();
  EXPECT_LT(distance(pixel(frame, {400, 20}), raised), 6);
  // 190 px into a 204 px row is well past the short name, so the sample hits background and not
  // text.
  QColor hovered = pixel(frame, {row1->left() + 190, row1->center().y});
  EXPECT_GT(hovered.lightness(), surface.lightness() + 10) << "the hovered row is lighter";
  auto row2 = *window.element_bounds("row-2");
  EXPECT_LT(distance(pixel(frame, {row2.left() + 190, row2.center().y}), surface), 6)
      << "no hover on the other rows";
  // The first picture's colour at the card's centre (away from the dark circle).
  auto card = *window.element_bounds("card-0");
  // At half scale the circle is centred at (110, 30) in the card with a radius of 25; this point
  // lies at (30, 90), on the plain colour.
  QColor pic = pixel(frame, {card.left() + 30, card.bottom() - 20});
  EXPECT_LT(distance(pic, QColor::fromHsvF(0, 0.6, 0.85)), 12);
  // Rounded corner: the very corner shows the surface, not the picture.
  EXPECT_LT(distance(pixel(frame, {card.left() + 0.5f, card.top() + 0.5f}), surface), 40);
  // The shadow darkens the surface under the card.
  EXPECT_LT(pixel(frame, {card.center().x, card.bottom() + 6}).lightness(), surface.lightness());
  // The icon is drawn in the accent colour.
  auto icon = *window.element_bounds("icon");
  EXPECT_LT(distance(pixel(frame, icon.center()), kAccent.to_qcolor()), 12);

  // A click on a row reaches its listener and draws the selection.
  window.simulate_click(row2.center());
  // Row 2 stores its own index, which also shows that the listeners do not share one loop
  // variable.
  EXPECT_EQ(window.root<Scene>()->read(app).clicked, 2);
  EXPECT_TRUE(window.needs_frame());
}

}  // namespace
}  // namespace kit
