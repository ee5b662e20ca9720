// Tile heights by kind, thumbnail and column width.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "kit/text.h"
#include "ui/views/tile_card.h"
#include "ui/views/tile_heights.h"

namespace {

struct Case {
  const char* name;
  records::ItemKind kind;
  std::optional<std::pair<uint32_t, uint32_t>> thumb;  // thumbnail width, height
  std::optional<std::pair<float, float>> pixels;       // the item's own size
  std::optional<std::string> note;
  std::string title;
  float width;
  float height;
};

TEST(TileHeights, ByKindThumbnailAndWidth) {
  using K = records::ItemKind;
  // 1000 characters, some of them two-byte: counted as characters, not bytes.
  std::string thousand;
  for (int i = 0; i < 500; ++i) thousand += "é ";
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
      {"short note is one line", K::Text, {}, {}, "Tide tables", "", 216, 72},
      {"note of 1000 characters stops at 7 lines", K::Text, {}, {}, thousand, "", 216, 192},
      {"empty note, long title", K::Text, {}, {}, std::string(), std::string(200, 't'), 216, 72},
      {"no note: the title counts", K::Text, {}, {}, {}, "Ferry times: 7:15, 9:40 and 12:05", 240,
       92},
      {"eight lines stop at 7", K::Text, {}, {}, "1\n2\n3\n4\n5\n6\n7\n8", "", 216, 192},
      {"file with wide thumbnail has a floor", K::File, {{400, 100}}, {}, {}, "", 200, 90},
      {"file with tall thumbnail", K::Other, {{100, 200}}, {}, {}, "", 200, 400},
      {"file without thumbnail", K::File, {}, {{10, 10}}, {}, "", 200, 110},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    records::Item item;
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
      memo.set("item", thumb);
    }
    EXPECT_FLOAT_EQ(views::tile_height(item, memo, c.width), c.height);
  }
}

// A note's tile is as tall as the lines its text takes on the card, so that the card shows it
// whole (up to seven lines), at every column width: its lines as wrapping lays them out.
TEST(TileHeights, ANoteShowsItsWholeTextAtEveryWidth) {
  kit::TextSystem text;
  const kit::TextStyle style = views::note_text_style();
  const std::string notes[] = {
      "Ferry times: 7:15, 9:40 and 12:05",
      "Packing list for the islands: rain coat, boots, a map of the harbour, tide tables and "
      "sandwiches",
      "Call the harbour master about the mooring before Friday",
      "Remember: the museum is closed on Mondays, and the café by the pier only takes cash.",
      "Shopping for the crossing:\n- eggs\n- milk\n- bread",
      "Dear Ann,\n\nthe ferry leaves at nine.",
      "WWW MMM WWW MMM WWW MMM WWW",
      "https://example.com/a/rather/long/address/that/has/no/spaces/at/all",
      "Ünïcödé nötes wïth àccents, ﬁligatures and — dashes — too",
  };
  int taller = 0;
  int counted = 0;
  for (const std::string& note : notes) {
    for (float width = 150; width <= 380; width += 1) {
      SCOPED_TRACE(note + " at " + std::to_string(width));
      records::Item item;
      item.id = "note";
      item.kind = records::ItemKind::Text;
      item.note = note;
      const float height = views::tile_height(item, model::ThumbMemo{}, width);
      const int lines = text.shape(note, style, views::note_text_width(width))->line_count;
      const float whole = 52 + 20 * static_cast<float>(std::clamp(lines, 1, 7));
      // Never shorter than the text; one line taller at most, where kerning the count leaves out
      // would have kept a word on the line above.
      ASSERT_GE(height, whole);
      ASSERT_LE(height, whole + 20);
      taller += height > whole;
      ++counted;
    }
  }
  EXPECT_LT(taller * 20, counted) << taller << " of " << counted << " a line taller";
  // The example that was cut: one line at this width, though it wraps to two.
  records::Item ferry;
  ferry.kind = records::ItemKind::Text;
  ferry.note = notes[0];
  EXPECT_EQ(views::tile_height(ferry, model::ThumbMemo{}, 240), 92);
}

}  // namespace
