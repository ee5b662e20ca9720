// Search queries: terms, colour words and hex colours, and the scoring of every item of a small
// fixed library for any query.
#include <string>
#include <vector>

#include "library/records.h"
#include "library/search.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

// The two lists run in parallel: tags[i] belongs to items[i], so an entry must be added to both or
// scoring pairs an item with another's tags.
struct Fixture {
  std::vector<records::Item> items;
  std::vector<std::vector<std::string>> tags;
};

const Fixture& search_fixture() {
  static const Fixture f = [] {
    Fixture f;
    // The returned reference points into f.items and lasts only until the next add, whose
    // push_back may move the items. Each one is therefore filled in before another item is added.
    auto add = [&](std::string title, std::vector<std::string> tags) -> records::Item& {
      records::Item item;
      // The id copies the title first, since the next line moves the title away.
      item.id = title;
      item.display_title = std::move(title);
      f.items.push_back(std::move(item));
      f.tags.push_back(std::move(tags));
      return f.items.back();
    };
    // "zz" and the empty string are no hex colours, so scoring also meets malformed ones.
    add("Sunset at sea", {"Travel"}).colors = {"#ff8800", "#202020", "zz", ""};
    auto& link = add("Photo", {"Beach house", "ÄRGER"});
    link.sourceURL = "https://www.example.com/holiday?q=1";
    link.note = "remember the milk";
    auto& file = add("Straße.jpeg", {});
    file.filePath = "2024-01/holiday-pictures.jpeg";
    file.ocrText = "INVOICE total 42";
    file.aiCaption = "a dog on a beach";
    file.colors = {"#ffffff", "#d62828", "#808080", "#000000", "#285adc", "#ffee00"};
    add("", {""});
    return f;
  }();
  return f;
}

}  // namespace

VL_FUZZ_TARGET(search) {
  const std::string_view text = fuzz::text_of(data, size);
  const search::Query query(text);
  for (size_t i = 0; i < query.terms().size(); ++i) (void)search::colour_named(query.terms()[i]);
  const Fixture& f = search_fixture();
  for (size_t i = 0; i < f.items.size(); ++i) {
    // Only NaN differs from itself, so this traps on a NaN score; an item without a score is
    // skipped.
    if (auto s = search::score(f.items[i], f.tags[i], query); s && *s != *s) __builtin_trap();
    (void)search::name_matches(f.items[i].display_title, query);
  }
  (void)search::terms(text);
  return 0;
}
