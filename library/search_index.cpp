#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "library/search.h"
#include "library/search_detail.h"
#include "library/util/unicode.h"

namespace search {

namespace {

constexpr size_t kFields = 7;
constexpr std::array<float, kFields> kFieldWeights = {10, 6, 5, 4, 4, 2, 2};

// Which filter bit stands for a word beginning: its first one, two or three
// bytes, hashed.
struct Key {
  uint8_t length;  // 1, 2 or 3
  uint8_t bit;
};

constexpr std::array<uint8_t, 256> kFirstBits = [] {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    if (c >= 'a' && c <= 'z')
      t[c] = static_cast<uint8_t>(c - 'a');
    else if (c >= '0' && c <= '9')
      t[c] = static_cast<uint8_t>(26 + c - '0');
    else
      t[c] = static_cast<uint8_t>(36 + c % 28);
  }
  return t;
}();

uint8_t hash_bits(uint32_t v) {
  return static_cast<uint8_t>((v * 0x9E3779B1u) >> 24);
}

// The key of the first `length` bytes of a lower-case word or term.
Key key_of(std::string_view s, size_t length) {
  const auto b = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  switch (length) {
    case 1:
      return {1, kFirstBits[b(0)]};
    case 2:
      return {2, hash_bits(uint32_t{b(0)} << 8 | b(1))};
    default:
      return {3, hash_bits(uint32_t{b(0)} << 16 | uint32_t{b(1)} << 8 | b(2))};
  }
}

struct Bits256 {
  std::array<uint64_t, 4> words{};
  void set(uint8_t bit) { words[bit >> 6] |= uint64_t{1} << (bit & 63); }
  bool has(uint8_t bit) const { return words[bit >> 6] >> (bit & 63) & 1; }
};

// Where an item's texts lie in the arena: its title in lower case, then "\0"
// and the lower-case word for every word of every field, the fields in falling
// weight (so the first occurrence of a term is in its best field).
struct Texts {
  size_t begin = 0;
  size_t title = 0;                  // length of the lower-case title
  std::array<size_t, kFields> ends;  // end of each field, from `begin`
};

struct Palette {
  std::array<Lab, detail::kSlotWeights.size()> slots{};
  size_t size = 0;
};

// A query made ready for the index: each term's filter key, "\0"-prefixed
// needle and wanted colour.
struct Prepared {
  struct Term {
    std::string needle;
    Key key;
    std::optional<ColourQuery> colour;
    Lab wanted;
  };
  std::vector<Term> terms;
  std::string_view phrase;

  explicit Prepared(const Query& query) : phrase(query.phrase()) {
    for (size_t i = 0; i < query.terms().size(); ++i) {
      const std::string& text = query.terms()[i];
      Term t;
      t.needle = '\0' + text;
      t.key = key_of(text, std::min<size_t>(text.size(), 3));
      t.colour = query.colour(i);
      if (t.colour && t.colour->kind == ColourQuery::Rgb) t.wanted = lab(t.colour->rgb);
      terms.push_back(std::move(t));
    }
  }
};

// The first position of the needle ("\0" and a term, so at least two bytes) in
// the text, or npos. Compares the needle's first and last bytes at 16 places at
// once and only then the rest.
size_t find_needle(std::string_view text, std::string_view needle) {
  const size_t n = text.size(), m = needle.size();
  if (n < m) return std::string_view::npos;
  const char* s = text.data();
  const auto rest_matches = [&](size_t at) {
    for (size_t k = 1; k + 1 < m; ++k)
      if (s[at + k] != needle[k]) return false;
    return true;
  };
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(needle[0]);
  const __m128i last = _mm_set1_epi8(needle[m - 1]);
  for (; i + m - 1 + 16 <= n; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + m - 1));
    auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
    while (mask) {
      const auto at = i + static_cast<size_t>(__builtin_ctz(mask));
      if (rest_matches(at)) return at;
      mask &= mask - 1;
    }
  }
#endif
  for (; i + m <= n; ++i)
    if (s[i] == needle[0] && s[i + m - 1] == needle[m - 1] && rest_matches(i)) return i;
  return std::string_view::npos;
}

}  // namespace

struct Index::Data {
  std::vector<model::ItemPtr> items;
  std::vector<std::vector<std::string>> tag_names;
  // Word-beginning filters, one array per length so a test reads little memory.
  std::vector<uint64_t> first;
  std::vector<Bits256> two, three;
  std::vector<Palette> palettes;
  std::vector<Texts> texts;
  std::string arena;

  void reserve(size_t n) {
    items.reserve(n);
    tag_names.reserve(n);
    first.reserve(n);
    two.reserve(n);
    three.reserve(n);
    palettes.reserve(n);
    texts.reserve(n);
  }

