/*
 * Reads the header of a safetensors file into a list of tensors sorted by position, without
 * reading the tensor data. read_file fetches the 8-byte length, has header_length bound it, and
 * only then reads the JSON; read_header repeats the length check, parses the text and checks each
 * entry. A header is returned only when shapes match byte ranges and the ranges cover the data
 * exactly; otherwise the first problem found comes back as an error.
 */
#include "library/clip/safetensors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <nlohmann/json.hpp>

#include "library/util/file_offsets.h"

namespace clip_safetensors {

namespace {

using Json = nlohmann::json;

util::Error header_error(std::string message) {
  return util::Error(std::move(message)).context("safetensors header");
}

// A non-negative integer of the header, or nothing.
std::optional<uint64_t> unsigned_value(const Json& value) {
  if (value.is_number_unsigned()) return value.get<uint64_t>();
  if (value.is_number_integer() && value.get<int64_t>() >= 0)
    return static_cast<uint64_t>(value.get<int64_t>());
  return std::nullopt;
}

// The element count of a shape, or nothing when it overflows 64 bits.
std::optional<uint64_t> element_count(const std::vector<uint64_t>& shape) {
  uint64_t count = 1;
  for (uint64_t d : shape) {
    // Tests before multiplying, so the product cannot wrap; d = 0 skips the division. An empty
    // shape, a scalar, gives 1.
    if (d != 0 && count > UINT64_MAX / d) return std::nullopt;
    count *= d;
  }
  return count;
}

util::Result<Tensor> read_entry(const std::string& name, const Json& entry) {
  auto bad = [&](const std::string& why) { return header_error("tensor " + name + ": " + why); };
  if (!entry.is_object()) return bad("not an object");
  auto dtype = entry.find("dtype");
  auto shape = entry.find("shape");
  auto offsets = entry.find("data_offsets");
  if (dtype == entry.end() || !dtype->is_string()) return bad("no dtype");
  if (shape == entry.end() || !shape->is_array()) return bad("no shape");
  if (offsets == entry.end() || !offsets->is_array() || offsets->size() != 2)
    return bad("no data_offsets");

  Tensor info;
  info.name = name;
  info.dtype = dtype->get<std::string>();
  uint64_t unit = dtype_size(info.dtype);
  if (unit == 0) return bad("unknown dtype " + info.dtype);
  for (const Json& d : *shape) {
    auto v = unsigned_value(d);
    if (!v) return bad("a dimension is not a non-negative integer");
    info.shape.push_back(*v);
  }
  auto begin = unsigned_value((*offsets)[0]);
  auto end = unsigned_value((*offsets)[1]);
  // The order is checked before the size comparison below, where end - begin is unsigned and would
  // wrap.
  if (!begin || !end || *begin > *end) return bad("bad data_offsets");
  info.begin = *begin;
  info.end = *end;
  auto count = element_count(info.shape);
  // An F32 tensor of shape [2, 3] needs 6 * 4 = 24 bytes, so offsets 0 and 24 pass. The division
  // test keeps count * unit from overflowing.
  if (!count || *count > UINT64_MAX / unit || *count * unit != info.end - info.begin)
    return bad("its shape does not match its byte range");
  return info;
}

}  // namespace

// A linear search; the pointer refers into tensors and holds only while that vector is left
// unchanged.
const Tensor* Header::find(std::string_view name) const {
  for (const auto& t : tensors)
    if (t.name == name) return &t;
  return nullptr;
}

// Bytes per element; 0 marks an unknown dtype, which read_entry turns into an error.
uint64_t dtype_size(std::string_view dtype) {
  if (dtype == "F64" || dtype == "I64" || dtype == "U64") return 8;
  if (dtype == "F32" || dtype == "I32" || dtype == "U32") return 4;
  if (dtype == "F16" || dtype == "BF16" || dtype == "I16" || dtype == "U16") return 2;
  if (dtype == "I8" || dtype == "U8" || dtype == "BOOL" || dtype == "F8_E4M3" || dtype == "F8_E5M2")
    return 1;
  return 0;
}

util::Result<uint64_t> header_length(std::string_view first_bytes, uint64_t file_size) {
  if (first_bytes.size() < kLengthBytes || file_size < kLengthBytes)
    return header_error("the file is shorter than 8 bytes");
  uint64_t length = 0;
  // Little-endian: bytes 16, 1 and six zeros give 16 + 256 = 272. The cast to uint8_t keeps a byte
  // of 0x80 or more from being sign-extended.
  for (size_t i = 0; i < kLengthBytes; ++i)
    length |= uint64_t{static_cast<uint8_t>(first_bytes[i])} << (8 * i);
  if (length > kMaxHeader)
    return header_error("its length " + std::to_string(length) + " is too large");
  if (length > file_size - kLengthBytes)
    return header_error("its length " + std::to_string(length) + " runs past the end of the file");
  return length;
}

util::Result<Header> read_header(std::string_view bytes, uint64_t file_size) {
  VL_ASSIGN_OR_RETURN(uint64_t length, header_length(bytes, file_size));
  if (bytes.size() - kLengthBytes < length) return header_error("it is cut short");
  std::string_view text = bytes.substr(kLengthBytes, length);

  Json root = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded()) return header_error("it is not JSON");
  if (!root.is_object()) return header_error("it is not a JSON object");

