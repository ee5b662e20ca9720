/*
 * Checks the built-in icon set at three levels: the asset source that lists and loads SVG
 * documents by path, the text of those documents, and the pixels they leave in a rendered window.
 * The plain tests need no window. The drawing tests give the app the icon assets, open a window on
 * a view that draws icons under ids such as "star-16", then look up each id's bounds and count or
 * compare pixels inside them in the captured frame. One name list drives most of the checks, so a
 * new icon has to be added there at the same position as in the table.
 */
#include "ui/widgets/icons.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include <gtest/gtest.h>

#include "kit/app.h"
#include "ui/core/theme.h"

namespace {

// The icon names in their fixed order.
// clang-format off
const std::vector<std::string> kNames = {
    "star", "star-bold", "trash-bin-minimalistic", "folder", "gallery", "globe", "plus",
    "magnifer", "more-horizontal", "settings", "alt-arrow-left", "alt-arrow-right",
    "alt-arrow-down", "alt-arrow-up", "info-circle", "close", "arrow-down", "copy", "document",
    "keyboard", "sun", "moon", "list", "tag", "pin", "check", "magic-stick-3", "arrow-up-right",
    "expand-arrows", "collapse-arrows", "split-columns", "clock-circle", "calendar",
    "key-minimalistic", "home", "pen", "heart", "heart-bold", "inbox", "quote", "hand", "cursor",
    "sparkles", "share", "sidebar", "layers", "photo", "zoom-in", "zoom-out", "minus", "fit",
    "clip", "link", "download", "board", "lifebuoy", "book", "cpu", "code", "nodes", "play",
    "pause", "volume", "volume-off"};
// clang-format on

// How far (sum over red, green and blue) a pixel differs from the background to count as ink.
constexpr int kInked = 60;

// The sizes surfaces draw icons at.
constexpr std::array<float, 4> kSizes = {10, 12, 14, 16};

// Keeps the order of the names, because the list checks compare whole vectors and an icon out of
// place fails them.
std::vector<std::string> paths_of(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const auto& name : names) out.push_back("icons/" + name + ".svg");
  return out;
}

TEST(Icons, ListsTheTableInItsOrder) {
  const icons::Assets assets;
  ASSERT_EQ(kNames.size(), icons::kIconCount);
  EXPECT_EQ(assets.list(""), paths_of(kNames));
  EXPECT_EQ(assets.list("icons/"), paths_of(kNames));
  // The prefix is matched against the full path, and matches come back in table order, not
  // alphabetically: "settings" stands before "sun" but after "star-bold".
  EXPECT_EQ(assets.list("icons/s"), paths_of({"star", "star-bold", "settings", "sun",
                                              "split-columns", "sparkles", "share", "sidebar"}));
  EXPECT_EQ(assets.list("icons/volume"), paths_of({"volume", "volume-off"}));
  EXPECT_TRUE(assets.list("icons/x").empty());
  EXPECT_TRUE(assets.list("app-icon").empty());
}

TEST(Icons, LoadsOnlyExactAssetPaths) {
  const icons::Assets assets;
  for (const auto& path : paths_of(kNames)) {
    const auto document = assets.load(path);
    ASSERT_TRUE(document) << path;
    // Borrowed from static data: the same bytes every time.
    EXPECT_EQ(document->data(), assets.load(path)->data()) << path;
  }
  // One name is the start of the other, so a lookup by prefix could return the wrong document
  // here.
  EXPECT_NE(assets.load("icons/star.svg"), assets.load("icons/star-bold.svg"));
  // Near misses of one real path: changed case, a missing extension or folder, one letter more or
  // less, a trailing space, a leading slash. Each must fail, as must the empty path and the bare
  // folder.
  for (const char* path :
       {"icons/STAR.SVG", "icons/star.SVG", "icons/star", "star.svg", "icons/stars.svg",
        "icons/sta.svg", "icons/star.svg ", "/icons/star.svg", "", "icons/"}) {
    EXPECT_FALSE(assets.load(path)) << path;
  }
  // The path is 14 characters long, so a length of 15 takes in the NUL. A comparison that stopped
  // at the NUL, as C string functions do, would wrongly accept it.
  EXPECT_FALSE(assets.load(std::string_view("icons/star.svg\0", 15)));
}

