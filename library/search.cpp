/*
 * Scores items against a typed query and filters names by it. The query is cut into lower-case
 * words, kept with the joined phrase and the colours some words name. Scoring gives each word the
 * better of its weighted colour strength and its best field weight, drops the item at the first
 * word found nowhere, and adds a bonus when the title holds the whole phrase. Nothing is kept
 * between calls, so build one Query to score many items.
 */
#include "library/search.h"

#include <algorithm>
#include <array>

#include "library/search_detail.h"
#include "library/util/unicode.h"

namespace search {

using detail::ascii_lower;
using detail::Field;
using detail::kColourWeight;
using detail::kFieldCount;
using detail::kFieldWeights;
using detail::kPhraseAtStartBonus;
using detail::kPhraseInsideBonus;

std::vector<std::string> terms(std::string_view query) {
  std::vector<std::string> out;
  detail::any_word(query, [&](std::string_view word, bool ascii) {
    out.push_back(detail::lower_word(word, ascii));
    return false;
  });
  return out;
}

namespace {

bool is_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool is_ascii_word(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x80 && detail::kAsciiWord[static_cast<size_t>(c)];
  });
}

// field_matches for a term of ASCII letters and digits, while the field is
// ASCII (a word begins where a word character follows a non-word one); nothing
// when a character of another kind comes before a match.
std::optional<bool> ascii_field_matches(std::string_view field, std::string_view term) {
  const size_t n = field.size(), m = term.size();
  for (size_t i = 0; i < n; ++i) {
    const char c = field[i];
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    // Once the term no longer fits, the scan still goes on: a later non-ASCII byte must turn the
    // answer into nothing.
    if (ascii_lower(c) != term[0] || i + m > n) continue;
    // The byte before passed the ASCII test in the last round, so it can index the table. For the
    // term "cat", "big cat" matches here and "concat" does not.
    if (i > 0 && detail::kAsciiWord[static_cast<size_t>(field[i - 1])]) continue;
    size_t k = 1;
    while (k < m && ascii_lower(field[i + k]) == term[k]) ++k;
    // The word goes on however it ends: its lower-case form begins with the term.
    if (k == m) return true;
  }
  return false;
}

}  // namespace

// Only the field is put in lower case, so the term must be already: "Cat" would match nothing. An
// empty term skips the ASCII path, which reads term[0], and matches any field that has a word.
bool field_matches(std::string_view field, std::string_view term) {
  if (!term.empty() && is_ascii_word(term))
    if (auto found = ascii_field_matches(field, term)) return *found;
  return detail::any_word(field, [&](std::string_view word, bool ascii) {
    return detail::word_begins(word, ascii, term);
  });
}

Query::Query(std::string_view text) : terms_(search::terms(text)) {
  colours_.reserve(terms_.size());
  for (size_t i = 0; i < terms_.size(); ++i) {
    if (i) phrase_ += ' ';
    phrase_ += terms_[i];
    // One entry per term, empty for ordinary words, so that colour(i) lines up with terms()[i].
    // "Red, cat" gives the phrase "red cat" and a colour for term 0 only.
    colours_.push_back(colour_named(terms_[i]));
  }
}

namespace {

// Whether the ASCII text, taken in lower case, has the phrase at byte offset `at`.
bool ascii_lower_has_at(std::string_view text, std::string_view phrase, size_t at) {
  for (size_t k = 0; k < phrase.size(); ++k)
    if (ascii_lower(text[at + k]) != phrase[k]) return false;
  return true;
}

// The bonus of a title that, in lower case, begins with the phrase or holds it elsewhere.
float phrase_bonus(std::string_view title, std::string_view phrase) {
  // An ASCII title is compared in place, without a lower-case copy. For the phrase "red cat", "Red
  // cats" earns 8, "Big red cat" 4, and "Red, cat" 0 because of the comma.
  if (is_ascii(title)) {
    if (phrase.size() > title.size()) return 0;
    if (ascii_lower_has_at(title, phrase, 0)) return kPhraseAtStartBonus;
    for (size_t at = 1; at + phrase.size() <= title.size(); ++at)
      if (ascii_lower_has_at(title, phrase, at)) return kPhraseInsideBonus;
    return 0;
  }
  const std::string lower = util::unicode::to_lower(title);
  if (lower.starts_with(phrase)) return kPhraseAtStartBonus;
  if (lower.find(phrase) != std::string::npos) return kPhraseInsideBonus;
  return 0;
}

// The item's fields in scoring order, derived ones computed on first use only.
class Fields {
 public:
  Fields(const records::Item& item, const std::vector<std::string>& tag_names)
      : item_(item), tags_(tag_names) {}

