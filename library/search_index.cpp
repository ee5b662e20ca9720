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

using detail::Field;
using detail::kFieldCount;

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
  std::array<size_t, kFieldCount> ends;  // end of each field, from `begin`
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

// The prepared form of one item: its word-beginning filters, palette and texts.
struct Entry {
  uint8_t part = 0;  // of the tag-link map that holds the item's links
  uint64_t first = 0;
  Bits256 two, three;
  Palette palette;
  Texts texts;
};

struct Index::Data {
  std::vector<records::ItemPtr> items;
  std::vector<std::vector<std::string>> tag_names;
  // Word-beginning filters, one array per length so a test reads little memory.
  std::vector<uint64_t> first;
  std::vector<Bits256> two, three;
  std::vector<Palette> palettes;
  std::vector<Texts> texts;
  std::vector<uint8_t> parts;
  std::string arena;
  size_t live = 0;  // bytes of the arena that entries use
  // The tag links and tags of the snapshot last described, when it was one.
  std::optional<util::CowTextMap<std::vector<records::TagLink>>> links;
  std::vector<records::Tag> tags;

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

  Entry entry(size_t i) const {
    return {parts[i], first[i], two[i], three[i], palettes[i], texts[i]};
  }

  void push(records::ItemPtr item, std::vector<std::string> tags, const Entry& e) {
    items.push_back(std::move(item));
    tag_names.push_back(std::move(tags));
    first.push_back(e.first);
    two.push_back(e.two);
    three.push_back(e.three);
    palettes.push_back(e.palette);
    texts.push_back(e.texts);
    parts.push_back(e.part);
  }

  void reserve(size_t n) {
    items.reserve(n);
    tag_names.reserve(n);
    first.reserve(n);
    two.reserve(n);
    three.reserve(n);
    palettes.reserve(n);
    texts.reserve(n);
    parts.reserve(n);
  }

  // Puts the entries of `with` in place of the `count` entries from `at` on.
  void replace(size_t at, size_t count, Data&& with) {
    splice(items, at, count, with.items);
    splice(tag_names, at, count, with.tag_names);
    splice(first, at, count, with.first);
    splice(two, at, count, with.two);
    splice(three, at, count, with.three);
    splice(palettes, at, count, with.palettes);
    splice(texts, at, count, with.texts);
    splice(parts, at, count, with.parts);
  }

  template <typename T>
  static void splice(std::vector<T>& v, size_t at, size_t count, std::vector<T>& with) {
    const auto pos = v.begin() + static_cast<std::ptrdiff_t>(at);
    const size_t common = std::min(count, with.size());
    std::move(with.begin(), with.begin() + static_cast<std::ptrdiff_t>(common), pos);
    if (count > common) {
      v.erase(pos + static_cast<std::ptrdiff_t>(common), pos + static_cast<std::ptrdiff_t>(count));
    } else {
      v.insert(pos + static_cast<std::ptrdiff_t>(common),
               std::make_move_iterator(with.begin() + static_cast<std::ptrdiff_t>(common)),
               std::make_move_iterator(with.end()));
    }
  }

