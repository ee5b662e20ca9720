// Tile heights by kind, thumbnail and column width.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "ui/shell/shell.h"

namespace {

// Feeds a table of items to Shell::tile_height and compares the result at a given column width.
// Each row builds a fresh Item and a ThumbMemo, filled only if the row has a thumbnail, so no row
// sees another's. An absent note differs from an empty one: without a note the title sets the line
// count, with an empty note it does not.
struct Case {
  const char* name;
  model::ItemKind kind;
  std::optional<std::pair<uint32_t, uint32_t>> thumb;  // thumbnail width, height
  std::optional<std::pair<float, float>> pixels;       // the item's own size
  std::optional<std::string> note;
  std::string title;
  float width;
  float height;
};

TEST(TileHeights, ByKindThumbnailAndWidth) {
  using K = model::ItemKind;
  const std::string sixty(60, 'x');
  // 1000 characters, some of them two-byte: counted as characters, not bytes.
  std::string thousand;
  // Each round adds two characters in three UTF-8 bytes: 1000 characters, 1500 bytes.
  for (int i = 0; i < 500; ++i) thousand += "é ";
  // Picture heights are the width divided by the aspect ratio, rounded: 200 / 2.6 gives 77, 200 /
  // 0.45 gives 444. A link's caption band adds 62, so 100 becomes 162. Notes take 52 plus 20 a
  // line, for one to seven lines: 60 characters at 30 a line are 2 lines, so 92; at width 40, 21
  // characters at 10 a line are 3 lines, so 112.
  const Case cases[] = {
      {"wide picture is held at 2.6", K::Image, {{1000, 100}}, {}, {}, "", 200, 77},
      {"tall picture is held at 0.45", K::Image, {{100, 1000}}, {}, {}, "", 200, 444},
      {"square picture", K::Video, {{300, 300}}, {}, {}, "", 216, 216},
      {"thumbnail of height 0 uses its width", K::Image, {{2, 0}}, {}, {}, "", 200, 100},
      {"picture without thumbnail uses its own size", K::Image, {}, {{400, 200}}, {}, "", 200, 100},
      {"picture with neither is square", K::Image, {}, {}, {}, "", 180, 180},
      {"the thumbnail wins over the item's size",
       K::Image,
       {{100, 100}},
       {{400, 100}},
       {},
       "",
       200,
       200},
      {"link with thumbnail gets its caption band", K::Link, {{200, 100}}, {}, {}, "", 200, 162},
      {"link without thumbnail", K::Link, {}, {{400, 100}}, {}, "", 200, 78},
      {"note of 60 characters", K::Text, {}, {}, sixty, "", 216, 92},
      {"31 characters at 30.97 a line are 2 lines",
       K::Text,
       {},
       {},
       std::string(31, 'x'),
       "",
       223,
       92},
      {"30 characters at 30 a line are 1 line", K::Text, {}, {}, std::string(30, 'x'), "", 216, 72},
      {"note of 1000 characters stops at 7 lines", K::Text, {}, {}, thousand, "", 216, 192},
      {"empty note, long title", K::Text, {}, {}, std::string(), std::string(200, 't'), 216, 72},
      {"no note: the title counts", K::Text, {}, {}, {}, std::string(31, 't'), 216, 92},
      {"narrow note keeps 10 characters a line",
       K::Text,
       {},
       {},
       std::string(21, 'x'),
       "",
       40,
       112},
      {"file with wide thumbnail has a floor", K::File, {{400, 100}}, {}, {}, "", 200, 90},
      {"file with tall thumbnail", K::Other, {{100, 200}}, {}, {}, "", 200, 400},
      {"file without thumbnail", K::File, {}, {{10, 10}}, {}, "", 200, 110},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model::Item item;
    item.id = "item";
    item.kind = c.kind;
    item.note = c.note;
    item.display_title = c.title;
    if (c.pixels) {
      item.width = c.pixels->first;
      item.height = c.pixels->second;
    }
    model::ThumbMemo memo;
    if (c.thumb) {
      auto thumb = std::make_shared<thumbs::Thumb>();
      thumb->width = c.thumb->first;
      thumb->height = c.thumb->second;
      // The key matches item.id above, which ties the thumbnail to the item being measured.
      memo.set("item", thumb);
    }
    EXPECT_FLOAT_EQ(shell::Shell::tile_height(item, memo, c.width), c.height);
  }
}

}  // namespace
