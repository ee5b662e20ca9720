/*
 * Pins down how a search text is split, matched and scored against items, from the word and colour
 * helpers up to the index. The early tests fix the rules for terms, fields, colours and palettes.
 * The scoring test then combines them into exact totals over a shared set of sample items. The
 * index tests use the direct scoring function, or a freshly built index, as the reference that an
 * index must agree with, including after it has been given changed data.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/records.h"
#include "library/search.h"

namespace {

using search::ColourQuery;
using thumbs::Rgb;

TEST(SearchTerms, SplitsAtNonWordCharactersAndLowerCases) {
  struct Case {
    std::string query;
    std::vector<std::string> terms;
  };
  // A "#" separates like other punctuation, so a typed colour code reaches the colour lookup
  // without it. The literal with \xff is written in two pieces because the "b" of "byte" is a hex
  // digit and would otherwise be read as part of the escape.
  const std::vector<Case> cases = {
      {"Sunset at sea", {"sunset", "at", "sea"}},
      {"  ,;-#!  ", {}},
      {"", {}},
      {"#FF8800", {"ff8800"}},
      {"don't stop-stop", {"don", "t", "stop", "stop"}},
      {"ÉCOLE Straße", {"école", "straße"}},
      {"l'été", {"l", "été"}},
      {"x² Ⅻ", {"x²", "ⅻ"}},  // other and letter numbers belong to words
      {"ΟΔΟΣ", {"οδος"}},     // a word-final capital sigma becomes ς
      {"bad\xff"
       "byte",
       {"bad", "byte"}},  // invalid UTF-8 separates
  };
  for (const auto& c : cases) EXPECT_EQ(search::terms(c.query), c.terms) << c.query;
}

TEST(SearchFieldMatches, TermMustBeginAWord) {
  struct Case {
    std::string field, term;
    bool matches;
  };
  // The terms are given in lower case, as the splitter produces them, while the fields keep their
  // original case. "dont" fails because the apostrophe splits the field into "don" and "t", and
  // neither begins with it. The dotted capital İ lower-cases to two code points, "i" and U+0307,
  // so the term must contain both.
  const std::vector<Case> cases = {
      {"Sunset at sea", "sun", true},
      {"Sunset at sea", "sea", true},
      {"Sunset at sea", "set", false},
      {"Sunset at sea", "sunsets", false},
      {"Don't panic", "t", true},
      {"Don't panic", "dont", false},
      {"", "a", false},
      {"Crème BRÛLÉE", "brûl", true},
      {"Crème BRÛLÉE", "brul", false},  // accents are kept
      {"Naïve", "nai", false},
      {"Naïve", "naïv", true},
      {"\u212Aelvin", "kel", true},  // the Kelvin sign lower-cases to k
      {"İstanbul", "i\u0307st", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(search::field_matches(c.field, c.term), c.matches) << c.field << " / " << c.term;
}

TEST(SearchNameMatches, EveryTermBeginsSomeWord) {
  struct Case {
    std::string name, query;
    bool matches;
  };
  // A single term without a match rejects the name, as "x" does in "summer x". A query with no
  // terms at all has nothing to fail and so matches any name.
  const std::vector<Case> cases = {
      {"Summer Trip 2023", "sum tri", true},
      {"Summer Trip 2023", "trip 20", true},
      {"Summer Trip 2023", "rip", false},
      {"Summer Trip 2023", "summer x", false},
      {"Anything", " - ,", true},
      {"Café Noir", "CAFÉ", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(search::name_matches(c.name, c.query), c.matches) << c.name << " / " << c.query;
}

TEST(SearchColourNamed, WordsAndHexCodes) {
  const auto rgb = [](uint8_t r, uint8_t g, uint8_t b) {
    return ColourQuery{ColourQuery::Rgb, Rgb{r, g, b}};
  };
  struct Case {
    std::string word;
    std::optional<ColourQuery> colour;
  };
  // Six hex digits count as a colour only if at least one is a letter: "12345a" qualifies, while
  // "123456" stays a text search for a number. The form with "#" is refused because splitting has
  // already removed that character from real queries. Named hues such as "Navy" give an RGB value,
  // whereas white, black and grey have kinds of their own with the RGB part left at its default.
  const std::vector<Case> cases = {
      {"white", ColourQuery{ColourQuery::White, {}}},
      {"BLACK", ColourQuery{ColourQuery::Black, {}}},
      {"Grey", ColourQuery{ColourQuery::Grey, {}}},
      {"GRAY", ColourQuery{ColourQuery::Grey, {}}},
      {"ff8800", rgb(0xff, 0x88, 0x00)},
      {"FACADE", rgb(0xfa, 0xca, 0xde)},  // an English word of hex letters is a colour
      {"12345a", rgb(0x12, 0x34, 0x5a)},
      {"123456", std::nullopt},  // digits only are left to text matching
      {"abcdefa", std::nullopt},
      {"#ff8800", std::nullopt},
      {"Navy", rgb(0x19, 0x23, 0x5f)},
      {"tan", rgb(0xcd, 0xaa, 0x78)},
      {"turquoise", rgb(0x40, 0xc8, 0xc8)},
      {"chartreuse", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(search::colour_named(c.word), c.colour) << c.word;
}

// The red figures are the usual CIE L*a*b* coordinates of pure sRGB red under the D65 white point.
// The a and b parts get a tolerance since rounded conversion constants leave a small remainder
// even for neutral white.
TEST(SearchLab, WhiteAndBlackEnds) {
  const search::Lab white = search::lab({255, 255, 255});
  EXPECT_FLOAT_EQ(white.l, 100.0f);
  EXPECT_NEAR(white.a, 0.0f, 0.05f);
  EXPECT_NEAR(white.b, 0.0f, 0.05f);
  EXPECT_NEAR(search::lab({0, 0, 0}).l, 0.0f, 1e-4f);
  const search::Lab red = search::lab({255, 0, 0});
  EXPECT_NEAR(red.l, 53.24f, 0.05f);
  EXPECT_NEAR(red.a, 80.09f, 0.1f);
  EXPECT_NEAR(red.b, 67.20f, 0.1f);
}

TEST(SearchItemPalette, ReadsHexTextsAndSkipsOthers) {
  records::Item item;
  // The first three texts are accepted, with no, one or two leading "#" signs, and the other four
  // are dropped. Equal colours are not merged, and a dropped text leaves no empty slot behind it,
  // which matters because matching weighs colours by their slot.
  item.colors = {"#FF8800", "ff8800", "##ff8800", "f80", "zzzzzz", "#ff880", ""};
  EXPECT_EQ(search::item_palette(item),
            (std::vector<Rgb>{{0xff, 0x88, 0x00}, {0xff, 0x88, 0x00}, {0xff, 0x88, 0x00}}));
}

TEST(SearchColourMatch, StrengthsByKindAndSlot) {
  const Rgb white{255, 255, 255}, black{0, 0, 0}, red{0xd6, 0x28, 0x28}, grey{128, 128, 128};
  const ColourQuery kWhite{ColourQuery::White, {}}, kBlack{ColourQuery::Black, {}},
      kGrey{ColourQuery::Grey, {}}, kRed{ColourQuery::Rgb, red};
  struct Case {
    std::string name;
    std::vector<Rgb> palette;
    ColourQuery colour;
    std::optional<float> strength;
  };
  // Strength depends on the slot as well as the colour: an exact match gives 1.0 in the first
  // slot, 0.85 in the second and 0.5 in the fifth, and a sixth slot is not looked at. For black it
  // also falls with lightness, as 1 - L/40 up to L 20. The grey 48 has L of about 19.9 and so
  // gives about 0.50, while 49 has about 20.3 and gives no match. The greyish case fails although
  // wanted and palette colours are identical, so distance is not what rules it out.
  const std::vector<Case> cases = {
      {"white first", {white}, kWhite, 1.0f},
      {"white fifth", {red, red, red, red, white}, kWhite, 0.5f},
      {"white sixth is ignored", {red, red, red, red, red, white}, kWhite, std::nullopt},
      {"black", {black}, kBlack, 1.0f},
      {"just below L 20", {{48, 48, 48}}, kBlack, 1.0f - search::lab({48, 48, 48}).l / 40.0f},
      {"L above 20", {{49, 49, 49}}, kBlack, std::nullopt},
      {"grey", {grey}, kGrey, 1.0f},
      {"red is no grey", {red}, kGrey, std::nullopt},
      {"white is no grey", {white}, kGrey, std::nullopt},
      {"exact colour", {grey, red}, kRed, 0.85f},
      {"far colour", {{0x28, 0x5a, 0xdc}}, kRed, std::nullopt},
      {"greyish wanted colour needs a coloured palette",
       {{0x80, 0x80, 0x88}},
       ColourQuery{ColourQuery::Rgb, {0x80, 0x80, 0x88}},
       std::nullopt},
      {"empty palette", {}, kWhite, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = search::colour_match(c.palette, c.colour);
    // Both sides must agree on whether there is a match before either optional is read below.
    ASSERT_EQ(got.has_value(), c.strength.has_value()) << c.name;
    if (got) {
      EXPECT_NEAR(*got, *c.strength, 1e-3f) << c.name;
    }
  }
  // Near the wanted colour the strength falls with the distance.
  const auto near = search::colour_match(std::vector<Rgb>{{0xd0, 0x30, 0x30}}, kRed);
  ASSERT_TRUE(near);
  EXPECT_GT(*near, 0.8f);
  EXPECT_LT(*near, 1.0f);
}

// A few items covering every field; `tags` are their tag names.
struct SearchFixture {
  std::vector<records::ItemPtr> items;
  std::vector<std::vector<std::string>> tags;

  // Both vectors grow together, so tags[i] always belongs to items[i]. The returned reference
  // points into the vector and may dangle after the next add.
  const records::ItemPtr& add(records::Item item, std::vector<std::string> tag_names = {}) {
    items.push_back(std::make_shared<const records::Item>(std::move(item)));
    tags.push_back(std::move(tag_names));
    return items.back();
  }
};

// The id is copied first, since the title is moved from on the next line. Tests can therefore look
// an item up by its original title, even after display_title has been changed.
records::Item titled(std::string title) {
  records::Item item;
  item.id = title;
  item.display_title = std::move(title);
  return item;
}

// The scoring cases refer to these items by position, 0 to 7, so new samples belong at the end.
// The two items titled "Photo" also share an id, which is harmless here because lookups go by
// position.
SearchFixture sample_items() {
  SearchFixture f;
  f.add(titled("Sunset at sea"));
  auto link = titled("Photo");
  link.sourceURL = "https://www.Example.com/holiday";
  link.note = "remember the milk";
  f.add(link, {"Travel", "Beach house"});
  auto file = titled("Photo");
  file.filePath = "ab/holiday-pictures.jpeg";
  file.path = "/library/items/ab/holiday-pictures.jpeg";
  file.ocrText = "INVOICE total 42";
  file.aiCaption = "a dog on a beach";
  file.colors = {"#ffffff"};
  f.add(file);
  auto fifth = titled("Snow");
  fifth.colors = {"d62828", "d62828", "d62828", "d62828", "FFFFFF"};
  f.add(fifth);
  f.add(titled("ÉCOLE normale"));
  f.add(titled("Don't panic"));
  auto greek = titled("ΟΔΟΣ Αθηνάς");
  greek.note =
      "\u212Aelvin scale, İstanbul, bad\xff"
      "byte";
  greek.aiCaption = "Crème BRÛLÉE";
  f.add(greek, {"ÉTÉ"});
  auto decade = titled("Decade");
  decade.colors = {"#decade"};
  f.add(decade);
  return f;
}

TEST(SearchScore, FieldWeightsPhraseBonusAndMisses) {
  const SearchFixture f = sample_items();
  struct Case {
    size_t item;
    std::string query;
    std::optional<float> score;
  };
  // Each term counts once, with its best field, and a term found nowhere rejects the item. The
  // bonus for the whole phrase is added on top, and only for the title: 8 if the title begins with
  // it, 4 if it occurs later. "decade" on item 7 gives 10 + 8 = 18, with nothing added for the
  // matching colour. "white" on item 3 sits in the fifth slot, so it gives 7 × 0.5 = 3.5.
  const std::vector<Case> cases = {
      {0, "Sun", 18.0f},         // word 10 + title begins with the phrase 8
      {0, "sea", 14.0f},         // word 10 + title contains the phrase 4
      {0, "set", std::nullopt},  // only inside a word
      {0, "sunset at", 28.0f},   // 10 + 10 + 8
      {0, "sunset sea", 20.0f},  // the phrase is not in the title
      {0, "sunset zzz", std::nullopt},
      {0, "", 0.0f},
      {0, " ,.- ", 0.0f},
      {1, "example", 6.0f},          // domain, lower-cased
      {1, "www", std::nullopt},      // the domain drops "www."
      {1, "holiday", std::nullopt},  // the address path is no field
      {1, "house", 5.0f},            // tag names
      {1, "MILK", 4.0f},             // note
      {1, "photo milk", 14.0f},      // 10 + 4; the title lacks the phrase
      {1, "photo", 18.0f},
      {2, "holiday", 4.0f},  // file name
      {2, "jpeg", 4.0f},
      {2, "invoice 42", 4.0f},  // text read in the picture: 2 + 2
      {2, "dog", 2.0f},         // caption
      {2, "white", 7.0f},       // palette, first slot
      {2, "black", std::nullopt},
      {3, "white", 3.5f},           // fifth slot
      {3, "ffffff", std::nullopt},  // an exact colour needs a coloured palette slot
      {3, "red snow", 17.0f},       // 7 + 10
      {3, "#D62828", 7.0f},         // a typed colour code
      {4, "école", 18.0f},
      {4, "ecole", std::nullopt},
      {5, "don t", 20.0f},  // the apostrophe splits; "don t" is not in "don't"
      {5, "t", 14.0f},
      {6, "οδος", 18.0f},  // a word-final capital sigma lower-cases to ς
      {6, "ΑΘΗΝΆΣ", 14.0f},
      {6, "kelvin byte", 8.0f},  // the Kelvin sign lower-cases to k
      {6, "été brûlée", 7.0f},   // tag 5 + caption 2
      {7, "decade", 18.0f},      // the title word beats the colour
  };
  for (const auto& c : cases) {
    const auto got = search::score(*f.items[c.item], f.tags[c.item], c.query);
    // Exact comparison works because the expected totals are whole or half numbers, which a float
    // holds without rounding.
    EXPECT_EQ(got, c.score) << "item " << c.item << " / " << c.query;
  }
}

TEST(SearchIndex, GivesTheSameScoresAsScore) {
  const SearchFixture f = sample_items();
  search::Index index;
  index.assign(f.items, f.tags);
  ASSERT_EQ(index.size(), f.items.size());
  // Besides whole words, the list has one- and two-letter beginnings, which can match in several
  // items and fields at once, and the empty query, which matches each item with score 0.
  const std::vector<std::string> queries = {
      "sun",   "Sunset at", "sea",        "set",      "",        "example",  "www",
      "house", "milk",      "photo milk", "photo",    "holiday", "jpeg",     "42",
      "dog",   "white",     "black",      "red snow", "ffffff",  "école",    "ÉCOLE n",
      "don t", "t",         "decade",     "a",        "pa",      "gre",      "house tra",
      "beach", "i",         "e",          "normale",  "οδ",      "αθηνάς",   "k",
      "ist",   "bad byte",  "été",        "cr",       "brû",     "i\u0307s",
  };
  for (const auto& text : queries) {
    const search::Query query(text);
    // The expected hits are built by scoring the items one by one in position order. The index
    // must return its hits in that same order, not sorted by score.
    std::vector<search::Index::Hit> expected;
    for (size_t i = 0; i < f.items.size(); ++i) {
      const auto direct = search::score(*f.items[i], f.tags[i], query);
      EXPECT_EQ(index.score(i, query), direct) << "item " << i << " / " << text;
      if (direct) expected.push_back({i, *direct});
    }
    const auto hits = index.match(query);
    ASSERT_EQ(hits.size(), expected.size()) << text;
    for (size_t k = 0; k < hits.size(); ++k) {
      EXPECT_EQ(hits[k].position, expected[k].position) << text;
      EXPECT_EQ(hits[k].score, expected[k].score) << text;
    }
  }
}

TEST(SearchIndex, ReusesUnchangedItemsAndSeesNewTags) {
  SearchFixture f;
  f.add(titled("Sunset at sea"));
  f.add(titled("Harbour"));
  search::Index index;
  index.assign(f.items, f.tags);
  const search::Query beach("beach");
  EXPECT_TRUE(index.match(beach).empty());

  // The same handles with a new tag; a changed item comes as a new handle.
  f.tags[0] = {"Beach"};
  // Items are immutable behind their handles, so an edit shows up as a different pointer. Tags are
  // passed separately and can change while the handle stays the same, so an unchanged handle does
  // not prove that the tags are unchanged.
  f.items[1] = std::make_shared<const records::Item>(titled("Beach harbour"));
  index.assign(f.items, f.tags);
  const auto hits = index.match(beach);
  ASSERT_EQ(hits.size(), 2u);
  // The first item matches through its tag alone, for 5. The second has the word at the start of
  // its title, for 10 + 8 = 18.
  EXPECT_EQ(hits[0].score, 5.0f);
  EXPECT_EQ(hits[1].score, 18.0f);
  EXPECT_EQ(index.item(1), f.items[1]);
}

TEST(SearchIndex, DropsTextsOfReplacedItems) {
  SearchFixture f;
  auto big = titled("Alpha");
  std::string note;
  // This makes a note of 1.5 million bytes, so once the item is replaced nearly all the text the
  // index had taken in is out of date.
  for (int i = 0; i < 300'000; ++i) note += "word ";
  big.note = note;
  f.add(big);
  f.add(titled("Beta"));
  search::Index index;
  index.assign(f.items, f.tags);
  EXPECT_EQ(index.match(search::Query("word")).size(), 1u);

  f.items[0] = std::make_shared<const records::Item>(titled("Alpha two"));
  index.assign(f.items, f.tags);
  EXPECT_TRUE(index.match(search::Query("word")).empty());
  // "two" scores 10 for the word and 4 for occurring later in the title. The check on "beta" shows
  // that the neighbouring item, which was not replaced, can still be found with its full score.
  EXPECT_EQ(index.score(0, search::Query("two")), 14.0f);
  EXPECT_EQ(index.score(1, search::Query("beta")), 18.0f);
}

TEST(SearchIndex, FollowsTheChangesOfSnapshotsItemsAndTags) {
  // Ids equal the titles given here, which is why the edits below can address items as "Item 5" or
  // "Item 900".
  const auto add = [](records::Library& lib, std::string title, double added) {
    records::Item item = titled(std::move(title));
    item.added = records::DateTime::from_seconds(added);
    lib.insert_in_added_order(std::make_shared<const records::Item>(std::move(item)));
  };
  records::Library first;
  first.tags_mut().push_back({"t1", "Beach"});
  for (int i = 0; i < 2000; ++i) add(first, "Item " + std::to_string(i), 1000 + i);
  search::Index index;
  index.assign(first);

  // A new snapshot: a tag on one item, a changed title, an item added and one removed.
  records::Library next = first;
  next.links_mut().mut("Item 5").push_back({"t1", "user"});
  next.item_mut("Item 900")->display_title = "Beach house";
  add(next, "Beach towel", 5000);
  next.remove_items({"Item 1500"});
  index.assign(next);

  // An index built from nothing has no earlier state to carry over, so it serves as the reference
  // for the one that was updated.
  search::Index fresh;
  fresh.assign(next);
  for (const auto* query : {"beach", "item", "house", "towel", "item 5"}) {
    const search::Query q(query);
    const auto hits = index.match(q);
    const auto expected = fresh.match(q);
    ASSERT_EQ(hits.size(), expected.size()) << query;
    for (size_t k = 0; k < hits.size(); ++k) {
      // Compares the item handles behind the hits, so the test does not require both indexes to
      // number their positions alike.
      EXPECT_EQ(index.item(hits[k].position), fresh.item(expected[k].position)) << query;
      EXPECT_EQ(hits[k].score, expected[k].score) << query;
    }
  }
  // The three are "Item 5" through its new tag, "Item 900" through its new title, and the added
  // "Beach towel".
  EXPECT_EQ(index.match(search::Query("beach")).size(), 3u);

  // Back to the first snapshot, which the changes left as it was.
  index.assign(first);
  // The empty result is the telling check for the way back. The size is 2000 in both snapshots,
  // since one item was added and one removed.
  EXPECT_TRUE(index.match(search::Query("beach")).empty());
  EXPECT_EQ(index.size(), 2000u);
}

}  // namespace