  // Drops the texts of items no longer described.
  void compact() {
    std::string packed;
    packed.reserve(live);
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
        best = detail::kColourWeight * detail::colour_strength(std::span(p.slots.data(), p.size), *term.colour,
                                              term.wanted);
      }
      if (may_have(i, term.key)) {
        if (const size_t at = find_needle(words, term.needle); at != std::string_view::npos) {
          const auto field =
              std::upper_bound(t.ends.begin(), t.ends.end(), t.title + at) - t.ends.begin();
          best = std::max(best, detail::kFieldWeights[static_cast<size_t>(field)]);
        }
      }
      if (best == 0) return std::nullopt;
      total += best;
    }
    float bonus = 0;
    if (title.starts_with(query.phrase))
      bonus = detail::kPhraseAtStartBonus;
    else if (title.find(query.phrase) != std::string_view::npos)
      bonus = detail::kPhraseInsideBonus;
    return total + bonus;
  }

  // Starts loading what scoring item i reads.
  void prefetch_texts(size_t i) const { __builtin_prefetch(&texts[i]); }
  void prefetch_words(size_t i) const {
    const char* p = arena.data() + texts[i].begin;
    __builtin_prefetch(p);
    __builtin_prefetch(p + 64);
  }

  // Prepares the item, its texts appended to the arena.
  Entry prepare(const records::Item& it, const std::vector<std::string>& tags) {
    Entry e;
    Texts& t = e.texts;
    t.begin = arena.size();
    arena += util::unicode::to_lower(it.display_title);
    t.title = arena.size() - t.begin;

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
        e.first |= uint64_t{1} << key_of(lower, 1).bit;
        if (lower.size() >= 2) e.two.set(key_of(lower, 2).bit);
        if (lower.size() >= 3) e.three.set(key_of(lower, 3).bit);
        return false;
      });
    };
    for (size_t f = 0; f < kFieldCount; ++f) {
      switch (static_cast<Field>(f)) {
        case Field::Title:
          add_words(it.display_title);
          break;
        case Field::Domain:
          if (it.sourceURL)
            if (auto domain = domain_of(*it.sourceURL)) add_words(*domain);
          break;
        case Field::Tags:
          for (const auto& name : tags) add_words(name);
          break;
        case Field::Note:
          if (it.note) add_words(*it.note);
          break;
        case Field::FileName:
          if (auto name = it.file_name()) add_words(*name);
          break;
        case Field::OcrText:
          if (it.ocrText) add_words(*it.ocrText);
          break;
        case Field::Caption:
          if (it.aiCaption) add_words(*it.aiCaption);
          break;
      }
      t.ends[f] = arena.size() - t.begin;
    }

    for (const auto& text : it.colors) {
      if (e.palette.size == e.palette.slots.size()) break;
      if (auto rgb = thumbs::parse_hex(text)) e.palette.slots[e.palette.size++] = lab(*rgb);
    }
    live += t.ends.back();
    return e;
  }
};

Index::Index() : data_(std::make_unique<Data>()) {}
Index::~Index() = default;
Index::Index(Index&&) noexcept = default;
Index& Index::operator=(Index&&) noexcept = default;

namespace {

// About how many arena bytes an item's texts take.
size_t estimated_size(const records::Item& item, const std::vector<std::string>& tag_names) {
  const auto size = [](const auto& text) { return text ? text->size() : 0; };
  size_t n = 2 * item.display_title.size() + size(item.sourceURL) + size(item.note) +
             size(item.filePath) + size(item.ocrText) + size(item.aiCaption);
  for (const auto& name : tag_names) n += name.size() + 1;
  return n + n / 8;
}

// Items given as two lists.
struct ListSource {
  std::span<const records::ItemPtr> items;
  std::span<const std::vector<std::string>> tag_names;

  size_t size() const { return items.size(); }
  const records::ItemPtr& item(size_t i) const { return items[i]; }
  const std::vector<std::string>& names(size_t i) const {
    static const std::vector<std::string> kNone;
    return i < tag_names.size() ? tag_names[i] : kNone;
  }
  uint8_t part(size_t) const { return 0; }
  bool same_names(size_t i, const std::vector<std::string>& names, uint8_t) const {
    return this->names(i) == names;
  }
};

// The items of a snapshot, each with the names of its accepted tags (as `tags_for`).
// `seen` are the tag links and tags behind the names of the index's entries, if
// they came from a snapshot.
using Links = util::CowTextMap<std::vector<records::TagLink>>;
static_assert(Links::kShards <= 256);

class LibrarySource {
 public:
  LibrarySource(const records::Library& library, const std::optional<Links>& seen_links,
                const std::vector<records::Tag>& seen_tags)
      : library_(library) {
    items_.reserve(library.size());
    library.items().for_each([&](const records::ItemPtr& item) { items_.push_back(&item); });
    names_.reserve(library.tags().size());
    for (const auto& tag : library.tags()) names_.try_emplace(tag.id, &tag.name);
    if (seen_links && seen_tags == library.tags())
      for (size_t p = 0; p < Links::kShards; ++p)
        shared_[p] = library.links().shares_part(p, *seen_links);
  }

