#include "library/clip/tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "library/support/clip_fixtures.h"
#include "support/files.h"

namespace {

using clip_tokenizer::Tokenizer;
using clip_tokenizer::Vocabulary;
using Ids = std::vector<int32_t>;

// A small vocabulary: the symbols of a few words, whole and in pieces.
Tokenizer fixture() {
  Vocabulary vocab{
      {"a</w>", 1},     {"photo</w>", 2}, {"of</w>", 3}, {"cat</w>", 4},   {"<</w>", 5},
      {"b</w>", 6},     {"></w>", 7},     {"&</w>", 10}, {"nbsp</w>", 11}, {";</w>", 12},
      {"don</w>", 13},  {"'t</w>", 14},   {"2</w>", 15}, {"0</w>", 16},    {"4</w>", 17},
      {"rock</w>", 18}, {"'</w>", 19},    {"n</w>", 20}, {"roll</w>", 21},
  };
  std::string merges = "#version: 0.2\n";
  for (const char* pair :
       {"p h", "ph o", "pho t", "phot o</w>", "o f</w>", "c a", "ca t</w>", "d o", "do n</w>",
        "' t</w>", "r o", "ro c", "roc k</w>", "l l</w>", "ro ll</w>", "n b", "nb s", "nbs p</w>"})
    merges += std::string(pair) + "\n";
  auto made = Tokenizer::create(std::move(vocab), merges);
  EXPECT_TRUE(made.ok());
  return std::move(made).value();
}

TEST(ClipTokenizer, CleansEntitiesWhiteSpaceAndCase) {
  struct Case {
    const char* text;
    const char* cleaned;
  } cases[] = {
      {"&amp;lt;b&amp;gt;", "<b>"},
      {"&nbsp;", "&nbsp;"},
      {"&quot;x&quot; &#39;y&#39;", "\"x\" 'y'"},
      {"  A photo\tof\u00a0a\u3000CAT\n", "a photo of a cat"},
      {"\u039f\u0394\u039f\u03a3 \u03a3", "\u03bf\u03b4\u03bf\u03c2 \u03c3"},  // final sigma
      {"", ""},
      {" \t\n ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(clip_tokenizer::clean_text(c.text), c.cleaned) << c.text;
  // Broken UTF-8 is replaced, never passed on.
  EXPECT_EQ(clip_tokenizer::clean_text("a\xff"), "a\ufffd");
}

TEST(ClipTokenizer, SplitsWordsWithThePattern) {
  Tokenizer t = fixture();
  using Words = std::vector<std::string>;
  struct Case {
    const char* cleaned;
    Words words;
  } cases[] = {
      {"don't", {"don", "'t"}},
      {"it's", {"it", "'s"}},
      {"rock'n'roll", {"rock", "'", "n", "'", "roll"}},
      {"2024", {"2", "0", "2", "4"}},
      {"hello!!", {"hello", "!!"}},
      {"ok?!", {"ok", "?!"}},
      {"&nbsp;", {"&", "nbsp", ";"}},
      {"<|startoftext|> x", {"<|startoftext|>", "x"}},
      {"caf\u00e9 \u00bd", {"caf\u00e9", "\u00bd"}},
  };
  for (const auto& c : cases) EXPECT_EQ(t.split(c.cleaned), c.words) << c.cleaned;
}

TEST(ClipTokenizer, EncodesLikeTheByteLevelRules) {
  Tokenizer t = fixture();
  EXPECT_EQ(t.encode("A photo of a CAT"), (Ids{1, 2, 3, 1, 4}));
  EXPECT_EQ(t.encode("  a photo\tof a cat\n"), t.encode("A photo of a CAT"));
  EXPECT_EQ(t.encode("&amp;lt;b&amp;gt;"), t.encode("<b>"));
  EXPECT_EQ(t.encode("<b>"), (Ids{5, 6, 7}));  // the words "<", "b" and ">"
  EXPECT_EQ(t.encode("&nbsp;"), (Ids{10, 11, 12}));
  EXPECT_EQ(t.encode("Don't"), (Ids{13, 14}));
  EXPECT_EQ(t.encode("rock'n'roll"), (Ids{18, 19, 20, 19, 21}));
  EXPECT_EQ(t.encode("2024"), (Ids{15, 16, 15, 17}));
  // A symbol missing from the vocabulary is left out without a mark.
  EXPECT_EQ(t.encode("a xyz a"), (Ids{1, 1}));
  EXPECT_EQ(t.encode(""), Ids{});
  // Special-token text is an ordinary word: only its last symbol "></w>" is known here.
  EXPECT_EQ(t.encode("<|startoftext|>"), Ids{7});
  // Broken UTF-8 is encoded as U+FFFD, which this vocabulary does not know.
  EXPECT_EQ(t.encode("a \xc3"), (Ids{1}));
}

TEST(ClipTokenizer, MapsEveryByteThroughTheTable) {
  // é is C3 A9 → Ã ©; the soft hyphen C2 AD → Â and U+0143; a control byte 0x01 → U+0101.
  Tokenizer t =
      Tokenizer::create(
          {{"\u00c3", 1}, {"\u00a9</w>", 2}, {"\u00c2", 3}, {"\u0143</w>", 4}, {"\u0101</w>", 5}},
          "")
          .value();
  EXPECT_EQ(t.encode("\u00e9"), (Ids{1, 2}));
  EXPECT_EQ(t.encode("\u00ad"), (Ids{3, 4}));
  EXPECT_EQ(t.encode("\x01"), (Ids{5}));
}

TEST(ClipTokenizer, MergesByRankLeftmostFirst) {
  Vocabulary vocab{{"a", 1},       {"b", 2},  {"c</w>", 3}, {"ab", 4},     {"bc</w>", 5},
                   {"abc</w>", 6}, {"aa", 7}, {"a</w>", 8}, {"aaa</w>", 9}};
  // (b, c</w>) ranks before (a, b): "abc" merges b c</w> first, then a bc</w>.
  Tokenizer low_bc = Tokenizer::create(vocab, "#version: 0.2\nb c</w>\na b\na bc</w>\n").value();
  EXPECT_EQ(low_bc.encode("abc"), (Ids{6}));
  // The other way round it stops at ab c</w>: there is no merge of ab with c</w>.
  Tokenizer low_ab = Tokenizer::create(vocab, "a b\nb c</w>\na bc</w>\n").value();
  EXPECT_EQ(low_ab.encode("abc"), (Ids{4, 3}));
  // Every occurrence of the chosen pair merges in one pass, leftmost first: a a a</w> → aa a</w>.
  Tokenizer aa = Tokenizer::create(vocab, "a a\n").value();
  EXPECT_EQ(aa.encode("aaa"), (Ids{7, 8}));
}

TEST(ClipTokenizer, RanksMergeLines) {
  auto ranks =
      clip_tokenizer::parse_merges("#version: 0.2\r\na b\r\n\n   \nnospace\nc d e\na b\nx y");
  ASSERT_EQ(ranks.size(), 3u);
  EXPECT_EQ(ranks.at("c\nd e"), 1u);  // the right part keeps its further spaces
  EXPECT_EQ(ranks.at("a\nb"), 2u);    // a pair given again takes the later rank
  EXPECT_EQ(ranks.at("x\ny"), 3u);    // a last line without a line feed counts
  // A carriage return not followed by a line feed stays part of the symbol.
  EXPECT_EQ(clip_tokenizer::parse_merges("a b\r").count("a\nb\r"), 1u);
}

TEST(ClipTokenizer, ServesRepeatedWordsFromItsCache) {
  Tokenizer t = fixture();
  Ids first = t.encode("a photo of a cat");
  EXPECT_EQ(t.cached_words(), 4u);
  std::vector<std::thread> threads;
  std::vector<Ids> results(4);
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&, i] { results[i] = t.encode("a photo of a cat"); });
  for (auto& th : threads) th.join();
  for (const auto& r : results) EXPECT_EQ(r, first);
  EXPECT_EQ(t.cached_words(), 4u);
}

TEST(ClipTokenizer, FramesIdsIntoSeventySevenSlots) {
  using clip_tokenizer::frame;
  std::array<int32_t, 77> empty{};
  empty[0] = 49406;
  empty[1] = 49407;
  EXPECT_EQ(frame({}), empty);

  Ids three{5, 6, 7};
  auto short_text = frame(three);
  EXPECT_EQ((Ids{short_text.begin(), short_text.begin() + 6}), (Ids{49406, 5, 6, 7, 49407, 0}));

  Tokenizer t = fixture();
  std::string long_text;
  for (int i = 0; i < 200; ++i) long_text += "cat ";
  Ids ids = t.encode(long_text);
  ASSERT_EQ(ids.size(), 200u);
  auto slots = frame(ids);
  EXPECT_EQ(slots[0], 49406);
  EXPECT_EQ(slots[75], 4);
  EXPECT_EQ(slots[76], 49407);

  Ids exact(75, 4);  // 75 ids fill the slots exactly: no zero is left
  auto full = frame(exact);
  EXPECT_EQ(full[76], 49407);
  EXPECT_EQ(std::count(full.begin(), full.end(), 0), 0);
}

TEST(ClipTokenizer, ReadsVocabularies) {
  auto vocab = clip_tokenizer::parse_vocab(R"({"a": 1, "b": -2147483648, "a": 7} )"
                                           "\n");
  ASSERT_TRUE(vocab.ok()) << vocab.error().full();
  EXPECT_EQ(vocab->at("a"), 7);  // a key given twice keeps its last value
  EXPECT_EQ(vocab->at("b"), -2147483648);

  for (const char* bad : {R"({"a": 2147483648})", R"({"a": 1.5})", R"({"a": "1"})", "[1]",
                          R"({"a": 1} x)", "{", "", R"({"a": {"b": 1}})"}) {
    auto parsed = clip_tokenizer::parse_vocab(bad);
    ASSERT_FALSE(parsed.ok()) << bad;
    EXPECT_EQ(parsed.error().message(), "vocab.json") << bad;
  }
}

TEST(ClipTokenizer, LoadStopsAtTheFirstUnreadableFile) {
  test_support::TempDir dir;
  const auto vocab = dir / "vocab.json";
  const auto merges = dir / "merges.txt";

  auto missing = Tokenizer::load(vocab, merges);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "reading " + vocab.string());

