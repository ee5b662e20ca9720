// The header of a safetensors weights file: any bytes as the start of a file, the file's size
// taken first as the bytes' own length and then as a size the first 8 bytes claim.
#include <cstring>

#include "library/clip/dims.h"
#include "library/clip/safetensors.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

void check(const clip_safetensors::Header& header, uint64_t file_size) {
  // The ranges read must lie inside the file and follow each other.
  uint64_t at = 0;
  for (const auto& tensor : header.tensors) {
    if (tensor.begin != at || tensor.end < tensor.begin) __builtin_trap();
    at = tensor.end;
    if (header.find(tensor.name) == nullptr) __builtin_trap();
  }
  if (header.data_start + at != file_size) __builtin_trap();
  // The usual model's dimensions, as a config.json without figures gives them.
  static const clip_dims::Dims usual = clip_dims::read("{}").value();
  (void)clip_dims::check_tensors(header, usual);
}

}  // namespace

VL_FUZZ_TARGET(safetensors_header) {
  const std::string_view bytes = fuzz::text_of(data, size);
  if (auto header = clip_safetensors::read_header(bytes, size); header.ok()) {
    check(header.value(), size);
  }
  if (size >= 16) {
    uint64_t claimed = 0;
    std::memcpy(&claimed, data + 8, sizeof claimed);
    if (auto header = clip_safetensors::read_header(bytes, claimed); header.ok()) {
      check(header.value(), claimed);
    }
  }
  (void)clip_safetensors::header_length(bytes, size);
  return 0;
}
