// The text tokenizer of the image-text model: byte-level byte-pair encoding as CLIP models use
// it. Turns a search text into token ids, and frames ids into the text encoder's 77 slots.
// The readers and the text path are pure functions over bytes; a `Tokenizer` owns its tables
// and its word cache.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "library/util/error.h"

namespace clip_tokenizer {

inline constexpr int32_t kStartId = 49406;  // <|startoftext|>
inline constexpr int32_t kEndId = 49407;    // <|endoftext|>
inline constexpr size_t kContext = 77;      // slots of the text encoder's input

// Token text (UTF-8) → id.
using Vocabulary = std::unordered_map<std::string, int32_t>;
// "left\nright" → rank (lower merges first). A left symbol never holds a line feed, so the key
// is unambiguous.
using MergeRanks = std::unordered_map<std::string, uint32_t>;

// Reads vocab.json: one JSON object of token texts and signed 32-bit integers, nothing but
// white space after it; a key given twice keeps its last value.
util::Result<Vocabulary> parse_vocab(std::string_view bytes);

// Ranks the merge lines of merges.txt: lines split at line feeds (a carriage return before one
// dropped), a "#version" line, blank lines and lines without a space skipped; each other line
// split at its first space; the n-th pair taken ranks n, a pair given again takes the later rank.
MergeRanks parse_merges(std::string_view text);

// The text as the split pattern sees it: HTML entities (&amp; first, then &lt; &gt; &quot;
// &#39;) replaced, white-space runs made one space and trimmed, then full Unicode lower case.
// Invalid UTF-8 is first replaced by U+FFFD.
std::string clean_text(std::string_view text);

// The 77 encoder slots: the start id, the first 75 ids, the end id, then zeros.
std::array<int32_t, kContext> frame(std::span<const int32_t> ids);

class Tokenizer {
 public:
  // Reads both files whole, then `create`. Errors: "reading {vocab path}", "vocab.json" over
  // the parser's message, "reading {merges path}" (also for merges that are not UTF-8).
  static util::Result<Tokenizer> load(const std::filesystem::path& vocab_path,
                                      const std::filesystem::path& merges_path);
  // Builds the merge ranks, the split pattern and the byte table; the word cache starts empty.
  static util::Result<Tokenizer> create(Vocabulary vocab, std::string_view merges_text);

  Tokenizer(Tokenizer&&) noexcept;
  Tokenizer& operator=(Tokenizer&&) noexcept;
  ~Tokenizer();

  // The ids of the text in text order, without start or end ids, not cut or padded. Symbols
  // missing from the vocabulary are left out. Never fails; safe to call from several threads.
  std::vector<int32_t> encode(std::string_view text) const;

  // The words the split pattern finds in an already cleaned text, in order.
  std::vector<std::string> split(std::string_view cleaned) const;

  // Words held by the word cache.
  size_t cached_words() const;

 private:
  struct State;
  explicit Tokenizer(std::unique_ptr<State> state);
  std::vector<int32_t> encode_word(std::string_view word) const;

  std::unique_ptr<State> state_;
};

}  // namespace clip_tokenizer
