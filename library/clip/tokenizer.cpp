// Turns text into CLIP token ids by byte-level byte-pair encoding. Text is cleaned, split into
// words by a PCRE2 pattern, and each word is broken into byte symbols that merge by rank until no
// ranked pair is left, then looked up in the vocabulary. The tables and the compiled pattern are
// built once and only read afterwards; the word cache is what changes, under a mutex. Framing ids
// into the encoder's slots is a separate function that encoding does not call. The define must
// precede pcre2.h, since it selects the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "library/clip/tokenizer.h"

#include <pcre2.h>

#include <algorithm>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>

#include "library/util/regular_file.h"
#include "library/util/unicode.h"

namespace clip_tokenizer {

namespace {

// Tokenizer files are about a megabyte; anything far larger is not one.
constexpr uint64_t kMaxFileBytes = 64 << 20;

// The split pattern of CLIP's tokenizer (95 characters).
constexpr std::string_view kPattern =
    R"((?i)<\|startoftext\|>|<\|endoftext\|>|'s|'t|'re|'ve|'m|'ll|'d|[\p{L}]+|[\p{N}]|[^\s\p{L}\p{N}]+)";

// Appended to a word's last symbol, so the tables can tell a final "t" from a "t" inside a word.
constexpr std::string_view kWordEnd = "</w>";

struct CodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// Every occurrence of `from` in `text` replaced by `to`, left to right, without overlap.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  for (;;) {
    size_t hit = text.find(from, at);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(at, hit - at));
    out.append(to);
    // The search resumes in the source after the hit, so replacement text is not scanned again.
    // `from` must not be empty, or `at` would never advance.
    at = hit + from.size();
  }
  out.append(text.substr(at));
  return out;
}

// encode_word builds the same key by hand in a reused string, so a change of separator has to be
// made in both places.
std::string merge_key(std::string_view left, std::string_view right) {
  std::string key;
  key.reserve(left.size() + 1 + right.size());
  key.append(left);
  key.push_back('\n');
  key.append(right);
  return key;
}

// The byte-level table of GPT-2 and CLIP: printable bytes stand for themselves, the other 68
// bytes, in increasing order, for U+0100 onward. Each entry is the UTF-8 of its character.
std::array<std::string, 256> byte_table() {
  std::array<std::string, 256> table;
  char32_t next = 256;
  for (int b = 0; b < 256; ++b) {
    // 0xAD is the one byte above 0xA0 that counts as unprintable. `next` advances for unprintable
    // bytes alone: a space (0x20) is the 33rd of them and becomes U+0120.
    bool printable = (b >= 0x21 && b <= 0x7E) || (b >= 0xA1 && b <= 0xAC) || (b >= 0xAE);
    util::unicode::append_utf8(table[b], printable ? static_cast<char32_t>(b) : next++);
  }
  return table;
}

}  // namespace

// Held behind a pointer so that a Tokenizer can be moved although a mutex cannot. The cache and
// its mutex are mutable because the const encode fills them.
struct Tokenizer::State {
  Vocabulary vocab;
  MergeRanks ranks;
  std::array<std::string, 256> bytes;
  std::unique_ptr<pcre2_code, CodeDeleter> pattern;
  mutable std::mutex cache_mutex;
  // Maps a split word to its final ids; an empty list is a valid entry, for a word with no symbol
  // in the vocabulary.
  mutable std::unordered_map<std::string, std::vector<int32_t>> cache;
};

util::Result<Vocabulary> parse_vocab(std::string_view bytes) {
  auto failed = [](std::string why) { return util::Error(std::move(why)).context("vocab.json"); };
  nlohmann::json root;
  try {
    root = nlohmann::json::parse(bytes.begin(), bytes.end());
  } catch (const nlohmann::json::exception& e) {
    return failed(e.what());
  }
  if (!root.is_object()) return failed("not a JSON object");
  Vocabulary vocab;
  vocab.reserve(root.size());
  for (const auto& [token, value] : root.items()) {
    bool fits = false;
    // Unsigned values are compared as uint64_t, because one above the int64_t range would wrap if
    // read as signed. 2147483648 is refused, -1 is accepted, and 1.0 is refused because the parser
    // holds it as a float.
    if (value.is_number_unsigned()) {
      fits = value.get<uint64_t>() <= uint64_t{std::numeric_limits<int32_t>::max()};
    } else if (value.is_number_integer()) {
      int64_t v = value.get<int64_t>();
      fits = v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
    }
    if (!fits) return failed("the id of \"" + token + "\" is not a 32-bit integer");
    vocab[token] = static_cast<int32_t>(value.get<int64_t>());
  }
  return vocab;
}

