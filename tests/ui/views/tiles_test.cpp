// Tiles and list rows: the item menu on a right press, hover, the palette dots, and how tiles of
// every kind look in both themes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <QColor>
#include <QImage>

#include "tile_harness.h"
#include "ui/core/palette.h"
#include "ui/desktop/copy.h"

namespace {

using overlays::MenuTarget;
using overlays::Overlay;

// Thumbnails of the test's own, written as PNG files, with palettes.
class Thumbnails {
 public:
  explicit Thumbnails(fs::path dir) : dir_(std::move(dir)) { fs::create_directories(dir_); }
  void add(const std::string& id, int w, int h, QColor colour,
           std::vector<thumbs::Rgb> palette = {}) {
    const fs::path path = dir_ / (id + ".png");
    write_file(path, png_bytes(w, h, colour));
    auto thumb = std::make_shared<thumbs::Thumb>();
    thumb->path = path;
    thumb->width = static_cast<uint32_t>(w);
    thumb->height = static_cast<uint32_t>(h);
    thumb->palette = std::move(palette);
    memo_->set(id, thumb);
  }
  std::function<void(views::TileCtx&)> adjust() const {
    return [memo = memo_](views::TileCtx& ctx) { ctx.thumbnails = memo; };
  }

 private:
  fs::path dir_;
  std::shared_ptr<model::ThumbMemo> memo_ = std::make_shared<model::ThumbMemo>();
};

TEST_F(TileTest, RightPressOpensTheItemMenuOnTheSelectionOrTheItemAlone) {
  const std::string a = seed_item(records::ItemKind::Text, "A");
  const std::string b = seed_item(records::ItemKind::Text, "B");
  const std::string c = seed_item(records::ItemKind::Text, "C");
  TileHarness harness;
  harness.ids = {a, b, c};
  open_tiles(std::move(harness));
  struct Case {
    const char* name;
    std::string pressed;
    std::vector<std::string> menu;
  };
  const Case cases[] = {
      {"a selected tile keeps the selection", b, {a, b}},
      {"an unselected tile replaces it", c, {c}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    with_shell([&](shell::Shell& s, shell::Shell::Cx&) {
      s.selection = {a, b};
      s.overlays.overlay = {};
    });
    tiles_->draw_frame();
    const kit::Point at = centre("tile-" + k.pressed);
    tiles_->simulate_mouse_down(at, kit::MouseButton::Right);
    tiles_->simulate_mouse_up(at, kit::MouseButton::Right);
    EXPECT_EQ(shell_now().selection, k.menu);
    EXPECT_EQ(shell_now().overlays.overlay,
              Overlay(Overlay::ContextMenu{MenuTarget{MenuTarget::Items{k.menu}}, at}));
  }
}

TEST_F(TileTest, HoverShowsPaletteDotsThatCopyTheirColourWithoutSelecting) {
  const std::string a = seed_item(records::ItemKind::Image, "Sunset");
  const std::string b = seed_item(records::ItemKind::Image, "Sea");
  Thumbnails thumbnails(home_.root() / "thumbs-own");
  thumbnails.add(a, 64, 48, QColor(200, 90, 40), {{255, 128, 0}, {10, 20, 200}});
  TileHarness harness;
  harness.ids = {a, b};
  harness.adjust = thumbnails.adjust();
  open_tiles(std::move(harness));
  with_shell([&](shell::Shell& s, shell::Shell::Cx&) { s.selection = {b}; });

  // No dots until the pointer is over the tile.
  EXPECT_FALSE(tiles_->element_bounds("dot-" + a + "-0"));
  tiles_->simulate_mouse_move(centre("tile-" + a));
  EXPECT_EQ(shell_now().hovered_tile, a);
  tiles_->draw_frame();
  ASSERT_TRUE(tiles_->element_bounds("dot-" + a + "-1"));
  EXPECT_FALSE(tiles_->element_bounds("dot-" + a + "-2"));

  // A click on a dot copies it and neither selects the tile nor starts a drag.
  const kit::Point dot = centre("dot-" + a + "-1");
  tiles_->simulate_mouse_move(dot);
  tiles_->simulate_mouse_down(dot);
  tiles_->simulate_mouse_move(dot + kit::Point{40, 0}, kit::MouseButton::Left);
  EXPECT_EQ(tiles_->active_drag(), nullptr);
  tiles_->simulate_mouse_move(dot, kit::MouseButton::Left);
  tiles_->simulate_mouse_up(dot);
  ASSERT_FALSE(app_.test_platform()->clipboard_writes.empty());
  EXPECT_EQ(app_.test_platform()->clipboard_writes.back().text, "#0A14C8");
  const auto notice = shell_now().shown_notice(app_);
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->text, "Copied #0A14C8");
  EXPECT_EQ(shell_now().selection, (std::vector<std::string>{b}));

  // A clipboard that refuses the write is not reported as a copy.
  app_.test_platform()->refuse_clipboard_writes = true;
  const kit::Point first = centre("dot-" + a + "-0");
  tiles_->simulate_mouse_move(first);
  tiles_->simulate_click(first);
  ASSERT_TRUE(shell_now().shown_notice(app_));
  EXPECT_EQ(shell_now().shown_notice(app_)->text, copy::kCopyFailed);
  app_.test_platform()->refuse_clipboard_writes = false;

  // Leaving clears the hovered tile.
  tiles_->simulate_mouse_move({1200, 740});
  EXPECT_EQ(shell_now().hovered_tile, std::nullopt);
}

// A note tile of three lines' height (112) has room for two whole lines of text under its quote
// mark: the third line is left out, not drawn cut through.
TEST_F(TileTest, NoteTilesShowOnlyWholeLines) {
  const std::string note = seed_item(records::ItemKind::Text, "Groceries");
  ASSERT_TRUE(seed()
                  .set_note(note,
                            "Buy milk, eggs and the good bread from the corner shop before it "
                            "closes at six")
                  .ok());
  TileHarness harness;
  harness.ids = {note};
  harness.tile_h = 112;
  kit::Window& window = open_tiles(std::move(harness));
  const QImage frame = window.draw_frame();
  const theme::Theme t = theme::Theme::dark();
  const QColor card = t.color(palette::kRaisedSurface).to_qcolor();
  const kit::Bounds tile = *window.element_bounds("tile-" + note);
  const float s = static_cast<float>(frame.devicePixelRatio());
  // Pixels of the text column (inside the card's padding) that are not the card's own colour,
  // in the rows [top, bottom) counted from the tile's top.
  const auto ink = [&](float top, float bottom) {
    int n = 0;
    const float left = tile.left() + 2 + 14, right = tile.right() - 2 - 14;
    for (int y = static_cast<int>((tile.top() + top) * s); y < (tile.top() + bottom) * s; ++y)
      for (int x = static_cast<int>(left * s); x < right * s; ++x)
        n += frame.pixelColor(x, y).rgb() != card.rgb();
    return n;
  };
  // The text starts under the border (2), the padding (14), the quote mark (16) and the gap (8).
  constexpr float kText = 40, kLine = 20;
  // A tile 112 high is sized for three lines; the text wraps to four at this width.
  EXPECT_GT(ink(kText + 2 * kLine, kText + 3 * kLine), 0) << "the third line shows";
  EXPECT_EQ(ink(kText + 3 * kLine, 112 - 2), 0) << "no fourth line, whole or cut";
}

// Every kind, with and without a thumbnail, selected or not, in both themes. Set
// VELLORAN_TILE_SHOTS to a folder to keep the pictures.
TEST_F(TileTest, EveryKindDrawsInBothThemes) {
  std::vector<std::string> ids;
  Thumbnails thumbnails(home_.root() / "thumbs-own");
  const auto add = [&](records::ItemKind kind, std::optional<std::string> title,
                       std::optional<std::string> source = std::nullopt) {
    ids.push_back(seed_item(kind, std::move(title), std::move(source)));
    return ids.back();
  };
  thumbnails.add(add(records::ItemKind::Image, "Dunes"), 120, 80, QColor(214, 160, 90),
                 {{214, 160, 90}, {120, 80, 40}, {250, 230, 200}});
  add(records::ItemKind::Image, "Waiting picture");
  thumbnails.add(add(records::ItemKind::Video, "Clip"), 160, 90, QColor(40, 90, 160));
  thumbnails.add(add(records::ItemKind::Link, "A video page", "https://youtube.com/watch?v=x"), 160,
                 90, QColor(30, 140, 90));
  add(records::ItemKind::Link, "Plain page", "https://example.org/page");
  add(records::ItemKind::Text, std::nullopt);  // "Empty note"
  add(records::ItemKind::Text, "Titled note");
  thumbnails.add(add(records::ItemKind::File, "Report.pdf"), 100, 130, QColor(230, 230, 230));
  add(records::ItemKind::Other, "archive.zip");
  add(records::ItemKind::Text, "A title and no note");
  ASSERT_TRUE(
      seed().set_note(ids[6], "Buy milk, eggs and the good bread from the corner shop").ok());
  ASSERT_TRUE(seed().set_favourite({ids[0], ids[4]}, true).ok());

  TileHarness harness;
  harness.ids = ids;
  harness.adjust = thumbnails.adjust();
  kit::Window& window = open_tiles(std::move(harness), {1240, 520});
  with_shell([&](shell::Shell& s, shell::Shell::Cx&) { s.selection = {ids[0], ids[3]}; });

  const char* shots = std::getenv("VELLORAN_TILE_SHOTS");
  for (const bool light : {false, true}) {
    SCOPED_TRACE(light ? "light" : "dark");
    const theme::Theme t = light ? theme::Theme::light() : theme::Theme::dark();
    app_.set_global(t);
    window.draw_frame();
    app_.run_until_idle();  // the pictures decode
    const QImage frame = window.draw_frame();
    if (shots)
      frame.save(QString::fromStdString(std::string(shots) + (light ? "/light.png" : "/dark.png")));
    // The selected tile's border is the accent; an unselected one's is the background.
    const auto pixel = [&](const std::string& id) {
      const kit::Bounds b = *window.element_bounds("tile-" + id);
      return frame.pixelColor(static_cast<int>(b.center().x), static_cast<int>(b.origin.y) + 1);
    };
    const QColor accent = t.color(palette::kAccent).to_qcolor();
    EXPECT_EQ(pixel(ids[0]).rgb(), accent.rgb());
    EXPECT_NE(pixel(ids[1]).rgb(), accent.rgb());
  }
}

}  // namespace
