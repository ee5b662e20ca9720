// Scores 100,000 generated items for one- to three-word queries, and compares the
// time with a plain lower-case substring scan over the same texts.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/timing.h"
#include "library/records.h"
#include "library/search.h"
#include "library/util/unicode.h"

namespace {

// The item list, the tag lists and the lower-cased texts all have this length and are matched up
// by index.
constexpr size_t kItems = 100'000;
// Each query runs this many times and its median counts, so a single disturbed round does not
// shift the result.
constexpr int kRounds = 7;

// The most frequent words, in falling frequency.
const std::vector<std::string> kFunctionWords = {"the",  "a",   "of", "and", "in",   "on",
                                                 "with", "for", "to", "at",  "from", "by"};

// Words of titles, notes and captions, spread over the vocabulary below them.
const std::vector<std::string> kContentWords = {
    "new",     "old",     "sunset",   "beach",    "mountain",    "lake",     "river",
    "city",    "street",  "house",    "garden",   "kitchen",     "recipe",   "chocolate",
    "cake",    "bread",   "coffee",   "meeting",  "notes",       "project",  "design",
    "poster",  "logo",    "invoice",  "receipt",  "total",       "payment",  "account",
    "summary", "report",  "trip",     "travel",   "holiday",     "paris",    "london",
    "tokyo",   "berlin",  "photo",    "picture",  "screen",      "shot",     "video",
    "music",   "guitar",  "dog",      "cat",      "bird",        "horse",    "flower",
    "tree",    "forest",  "car",      "bike",     "train",       "plane",    "boat",
    "bridge",  "tower",   "red",      "blue",     "green",       "yellow",   "black",
    "white",   "grey",    "portrait", "woman",    "man",         "child",    "family",
    "friends", "party",   "wedding",  "birthday", "summer",      "winter",   "autumn",
    "spring",  "snow",    "rain",     "sky",      "cloud",       "light",    "night",
    "morning", "evening", "article",  "how",      "why",         "guide",    "tutorial",
    "review",  "best",    "top",      "ideas",    "inspiration", "interior", "furniture",
    "chair",   "table",   "lamp",     "sofa",     "minimal",     "modern",   "vintage",
    "retro",   "classic", "café",     "naïve",    "Zürich",      "résumé",   "東京",
    "Straße",  "ÉCOLE",
};

// Two to four of these are joined into each invented word that fills the vocabulary around the
// real ones.
const std::vector<std::string> kSyllables = {
    "ka",  "lo", "mi", "ra",  "ten", "vo",  "shi", "dor", "pel", "an",  "bru",  "ci",  "fen",
    "gar", "hu", "jo", "kel", "lum", "mor", "nis", "pa",  "qu",  "ros", "sal",  "tur", "ul",
    "ven", "wy", "xo", "zel", "bri", "cla", "dru", "fle", "gri", "pro", "stra", "tre",
};

// Library items from a fixed seed: words drawn with falling frequency (Zipf-like).
class Generator {
 public:
  // A word's position in the vocabulary is its frequency rank, which is why the function words go
  // in first. The hosts and tags are drawn with `word()`, so they can only be made once the
  // vocabulary is complete.
  explicit Generator(uint32_t seed) : rng_(seed) {
    vocabulary_ = kFunctionWords;
    size_t content = 0;
    while (vocabulary_.size() < 5000) {
      // Real words take every sixth rank until they run out: the 12 function words fill 0 to 11,
      // "new" gets 12, "old" 18 and "sunset" 24. This spreads them over frequent and rarer ranks
      // instead of bunching them at the top.
      if (vocabulary_.size() % 6 == 0 && content < kContentWords.size()) {
        vocabulary_.push_back(kContentWords[content++]);
        continue;
      }
      std::string w;
      const size_t n = 2 + next(3);
      for (size_t i = 0; i < n; ++i) w += kSyllables[next(kSyllables.size())];
      vocabulary_.push_back(w);
    }
    static const char* kEnds[] = {".com", ".org", ".net", ".io", ".co.uk", ".de"};
    for (int i = 0; i < 600; ++i)
      hosts_.push_back((next(2) ? "www." : "") + word() + word() + kEnds[next(6)]);
    // Two tags in three are a single word, the rest are two words, so tag names with a space occur
    // too.
    for (int i = 0; i < 200; ++i)
      tags_.push_back(next(3) ? title_word() : title_word() + " " + word());
  }

