/*
 * Opens the path once and checks the descriptor rather than the path, so the type, the size and
 * the bytes belong to the same file even if the path is replaced meanwhile. The size is compared
 * with the limit before the buffer is allocated.
 */
#include "library/util/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "library/util/file_offsets.h"

namespace util {

Result<std::string> read_regular_file(const std::filesystem::path& path, uint64_t limit,
                                      Links links) {
  // Non-blocking so that a FIFO cannot hang the open; it is refused below.
  int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (links == Links::NoFollow) flags |= O_NOFOLLOW;
  int fd = ::open(path.c_str(), flags);
  if (fd < 0) return Error(std::strerror(errno), errno);
  // Closes the descriptor on each return below, after the error has been built from errno.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Error(std::strerror(errno), errno);
  if (S_ISDIR(st.st_mode)) return Error(std::strerror(EISDIR), EISDIR);
  if (!S_ISREG(st.st_mode)) return Error("not a regular file");
  if (static_cast<uint64_t>(st.st_size) > limit)
    return Error("larger than " + std::to_string(limit) + " bytes");

  // The size from fstat also bounds the loop: a file that grows meanwhile is cut there.
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Error(std::strerror(errno), errno);
    if (n == 0) break;  // shrank while read
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

}  // namespace util
