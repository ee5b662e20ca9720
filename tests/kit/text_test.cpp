#include "kit/text.h"

#include <QFontInfo>

#include <gtest/gtest.h>

namespace kit {
namespace {

TextStyle style(float size, int weight = 400) {
  TextStyle s;
  s.font_size = size;
  s.font_weight = weight;
  return s;
}

TEST(Text, FontsAreInterAndJetBrainsMono) {
  TextSystem text;
  TextStyle mono = style(13);
  mono.font_family = FontFamily::Mono;
  EXPECT_EQ(QFontInfo(text.font(style(13))).family(), "Inter");
  EXPECT_EQ(QFontInfo(text.font(mono)).family(), "JetBrains Mono");
}

TEST(Text, FractionalSizesAndWeightsChangeTheWidth) {
  TextSystem text;
  const std::string s = "Favourites and collections";
  float w12 = text.advance(s, style(12.5f));
  float w13 = text.advance(s, style(13));
  EXPECT_LT(w12, w13);
  EXPECT_NEAR(w12 / w13, 12.5 / 13, 0.02);
  EXPECT_GT(text.advance(s, style(13, 700)), w13);
}

TEST(Text, WrapsToTheWidthAndClampsLines) {
  TextSystem text;
  TextStyle s = style(14);
  s.line_height = LineHeight{false, 20};
  const std::string para = "one two three four five six seven eight nine ten eleven twelve";
  float natural = text.advance(para, s);
  Size one = text.measure(para, s, std::nullopt, 1e6f);
  EXPECT_EQ(one.height, 20);
  EXPECT_FLOAT_EQ(one.width, natural);
  Size wrapped = text.measure(para, s, natural / 3, 0);
  EXPECT_GE(wrapped.height, 60);
  EXPECT_EQ(std::fmod(wrapped.height, 20.f), 0);
  // Text shaped at the width it measured stays on one line, whatever the rounding.
  EXPECT_EQ(text.shape(para, s, natural)->line_count, 1);
  s.line_clamp = 2;
  EXPECT_EQ(text.measure(para, s, natural / 3, 0).height, 40);
  // Clamped without an ellipsis, the last line shown is the line as wrapped.
  auto clamped = text.shape(para, s, natural / 3);
  EXPECT_EQ(clamped->line_count, 2);
  EXPECT_LE(clamped->size.width, natural / 3 + 0.5f);
  // The narrowest the text can be is its longest word.
  Size narrowest = text.measure(para, style(14), std::nullopt, 0);
  EXPECT_NEAR(narrowest.width, text.advance("eleven", style(14)), 0.5);
}

TEST(Text, TruncationEndsWithAnEllipsisInsideTheWidth) {
  TextSystem text;
  TextStyle s = style(13);
  s.white_space = WhiteSpace::NoWrap;
  s.text_overflow = TextOverflow::Ellipsis;
  const std::string title = "A rather long title that does not fit";
  auto shaped = text.shape(title, s, 100);
  EXPECT_EQ(shaped->line_count, 1);
  EXPECT_LE(shaped->size.width, 100.5f);
  EXPECT_GT(shaped->size.width, 60);
  // Hard line breaks stay lines.
  EXPECT_EQ(text.measure("a\nb\nc", s, std::nullopt, 1e6f).height, 3 * s.line_height_px());
}

// The cache is the application's: frames of other windows in between (each ending with
// end_frame) do not drop a window's shaped text.
TEST(Text, ShapedTextOutlivesTheFramesOfOtherWindows) {
  TextSystem text;
  auto mine = text.shape("Inbox", style(13), 100);
  for (const char* other : {"Favourites", "Collections", "Tags"}) {
    text.shape(other, style(13), 100);
    text.end_frame();
  }
  EXPECT_EQ(text.shape("Inbox", style(13), 100), mine) << "still cached, not shaped again";
}

}  // namespace
}  // namespace kit