MergeRanks parse_merges(std::string_view text) {
  MergeRanks ranks;
  uint32_t rank = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    // `end` equals text.size() only on a last line without a line feed; a carriage return there
    // stays part of the right symbol.
    if (!line.empty() && line.back() == '\r' && end < text.size()) line.remove_suffix(1);
    if (line.starts_with("#version")) continue;
    if (!util::unicode::has_non_white_space(line)) continue;
    size_t space = line.find(' ');
    if (space == std::string_view::npos) continue;
    // Skipped lines use up no rank, repeated pairs do: "a b", "b c", "a b" leaves "b c" at 1 and
    // "a b" at 2.
    ranks[merge_key(line.substr(0, space), line.substr(space + 1))] = rank++;
  }
  return ranks;
}

std::string clean_text(std::string_view text) {
  std::string s = util::unicode::sanitize_utf8(text);
  // With the ampersand first, "&amp;lt;" becomes "&lt;" here and "<" in the next step; another
  // order would change the resulting tokens.
  s = replace_all(s, "&amp;", "&");
  s = replace_all(s, "&lt;", "<");
  s = replace_all(s, "&gt;", ">");
  s = replace_all(s, "&quot;", "\"");
  s = replace_all(s, "&#39;", "'");

  std::string joined;
  joined.reserve(s.size());
  // White space is only noted here and written as one space before the next visible character.
  // Leading runs are dropped because `joined` is still empty, trailing ones because nothing
  // follows.
  bool gap = false;
  size_t pos = 0;
  while (pos < s.size()) {
    size_t start = pos;
    char32_t c = util::unicode::next_code_point(s, pos);
    if (util::unicode::is_white_space(c)) {
      gap = true;
      continue;
    }
    if (gap && !joined.empty()) joined.push_back(' ');
    gap = false;
    joined.append(s, start, pos - start);
  }
  return util::unicode::to_lower(joined);
}

std::array<int32_t, kContext> frame(std::span<const int32_t> ids) {
  std::array<int32_t, kContext> slots{};
  // Two slots are reserved so the end id always fits: 100 ids keep 75 and put it in slot 76, while
  // 2 ids put it in slot 3 and leave 73 zeros.
  const size_t n = std::min(ids.size(), kContext - 2);
  slots[0] = kStartId;
  std::copy_n(ids.begin(), n, slots.begin() + 1);
  slots[n + 1] = kEndId;
  return slots;
}

Tokenizer::Tokenizer(std::unique_ptr<State> state) : state_(std::move(state)) {}
// The moves and the destructor are defaulted here, where State is complete, since unique_ptr needs
// the full type to delete it.
Tokenizer::Tokenizer(Tokenizer&&) noexcept = default;
Tokenizer& Tokenizer::operator=(Tokenizer&&) noexcept = default;
Tokenizer::~Tokenizer() = default;

util::Result<Tokenizer> Tokenizer::load(const std::filesystem::path& vocab_path,
                                        const std::filesystem::path& merges_path) {
  auto vocab_bytes = util::read_regular_file(vocab_path, kMaxFileBytes);
  if (!vocab_bytes) return std::move(vocab_bytes).error().context("reading " + vocab_path.string());
  VL_ASSIGN_OR_RETURN(Vocabulary vocab, parse_vocab(*vocab_bytes));
  vocab_bytes->clear();

  auto merges = util::read_regular_file(merges_path, kMaxFileBytes);
  if (!merges) return std::move(merges).error().context("reading " + merges_path.string());
  // `create` does not make this check itself. The vocabulary needs none here because the JSON
  // parser rejects malformed UTF-8.
  if (!util::unicode::is_valid_utf8(*merges))
    return util::Error("not valid UTF-8").context("reading " + merges_path.string());
  return create(std::move(vocab), *merges);
}

util::Result<Tokenizer> Tokenizer::create(Vocabulary vocab, std::string_view merges_text) {
  auto state = std::make_unique<State>();
  state->vocab = std::move(vocab);
  state->ranks = parse_merges(merges_text);
  state->bytes = byte_table();

  int code = 0;
  PCRE2_SIZE offset = 0;
  // PCRE2_UTF makes the pattern match whole code points rather than bytes, and PCRE2_UCP extends
  // \s to Unicode white space.
  state->pattern.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kPattern.data()), kPattern.size(),
                                     PCRE2_UTF | PCRE2_UCP | PCRE2_CASELESS, &code, &offset,
                                     nullptr));
  if (!state->pattern) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(code, message, sizeof message);
    return util::Error(reinterpret_cast<const char*>(message)).context("the split pattern");
  }
  pcre2_jit_compile(state->pattern.get(), PCRE2_JIT_COMPLETE);  // the interpreter serves if not
  return Tokenizer(std::move(state));
}

