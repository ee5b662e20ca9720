// The header of a safetensors file: an 8-byte little-endian length, a JSON object of that many
// bytes naming each tensor's type, shape and byte range, then the tensors' data. Reading it is
// a pure function over bytes; offsets and sizes are bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "library/util/error.h"

namespace clip_safetensors {

// The bytes of the header's length at the start of the file.
inline constexpr size_t kLengthBytes = 8;
// The largest header accepted, in bytes.
inline constexpr uint64_t kMaxHeader = 100'000'000;

// One tensor of the file.
struct Tensor {
  std::string name;
  std::string dtype;            // "F32", "F16", "BF16", "I64", ...
  std::vector<uint64_t> shape;  // outermost dimension first; empty for a scalar
  uint64_t begin = 0;           // data range, relative to `Header::data_start`
  uint64_t end = 0;
};

struct Header {
  uint64_t data_start = 0;      // 8 + the header's length: where the tensors' data begins
  std::vector<Tensor> tensors;  // ordered by their data
  // The tensor of that name, or null.
  const Tensor* find(std::string_view name) const;
};

// The bytes per element of a safetensors type, or 0 for a type it does not define.
uint64_t dtype_size(std::string_view dtype);

// The header's length from the file's first 8 bytes. Fails when fewer bytes are given, or the
// length exceeds `kMaxHeader` or what a file of `file_size` bytes can hold.
util::Result<uint64_t> header_length(std::string_view first_bytes, uint64_t file_size);

// Reads the header from the start of a file of `file_size` bytes (`bytes` holds at least the
// length and the JSON header; more is ignored). Checks that every entry has a known type, a
// shape whose size matches its byte range, and that the ranges follow each other without gap
// or overlap from 0 to exactly the end of the file. "__metadata__" is skipped.
util::Result<Header> read_header(std::string_view bytes, uint64_t file_size);

// Reads the header of the file at `path` (the file's size taken from the open file).
util::Result<Header> read_file(const std::filesystem::path& path);

}  // namespace clip_safetensors