// The drawing conventions every document keeps: view box, current-colour ink, stroke widths.
TEST(Icons, DocumentsFollowTheDrawingConventions) {
  const icons::Assets assets;
  // These are drawn as solid shapes, so the loop checks their fill and skips the stroke rules.
  const std::vector<std::string> filled = {"star-bold", "heart-bold",      "moon", "play", "pause",
                                           "keyboard",  "key-minimalistic"};
  // Only the exceptions are listed; a stroked icon without an entry must use 1.5.
  const std::vector<std::pair<std::string, std::string>> widths = {
      {"plus", "1.75"},           {"folder", "1.75"},
      {"alt-arrow-left", "1.75"}, {"alt-arrow-right", "1.75"},
      {"alt-arrow-down", "1.75"}, {"alt-arrow-up", "1.75"},
      {"expand-arrows", "1.75"},  {"collapse-arrows", "1.75"},
      {"close", "1.25"},          {"check", "1.6"}};
  for (const auto& name : kNames) {
    const std::string document(*assets.load(icons::icon_path(name)));
    SCOPED_TRACE(name);
    // Stroke widths are in view box units, so they scale with the box. At 16 px, 1.6 on the
    // 16-unit box of "check" is 1.6 px wide, while 1.5 on a 24-unit box is 1.5 × 16 / 24 = 1 px.
    const bool small_box = name == "close" || name == "check";
    EXPECT_NE(document.find(small_box ? "viewBox=\"0 0 16 16\"" : "viewBox=\"0 0 24 24\""),
              std::string::npos);
    // A hex colour would stay fixed when the text colour changes. The search also rules out
    // references of the form url(#id).
    EXPECT_EQ(document.find('#'), std::string::npos) << "no colour of its own";
    // Inline styles override presentation attributes in SVG, so one could undo the fill and stroke
    // values checked below.
    EXPECT_EQ(document.find("style="), std::string::npos);
    const bool is_filled = std::find(filled.begin(), filled.end(), name) != filled.end();
    if (is_filled) {
      EXPECT_NE(document.find("fill=\"currentColor\""), std::string::npos);
      continue;
    }
    EXPECT_NE(document.find("fill=\"none\""), std::string::npos);
    EXPECT_NE(document.find("stroke=\"currentColor\""), std::string::npos);
    EXPECT_NE(document.find("stroke-linecap=\"round\""), std::string::npos);
    std::string width = "1.5";
    for (const auto& [n, w] : widths) {
      if (n == name) width = w;
    }
    EXPECT_NE(document.find("stroke-width=\"" + width + "\""), std::string::npos);
  }
}

// A window that draws every icon at every size in one colour, each in a box with an id.
struct Sheet {
  kit::Hsla background;
  kit::Hsla ink;
  std::vector<std::string> names;

  kit::Element render(kit::Window&, kit::Context<Sheet>&) {
    auto sheet = kit::div().size_full().bg(background).p(8).flex().flex_col().gap(6);
    // One group per size, stacked from the top. The lines must be able to wrap: the full set of 64
    // icons at 16 px with gaps of 8 needs 64 × 16 + 63 × 8 = 1528, more than the 1500 wide window
    // the tests open. An icon outside the window would leave no pixels to count.
    for (float size : kSizes) {
      auto line = kit::div().flex().flex_row().flex_wrap().gap(8).items_center();
      for (const auto& name : names) {
        // The id joins name and whole-number size, and the tests rebuild the same string to find
        // the box.
        line.child(icons::icon(name, size)
                       .id(name + "-" + std::to_string(static_cast<int>(size)))
                       .text_color(ink));
      }
      sheet.child(std::move(line));
    }
    return sheet;
  }
};

class IconDrawing : public ::testing::Test {
 protected:
  // The assets are set before a test opens a window, since icon elements carry only a path that is
  // resolved through the app.
  IconDrawing() { app_.set_assets(std::make_shared<icons::Assets>()); }

  kit::Window& open(kit::Hsla background, kit::Hsla ink, std::vector<std::string> names) {
    kit::WindowOptions options;
    options.size = {1500, 180};
    // The callbacks capture this function's parameters by reference and move the names out, so
    // they must run during open_window and only once.
    return app_.open_window(options, [&](kit::Window&, kit::App& app) {
      return app.new_entity<Sheet>([&](kit::Context<Sheet>&) {
        return Sheet{background, ink, std::move(names)};
      });
    });
  }

