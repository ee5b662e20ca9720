/*
 * Reads named tensors out of a safetensors file as 32-bit floats. WeightFile::open reads the
 * length bytes and the JSON header, and checks each tensor's byte range against the file size
 * before it hands out a WeightFile. Later calls look a tensor up, compare its shape with the
 * caller's and read its bytes from the data section. F32 data lands directly in the caller's
 * buffer, while F16 data goes through a small buffer and half_to_float. Each read passes its own
 * offset, so calls share no file position.
 */
#include "library/clip_weights.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>

namespace clip {

// read_at copies file bytes directly into float and uint16_t storage, with no byte swapping
// anywhere.
static_assert(std::endian::native == std::endian::little,
              "weights are stored little-endian and read in place");

namespace {

using nlohmann::json;

// A header larger than this is not a model's (CLIP's is about 40 KB).
constexpr uint64_t kMaxHeaderBytes = uint64_t{64} << 20;
// 16-bit tensors are read and widened this many values at a time.
constexpr size_t kHalfChunk = size_t{1} << 19;

// The 2 stands for F16, the only other DType; a new enumerator needs its own size here.
uint64_t dtype_size(DType dtype) {
  return dtype == DType::F32 ? 4 : 2;
}

// Errors leave out the tensor's name, which parse_safetensors_header adds around them.
util::Result<TensorInfo> parse_tensor(const json& entry, uint64_t data_size) {
  if (!entry.is_object()) return util::Error("not an object");
  auto dtype = entry.find("dtype");
  auto shape = entry.find("shape");
  auto offsets = entry.find("data_offsets");
  if (dtype == entry.end() || !dtype->is_string()) return util::Error("no dtype");
  if (shape == entry.end() || !shape->is_array()) return util::Error("no shape");
  if (offsets == entry.end() || !offsets->is_array() || offsets->size() != 2)
    return util::Error("no data_offsets");

  TensorInfo info;
  if (*dtype == "F32")
    info.dtype = DType::F32;
  else if (*dtype == "F16")
    info.dtype = DType::F16;
  else
    return util::Error(fmt::format("unsupported dtype {}", dtype->get<std::string>()));

  // The element count is checked for overflow as it grows; it must then match the byte range.
  uint64_t count = 1;
  // An empty shape skips the loop and keeps the count at 1, a scalar.
  for (const auto& dim : *shape) {
    if (!dim.is_number_unsigned()) return util::Error("a dimension is not a count");
    auto d = dim.get<uint64_t>();
    // Dividing the limit by 8 leaves room for the later multiplication by the element size, so
    // that cannot wrap either. A zero dimension skips the division and makes the count 0.
    if (d != 0 && count > std::numeric_limits<uint64_t>::max() / 8 / d)
      return util::Error("the shape is too large");
    count *= d;
    info.shape.push_back(static_cast<int64_t>(d));
  }
  for (const auto& offset : *offsets)
    if (!offset.is_number_unsigned()) return util::Error("an offset is not a count");
  info.begin = (*offsets)[0].get<uint64_t>();
  info.end = (*offsets)[1].get<uint64_t>();
  // Both offsets count from the start of the data section, as does `data_size`. Knowing that begin
  // is not past end keeps the subtraction below from wrapping.
  if (info.begin > info.end || info.end > data_size)
    return util::Error("the data lies outside the file");
  // A shape of [2, 3] needs exactly 12 bytes as F16 and 24 as F32. read_into relies on this match
  // when it derives the bytes to read from the element count.
  if (info.end - info.begin != count * dtype_size(info.dtype))
    return util::Error("the data does not match the shape");
  return info;
}

std::string shape_text(std::span<const int64_t> shape) {
  return fmt::format("[{}]", fmt::join(shape, ", "));
}

}  // namespace

// For a tensor from a parsed header the product cannot overflow, since parse_tensor bounded it.
uint64_t TensorInfo::count() const {
  uint64_t n = 1;
  for (auto d : shape) n *= static_cast<uint64_t>(d);
  return n;
}

util::Result<uint64_t> safetensors_header_length(std::span<const uint8_t> first8,
                                                 uint64_t file_size) {
  // Requiring 8 bytes of file here keeps `file_size - 8` below from wrapping.
  if (first8.size() < 8 || file_size < 8) return util::Error("the file is too short");
  uint64_t length = 0;
  // Goes from the last byte to the first, so byte 0 ends up lowest: 0x10, 0x02 and six zeros give
  // 0x0210, or 528.
  for (int i = 7; i >= 0; --i) length = (length << 8) | first8[i];
  if (length > kMaxHeaderBytes) return util::Error("the header is too large");
  if (length > file_size - 8) return util::Error("the header runs past the end of the file");
  return length;
}

util::Result<SafetensorsHeader> parse_safetensors_header(std::string_view text,
                                                         uint64_t data_size) {
  json root = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!root.is_object()) return util::Error("the header is not a JSON object");
  SafetensorsHeader header;
  // One bad entry refuses the whole header, even if that tensor would not be read. `data_offset`
  // stays 0 here; WeightFile::open sets it.
  for (const auto& [name, entry] : root.items()) {
    if (name == "__metadata__") continue;
    VL_ASSIGN_OR_RETURN(auto info, parse_tensor(entry, data_size).context(
                                       fmt::format("tensor {}", name)));
    header.tensors.emplace(name, std::move(info));
  }
  return header;
}

WeightFile::WeightFile(std::filesystem::path path, int fd, SafetensorsHeader header)
    : path_(std::move(path)), fd_(fd), header_(std::move(header)) {}

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
WeightFile::WeightFile(WeightFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)),
      header_(std::move(other.header_)) {}

