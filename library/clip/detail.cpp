/*
 * Computes SHA-256 digests through OpenSSL's EVP interface. The constructor starts a digest, the
 * update calls feed it in order, and finish() returns the text and starts the next one, so one
 * object can serve several files in turn.
 */
#include "library/clip/detail.h"

#include <fcntl.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "library/util/file_offsets.h"
#include "library/util/hex.h"

namespace clip::detail {

struct Sha256::Context {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ~Context() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
  reset();
}
Sha256::~Sha256() = default;

void Sha256::reset() {
  EVP_DigestInit_ex(context_->ctx, EVP_sha256(), nullptr);
}

void Sha256::update(std::string_view bytes) {
  EVP_DigestUpdate(context_->ctx, bytes.data(), bytes.size());
}

util::Status Sha256::update_from_file(const std::filesystem::path& path, uint64_t count) {
  const std::string what = "read " + path.string();
  // O_NONBLOCK keeps the open from hanging on a pipe that has no writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return util::errno_error(what, errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  std::vector<char> buffer(65536);
  while (count > 0) {
    // Asks for no more than is left, so bytes past count never reach the digest. With 70000 to
    // read, full reads take 65536 and then 4464.
    ssize_t n = ::read(fd, buffer.data(), std::min<uint64_t>(buffer.size(), count));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return util::errno_error(what, errno);
    if (n == 0) return util::Error("the file ended early").context(what);
    update({buffer.data(), static_cast<size_t>(n)});
    count -= static_cast<uint64_t>(n);
  }
  return {};
}

std::string Sha256::finish() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(context_->ctx, digest, &length);
  std::string hex = util::to_hex({digest, length});
  // A finished EVP context must be initialised again before it takes more data.
  reset();
  return hex;
}

}  // namespace clip::detail
