// Text: fonts (Inter and JetBrains Mono), measuring, wrapping, truncation with "…", clamping to
// lines, and shaped glyph runs cached across frames and windows (bounded by a number of entries).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>

#include "kit/geometry.h"
#include "kit/style.h"

namespace kit {

// Text laid out to a width: glyph runs positioned relative to the top-left of the text box.
struct ShapedText {
  std::vector<QGlyphRun> runs;
  Size size;  // the lines' widest natural width and their total height
  int line_count = 0;
};

class TextSystem {
 public:
  TextSystem();
  TextSystem(const TextSystem&) = delete;
  TextSystem& operator=(const TextSystem&) = delete;

  // The font of a style, at the size text is shaped at (scaled to the style's size after).
  QFont font(const TextStyle& style);
  // The width of one line of text without wrapping.
  float advance(const std::string& text, const TextStyle& style);

  // The size of the text's box: at the known width, or as wide as it needs up to the available
  // width (0 asks for the longest word, infinity for one line per paragraph). Text that does
  // not wrap is as wide as its longest line.
  Size measure(const std::string& text, const TextStyle& style, std::optional<float> known_width,
               float available_width);

  // The text shaped for a box of the given width, with the style's wrapping, truncation, line
  // clamp and alignment.
  std::shared_ptr<const ShapedText> shape(const std::string& text, const TextStyle& style,
                                          float width);

  // Called after each frame of any window: once the cache of shaped texts (or of advances) holds
  // a full generation, what was not used since the generation before goes.
  void end_frame();

  // Text is shaped at one size and scaled to its style's: the font of `style` at that size, and
  // the factor from it to the style's size.
  static QFont shaping_font(const TextStyle& style);
  static float shaping_scale(const TextStyle& style) { return style.font_size / kShapingSize; }
  // How far past its box a line may reach before it breaks, in pixels: text measured to fit is
  // not wrapped by the rounding of its box.
  static constexpr float kFitSlack = 0.01f;

 private:
  struct FontEntry {
    QFont font;
    std::unique_ptr<QFontMetricsF> metrics;
  };
  struct Key {
    std::string text;
    uint64_t style;
    float width;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };

  FontEntry& font_entry(const TextStyle& style);
  std::shared_ptr<const ShapedText> shape_uncached(const std::string& text, const TextStyle& style,
                                                   float width);
  static uint64_t style_key(const TextStyle& style, bool with_layout);
  QRawFont raw_font_at(const QRawFont& shaped, float size);

  static constexpr float kShapingSize = 64;
  // Entries per generation: a generation holds the texts of several large windows.
  static constexpr size_t kShapedPerGeneration = 8192;
  static constexpr size_t kAdvancesPerGeneration = 32768;

  std::unordered_map<uint64_t, FontEntry> fonts_;
  std::unordered_map<Key, std::shared_ptr<const ShapedText>, KeyHash> shaped_, shaped_prev_;
  std::unordered_map<Key, float, KeyHash> advances_, advances_prev_;
  std::unordered_map<std::string, QRawFont> raw_fonts_;
};

}  // namespace kit
