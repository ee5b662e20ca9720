// The checks a model file passes before it takes its final name, and again (the quick ones)
// whenever the folder is asked whether it is installed.
#include <system_error>

#include "library/clip/detail.h"
#include "library/clip/dims.h"
#include "library/clip/safetensors.h"
#include "library/clip/tokenizer.h"
#include "library/util/regular_file.h"
#include "library/util/unicode.h"

namespace clip::detail {

namespace {

constexpr std::string_view kStartToken = "<|startoftext|>";
constexpr std::string_view kEndToken = "<|endoftext|>";
constexpr std::string_view kVersionLine = "#version";

// The encoder's framing needs the start and end tokens under their fixed ids.
util::Status check_framing_ids(const clip_tokenizer::Vocabulary& vocab) {
  const std::pair<std::string_view, int32_t> wanted[] = {
      {kStartToken, clip_tokenizer::kStartId}, {kEndToken, clip_tokenizer::kEndId}};
  for (const auto& [token, id] : wanted) {
    auto found = vocab.find(std::string(token));
    // Both a missing token and one under another id fail.
    if (found == vocab.end() || found->second != id)
      return util::Error("vocab.json: " + std::string(token) + " is not " + std::to_string(id));
  }
  return {};
}

// A merge list: UTF-8, its version line first, then at least one pair of symbols.
util::Status check_merges(std::string_view text) {
  if (!util::unicode::is_valid_utf8(text)) return util::Error("merges: not valid UTF-8");
  if (!text.starts_with(kVersionLine)) return util::Error("merges: no version line");
  if (clip_tokenizer::parse_merges(text).empty()) return util::Error("merges: no pairs");
  return {};
}

// The quick look: the text is braced like one JSON object.
util::Status looks_like_object(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  const size_t last = text.find_last_not_of(" \t\r\n");
  // If first is npos the text is blank, and the test stops before indexing. Otherwise last is
  // valid too. For "{ x }" followed by a newline, first is 0 and last is 4, and it passes: what
  // lies between the braces is not parsed.
  if (first == std::string_view::npos || text[first] != '{' || text[last] != '}')
    return util::Error("vocab.json: not a JSON object");
  return {};
}

// The quick look: the version line, then a line holding a pair.
util::Status looks_like_merges(std::string_view text) {
  if (!text.starts_with(kVersionLine)) return util::Error("merges: no version line");
  const size_t end = text.find('\n');
  const size_t next = end == std::string_view::npos ? text.size() : end + 1;
  // For "#version: 0.2\ni n\n", end is 13, next is 14 and the following newline is at 17, so the
  // second line is the 3 characters "i n". Without a second newline the count is huge and substr
  // cuts it at the end of the text; without a first one the line is empty and fails below.
  const std::string_view second = text.substr(next, text.find('\n', next) - next);
  if (second.find(' ') == std::string_view::npos) return util::Error("merges: no pairs");
  return {};
}

}  // namespace

// Goes from cheap to costly: file type, size, content by kind, then the digest. The first failure
// is returned. The caller must have read the config before checking the weights, since nothing
// here loads it.
util::Status check_file(const ModelFile& file, const fs::path& path,
                        const std::optional<clip_dims::Dims>& config, Depth depth,
                        std::optional<std::string> sha256) {
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (ec) return util::Error(ec.message()).context("check " + path.string());
  if (!fs::is_regular_file(status)) return util::Error("not a regular file: " + path.string());
  const uint64_t size = fs::file_size(path, ec);
  if (ec) return util::Error(ec.message()).context("check " + path.string());
  // A recorded size must match exactly. The upper limit is tested here only for files without one,
  // before their content is read.
  if (file.size && size != *file.size) {
    return util::Error("it has " + std::to_string(size) + " bytes, not " +
                       std::to_string(*file.size));
  }
  if (!file.size && size > file.max_size)
    return util::Error("it is larger than " + std::to_string(file.max_size) + " bytes");

  switch (file.kind) {
    case FileKind::Vocabulary: {
      VL_ASSIGN_OR_RETURN(std::string bytes, util::read_regular_file(path, file.max_size));
      if (depth == Depth::Download) {
        VL_ASSIGN_OR_RETURN(clip_tokenizer::Vocabulary vocab, clip_tokenizer::parse_vocab(bytes));
        VL_TRY(check_framing_ids(vocab));
      } else {
        VL_TRY(looks_like_object(bytes));
      }
      break;
    }
    case FileKind::Merges: {
      VL_ASSIGN_OR_RETURN(std::string bytes, util::read_regular_file(path, file.max_size));
      VL_TRY(depth == Depth::Download ? check_merges(bytes) : looks_like_merges(bytes));
      break;
    }
    case FileKind::Config: {
      VL_ASSIGN_OR_RETURN(std::string bytes, util::read_regular_file(path, file.max_size));
      // Only success matters here; the dimensions that were read are dropped.
      VL_TRY(clip_dims::read(bytes));
      break;
    }
    case FileKind::Weights: {
      if (!config) return util::Error("no config to check the weights against");
      // Both depths read the header and compare every required tensor's type and shape with the
      // config.
      VL_ASSIGN_OR_RETURN(clip_safetensors::Header header, clip_safetensors::read_file(path));
      VL_TRY(clip_dims::check_tensors(header, *config));
      break;
    }
  }

  // An empty hash on record means there is nothing to compare, so the file passes on its content
  // alone.
  if (depth == Depth::Download && !file.sha256.empty()) {
    if (!sha256) {
      Sha256 digest;
      // Hashes exactly the size measured above, so a file that has shrunk since then fails with
      // "the file ended early" instead of giving a digest of less.
      VL_TRY(digest.update_from_file(path, size));
      sha256 = digest.finish();
    }
    // Compared as text, so the hash on record has to be lower-case hexadecimal like the output of
    // finish().
    if (*sha256 != file.sha256)
      return util::Error("its SHA-256 is " + *sha256 + ", not " + std::string(file.sha256));
  }
  return {};
}

}  // namespace clip::detail
