// Word splitting and colour strength shared by the search functions (not for other modules).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "library/search.h"
#include "library/util/unicode.h"

namespace search::detail {

// The fields a term is looked for in, in falling weight: the first field that holds a term is
// its best one.
enum class Field : uint8_t { Title, Domain, Tags, Note, FileName, OcrText, Caption };
inline constexpr size_t kFieldCount = 7;
inline constexpr std::array<float, kFieldCount> kFieldWeights = {10, 6, 5, 4, 4, 2, 2};
static_assert(static_cast<size_t>(Field::Caption) + 1 == kFieldCount);

inline constexpr float field_weight(Field field) {
  return kFieldWeights[static_cast<size_t>(field)];
}

// A colour term scores this much times its colour strength (0 to 1).
inline constexpr float kColourWeight = 7;
// Added once per item when the title, in lower case, begins with the whole query (terms joined
// by single spaces), or holds it elsewhere.
inline constexpr float kPhraseAtStartBonus = 8;
inline constexpr float kPhraseInsideBonus = 4;

// ASCII bytes that are word characters (letters and digits).
inline constexpr std::array<bool, 128> kAsciiWord = [] {
  std::array<bool, 128> t{};
  for (int c = '0'; c <= '9'; ++c) t[c] = true;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = true;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = true;
  return t;
}();

inline char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Calls f(word, ascii) for every maximal run of word characters of the text, in
// order; `ascii` tells that the word holds ASCII only. Stops and returns true as
// soon as f returns true.
template <typename F>
bool any_word(std::string_view text, F&& f) {
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const auto c = static_cast<unsigned char>(text[i]);
    bool ascii = c < 0x80;
    if (ascii) {
      if (!kAsciiWord[c]) {
        ++i;
        continue;
      }
    } else {
      size_t next = i;
      if (!util::unicode::is_word_character(util::unicode::next_code_point(text, next))) {
        i = next;
        continue;
      }
    }
    const size_t start = i;
    if (ascii)
      ++i;
    else
      util::unicode::next_code_point(text, i);
    while (i < n) {
      const auto d = static_cast<unsigned char>(text[i]);
      if (d < 0x80) {
        if (!kAsciiWord[d]) break;
        ++i;
      } else {
        size_t next = i;
        if (!util::unicode::is_word_character(util::unicode::next_code_point(text, next))) break;
        i = next;
        ascii = false;
      }
    }
    if (f(text.substr(start, i - start), ascii)) return true;
  }
  return false;
}

// The word in lower case (full Unicode mapping).
inline std::string lower_word(std::string_view word, bool ascii) {
  if (!ascii) return util::unicode::to_lower(word);
  std::string out(word);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

// True when the word, in lower case, begins with the term (byte-wise).
inline bool word_begins(std::string_view word, bool ascii, std::string_view term) {
  // ASCII letters lower-case the same whatever follows them, so the ASCII start
  // of a word can be compared without converting the whole word.
  size_t k = 0;
  while (k < term.size() && k < word.size() && static_cast<unsigned char>(word[k]) < 0x80) {
    if (ascii_lower(word[k]) != term[k]) return false;
    ++k;
  }
  if (k == term.size()) return true;
  if (ascii) return false;  // the word is shorter than the term
  return util::unicode::to_lower(word).starts_with(term);
}

// The palette slots that take part in colour matching and their weights.
inline constexpr std::array<float, 5> kSlotWeights = {1.0f, 0.85f, 0.7f, 0.6f, 0.5f};

// The best weighted strength of the colour among the slots (already in Lab, at
// most five, first slot first); 0 when none qualifies. `wanted` is the Lab of an
// Rgb colour.
float colour_strength(std::span<const Lab> slots, const ColourQuery& colour, const Lab& wanted);

}  // namespace search::detail
