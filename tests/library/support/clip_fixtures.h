// Image-text model files for tests, made without downloading anything: a tiny config, weights
// that hold every tensor it needs, tokenizer files padded to the real files' sizes, a full-size
// vocabulary and merge list built by the byte-level BPE rules, and a web route that serves a
// file with Range support.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "library/clip/dims.h"
#include "library/support/http_server.h"

namespace test_support {

// A config.json of a tiny model: every width 4 (inner 8), one layer, one head, a vocabulary of
// 8, a 77-token context, 4-pixel pictures in 2-pixel patches, projection 4.
std::string tiny_clip_config();

// One tensor to write: its name, type and shape; data bytes follow from them (filled with a
// repeating pattern).
struct TensorBlob {
  std::string name;
  std::string dtype;
  std::vector<uint64_t> shape;
};

// The 8 bytes that open a safetensors file: the header's length, little-endian.
std::string safetensors_length(uint64_t length);

// A safetensors file of these tensors, laid out in order.
std::string make_safetensors(const std::vector<TensorBlob>& tensors);
// Every tensor the config needs, as F32.
std::vector<TensorBlob> tensors_for(const clip_dims::Dims& config);

// A vocab.json / merges.txt of exactly `size` bytes (white space or blank lines fill the rest).
std::string padded_vocab(uint64_t size);
std::string padded_merges(uint64_t size);

// A vocabulary and merge list of CLIP's full size: 256 byte symbols, the same 256 ending in
// "</w>", 48894 merges of lower-case letter runs, then <|startoftext|> and <|endoftext|>
// (49408 ids).
struct FullTokenizerFiles {
  std::string vocab_json;
  std::string merges_txt;
};
FullTokenizerFiles full_tokenizer_files();

// Serves `bytes` as a file: "Range: bytes=N-" answers 206 with its Content-Range (416 when N is
// at or past the end), anything else 200 with the whole file.
HttpResponse serve_file(const HttpRequest& request, const std::string& bytes);

}  // namespace test_support
