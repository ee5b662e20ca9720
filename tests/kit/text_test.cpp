#include "kit/text.h"

#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>

#include <gtest/gtest.h>

namespace kit {
namespace {

// How far apart two lengths computed along different paths may be and still be the same: the
// rounding of floats, whatever precision the processor computes them in (x87's on i386).
constexpr float kRounding = 1e-3f;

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
  EXPECT_NEAR(text.measure("a\nb\nc", s, std::nullopt, 1e6f).height, 3 * s.line_height_px(),
              kRounding);
}

// The glyphs drawn, in the order of the lines.
std::vector<quint32> glyphs_of(const ShapedText& shaped) {
  std::vector<quint32> glyphs;
  for (const QGlyphRun& run : shaped.runs) {
    for (quint32 g : run.glyphIndexes()) glyphs.push_back(g);
  }
  return glyphs;
}

// Text cut to a number of lines ends its last shown line in "…", whether the cut falls inside a
// paragraph (wrapping) or at a line break (the paragraphs after it hidden); text shown whole
// has none.
TEST(Text, ClampedTextEndsInAnEllipsisWhereverItIsCut) {
  TextSystem text;
  TextStyle s = style(14);
  s.line_height = LineHeight{false, 20};
  s.text_overflow = TextOverflow::Ellipsis;
  const std::string para = "one two three four five six seven eight nine ten eleven twelve";
  const float narrow = text.advance(para, s) / 3;
  struct Case {
    const char* what;
    std::string text;
    int clamp;
    float width;
    // What shows: the lines as they would be laid out unclamped.
    std::string shown;
  };
  const Case cases[] = {
      {"eight lines in three", "Line one\nLine two\nLine three\nLine four\nLine five\nLine six"
                               "\nLine seven\nLine eight",
       3, 1000, "Line one\nLine two\nLine three\u2026"},
      {"a list after its heading", "Groceries\n- eggs\n- milk", 1, 1000, "Groceries\u2026"},
      {"a blank line before the rest", "Dear Ann,\n\nthe ferry", 2, 1000, "Dear Ann,\n\u2026"},
      {"a line ending in spaces", "Ferry times   \n7:15", 1, 1000, "Ferry times\u2026"},
      {"whole lines that fit", "Line one\nLine two", 3, 1000, "Line one\nLine two"},
      {"exactly the lines allowed", "Line one\nLine two\nLine three", 3, 1000,
       "Line one\nLine two\nLine three"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s.line_clamp = c.clamp;
    auto shaped = text.shape(c.text, s, c.width);
    TextStyle whole = s;
    whole.line_clamp = 0;
    auto expected = text.shape(c.shown, whole, c.width);
    EXPECT_EQ(shaped->line_count, expected->line_count);
    EXPECT_EQ(glyphs_of(*shaped), glyphs_of(*expected));
  }

  // Cut inside a paragraph, the last line shown ends in "…" within the width.
  for (const std::string& cut : {para, para + "\nand more", "Title\n" + para}) {
    SCOPED_TRACE(cut);
    s.line_clamp = 2;
    auto shaped = text.shape(cut, s, narrow);
    ASSERT_EQ(shaped->line_count, 2);
    ASSERT_FALSE(shaped->runs.empty());
    const QGlyphRun& last = shaped->runs.back();
    const QList<quint32> ellipsis = last.rawFont().glyphIndexesForString(QString(QChar(0x2026)));
    ASSERT_EQ(ellipsis.size(), 1);
    EXPECT_EQ(last.glyphIndexes().back(), ellipsis.front());
    EXPECT_LE(shaped->size.width, narrow + 0.5f);
  }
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
