// Finding items by typing: query terms, item scores, collection-name filtering and colour words.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/records.h"
#include "library/thumbs.h"

namespace search {

// A colour asked for by a query word: an exact colour, or one of the neutral kinds.
struct ColourQuery {
  enum Kind : uint8_t { Rgb, White, Black, Grey };
  Kind kind = Rgb;
  thumbs::Rgb rgb;  // meaningful for Rgb only
  friend bool operator==(const ColourQuery&, const ColourQuery&) = default;
};

// A colour in CIELAB (D65 white point).
struct Lab {
  float l = 0, a = 0, b = 0;
};

// The query split into lower-case words, at every character that is neither a
// letter nor a number. Order and repetitions are kept.
std::vector<std::string> terms(std::string_view query);

// True when some word of the field, in lower case, begins with the term.
bool field_matches(std::string_view field, std::string_view term);

// "white", "black", "grey"/"gray", a six-digit hexadecimal code with at least one
// letter, or one of the named colours (any letter case); nothing otherwise.
std::optional<ColourQuery> colour_named(std::string_view word);

// sRGB to CIELAB, in 32-bit floats.
Lab lab(thumbs::Rgb colour);

// The item's readable palette colours, in order (malformed texts skipped).
std::vector<thumbs::Rgb> item_palette(const records::Item& item);

// How strongly the first five palette colours show the colour, in (0, 1]; nothing
// when none qualifies.
std::optional<float> colour_match(std::span<const thumbs::Rgb> palette, const ColourQuery& colour);

// A query prepared once for scoring many items: its terms, the phrase and the
// colour words among the terms.
class Query {
 public:
  explicit Query(std::string_view text);

  const std::vector<std::string>& terms() const { return terms_; }
  // The terms joined with single spaces.
  const std::string& phrase() const { return phrase_; }
  // The colour named by term i, if it is a colour word.
  const std::optional<ColourQuery>& colour(size_t i) const { return colours_[i]; }
  bool empty() const { return terms_.empty(); }

 private:
  std::vector<std::string> terms_;
  std::string phrase_;
  std::vector<std::optional<ColourQuery>> colours_;
};

// How well the item fits the query; nothing when some term is found nowhere.
// `tag_names` are the names of the item's accepted tags. A query without terms
// gives 0 for every item.
std::optional<float> score(const records::Item& item, const std::vector<std::string>& tag_names,
                           std::string_view query);
std::optional<float> score(const records::Item& item, const std::vector<std::string>& tag_names,
                           const Query& query);

// True when every term of the query begins some word of the name (true without terms).
bool name_matches(std::string_view name, std::string_view query);
bool name_matches(std::string_view name, const Query& query);

// The search texts of many items, prepared once and kept by item handle, so that
// scoring a whole library again for each typed character stays fast. Scores are
// the same as `score` gives.
class Index {
 public:
  struct Hit {
    size_t position;  // in the items the index was built from
    float score;
  };

  Index();
  ~Index();
  Index(Index&&) noexcept;
  Index& operator=(Index&&) noexcept;

  // Describes these items, with the names of each one's accepted tags, in this
  // order. An item whose handle and tag names are as at the last call is not
  // prepared again, and the unchanged runs at both ends of the list keep their
  // entries in place: after a one-item change the work is about one item's.
  void assign(std::span<const records::ItemPtr> items,
              std::span<const std::vector<std::string>> tag_names);
  // The snapshot's items in list order, with the names of `tags_for`. Following
  // the snapshots of one store, the tag names of items whose links share storage
  // with the snapshot described last are not looked up again.
  void assign(const records::Library& library);

  size_t size() const;
  // Position < size().
  const records::ItemPtr& item(size_t position) const;
  std::optional<float> score(size_t position, const Query& query) const;
  // Every matching item with its score, in item order.
  std::vector<Hit> match(const Query& query) const;

 private:
  struct Data;
  // Brings the entries up to the items of `source` (see the implementation).
  template <typename Source>
  void update(const Source& source);

  std::unique_ptr<Data> data_;
};

}  // namespace search