  size_t size() const { return items_.size(); }
  const records::ItemPtr& item(size_t i) const { return *items_[i]; }
  std::vector<std::string> names(size_t i) const {
    std::vector<std::string> out;
    each_name(i, [&](const std::string& name) {
      out.push_back(name);
      return true;
    });
    return out;
  }
  uint8_t part(size_t i) const { return static_cast<uint8_t>(Links::part_of(item(i)->id)); }
  // `names` are those of item i when the index last described it, with its links
  // in `part` of the map.
  bool same_names(size_t i, const std::vector<std::string>& names, uint8_t part) const {
    // The item's links are those seen before when their part of the map is shared.
    if (shared_[part]) return true;
    size_t k = 0;
    const bool same = each_name(
        i, [&](const std::string& name) { return k < names.size() && names[k++] == name; });
    return same && k == names.size();
  }

 private:
  // Calls f(name) for each tag name of item i while f returns true; false when it stopped.
  template <typename F>
  bool each_name(size_t i, F&& f) const {
    const auto* links = library_.links_of(item(i)->id);
    if (!links) return true;
    for (const auto& link : *links) {
      auto found = names_.find(link.tagId);
      if (found != names_.end() && !f(*found->second)) return false;
    }
    return true;
  }

  const records::Library& library_;
  std::vector<const records::ItemPtr*> items_;
  std::unordered_map<std::string_view, const std::string*> names_;  // tag id → name
  std::array<bool, Links::kShards> shared_{};  // parts of the links seen before
};

}  // namespace

template <typename Source>
void Index::update(const Source& src) {
  if (!data_) data_ = std::make_unique<Data>();  // moved from
  Data& d = *data_;
  const size_t n = src.size(), old_n = d.items.size();
  const auto same = [&](size_t i, size_t j) {
    return src.item(i) == d.items[j] && src.same_names(i, d.tag_names[j], d.parts[j]);
  };
  size_t head = 0;
  while (head < n && head < old_n && same(head, head)) ++head;
  size_t tail = 0;
  while (tail < n - head && tail < old_n - head && same(n - 1 - tail, old_n - 1 - tail)) ++tail;
  if (head == n && head == old_n) return;

  // The replaced part: entries of the same items may still be reused. The index
  // holds the handles of the items it describes, so no other item can take the
  // address of one of them.
  const size_t old_end = old_n - tail;
  std::unordered_map<const records::Item*, size_t> previous;
  previous.reserve(old_end - head);
  for (size_t j = head; j < old_end; ++j) previous.emplace(d.items[j].get(), j);
  std::vector<bool> taken(old_end - head);

  if (old_n == 0) {
    size_t bytes = 0;
    for (size_t i = 0; i < n; ++i) bytes += estimated_size(*src.item(i), src.names(i));
    d.arena.reserve(bytes);
  }
  Data mid;
  mid.reserve(n - tail - head);
  for (size_t i = head; i < n - tail; ++i) {
    const records::ItemPtr& item = src.item(i);
    auto found = previous.find(item.get());
    if (found != previous.end() && !taken[found->second - head] &&
        src.same_names(i, d.tag_names[found->second], d.parts[found->second])) {
      const size_t j = found->second;
      taken[j - head] = true;
      mid.push(item, std::move(d.tag_names[j]), d.entry(j));
    } else {
      std::vector<std::string> names = src.names(i);
      Entry e = d.prepare(*item, names);
      e.part = src.part(i);
      mid.push(item, std::move(names), e);
    }
  }
  for (size_t j = head; j < old_end; ++j)
    if (!taken[j - head]) d.live -= d.texts[j].ends.back();
  d.replace(head, old_end - head, std::move(mid));
  if (d.arena.size() > 2 * d.live + (size_t{1} << 20)) d.compact();
}

void Index::assign(std::span<const records::ItemPtr> items,
                   std::span<const std::vector<std::string>> tag_names) {
  update(ListSource{items, tag_names});
  data_->links.reset();
}

void Index::assign(const records::Library& library) {
  if (!data_) data_ = std::make_unique<Data>();
  update(LibrarySource(library, data_->links, data_->tags));
  data_->links = library.links();
  data_->tags = library.tags();
}

size_t Index::size() const {
  return data_ ? data_->items.size() : 0;
}

const records::ItemPtr& Index::item(size_t position) const {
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
