// The image-text model's weights: the tensors of a safetensors file (header read by
// clip/safetensors.h) read one by one into 32-bit floats. 16-bit tensors are widened while they
// are read, so a tensor is in memory once, as floats; the file itself is never mapped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "library/clip/safetensors.h"
#include "library/util/error.h"

namespace clip {

// An open weights file. Move-only; owns its file descriptor.
class WeightFile {
 public:
  // Opens the file and reads its header; errors read "reading {path}" over the cause.
  static util::Result<WeightFile> open(const std::filesystem::path& path);

  WeightFile(WeightFile&& other) noexcept;
  WeightFile& operator=(WeightFile&& other) noexcept;
  WeightFile(const WeightFile&) = delete;
  WeightFile& operator=(const WeightFile&) = delete;
  ~WeightFile();

  const std::filesystem::path& path() const { return path_; }

  // Reads the tensor `name`, stored as F32 or F16 with exactly `shape`, as floats into `out`
  // (`out.size()` must be the shape's element count). Errors read "tensor {name}" over the cause.
  util::Status read_into(std::string_view name, std::span<const uint64_t> shape,
                         std::span<float> out) const;
  // The same into a new vector.
  util::Result<std::vector<float>> read(std::string_view name,
                                        std::initializer_list<uint64_t> shape) const;

 private:
  WeightFile(std::filesystem::path path, int fd, clip_safetensors::Header header);

  std::filesystem::path path_;
  int fd_ = -1;
  clip_safetensors::Header header_;
};

// A 16-bit IEEE half float as a float.
float half_to_float(uint16_t half);

}  // namespace clip
