#include "kit/text_lines.h"

#include <algorithm>

#include <QString>

#include "kit/text.h"

namespace kit {

namespace {

// Shaping can set a run of characters a little wider than their advances add up to (kerning,
// contextual forms): each advance counts this much wider, so that the count is never short.
constexpr float kAdvanceMargin = 1.01f;

// Spaces that hold the words beside them together.
bool no_break(char32_t c) {
  return c == QChar::Nbsp || c == 0x2007 || c == 0x202F;
}

// Characters a line may break after, as between the parts of an address or a word with a
// hyphen ("a/b", "rain-coat", "ferry–bus"), unless a digit follows.
bool breaks_after(char32_t c) {
  switch (c) {
    case U'/':
    case U'-':
    case 0x2010:  // hyphen
    case 0x2013:  // en dash
    case 0x2014:  // em dash
      return true;
    default:
      return false;
  }
}

}  // namespace

LineCounter::LineCounter(const TextStyle& style)
    : font_(TextSystem::shaping_font(style)),
      metrics_(std::make_unique<QFontMetricsF>(font_)),
      scale_(TextSystem::shaping_scale(style) * kAdvanceMargin) {
  ascii_.fill(-1);
}

float LineCounter::advance_of(char32_t code) {
  if (code < ascii_.size()) {
    float& known = ascii_[code];
    if (known < 0) known = static_cast<float>(metrics_->horizontalAdvance(QChar(code))) * scale_;
    return known;
  }
  auto [at, added] = others_.try_emplace(code, 0.f);
  if (added) {
    at->second =
        static_cast<float>(metrics_->horizontalAdvance(QString::fromUcs4(&code, 1))) * scale_;
  }
  return at->second;
}

int LineCounter::lines(std::string_view text, float width, int most) {
  const std::lock_guard lock(mutex_);
  // Text in ASCII, the most of it, is read as it is; other text as its code points.
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) return count(text, width, most);
  const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  return count(s.toUcs4(), width, most);
}

template <class Codes>
int LineCounter::count(const Codes& codes, float width, int most) {
  const float limit = width + TextSystem::kFitSlack;
  int total = 1;
  float line = 0;    // the words placed on the current line, with the spaces between them
  float spaces = 0;  // the spaces after the last word placed, counted when a word follows
  bool placed = false;
  word_.clear();
  auto full = [&] { return most > 0 && total >= most; };
  auto next_line = [&] {
    ++total;
    line = 0;
    spaces = 0;
    placed = false;
  };
  // Puts the word read so far on the line, or on the next one; a word wider than a whole line
  // fills lines one character after another.
  auto place = [&] {
    if (word_.empty()) return;
    float width_of_word = 0;
    for (float a : word_) width_of_word += a;
    if (placed && line + spaces + width_of_word <= limit) {
      line += spaces + width_of_word;
    } else {
      if (placed) next_line();
      if (width_of_word <= limit) {
        line = width_of_word;
      } else {
        line = 0;
        for (float a : word_) {
          if (line > 0 && line + a > limit) {
            next_line();
            if (full()) break;
          }
          line += a;
        }
      }
      placed = true;
    }
    spaces = 0;
    word_.clear();
  };
  const auto end = codes.end();
  for (auto at = codes.begin(); at != end && !full(); ++at) {
    const auto code = static_cast<char32_t>(*at);
    if (code == U'\n' || code == QChar::LineSeparator || code == QChar::ParagraphSeparator) {
      place();
      if (!full()) next_line();
    } else if (QChar::isSpace(code) && !no_break(code)) {
      place();
      spaces += advance_of(code);
    } else {
      word_.push_back(advance_of(code));
      const auto next = at + 1;
      if (breaks_after(code) && next != end && !QChar::isDigit(static_cast<char32_t>(*next)) &&
          !QChar::isSpace(static_cast<char32_t>(*next))) {
        place();
      }
    }
  }
  if (!full()) place();
  return most > 0 ? std::min(total, most) : total;
}

}  // namespace kit
