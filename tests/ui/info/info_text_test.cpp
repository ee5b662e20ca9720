/*
 * Checks the functions that turn library data into the panel's wording, by plain calls without a
 * window. They cover the line estimate for a picture's text, palette parsing, dates, tag
 * suggestions and the detail rows. Dates are worded in the process's time zone, so the tests that
 * compare them set TZ and call tzset() first.
 */
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/info/info_text.h"

namespace {

using info::wrapped_lines;

// A line takes at least one character however narrow the width, so "abc" at 3 px gives three lines
// rather than a division by zero.
TEST(InfoText, WrappedLinesEstimate) {
  struct Case {
    std::string text;
    float width;
    size_t lines;
  };
  const std::vector<Case> cases = {
      {"", 234, 0},
      {"abcdefghij", 36, 2},          // five characters per line
      {"a\n\nb", 234, 3},             // the empty line counts one
      {"a\r\nb\n", 234, 2},           // CR before LF is the break; a final LF opens no line
      {"abc", 3, 3},                  // narrower than a glyph: one character per line
      {"ab\u4e2dcd", 24, 3},          // one wide character: 12 px glyphs, two per line
      {std::string(33, 'x'), 240, 1},  // 240 / 7.2 = 33.3 per line
      {std::string(34, 'x'), 240, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wrapped_lines(c.text, c.width), c.lines) << c.text << " at " << c.width;
  }
}

TEST(InfoText, PaletteTextsAndLabels) {
  // Leading "#" signs are optional and may repeat, and exactly six hex digits of either case must
  // follow. The last three texts are too short, not hex and too long; they are dropped without an
  // error, leaving three colours in their original order.
  const records::TextList texts{"#00ff7f", "00ff7f", "##A0b1C2", "#fff", "#00ff7g", "#00ff7f0"};
  const std::vector<thumbs::Rgb> colours = info::parse_hex_colour(texts);
  const std::vector<thumbs::Rgb> expected = {{0, 255, 127}, {0, 255, 127}, {0xA0, 0xB1, 0xC2}};
  EXPECT_EQ(colours, expected);
  EXPECT_EQ(info::colour_label(colours[0]), "#00FF7F");
  EXPECT_EQ(info::colour_label(colours[2]), "#A0B1C2");
}

TEST(InfoText, AddedWordingInLocalTimeWithEnglishMonths) {
  const char* old = std::getenv("TZ");
  // Copied before setenv(), which may invalidate the pointer from getenv(). Afterwards the pointer
  // only tells whether TZ was set, so an unset variable is unset again rather than left empty.
  const std::string saved = old ? old : "";
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(info::added_text(records::DateTime{1700000000, 0}), "Nov 14, 2023 at 22:13");
  EXPECT_EQ(info::added_text(records::DateTime{0, 0}), "Jan 1, 1970 at 00:00");
  setenv("TZ", "Asia/Tokyo", 1);
  tzset();
  // Nine hours ahead of UTC, 22:13 becomes 07:13 on the next day, so the date has to follow the
  // zone too.
  EXPECT_EQ(info::added_text(records::DateTime{1700000000, 0}), "Nov 15, 2023 at 07:13");
  if (old) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(InfoText, TagSuggestions) {
  std::vector<records::Tag> library;
  for (const char* name : {"a1", "a2", "Blue sky", "Skate", "a3", "skyline", "a4", "a5", "a6",
                           "a7", "a8"}) {
    library.push_back({std::string("id-") + name, name});
  }
  const std::vector<records::Tag> carried = {{"id-a2", "a2"}};
  using Names = std::vector<std::string>;
  // Spaces around the query and letter case are ignored, and a match may lie anywhere in the name.
  EXPECT_EQ(info::tag_suggestions(library, carried, "  Sky "), (Names{"Blue sky", "skyline"}));
  // Eleven tags less the carried a2 leave ten; the default limit of eight cuts a7 and a8.
  EXPECT_EQ(info::tag_suggestions(library, carried, ""),
            (Names{"a1", "Blue sky", "Skate", "a3", "skyline", "a4", "a5", "a6"}));
  EXPECT_EQ(info::tag_suggestions(library, library, ""), Names{});
  // The limit counts matches, not tags looked at: Blue sky has no "a" and takes up no place.
  EXPECT_EQ(info::tag_suggestions(library, carried, "A", 3), (Names{"a1", "Skate", "a3"}));
}

TEST(InfoText, TitleAndDetails) {
  EXPECT_EQ(info::panel_title(0), "Info");
  EXPECT_EQ(info::panel_title(1), "Info");
  EXPECT_EQ(info::panel_title(3), "Info \u00b7 3 selected");

  setenv("TZ", "UTC", 1);
  tzset();
  records::Item item;
  item.id = "x";
  item.kind = records::ItemKind::Image;
  item.added = records::DateTime{1700000000, 0};
  item.width = 640;  // no height: no dimensions
  item.fileSize = 2047;
  using Rows = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(info::details_of(item), (Rows{{"Size", "2 KB"}, {"Added", "Nov 14, 2023 at 22:13"}}));
  item.height = 480;
  EXPECT_EQ(info::details_of(item).front(),
            (std::pair<std::string, std::string>{"Dimensions", "640 \u00d7 480"}));

  EXPECT_EQ(info::source_of(item), (info::RowText{"home", "On This Computer"}));
  item.sourceURL = "https://www.example.org/a";
  EXPECT_EQ(info::source_of(item), (info::RowText{"globe", "example.org"}));
  // There is an address but no web host to name, so the row falls back to the local wording.
  item.sourceURL = "mailto:someone";
  EXPECT_EQ(info::source_of(item), (info::RowText{"home", "On This Computer"}));
}

}  // namespace
