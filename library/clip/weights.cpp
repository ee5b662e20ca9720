/*
 * Opens a safetensors file, parses its header and reads single tensors as 32-bit floats in the
 * processor's byte order. A request looks the tensor up in the header, checks its type and shape,
 * and then becomes positioned reads on the descriptor held since opening. F32 values land straight
 * in the caller's buffer, while F16 values pass through a small buffer and are widened from there.
 * A descriptor of -1 marks an object that no longer owns one.
 */
#include "library/clip/weights.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>

#include "library/util/byte_order.h"
#include "library/util/file_offsets.h"

namespace clip {

namespace {

// 16-bit tensors are read and widened this many values at a time.
constexpr size_t kHalfChunk = size_t{1} << 19;

std::string shape_text(std::span<const uint64_t> shape) {
  return fmt::format("[{}]", fmt::join(shape, ", "));
}

}  // namespace

WeightFile::WeightFile(std::filesystem::path path, int fd, clip_safetensors::Header header)
    : path_(std::move(path)), fd_(fd), header_(std::move(header)) {}

// Leaves -1 behind, so the destructor of the moved-from object closes nothing.
WeightFile::WeightFile(WeightFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)),
      header_(std::move(other.header_)) {}

WeightFile& WeightFile::operator=(WeightFile&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far would leak if it were overwritten; the self-check keeps an object
    // from closing its own.
    if (fd_ >= 0) ::close(fd_);
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
    header_ = std::move(other.header_);
  }
  return *this;
}

WeightFile::~WeightFile() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {

// Reads exactly `size` bytes at `offset`; a short file is an error.
util::Status read_at(int fd, void* buffer, size_t size, uint64_t offset) {
  auto* out = static_cast<char*>(buffer);
  while (size > 0) {
    // pread may return fewer bytes than asked, so buffer, size and offset advance together until
    // nothing is left.
    ssize_t got = ::pread(fd, out, size, static_cast<off_t>(offset));
    if (got < 0) {
      if (errno == EINTR) continue;
      return util::errno_error("read", errno);
    }
    if (got == 0) return util::Error("the file ends early");
    out += got;
    size -= static_cast<size_t>(got);
    offset += static_cast<uint64_t>(got);
  }
  return {};
}

}  // namespace

util::Result<WeightFile> WeightFile::open(const std::filesystem::path& path) {
  auto context = fmt::format("reading {}", path.string());
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return util::errno_error("open", errno).context(context);
  // Takes ownership before the header is read, so the early return below closes the descriptor.
  WeightFile file(path, fd, {});
  auto header = clip_safetensors::read_file(path);
  if (!header.ok()) return std::move(header).error().context(context);
  file.header_ = std::move(*header);
  return file;
}

util::Status WeightFile::read_into(std::string_view name, std::span<const uint64_t> shape,
                                   std::span<float> out) const {
  auto fail = [&](std::string message) {
    return util::Error(std::move(message)).context(fmt::format("tensor {}", name));
  };
  const clip_safetensors::Tensor* tensor = header_.find(name);
  if (!tensor) return fail("missing from the weights file");
  if (tensor->dtype != "F32" && tensor->dtype != "F16")
    return fail(fmt::format("is stored as {}, not F32 or F16", tensor->dtype));
  // The four-iterator form compares the lengths too, so [512] and [512, 1] do not match.
  if (!std::equal(tensor->shape.begin(), tensor->shape.end(), shape.begin(), shape.end()))
    return fail(fmt::format("has the shape {} where {} is expected", shape_text(tensor->shape),
                            shape_text(shape)));
  // Starting at 1 gives an empty shape, a scalar, one element.
  uint64_t count = 1;
  for (auto d : shape) count *= d;
  if (out.size() != count) return fail("has another size than its buffer");

  // The values are stored little-endian: read as they are, then put into this processor's order.
  uint64_t offset = header_.data_start + tensor->begin;
  if (tensor->dtype == "F32") {
    auto read = read_at(fd_, out.data(), out.size_bytes(), offset);
    if (!read.ok()) return std::move(read).error().context(fmt::format("tensor {}", name));
    util::from_little_endian(out);
    return {};
  }
  // 1,200,000 values are read as 524,288, 524,288 and 151,424, with at most 1 MiB in this buffer.
  // When a later chunk fails, the earlier ones are already in out.
  std::vector<uint16_t> halves(std::min(out.size(), kHalfChunk));
  for (size_t done = 0; done < out.size();) {
    size_t n = std::min(halves.size(), out.size() - done);
    auto read = read_at(fd_, halves.data(), n * 2, offset + done * 2);
    if (!read.ok()) return std::move(read).error().context(fmt::format("tensor {}", name));
    util::from_little_endian(std::span(halves.data(), n));
    for (size_t i = 0; i < n; ++i) out[done + i] = half_to_float(halves[i]);
    done += n;
  }
  return {};
}

util::Result<std::vector<float>> WeightFile::read(std::string_view name,
                                                  std::initializer_list<uint64_t> shape) const {
  uint64_t count = 1;
  for (auto d : shape) count *= d;
  std::vector<float> out(count);
  VL_TRY(read_into(name, std::span<const uint64_t>(shape.begin(), shape.size()), out));
  return out;
}

float half_to_float(uint16_t half) {
  uint32_t sign = static_cast<uint32_t>(half & 0x8000u) << 16;
  uint32_t exponent = (half >> 10) & 0x1fu;
  uint32_t mantissa = half & 0x3ffu;
  uint32_t bits;
  if (exponent == 0x1f) {
    bits = sign | 0x7f800000u | (mantissa << 13);  // infinity or NaN
  } else if (exponent != 0) {
    // Moves the exponent's bias from 15 to 127, hence 112: 0x3C00 has exponent 15, which becomes
    // 127 and gives 1.0.
    bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
  } else if (mantissa == 0) {
    bits = sign;  // ±0
  } else {
    // Subnormal: shift the mantissa up until its leading bit is the implicit one.
    int shift = std::countl_zero(static_cast<uint16_t>(mantissa)) - 5;
    mantissa = (mantissa << shift) & 0x3ffu;
    bits = sign | (static_cast<uint32_t>(113 - shift) << 23) | (mantissa << 13);
  }
  return std::bit_cast<float>(bits);
}

}  // namespace clip
