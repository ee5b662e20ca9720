// The release of a call waiting on FIFOs (support/fifo_wait.h), for tests of code that must never
// wait on one; kit's tests, which include nothing of library/, open the writing end themselves.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "library/util/file_offsets.h"

namespace test_support {

// Opens the writing end of each FIFO that a reader waits on, and closes it: the reader's open
// returns, and its read finds the end of the data. A FIFO no reader waits on is left alone.
inline void release_fifos(const std::vector<std::filesystem::path>& fifos) {
  for (const std::filesystem::path& fifo : fifos) {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
  }
}

}  // namespace test_support