  Header header;
  header.data_start = kLengthBytes + length;
  for (const auto& [name, entry] : root.items()) {
    if (name == "__metadata__") continue;
    VL_ASSIGN_OR_RETURN(Tensor info, read_entry(name, entry));
    header.tensors.push_back(std::move(info));
  }
  // Entries come in the order of the JSON object, not of the data. At equal begins the smaller end
  // goes first, so an empty tensor at 8 to 8 precedes one at 8 to 12 and the check below accepts
  // both.
  std::sort(header.tensors.begin(), header.tensors.end(), [](const Tensor& a, const Tensor& b) {
    return a.begin != b.begin ? a.begin < b.begin : a.end < b.end;
  });
  // The ranges tile the data exactly: the end of the last one is the end of the file.
  uint64_t at = 0;
  for (const auto& t : header.tensors) {
    if (t.begin != at) return header_error("the data of " + t.name + " overlaps or leaves a gap");
    at = t.end;
  }
  if (at != file_size - header.data_start) {
    return header_error("the tensors end at byte " + std::to_string(header.data_start + at) +
                        " of a file of " + std::to_string(file_size) + " bytes");
  }
  return header;
}

util::Result<Header> read_file(const std::filesystem::path& path) {
  const std::string what = "read " + path.string();
  // O_NONBLOCK keeps the open from hanging on a FIFO with no writer; the regular-file test below
  // then refuses it.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return util::errno_error(what, errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return util::errno_error(what, errno);
  if (!S_ISREG(st.st_mode)) return util::Error("not a regular file").context(what);
  const auto file_size = static_cast<uint64_t>(st.st_size);

  auto read_exact = [&](std::string& out, uint64_t offset, uint64_t count) -> util::Status {
    out.resize(count);
    uint64_t done = 0;
    // pread may return fewer bytes than asked, so reading continues from done; 0 means the file
    // has ended before count bytes.
    while (done < count) {
      ssize_t n = ::pread(fd, out.data() + done, count - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return util::errno_error(what, errno);
      if (n == 0) return util::Error("the file ended early").context(what);
      done += static_cast<uint64_t>(n);
    }
    return {};
  };

  std::string bytes;
  // The minimum lets a file under 8 bytes be read whole, so that header_length reports it as too
  // short.
  VL_TRY(read_exact(bytes, 0, std::min<uint64_t>(kLengthBytes, file_size)));
  VL_ASSIGN_OR_RETURN(uint64_t length, header_length(bytes, file_size));
  std::string head;
  // By now length is bounded by kMaxHeader and the file's size, which limits what read_exact
  // allocates.
  VL_TRY(read_exact(head, kLengthBytes, length));
  bytes += head;
  return read_header(bytes, file_size);
}

}  // namespace clip_safetensors