  bool matches(Field field, std::string_view term) {
    switch (field) {
      case Field::Title:
        return field_matches(item_.display_title, term);
      case Field::Domain:
        if (!domain_) domain_ = item_.sourceURL ? domain_of(*item_.sourceURL) : std::nullopt;
        return *domain_ && field_matches(**domain_, term);
      case Field::Tags:
        return std::any_of(tags_.begin(), tags_.end(),
                           [&](const std::string& name) { return field_matches(name, term); });
      case Field::Note:
        return item_.note && field_matches(*item_.note, term);
      case Field::FileName:
        if (!file_name_) file_name_ = item_.file_name();
        return *file_name_ && field_matches(**file_name_, term);
      case Field::OcrText:
        return item_.ocrText && field_matches(*item_.ocrText, term);
      case Field::Caption:
        return item_.aiCaption && field_matches(*item_.aiCaption, term);
    }
    return false;
  }

  float colour(const ColourQuery& wanted) {
    if (!palette_) palette_ = item_palette(item_);
    return colour_match(*palette_, wanted).value_or(0.0f);
  }

 private:
  const records::Item& item_;
  const std::vector<std::string>& tags_;
  // The outer optional tells whether the value was worked out yet, the inner one whether the item
  // has it, so a missing domain is looked up only once.
  std::optional<std::optional<std::string>> domain_;
  std::optional<std::optional<std::string>> file_name_;
  std::optional<std::vector<thumbs::Rgb>> palette_;
};

}  // namespace

std::optional<float> score(const records::Item& item, const std::vector<std::string>& tag_names,
                           std::string_view query) {
  return score(item, tag_names, Query(query));
}

std::optional<float> score(const records::Item& item, const std::vector<std::string>& tag_names,
                           const Query& query) {
  if (query.empty()) return 0.0f;
  Fields fields(item, tag_names);
  float total = 0;
  for (size_t i = 0; i < query.terms().size(); ++i) {
    const std::string& term = query.terms()[i];
    float best = 0;
    // The colour comes first because its score shortens the field search: strength 1 gives 7, so
    // only the title at 10 is tried; strength 0.5 gives 3.5, so the fields down to the file name
    // are.
    if (const auto& colour = query.colour(i)) best = kColourWeight * fields.colour(*colour);
    // Fields come in falling weight, so the first one that matches is the best.
    for (size_t f = 0; f < kFieldCount && kFieldWeights[f] > best; ++f) {
      if (fields.matches(static_cast<Field>(f), term)) {
        best = kFieldWeights[f];
        break;
      }
    }
    // Every term must be found. For "red cat", the title "Red cat" and an empty palette make 10 +
    // 10 + 8 = 28.
    if (best == 0) return std::nullopt;
    total += best;
  }
  return total + phrase_bonus(item.display_title, query.phrase());
}

// Splits the query on each call. Word order is free: "re ca" matches "Cats, red".
bool name_matches(std::string_view name, std::string_view query) {
  const std::vector<std::string> words = terms(query);
  return std::all_of(words.begin(), words.end(),
                     [&](const std::string& term) { return field_matches(name, term); });
}

bool name_matches(std::string_view name, const Query& query) {
  return std::all_of(query.terms().begin(), query.terms().end(),
                     [&](const std::string& term) { return field_matches(name, term); });
}

}  // namespace search