  bool may_have(size_t i, Key k) const {
    switch (k.length) {
      case 1:
        return first[i] >> k.bit & 1;
      case 2:
        return two[i].has(k.bit);
      default:
        return three[i].has(k.bit);
    }
  }

  // Takes over entry i of the previous index, whose texts stay where they are
  // in the arena.
  void take(Data& from, size_t i) {
    items.push_back(std::move(from.items[i]));
    tag_names.push_back(std::move(from.tag_names[i]));
    first.push_back(from.first[i]);
    two.push_back(from.two[i]);
    three.push_back(from.three[i]);
    palettes.push_back(from.palettes[i]);
    texts.push_back(from.texts[i]);
  }

  // Bytes of the arena that entries use.
  size_t used() const {
    size_t n = 0;
    for (const auto& t : texts) n += t.ends.back();
    return n;
  }

  // Drops the texts of items no longer described.
  void compact() {
    std::string packed;
    packed.reserve(used());
    for (auto& t : texts) {
      const size_t begin = packed.size();
      packed.append(arena, t.begin, t.ends.back());
      t.begin = begin;
    }
    arena = std::move(packed);
  }

  // False when some term that is no colour word begins no word of item i.
  bool may_match(size_t i, const Prepared& query) const {
    for (const auto& term : query.terms)
      if (!term.colour && !may_have(i, term.key)) return false;
    return true;
  }

  // The score of item i, as `search::score` gives it, when `may_match` is true.
  std::optional<float> score(size_t i, const Prepared& query) const {
    if (query.terms.empty()) return 0.0f;
    const Texts& t = texts[i];
    const char* base = arena.data() + t.begin;
    const std::string_view title(base, t.title);
    const std::string_view words(base + t.title, t.ends.back() - t.title);
    float total = 0;
    for (const auto& term : query.terms) {
      float best = 0;
      if (term.colour) {
        const Palette& p = palettes[i];
        best = 7.0f * detail::colour_strength(std::span(p.slots.data(), p.size), *term.colour,
                                              term.wanted);
      }
      if (may_have(i, term.key)) {
        if (const size_t at = find_needle(words, term.needle); at != std::string_view::npos) {
          const auto field =
              std::upper_bound(t.ends.begin(), t.ends.end(), t.title + at) - t.ends.begin();
          best = std::max(best, kFieldWeights[static_cast<size_t>(field)]);
        }
      }
      if (best == 0) return std::nullopt;
      total += best;
    }
    float bonus = 0;
    if (title.starts_with(query.phrase))
      bonus = 8;
    else if (title.find(query.phrase) != std::string_view::npos)
      bonus = 4;
    return total + bonus;
  }

  // Starts loading what scoring item i reads.
  void prefetch_texts(size_t i) const { __builtin_prefetch(&texts[i]); }
  void prefetch_words(size_t i) const {
    const char* p = arena.data() + texts[i].begin;
    __builtin_prefetch(p);
    __builtin_prefetch(p + 64);
  }

  void add(model::ItemPtr item, std::vector<std::string> tags) {
    const model::Item& it = *item;
    Texts t;
    t.begin = arena.size();
    arena += util::unicode::to_lower(it.display_title);
    t.title = arena.size() - t.begin;

    uint64_t f1 = 0;
    Bits256 f2, f3;
    size_t field = 0;
    const auto add_words = [&](std::string_view text) {
      detail::any_word(text, [&](std::string_view word, bool ascii) {
        arena.push_back('\0');
        const size_t start = arena.size();
        if (ascii) {
          arena += word;
          for (size_t k = start; k < arena.size(); ++k) arena[k] = detail::ascii_lower(arena[k]);
        } else {
          arena += util::unicode::to_lower(word);
        }
        const std::string_view lower = std::string_view(arena).substr(start);
        f1 |= uint64_t{1} << key_of(lower, 1).bit;
        if (lower.size() >= 2) f2.set(key_of(lower, 2).bit);
        if (lower.size() >= 3) f3.set(key_of(lower, 3).bit);
        return false;
      });
    };
    const auto end_field = [&] { t.ends[field++] = arena.size() - t.begin; };

    add_words(it.display_title);
    end_field();
    if (it.sourceURL)
      if (auto domain = domain_of(*it.sourceURL)) add_words(*domain);
    end_field();
    for (const auto& name : tags) add_words(name);
    end_field();
    if (it.note) add_words(*it.note);
    end_field();
    if (auto name = it.file_name()) add_words(*name);
    end_field();
    if (it.ocrText) add_words(*it.ocrText);
    end_field();
    if (it.aiCaption) add_words(*it.aiCaption);
    end_field();

    Palette palette;
    for (const auto& text : it.colors) {
      if (palette.size == palette.slots.size()) break;
      if (auto rgb = thumbs::parse_hex(text)) palette.slots[palette.size++] = lab(*rgb);
    }

    items.push_back(std::move(item));
    tag_names.push_back(std::move(tags));
    first.push_back(f1);
    two.push_back(f2);
    three.push_back(f3);
    palettes.push_back(palette);
    texts.push_back(t);
  }
};