std::vector<std::string> Tokenizer::split(std::string_view cleaned) const {
  std::vector<std::string> words;
  // Callers may pass any bytes, and the match below runs with PCRE2_NO_UTF_CHECK, whose behaviour
  // is undefined on invalid UTF-8.
  std::string subject = util::unicode::sanitize_utf8(cleaned);
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> match(
      pcre2_match_data_create_from_pattern(state_->pattern.get(), nullptr));
  if (!match) return words;
  const auto* data = reinterpret_cast<PCRE2_SPTR>(subject.data());
  size_t at = 0;
  while (at < subject.size()) {
    int rc = pcre2_match(state_->pattern.get(), data, subject.size(), at, PCRE2_NO_UTF_CHECK,
                         match.get(), nullptr);
    // No further match is the normal end; a matching error also stops here and keeps the words
    // found so far.
    if (rc < 0) break;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(match.get());
    if (ov[1] <= ov[0]) {  // every alternative takes a character; never loop on an empty match
      util::unicode::next_code_point(subject, at);
      continue;
    }
    // The search is not anchored, so white space between matches is passed over. Digits come out
    // singly: "photo's 12" gives "photo", "'s", "1", "2".
    words.emplace_back(subject, ov[0], ov[1] - ov[0]);
    at = ov[1];
  }
  return words;
}

std::vector<int32_t> Tokenizer::encode_word(std::string_view word) const {
  std::vector<std::string> symbols;
  symbols.reserve(word.size());
  // One symbol per byte, not per character, so "é" starts as two. The unsigned type keeps bytes
  // above 0x7F from becoming negative indexes.
  for (unsigned char b : word) symbols.push_back(state_->bytes[b]);
  if (symbols.empty()) return {};
  symbols.back().append(kWordEnd);

  std::string key;
  // Each round merges the adjacent pair of lowest rank. If "l o" ranks 0 and "lo" with the final
  // "w" ranks 1, "low" goes from three symbols to two, then one. Every round shortens the list, so
  // the loop ends.
  while (symbols.size() >= 2) {
    // An index of symbols.size() means that no ranked pair has been found yet.
    size_t best = symbols.size();
    uint32_t best_rank = std::numeric_limits<uint32_t>::max();
    for (size_t i = 0; i + 1 < symbols.size(); ++i) {
      key.assign(symbols[i]).push_back('\n');
      key.append(symbols[i + 1]);
      auto it = state_->ranks.find(key);
      if (it != state_->ranks.end() && (best == symbols.size() || it->second < best_rank)) {
        best = i;
        best_rank = it->second;
      }
    }
    if (best == symbols.size()) break;
    // Copies are needed: the loop below moves strings out of `symbols` while still comparing
    // against this pair.
    const std::string left = symbols[best];
    const std::string right = symbols[best + 1];
    std::vector<std::string> merged;
    merged.reserve(symbols.size());
    for (size_t k = 0; k < symbols.size();) {
      // Every occurrence is merged in one pass, left to right without overlap: for the pair "a a",
      // the symbols a, a, a, b become aa, a, b.
      if (k + 1 < symbols.size() && symbols[k] == left && symbols[k + 1] == right) {
        merged.push_back(left + right);
        k += 2;
      } else {
        merged.push_back(std::move(symbols[k]));
        k += 1;
      }
    }
    symbols = std::move(merged);
  }

  std::vector<int32_t> ids;
  ids.reserve(symbols.size());
  for (const auto& s : symbols) {
    auto it = state_->vocab.find(s);
    if (it != state_->vocab.end()) ids.push_back(it->second);
  }
  return ids;
}

std::vector<int32_t> Tokenizer::encode(std::string_view text) const {
  std::vector<int32_t> out;
  for (const std::string& word : split(clean_text(text))) {
    {
      std::lock_guard lock(state_->cache_mutex);
      auto it = state_->cache.find(word);
      if (it != state_->cache.end()) {
        out.insert(out.end(), it->second.begin(), it->second.end());
        continue;
      }
    }
    // Runs without the lock, so a long word does not hold up other threads. Two threads may both
    // work out the same word, but they store equal ids.
    std::vector<int32_t> ids = encode_word(word);
    {
      std::lock_guard lock(state_->cache_mutex);
      state_->cache[word] = ids;
    }
    out.insert(out.end(), ids.begin(), ids.end());
  }
  return out;
}

size_t Tokenizer::cached_words() const {
  // Another thread may be inserting through encode, so even reading the size takes the lock.
  std::lock_guard lock(state_->cache_mutex);
  return state_->cache.size();
}

}  // namespace clip_tokenizer