  // The number of the box's pixels that differ clearly from the background.
  static int inked_pixels(const QImage& frame, const kit::Bounds& box, kit::Hsla background) {
    // Element bounds are in logical units and the frame is in device pixels. At a ratio of 2, a 16
    // unit box covers 32 × 32 pixels.
    const float scale = static_cast<float>(frame.devicePixelRatio());
    const QColor bg = background.to_qcolor();
    int count = 0;
    for (int y = static_cast<int>(box.top() * scale); y < static_cast<int>(box.bottom() * scale);
         ++y) {
      for (int x = static_cast<int>(box.left() * scale); x < static_cast<int>(box.right() * scale);
           ++x) {
        if (distance(frame.pixelColor(x, y), bg) > kInked) ++count;
      }
    }
    return count;
  }

  // Ranges from 0 for equal colours to 765 between black and white; alpha is ignored.
  static int distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
  }

  // The pixel of the box furthest from the background.
  static QColor strongest_pixel(const QImage& frame, const kit::Bounds& box, kit::Hsla background) {
    const float scale = static_cast<float>(frame.devicePixelRatio());
    const QColor bg = background.to_qcolor();
    // Starting from the background means a box with nothing drawn returns the background itself.
    // Ties keep the first pixel found.
    QColor best = bg;
    for (int y = static_cast<int>(box.top() * scale); y < static_cast<int>(box.bottom() * scale);
         ++y) {
      for (int x = static_cast<int>(box.left() * scale); x < static_cast<int>(box.right() * scale);
           ++x) {
        const QColor c = frame.pixelColor(x, y);
        if (distance(c, bg) > distance(best, bg)) best = c;
      }
    }
    return best;
  }

  kit::App app_{kit::AppOptions::for_testing()};
};

TEST_F(IconDrawing, EveryIconDrawsInItsSquareAtEverySize) {
  const theme::Theme dark = theme::Theme::dark();
  const kit::Hsla background = dark.color(palette::kSurface);
  const kit::Hsla ink = dark.color(palette::kStrongText);
  kit::Window& window = open(background, ink, kNames);
  const QImage frame = window.draw_frame();
  for (float size : kSizes) {
    for (const auto& name : kNames) {
      const std::string id = name + "-" + std::to_string(static_cast<int>(size));
      const auto box = window.element_bounds(id);
      ASSERT_TRUE(box) << id;
      // Checks that the flex line neither stretched nor squeezed the icon.
      EXPECT_EQ(box->size, (kit::Size{size, size})) << id;
      EXPECT_GT(inked_pixels(frame, *box, background), 0) << id << " draws nothing";
    }
  }
}

TEST_F(IconDrawing, TakesTheColourItIsGivenAndFillsItsSquare) {
  const kit::Hsla background = kit::white();
  const kit::Hsla red = kit::hsla(0, 1, 0.45f, 1);
  const kit::Hsla blue = kit::hsla(0.62f, 1, 0.45f, 1);
  // The two inks are roughly (230, 0, 0) and (0, 64, 230), about 524 apart by distance(). A pixel
  // within 40 of one is therefore far beyond 150 from the other, and the limits leave room for
  // rounding.
  for (const kit::Hsla ink : {red, blue}) {
    kit::Window& window = open(background, ink, {"close", "check", "minus"});
    const QImage frame = window.draw_frame();
    for (const char* id : {"close-16", "check-16"}) {
      const auto box = *window.element_bounds(id);
      EXPECT_GT(inked_pixels(frame, box, background), 12) << id;
      // Drawn on a 16-unit box, they still reach across most of the 16 px square.
      const auto left_half = kit::Bounds{box.origin, {box.size.width * 0.3f, box.size.height}};
      // Each strip is 0.3 of the width, so at 16 px they cover 0 to 4.8 and 11.2 to 16. If the
      // 16-unit drawing were placed on a 24-unit box, it would end at 16 × 16 / 24 = 10.7 and
      // leave this strip empty.
      const auto right_part = kit::Bounds{{box.left() + box.size.width * 0.7f, box.top()},
                                          {box.size.width * 0.3f, box.size.height}};
      EXPECT_GT(inked_pixels(frame, left_half, background), 0) << id;
      EXPECT_GT(inked_pixels(frame, right_part, background), 0) << id;
    }
    // The full-coverage pixels of the strokes are the ink itself.
    const QColor strongest = strongest_pixel(frame, *window.element_bounds("close-16"), background);
    EXPECT_LT(distance(strongest, ink.to_qcolor()), 40);
    EXPECT_GT(distance(strongest, (ink == red ? blue : red).to_qcolor()), 150);
    window.close();
  }
}