WeightFile& WeightFile::operator=(WeightFile&& other) noexcept {
  // Without this test a self-move would close the descriptor and then keep its number.
  if (this != &other) {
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
    // pread may return fewer bytes than asked for, so the loop goes on from where it stopped.
    ssize_t got = ::pread(fd, out, size, static_cast<off_t>(offset));
    if (got < 0) {
      if (errno == EINTR) continue;
      return util::errno_error("read", errno);
    }
    // Zero means the end of the file; without this return the loop would never finish.
    if (got == 0) return util::Error("the file ends early");
    out += got;
    size -= static_cast<size_t>(got);
    offset += static_cast<uint64_t>(got);
  }
  return {};
}

}  // namespace

util::Result<WeightFile> WeightFile::open(const std::filesystem::path& path) {
  auto fail = [&](util::Error error) { return error.context(fmt::format("reading {}", path.string())); };
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(util::errno_error("open", errno));
  // Takes ownership of the descriptor at once, so that every return below closes it.
  WeightFile file(path, fd, {});
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(util::errno_error("stat", errno));
  auto size = static_cast<uint64_t>(st.st_size);
  uint8_t first8[8] = {};
  // For a shorter file the array stays zeroed and safetensors_header_length reports the size.
  if (size >= 8) {
    if (auto read = read_at(fd, first8, 8, 0); !read.ok()) return fail(std::move(read).error());
  }
  auto length = safetensors_header_length(first8, size);
  if (!length.ok()) return fail(std::move(length).error());
  std::string text(*length, '\0');
  if (auto read = read_at(fd, text.data(), text.size(), 8); !read.ok())
    return fail(std::move(read).error());
  // The length was checked against `size - 8`, so this cannot wrap. In a file of 1000 bytes, a
  // header of 528 leaves 464 bytes of data.
  auto header = parse_safetensors_header(text, size - 8 - *length);
  if (!header.ok()) return fail(std::move(header).error());
  file.header_ = std::move(*header);
  // Must follow the assignment above, which replaces the whole header and with it this field.
  file.header_.data_offset = 8 + *length;
  return file;
}

util::Status WeightFile::read_into(std::string_view name, std::span<const int64_t> shape,
                                   std::span<float> out) const {
  auto fail = [&](std::string message) {
    return util::Error(std::move(message)).context(fmt::format("tensor {}", name));
  };
  auto it = header_.tensors.find(name);
  if (it == header_.tensors.end()) return fail("missing from the weights file");
  const TensorInfo& info = it->second;
  // Both ends are given, so the number of dimensions must agree too: [512, 1] does not match
  // [512].
  if (!std::equal(info.shape.begin(), info.shape.end(), shape.begin(), shape.end()))
    return fail(fmt::format("has the shape {} where {} is expected", shape_text(info.shape),
                            shape_text(shape)));
  // The buffer's size decides how much is read below, so it must equal the tensor's own count.
  if (out.size() != info.count()) return fail("has another size than its buffer");

  uint64_t offset = header_.data_offset + info.begin;
  if (info.dtype == DType::F32) {
    auto read = read_at(fd_, out.data(), out.size_bytes(), offset);
    if (!read.ok()) return std::move(read).error().context(fmt::format("tensor {}", name));
    return {};
  }
  // Holds at most 524288 values, or 1 MiB, however large the tensor is. For an empty tensor it is
  // empty and the loop does not run.
  std::vector<uint16_t> halves(std::min(out.size(), kHalfChunk));
  for (size_t done = 0; done < out.size();) {
    // 600000 values are read as 524288 and then 75712, the second read starting 1048576 bytes into
    // the tensor.
    size_t n = std::min(halves.size(), out.size() - done);
    auto read = read_at(fd_, halves.data(), n * 2, offset + done * 2);
    if (!read.ok()) return std::move(read).error().context(fmt::format("tensor {}", name));
    for (size_t i = 0; i < n; ++i) out[done + i] = half_to_float(halves[i]);
    done += n;
  }
  return {};
}

util::Result<std::vector<float>> WeightFile::read(std::string_view name,
                                                  std::initializer_list<int64_t> shape) const {
  uint64_t count = 1;
  for (auto d : shape) count *= static_cast<uint64_t>(d);
  // Allocated from the caller's shape before the name is looked up, so the dimensions must be
  // sensible, non-negative counts.
  std::vector<float> out(count);
  VL_TRY(read_into(name, std::span<const int64_t>(shape.begin(), shape.size()), out));
  return out;
}

// Rebuilds the bits by hand: 1 sign, 5 exponent and 10 mantissa bits move into fields of 1, 8 and
// 23.
float half_to_float(uint16_t half) {
  uint32_t sign = static_cast<uint32_t>(half & 0x8000u) << 16;
  uint32_t exponent = (half >> 10) & 0x1fu;
  uint32_t mantissa = half & 0x3ffu;
  uint32_t bits;
  if (exponent == 0x1f) {
    bits = sign | 0x7f800000u | (mantissa << 13);  // infinity or NaN
  } else if (exponent != 0) {
    // 112 is the difference of the exponent biases, 127 - 15. For 0x3c00 the exponent 15 becomes
    // 127, which is 1.0.
    bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
  } else if (mantissa == 0) {
    bits = sign;  // ±0
  } else {
    // Subnormal: shift the mantissa up until its leading bit is the implicit one.
    int shift = std::countl_zero(static_cast<uint16_t>(mantissa)) - 5;
    mantissa = (mantissa << shift) & 0x3ffu;
    // For 0x0001 the shift is 15 - 5 = 10, the remaining mantissa is 0 and the exponent is 113 -
    // 10 = 103, giving 2^-24.
    bits = sign | (static_cast<uint32_t>(113 - shift) << 23) | (mantissa << 13);
  }
  return std::bit_cast<float>(bits);
}

}  // namespace clip
