// The image-text model's tokenizer: any text through the text path of a small fixed tokenizer
// (cleaning, splitting, encoding, framing), and the same bytes read as vocab.json and merges.txt.
#include <optional>
#include <string>

#include "library/clip/tokenizer.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

// A few words whole and in pieces, enough for merges to happen on ordinary text.
const clip_tokenizer::Tokenizer& fixture() {
  static const clip_tokenizer::Tokenizer tokenizer = [] {
    clip_tokenizer::Vocabulary vocab{
        {"a</w>", 1},   {"photo</w>", 2}, {"of</w>", 3}, {"cat</w>", 4}, {"<</w>", 5},
        {"b</w>", 6},   {"></w>", 7},     {"&</w>", 8},  {";</w>", 9},   {"don</w>", 10},
        {"'t</w>", 11}, {"2</w>", 12},    {"0</w>", 13}, {"a", 14},      {"c", 15},
        {"ca", 16},     {"t</w>", 17},    {"é</w>", 18},
    };
    auto made = clip_tokenizer::Tokenizer::create(
        std::move(vocab),
        "#version: 0.2\np h\nph o\npho t\nphot o</w>\no f</w>\nc a\nca t</w>\n"
        "d o\ndo n</w>\n' t</w>\n");
    if (!made.ok()) __builtin_trap();
    return std::move(made).value();
  }();
  return tokenizer;
}

}  // namespace

VL_FUZZ_TARGET(clip_tokenizer) {
  const std::string_view text = fuzz::text_of(data, size);
  const clip_tokenizer::Tokenizer& tokenizer = fixture();
  const auto ids = tokenizer.encode(text);
  // Encoding is a function of the text: the word cache must not change the answer.
  if (tokenizer.encode(text) != ids) __builtin_trap();
  const auto slots = clip_tokenizer::frame(ids);
  if (slots[0] != clip_tokenizer::kStartId) __builtin_trap();
  const std::string cleaned = clip_tokenizer::clean_text(text);
  (void)tokenizer.split(cleaned);

  if (auto vocab = clip_tokenizer::parse_vocab(text); vocab.ok()) {
    auto made = clip_tokenizer::Tokenizer::create(std::move(vocab).value(), text);
    if (made.ok()) (void)made.value().encode(text);
  }
  (void)clip_tokenizer::parse_merges(text);
  return 0;
}