TEST_F(IconDrawing, UnknownNamesKeepTheirSizeAndDrawNothing) {
  const kit::Hsla background = kit::white();
  const kit::Hsla ink = kit::black();
  // The names miss real ones by an extra letter, a missing letter and a capital. The size comes
  // from the element, not the document, so a wrong name leaves a gap of the right size and doesn't
  // shift its neighbours.
  kit::Window& window = open(background, ink, {"stars", "sta", "Star"});
  const QImage frame = window.draw_frame();
  for (const char* id : {"stars-14", "sta-14", "Star-14"}) {
    const auto box = window.element_bounds(id);
    ASSERT_TRUE(box) << id;
    EXPECT_EQ(box->size, (kit::Size{14, 14})) << id;
    EXPECT_EQ(inked_pixels(frame, *box, background), 0) << id;
  }
}

// The contact sheet of the set: every icon at the sizes surfaces use and at 32 px, named, in the
// grey and strong text colours and the accent of a theme.
struct ContactSheet {
  theme::Theme theme;

  kit::Element render(kit::Window&, kit::Context<ContactSheet>&) {
    auto grid = kit::div().flex().flex_row().flex_wrap().gap(6);
    for (size_t i = 0; i < kNames.size(); ++i) {
      auto sizes = kit::div().flex().flex_row().items_end().gap(6).h(34);
      // No colour is set on these, so they take the grey text colour of the surrounding cell. Only
      // the 32 px icon below gets its own.
      for (float size : kSizes) sizes.child(icons::icon(kNames[i], size));
      // Indexes 0, 3, 6 and so on get the accent: "star", "folder", "plus".
      const palette::Role ink = i % 3 == 0 ? palette::kAccent : palette::kStrongText;
      sizes.child(icons::icon(kNames[i], 32).text_color(theme.color(ink)));
      grid.child(kit::div()
                     .flex()
                     .flex_col()
                     .gap(2)
                     .w(176)
                     .p(6)
                     .rounded(6)
                     .bg(theme.color(palette::kRaisedSurface))
                     .text_color(theme.color(palette::kGreyText))
                     .child(std::move(sizes))
                     .child(kit::div().text_size(10).line_height(13).child(kNames[i])));
    }
    return kit::div().size_full().bg(theme.color(palette::kSurface)).p(10).child(std::move(grid));
  }
};

TEST_F(IconDrawing, WritesTheContactSheetsOfBothThemes) {
  for (const auto& [file, theme] : {std::pair{"icons_sheet_dark.png", theme::Theme::dark()},
                                    std::pair{"icons_sheet_light.png", theme::Theme::light()}}) {
    kit::WindowOptions options;
    options.size = {1480, 680};
    kit::Window& window = app_.open_window(options, [&](kit::Window&, kit::App& app) {
      return app.new_entity<ContactSheet>(
          [&](kit::Context<ContactSheet>&) { return ContactSheet{theme}; });
    });
    const QImage frame = window.draw_frame();
    // The only check is that the file could be written; the pictures are for looking at. Qt picks
    // the format from the file extension. VELLORAN_BUILD_DIR has to be a string literal to join
    // with "/".
    EXPECT_TRUE(frame.save(QString::fromStdString(std::string(VELLORAN_BUILD_DIR "/") + file)));
    window.close();
  }
}

TEST(Icons, IconElementNamesItsAssetAndKeepsItsSize) {
  // Reads the element tree directly, with no app or window, so the asset is named but not loaded.
  // The element must stay alive while node refers into it.
  const auto element = icons::icon("magnifer", 13);
  const auto& node = *element.node();
  EXPECT_EQ(node.kind, kit::NodeKind::Svg);
  EXPECT_EQ(node.content, "icons/magnifer.svg");
  EXPECT_EQ(node.style.width, kit::px(13));
  EXPECT_EQ(node.style.height, kit::px(13));
  // With both at 0, a flex parent with too much or too little room leaves the icon square.
  EXPECT_EQ(node.style.grow, 0);
  EXPECT_EQ(node.style.shrink, 0);
}

}  // namespace