  // Fills `tag_names` with the item's tags, because scoring takes them apart from the item. All
  // items share one random stream, so adding, removing or reordering a draw here changes every
  // later item and makes timings incomparable with earlier runs.
  records::ItemPtr item(size_t n, std::vector<std::string>& tag_names) {
    records::Item it;
    it.id = "item-" + std::to_string(n);
    it.title = words(2 + next(6), true);
    it.display_title = *it.title;
    if (next(10) < 7)
      it.sourceURL =
          "https://" + hosts_[zipf(hosts_.size())] + "/" + words(1 + next(4), false, '-');
    if (next(10) < 4) it.note = words(5 + next(36), false);
    if (next(10) < 6) {
      it.filePath = "ab/" + words(1 + next(3), false, '-') + (next(2) ? ".jpg" : ".png");
      it.path = "/library/items/" + *it.filePath;
    }
    // A quarter of the items carry 20 to 150 words of this text, the longest field; the second
    // draw decides whether its words are capitalised.
    if (next(4) == 0) it.ocrText = words(20 + next(131), next(2));
    if (next(10) < 6) it.aiCaption = "a photo of " + words(4 + next(10), false);
    if (next(10) < 7)
      for (int i = 0; i < 5; ++i) {
        // Exactly fits '#', six digits and the terminating null; the bound 0x1000000 keeps the
        // number within six hex digits.
        char hex[8];
        std::snprintf(hex, sizeof hex, "#%06x", static_cast<unsigned>(next(0x1000000)));
        it.colors.push_back(hex);
      }
    tag_names.clear();
    // Zero to four tags, drawn independently, so an item can hold the same name twice.
    for (size_t i = next(5); i > 0; --i) tag_names.push_back(tags_[zipf(tags_.size())]);
    return std::make_shared<const records::Item>(std::move(it));
  }

 private:
  // The distribution includes both ends, hence `bound - 1`; a bound of 0 would wrap round to the
  // largest value, so callers must pass at least 1.
  size_t next(size_t bound) { return std::uniform_int_distribution<size_t>(0, bound - 1)(rng_); }
  // An index with probability falling as 1 / (index + 1).
  size_t zipf(size_t size) {
    const double u = std::uniform_real_distribution<double>(0, 1)(rng_);
    // Raising the size to a uniform power spreads draws evenly over the logarithm of the rank.
    // With 5000 words, u = 0.5 gives 70.7, cut to 70, so index 69: half of the draws fall on about
    // the first 70 words. The `min` keeps the index in range at the upper end.
    return std::min(size - 1, static_cast<size_t>(std::pow(static_cast<double>(size), u)) - 1);
  }
  std::string word() { return vocabulary_[zipf(vocabulary_.size())]; }
  std::string title_word() {
    std::string w = word();
    // Only an ASCII first letter is raised; words such as "東京" start with a byte outside a to z
    // and stay whole.
    if (!w.empty() && w[0] >= 'a' && w[0] <= 'z') w[0] = static_cast<char>(w[0] - 'a' + 'A');
    return w;
  }
  std::string words(size_t n, bool title, char sep = ' ') {
    std::string out;
    for (size_t i = 0; i < n; ++i) {
      if (i) out += sep;
      out += title ? title_word() : word();
    }
    return out;
  }

