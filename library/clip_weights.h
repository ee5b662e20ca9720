// The image-text model's weights: a safetensors file (an 8-byte little-endian header length,
// a JSON header naming each tensor's dtype, shape and byte range, then the raw data) read
// tensor by tensor into 32-bit floats. 16-bit tensors are widened while they are read, so a
// tensor is in memory once, as floats; the file itself is never mapped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/util/error.h"

namespace clip {

enum class DType { F32, F16 };

// One tensor of the header. Offsets are in bytes from the start of the data section.
struct TensorInfo {
  DType dtype = DType::F32;
  std::vector<int64_t> shape;
  uint64_t begin = 0;
  uint64_t end = 0;

  uint64_t count() const;  // elements
};

struct SafetensorsHeader {
  uint64_t data_offset = 0;  // where the data section starts in the file (8 + header length)
  std::map<std::string, TensorInfo, std::less<>> tensors;
};

// The length of the JSON header from the first 8 bytes of a file; an error when the file of
// `file_size` bytes cannot hold it.
util::Result<uint64_t> safetensors_header_length(std::span<const uint8_t> first8, uint64_t file_size);

// Parses the JSON header for a data section of `data_size` bytes. Every tensor must be F32 or
// F16 (other dtypes are refused), its byte range must lie inside the data section and match
// its shape and dtype; "__metadata__" is skipped.
util::Result<SafetensorsHeader> parse_safetensors_header(std::string_view json, uint64_t data_size);

// An open weights file. Move-only; owns its file descriptor.
class WeightFile {
 public:
  // Opens the file and reads its header.
  static util::Result<WeightFile> open(const std::filesystem::path& path);

  WeightFile(WeightFile&& other) noexcept;
  WeightFile& operator=(WeightFile&& other) noexcept;
  WeightFile(const WeightFile&) = delete;
  WeightFile& operator=(const WeightFile&) = delete;
  ~WeightFile();

  const std::filesystem::path& path() const { return path_; }
  const SafetensorsHeader& header() const { return header_; }

  // Reads the tensor `name`, which must have exactly `shape`, as floats into `out`
  // (`out.size()` must be the shape's element count). Errors read "tensor {name}" over the cause.
  util::Status read_into(std::string_view name, std::span<const int64_t> shape,
                         std::span<float> out) const;
  // The same into a new vector.
  util::Result<std::vector<float>> read(std::string_view name,
                                        std::initializer_list<int64_t> shape) const;

 private:
  WeightFile(std::filesystem::path path, int fd, SafetensorsHeader header);

  std::filesystem::path path_;
  int fd_ = -1;
  SafetensorsHeader header_;
};

// A 16-bit IEEE half float as a float.
float half_to_float(uint16_t half);

}  // namespace clip