  test_support::write_file(vocab, R"({"a": 1} trailing)");
  auto damaged = Tokenizer::load(vocab, merges);
  ASSERT_FALSE(damaged.ok());
  EXPECT_EQ(damaged.error().message(), "vocab.json");

  test_support::write_file(vocab, R"({"a</w>": 1})");
  auto no_merges = Tokenizer::load(vocab, merges);
  ASSERT_FALSE(no_merges.ok());
  EXPECT_EQ(no_merges.error().message(), "reading " + merges.string());

  test_support::write_file(merges, "#version: 0.2\na \xff\n");
  auto not_utf8 = Tokenizer::load(vocab, merges);
  ASSERT_FALSE(not_utf8.ok());
  EXPECT_EQ(not_utf8.error().full(), "reading " + merges.string() + ": not valid UTF-8");

  test_support::write_file(merges, "#version: 0.2\n");
  auto loaded = Tokenizer::load(vocab, merges);
  ASSERT_TRUE(loaded.ok()) << loaded.error().full();
  EXPECT_EQ(loaded->encode("A"), (Ids{1}));
}

TEST(ClipTokenizer, LoadsFullSizeFiles) {
  test_support::TempDir dir;
  auto files = test_support::full_tokenizer_files();
  test_support::write_file(dir / "vocab.json", files.vocab_json);
  test_support::write_file(dir / "merges.txt", files.merges_txt);
  auto vocab = clip_tokenizer::parse_vocab(files.vocab_json);
  ASSERT_TRUE(vocab.ok());
  EXPECT_EQ(vocab->size(), 49408u);
  EXPECT_EQ(vocab->at("<|startoftext|>"), clip_tokenizer::kStartId);
  EXPECT_EQ(vocab->at("<|endoftext|>"), clip_tokenizer::kEndId);
  EXPECT_EQ(clip_tokenizer::parse_merges(files.merges_txt).size(), 48894u);

  auto t = Tokenizer::load(dir / "vocab.json", dir / "merges.txt");
  ASSERT_TRUE(t.ok()) << t.error().full();
  // The merges join a letter to a run on its left only, lowest rank first: "cat" takes
  // a t</w> (rank 39) before c a (rank 104) and ends as c + at</w>.
  Ids expected;
  for (const char* symbol :
       {"a</w>", "c", "at</w>", ",</w>", "on</w>", "2</w>", "m", "ats</w>", "!</w>"})
    expected.push_back(vocab->at(symbol));
  Ids ids = t->encode("A cat, on 2 mats!");
  EXPECT_EQ(ids, expected);
  auto slots = clip_tokenizer::frame(ids);
  EXPECT_EQ(slots[10], clip_tokenizer::kEndId);
}

}  // namespace