  std::mt19937 rng_;
  std::vector<std::string> vocabulary_;
  std::vector<std::string> hosts_;
  std::vector<std::string> tags_;
};

// The same fields as scoring reads, each lower-cased once.
std::vector<std::string> lower_fields(const records::Item& item,
                                      const std::vector<std::string>& tag_names) {
  // Fields stay separate strings, so a query word cannot match across the border of two fields.
  std::vector<std::string> out;
  auto add = [&](const std::optional<std::string>& text) {
    if (text) out.push_back(util::unicode::to_lower(*text));
  };
  add(item.display_title);
  add(item.sourceURL ? domain_of(*item.sourceURL) : std::nullopt);
  std::string joined;
  for (const auto& name : tag_names) joined += (joined.empty() ? "" : " ") + name;
  // Added even without tags; the empty string then matches nothing, since the scan looks only for
  // non-empty words.
  add(joined);
  add(item.note);
  add(item.file_name());
  add(item.ocrText);
  add(item.aiCaption);
  return out;
}

// The items holding every space-separated word of the query somewhere.
size_t plain_scan(const std::vector<std::vector<std::string>>& items, const std::string& query) {
  const std::string lower = util::unicode::to_lower(query);
  std::vector<std::string> words;
  for (size_t start = 0; start < lower.size();) {
    // Without a further space `find` returns `npos`, cut here to the length. For "red car" the
    // words end at 3 and 7, and the next start, 8, ends the loop.
    size_t end = std::min(lower.find(' ', start), lower.size());
    if (end > start) words.push_back(lower.substr(start, end - start));
    start = end + 1;
  }
  size_t found = 0;
  for (const auto& fields : items) {
    // Each word may be found in a different field. A query without words passes for every item.
    const bool all = std::all_of(words.begin(), words.end(), [&](const std::string& w) {
      return std::any_of(fields.begin(), fields.end(),
                         [&](const std::string& f) { return f.find(w) != std::string::npos; });
    });
    found += all;
  }
  return found;
}

// CPU time of this thread, so that other work on the machine counts less.
double thread_ms() {
  // Work that `f` hands to another thread would not be counted, so whatever is timed must run on
  // the calling thread.
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

template <typename F>
double time_ms(F&& f) {
  const double start = thread_ms();
  f();
  return thread_ms() - start;
}

}  // namespace

int main() {
  Generator gen(20240611);
  std::vector<records::ItemPtr> items;
  // Sized in advance because `item` writes each tag list in place.
  std::vector<std::vector<std::string>> tags(kItems);
  items.reserve(kItems);
  for (size_t i = 0; i < kItems; ++i) items.push_back(gen.item(i, tags[i]));

  search::Index index;
  const double build_ms = time_ms([&] { index.assign(items, tags); });
  // A new snapshot in which one item changed.
  items[kItems / 2] = std::make_shared<const records::Item>(*items[kItems / 2]);
  // The changed item is a copy with equal content behind a new pointer, while the other entries
  // keep the pointers of the first `assign`.
  const double update_ms = time_ms([&] { index.assign(items, tags); });

  std::vector<std::vector<std::string>> plain;
  plain.reserve(kItems);
  // Prepared outside the timing, so the plain scan is not charged for lower-casing the items.
  for (size_t i = 0; i < kItems; ++i) plain.push_back(lower_fields(*items[i], tags[i]));

  // Besides whole words, some queries end in an unfinished one ("rec", "gar", "c"), as while
  // typing; "navy" is in neither word list.
  const std::vector<std::string> queries = {
      "sunset",
      "rec",
      "invoice",
      "navy",
      "paris trip",
      "coffee cake",
      "mountain lake",
      "red car",
      "old house gar",
      "best recipe c",
      "summer beach photo",
      "kitchen table lamp",
  };

  // Volatile, so that the compiler must keep the results and cannot drop the searches as unused.
  volatile size_t sink = 0;
  std::vector<double> ours, base;
  for (const auto& q : queries) {
    std::vector<double> ours_q, base_q;
    for (int r = 0; r < kRounds; ++r) {
      // The two sides alternate within a round, so slow drift of the machine touches both. Parsing
      // the query is timed on both sides.
      ours_q.push_back(time_ms([&] { sink = sink + index.match(search::Query(q)).size(); }));
      base_q.push_back(time_ms([&] { sink = sink + plain_scan(plain, q); }));
    }
    ours.push_back(bench::median(ours_q));
    base.push_back(bench::median(base_q));
  }
  // The ratio is taken over summed times, so slow queries weigh more; below 1 the index beats the
  // plain scan.
  double ours_total = 0, base_total = 0;
  for (size_t i = 0; i < queries.size(); ++i) {
    ours_total += ours[i];
    base_total += base[i];
  }

  // `search::score` called item by item, without the index, for comparison.
  std::vector<double> direct;
  for (const auto& q : queries) {
    const search::Query query(q);
    // One pass per query rather than several rounds, with the query parsed before the clock
    // starts.
    direct.push_back(time_ms([&] {
      for (size_t i = 0; i < kItems; ++i)
        sink = sink + search::score(*items[i], tags[i], query).has_value();
    }));
  }

  std::printf("store.search_ms: %.3f\n", bench::median(ours));
  std::printf("store.search_ratio: %.3f\n", ours_total / base_total);
  std::printf("store.search_plain_ms: %.3f\n", bench::median(base));
  std::printf("store.search_unindexed_ms: %.3f\n", bench::median(direct));
  std::printf("store.search_index_build_ms: %.1f\n", build_ms);
  std::printf("store.search_index_update_ms: %.1f\n", update_ms);
  return 0;
}
