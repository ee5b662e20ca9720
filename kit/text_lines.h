// Counting the lines a text wraps to without shaping it, for layouts that need the line counts
// of many texts at many widths (a masonry of note cards sized on every resize), where shaping
// each text would cost too much. The count follows how shaped text wraps (text.h): a line break
// starts a line, lines break at spaces and after a slash or a hyphen, the spaces ending a line
// do not count, a word wider than a line breaks where it overflows, and a line may reach
// `TextSystem::kFitSlack` past its width. Each character counts its own advance and a little
// more (shaping, with its kerning, sets a run wider or narrower than its characters add up to),
// so for text that breaks only at those places the count is never below shaping's, and now and
// then one line above it.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QFont>
#include <QFontMetricsF>

#include "kit/style.h"

namespace kit {

class LineCounter {
 public:
  explicit LineCounter(const TextStyle& style);

  // The lines `text` (UTF-8) takes in a box `width` wide, counted up to `most` (0: all).
  // Empty text is one line. Safe to call from any thread.
  int lines(std::string_view text, float width, int most = 0);

 private:
  // The count over the text's characters, as bytes of ASCII or as code points.
  template <class Codes>
  int count(const Codes& codes, float width, int most);
  // The advance of a character, in pixels of the style.
  float advance_of(char32_t code);

  std::mutex mutex_;
  QFont font_;
  std::unique_ptr<QFontMetricsF> metrics_;
  float scale_ = 1;
  // Advances of ASCII characters (negative: not measured yet) and of others once measured.
  std::array<float, 128> ascii_;
  std::unordered_map<char32_t, float> others_;
  // The advances of the characters of the word being read.
  std::vector<float> word_;
};

}  // namespace kit
