// Byte copies of added files, by the kernel where it can, else through a buffer, in chunks
// between which a stop is seen.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "library/ingest.h"

namespace ingest {

namespace {

// Bytes asked of one kernel copy call (the call may move fewer): a few milliseconds' work,
// so that a stop is seen at once.
constexpr size_t kKernelCopyChunk = size_t{16} << 20;
// The buffer of the plain read-and-write copy.
constexpr size_t kCopyBuffer = size_t{1} << 20;

}  // namespace

util::Error stopped_error(const std::string& what) {
  return util::Error("stopped", ECANCELED).context(what);
}

util::Status copy_bytes(int from_fd, int to_fd, const AddStop* stop) {
  for (;;) {
    if (stop_requested(stop)) return stopped_error("copy");
    ssize_t n = ::copy_file_range(from_fd, nullptr, to_fd, nullptr, kKernelCopyChunk, 0);
    if (n > 0) continue;
    if (n == 0) return {};
    if (errno == EINTR) continue;
    if (errno == ENOSYS || errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP) break;
    return util::Error(std::strerror(errno), errno);
  }
  std::vector<uint8_t> buffer(kCopyBuffer);
  for (;;) {
    if (stop_requested(stop)) return stopped_error("copy");
    ssize_t n = ::read(from_fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return util::Error(std::strerror(errno), errno);
    }
    if (n == 0) return {};
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(to_fd, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return util::Error(std::strerror(errno), errno);
      }
      done += w;
    }
  }
}

}  // namespace ingest
