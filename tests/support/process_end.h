// The end of a process that is not this one's child (a grandchild a kill of its parent's process
// group should reach), for tests: a pidfd opened while the process runs becomes readable once the
// process has ended, reaped or not, so a test waits for that event instead of reading /proc in a
// loop. The object owns the pidfd.
#pragma once

#include <poll.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace test_support {

// How long a test waits for a process it has killed to end: only a process the kill missed
// takes that long, so a test's process outlives it when nothing stops it.
inline constexpr std::chrono::seconds kEndPatience{20};

class ProcessEnd {
 public:
  // Opens the pidfd of `pid`, which must still run (or await its reaping). Through the system
  // call: the C library's header declares pidfd_open without C linkage.
  explicit ProcessEnd(pid_t pid)
      : fd_(pid > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)) : -1) {}
  ~ProcessEnd() {
    if (fd_ >= 0) ::close(fd_);
  }
  ProcessEnd(const ProcessEnd&) = delete;
  ProcessEnd& operator=(const ProcessEnd&) = delete;

  // False when there was no such process to watch.
  bool watching() const { return fd_ >= 0; }

  // Waits until the process has ended, for at most `kEndPatience`; true when it has.
  bool ended() const {
    if (fd_ < 0) return false;
    pollfd polled{fd_, POLLIN, 0};
    const int patience = static_cast<int>(std::chrono::milliseconds(kEndPatience).count());
    int ready = 0;
    do {
      ready = ::poll(&polled, 1, patience);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
  }

 private:
  int fd_ = -1;
};

}  // namespace test_support
