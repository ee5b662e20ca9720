// Content hashes: SHA-256 of files and bytes, as lower-case hexadecimal text.
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "library/ingest.h"
#include "library/util/file_offsets.h"
#include "library/util/hex.h"

namespace ingest {

namespace {

// Gives the SHA-256 of bytes in memory or of a file on disk as hexadecimal text. Both ways take
// the algorithm from one lookup and end in the same hex conversion, so equal content gives equal
// text whichever way it came. The file way opens first, turns down what is not a regular file,
// then feeds the digest chunk by chunk, asking before each read whether it should stop.
constexpr size_t kChunk = 65536;

// The SHA-256 implementation, looked up once.
const EVP_MD* sha256() {
  static EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  // A failed fetch is remembered as null, and each later call then falls back to the built-in
  // implementation.
  return md ? md : EVP_sha256();
}

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  // A copy would close the same descriptor number twice, the second time perhaps after another
  // open had reused it.
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

util::Error digest_error() {
  return util::Error("the SHA-256 digest failed");
}

}  // namespace

std::string sha256_bytes(std::span<const uint8_t> bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), md, &len, sha256(), nullptr);
  return util::to_hex({md, len});
}

util::Result<FileDigest> sha256_file(const fs::path& path, const AddStop* stop) {
  // Non-blocking so that a FIFO cannot hang the open; it is refused below.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return util::errno_error("open " + path.string(), errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return util::errno_error("open " + path.string(), errno);
  if (S_ISDIR(st.st_mode)) return util::errno_error("open " + path.string(), EISDIR);
  if (!S_ISREG(st.st_mode))
    return util::Error("not a regular file").context("open " + path.string());
  ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

  DigestContext ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), sha256(), nullptr) != 1) return digest_error();
  std::vector<uint8_t> buffer(kChunk);
  uint64_t total = 0;
  for (;;) {
    if (stop_requested(stop)) return stopped_error("hash " + path.string());
    ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
    if (n < 0) {
      // The retry passes the stop check again, so an interrupted read can still be cancelled.
      if (errno == EINTR) continue;
      return util::Error(std::strerror(errno), errno);
    }
    if (n == 0) break;
    if (EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(n)) != 1)
      return digest_error();
    // Counts the bytes that were hashed, not st_size, so size and hash agree even if the file
    // grows meanwhile.
    total += static_cast<uint64_t>(n);
  }
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(ctx.get(), md, &len) != 1) return digest_error();
  return FileDigest{util::to_hex({md, len}), total};
}

}  // namespace ingest
