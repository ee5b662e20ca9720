/*
 * Builds image-text model files in memory and serves a byte string over HTTP. The weights come in
 * two steps: tensors_for turns the dimensions' tensor specs into F32 blobs, and make_safetensors
 * lays those out behind a length-prefixed JSON header. The tokenizer files come either as small
 * contents padded to a wanted size or as a full vocabulary whose ids follow the order of its
 * merges. serve_file works as the body of an HttpServer route and lets a client resume from an
 * offset.
 */
#include "library/support/clip_fixtures.h"

#include <nlohmann/json.hpp>

#include "library/clip/safetensors.h"
#include "library/util/unicode.h"

namespace test_support {

std::string tiny_clip_config() {
  return R"({
  "projection_dim": 4,
  "text_config": {"hidden_size": 4, "intermediate_size": 8, "num_hidden_layers": 1,
                  "num_attention_heads": 1, "vocab_size": 8, "max_position_embeddings": 77},
  "vision_config": {"hidden_size": 4, "intermediate_size": 8, "num_hidden_layers": 1,
                    "num_attention_heads": 1, "image_size": 4, "patch_size": 2,
                    "num_channels": 3}
})";
}

// Emits the lowest byte first: a length of 300 (0x12C) becomes 2C 01 followed by six zero bytes.
std::string safetensors_length(uint64_t length) {
  std::string out;
  for (size_t i = 0; i < clip_safetensors::kLengthBytes; ++i)
    out.push_back(static_cast<char>((length >> (8 * i)) & 0xff));
  return out;
}

std::string make_safetensors(const std::vector<TensorBlob>& tensors) {
  // The ordered JSON type keeps the header entries in the order of the tensors, and so in the
  // order of their data.
  nlohmann::ordered_json header = nlohmann::ordered_json::object();
  header["__metadata__"] = {{"format", "pt"}};
  uint64_t at = 0;
  for (const auto& t : tensors) {
    // Starting at 1 gives a tensor with an empty shape one element.
    uint64_t count = 1;
    for (uint64_t d : t.shape) count *= d;
    uint64_t bytes = count * clip_safetensors::dtype_size(t.dtype);
    // Offsets count from the end of the header, and the end is exclusive. An F32 tensor of shape 2
    // × 3 placed first gets 0 and 24, and the next one starts at 24.
    header[t.name] = {{"dtype", t.dtype}, {"shape", t.shape}, {"data_offsets", {at, at + bytes}}};
    at += bytes;
  }
  std::string json = header.dump();
  while (json.size() % 8 != 0) json.push_back(' ');
  // The length is taken after the padding, so it counts the spaces too. Taken earlier, it would
  // make a reader start the data inside them.
  std::string out = safetensors_length(json.size());
  out += json;
  // At the end of the loop above, `at` is the total data size. The bytes run 1, 8, 15 and so on,
  // wrapping at 256.
  for (uint64_t i = 0; i < at; ++i) out.push_back(static_cast<char>(i * 7 + 1));
  return out;
}

std::vector<TensorBlob> tensors_for(const clip_dims::Dims& config) {
  std::vector<TensorBlob> out;
  for (auto& spec : clip_dims::required_tensors(config))
    out.push_back({spec.name, "F32", spec.shape});
  return out;
}

std::string padded_vocab(uint64_t size) {
  std::string out =
      R"({"a": 0, "b": 1, "ab</w>": 2, "<|startoftext|>": 49406, "<|endoftext|>": 49407})";
  // White space after the object is still valid JSON. A `size` below the literal's length would
  // cut the object instead.
  out.resize(size, ' ');
  return out;
}

std::string padded_merges(uint64_t size) {
  std::string out = "#version: 0.2\na b</w>\n";
  out.resize(size, '\n');
  return out;
}

FullTokenizerFiles full_tokenizer_files() {
  // Two-letter runs give 676 × 2 merges and three-letter runs 17576 × 2, together 36504. The
  // remaining 12390 come from the first 6195 four-letter runs.
  constexpr size_t kMerges = 48894;
  // The byte table of the byte-level tokenizers: printable bytes first, then the others.
  std::vector<std::string> byte_symbols;
  std::vector<std::string> others;
  // Bytes outside the printable ranges are numbered from U+0100 in byte order, so byte 0 becomes
  // U+0100 and a space (byte 32) U+0120.
  char32_t next = 256;
  for (int b = 0; b < 256; ++b) {
    bool printable = (b >= 0x21 && b <= 0x7E) || (b >= 0xA1 && b <= 0xAC) || b >= 0xAE;
    std::string s;
    util::unicode::append_utf8(s, printable ? static_cast<char32_t>(b) : next++);
    (printable ? byte_symbols : others).push_back(s);
  }
  byte_symbols.insert(byte_symbols.end(), others.begin(), others.end());

  nlohmann::json vocab = nlohmann::json::object();  // key order does not matter in a vocabulary
  int32_t id = 0;
  // Ids follow this order, so the plain symbols take 0 to 255 and their word-end forms 256 to 511.
  // The merges then start at 512.
  for (const auto& s : byte_symbols) vocab[s] = id++;
  for (const auto& s : byte_symbols) vocab[s + "</w>"] = id++;

  std::string merges = "#version: 0.2\n";
  size_t made = 0;
  // Runs of lower-case letters, shortest first: each run is its prefix merged with its last
  // letter, once inside a word and once at its end.
  std::vector<std::string> level;
  for (char c = 'a'; c <= 'z'; ++c) level.emplace_back(1, c);
  while (made < kMerges) {
    std::vector<std::string> longer;
    for (const auto& prefix : level) {
      for (char c = 'a'; c <= 'z' && made < kMerges; ++c) {
        std::string run = prefix + c;
        for (std::string end : {"", "</w>"}) {
          if (made == kMerges) break;
          merges += prefix + " " + c + end + "\n";
          vocab[run + end] = id++;
          ++made;
        }
        longer.push_back(run);
      }
    }
    level = std::move(longer);
  }
  vocab["<|startoftext|>"] = id++;
  vocab["<|endoftext|>"] = id++;
  return {vocab.dump(), merges};
}

HttpResponse serve_file(const HttpRequest& request, const std::string& bytes) {
  auto range = request.headers.find("range");
  if (range != request.headers.end() && range->second.starts_with("bytes=") &&
      range->second.ends_with("-")) {
    // The conversion stops at the trailing dash: "bytes=100-" gives 100. A closed range such as
    // "bytes=0-99" does not end in a dash and gets the whole file.
    uint64_t from = std::stoull(range->second.substr(6));
    HttpResponse r;
    if (from >= bytes.size()) {
      r.status = 416;
      r.headers.emplace_back("Content-Range", "bytes */" + std::to_string(bytes.size()));
      return r;
    }
    r.status = 206;
    // The last position is inclusive: ten bytes asked for from 4 are announced as "bytes 4-9/10".
    r.headers.emplace_back("Content-Range", "bytes " + std::to_string(from) + "-" +
                                                std::to_string(bytes.size() - 1) + "/" +
                                                std::to_string(bytes.size()));
    r.body = bytes.substr(from);
    return r;
  }
  return HttpResponse::ok("application/octet-stream", bytes);
}

}  // namespace test_support