Index::Index() : data_(std::make_unique<Data>()) {}
Index::~Index() = default;
Index::Index(Index&&) noexcept = default;
Index& Index::operator=(Index&&) noexcept = default;

namespace {

// About how many arena bytes an item's texts take.
size_t estimated_size(const model::Item& item, const std::vector<std::string>& tag_names) {
  const auto size = [](const std::optional<std::string>& text) { return text ? text->size() : 0; };
  size_t n = 2 * item.display_title.size() + size(item.sourceURL) + size(item.note) +
             size(item.filePath) + size(item.ocrText) + size(item.aiCaption);
  for (const auto& name : tag_names) n += name.size() + 1;
  return n + n / 8;
}

}  // namespace

void Index::assign(std::span<const model::ItemPtr> items,
                   std::span<const std::vector<std::string>> tag_names) {
  static const std::vector<std::string> kNoTags;
  const auto names_of = [&](size_t i) -> const std::vector<std::string>& {
    return i < tag_names.size() ? tag_names[i] : kNoTags;
  };
  if (!data_) data_ = std::make_unique<Data>();  // moved from
  Data& old = *data_;
  // The index holds the handles of the items it describes, so none of them is
  // changed in place and no other item can take the address of one of them.
  std::unordered_map<const model::Item*, size_t> previous;
  previous.reserve(old.items.size());
  for (size_t i = 0; i < old.items.size(); ++i) previous.emplace(old.items[i].get(), i);

  // Which previous entry each item takes over, if any.
  constexpr size_t kNew = SIZE_MAX;
  std::vector<size_t> source(items.size(), kNew);
  std::vector<bool> taken(old.items.size());
  size_t added = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    auto it = previous.find(items[i].get());
    if (it != previous.end() && !taken[it->second] && old.tag_names[it->second] == names_of(i)) {
      source[i] = it->second;
      taken[it->second] = true;
    } else {
      added += estimated_size(*items[i], names_of(i));
    }
  }

  auto next = std::make_unique<Data>();
  next->reserve(items.size());
  next->arena = std::move(old.arena);
  next->arena.reserve(next->arena.size() + added);
  for (size_t i = 0; i < items.size(); ++i) {
    if (source[i] != kNew)
      next->take(old, source[i]);
    else
      next->add(items[i], names_of(i));
  }
  if (next->arena.size() > 2 * next->used() + (size_t{1} << 20)) next->compact();
  data_ = std::move(next);
}

void Index::assign(const model::Library& library) {
  std::vector<model::ItemPtr> items;
  std::vector<std::vector<std::string>> names;
  items.reserve(library.size());
  names.reserve(library.size());
  for (const auto& item : library.items()) {
    items.push_back(item);
    auto& tags = names.emplace_back();
    for (const auto& tag : library.tags_for(item->id)) tags.push_back(tag.name);
  }
  assign(items, names);
}

size_t Index::size() const {
  return data_ ? data_->items.size() : 0;
}

const model::ItemPtr& Index::item(size_t position) const {
  return data_->items[position];
}

std::optional<float> Index::score(size_t position, const Query& query) const {
  const Prepared prepared(query);
  if (!data_->may_match(position, prepared)) return std::nullopt;
  return data_->score(position, prepared);
}

std::vector<Index::Hit> Index::match(const Query& query) const {
  if (!data_) return {};
  const Data& d = *data_;
  const Prepared prepared(query);
  // First the items that pass the filters, reading the filters in order; then
  // the texts of those, loaded a few items ahead of their use.
  std::vector<size_t> candidates;
  for (size_t i = 0; i < d.items.size(); ++i)
    if (d.may_match(i, prepared)) candidates.push_back(i);
  constexpr size_t kAhead = 8;
  std::vector<Hit> hits;
  for (size_t k = 0; k < candidates.size(); ++k) {
    if (k + 2 * kAhead < candidates.size()) d.prefetch_texts(candidates[k + 2 * kAhead]);
    if (k + kAhead < candidates.size()) d.prefetch_words(candidates[k + kAhead]);
    if (auto s = d.score(candidates[k], prepared)) hits.push_back({candidates[k], *s});
  }
  return hits;
}

}  // namespace search
