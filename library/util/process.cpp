#include "library/util/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

extern char** environ;

namespace util::process {

namespace {

using Clock = std::chrono::steady_clock;

Error system_error(int err) {
  return Error(std::strerror(err), err);
}

// Owns the two ends of a pipe until they are handed over.
struct Pipe {
  int read = -1;
  int write = -1;
  ~Pipe() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
  }
  int open() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
    read = fds[0];
    write = fds[1];
    return 0;
  }
  int take_read() { return std::exchange(read, -1); }
};

struct FileActions {
  posix_spawn_file_actions_t value;
  FileActions() { posix_spawn_file_actions_init(&value); }
  ~FileActions() { posix_spawn_file_actions_destroy(&value); }
};

struct SpawnAttr {
  posix_spawnattr_t value;
  SpawnAttr() { posix_spawnattr_init(&value); }
  ~SpawnAttr() { posix_spawnattr_destroy(&value); }
};

// Reads what is available from `fd` into `into` (up to `cap` bytes kept).
// Returns false at end of file; errors other than "try again" are returned in `err`.
bool drain(int fd, std::string& into, size_t cap, int& err) {
  std::array<char, 65536> buf;
  for (;;) {
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n > 0) {
      size_t keep = std::min(static_cast<size_t>(n), cap - std::min(cap, into.size()));
      into.append(buf.data(), keep);
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
    err = errno;
    return false;
  }
}

void fill_status(Outcome& outcome, int status) {
  if (WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
}

}  // namespace

Result<Child> Child::spawn(const Options& options) {
  Pipe out, err;
  if (int e = out.open()) return system_error(e);
  if (int e = err.open()) return system_error(e);

  FileActions actions;
  posix_spawn_file_actions_addopen(&actions.value, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions.value, out.write, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions.value, err.write, STDERR_FILENO);

  SpawnAttr attr;
  sigset_t mask, defaults;
  sigemptyset(&mask);
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attr.value, &mask);
  posix_spawnattr_setsigdefault(&attr.value, &defaults);
  posix_spawnattr_setpgroup(&attr.value, 0);
  posix_spawnattr_setflags(&attr.value,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::string program = options.program.string();
  std::vector<char*> argv;
  argv.push_back(program.data());
  std::vector<std::string> args = options.args;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> env_copy;
  std::vector<char*> envp;
  if (options.env) {
    env_copy = *options.env;
    for (auto& e : env_copy) envp.push_back(e.data());
    envp.push_back(nullptr);
  }

  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, program.c_str(), &actions.value, &attr.value, argv.data(),
                         options.env ? envp.data() : environ);
  if (rc != 0) return system_error(rc);

  Child child;
  child.pid_ = pid;
  child.cap_ = options.output_cap;
  child.out_fd_ = out.take_read();
  child.err_fd_ = err.take_read();
  for (int fd : {child.out_fd_, child.err_fd_}) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  return child;
}

Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      out_fd_(std::exchange(other.out_fd_, -1)),
      err_fd_(std::exchange(other.err_fd_, -1)),
      cap_(other.cap_) {}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    if (pid_ > 0) kill_and_reap();
    close_pipes();
    pid_ = std::exchange(other.pid_, -1);
    out_fd_ = std::exchange(other.out_fd_, -1);
    err_fd_ = std::exchange(other.err_fd_, -1);
    cap_ = other.cap_;
  }
  return *this;
}

Child::~Child() {
  if (pid_ > 0) kill_and_reap();
  close_pipes();
}

void Child::close_pipes() {
  for (int* fd : {&out_fd_, &err_fd_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

void Child::kill_and_reap() {
  ::kill(-pid_, SIGKILL);
  ::kill(pid_, SIGKILL);
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

Result<Outcome> Child::wait(std::chrono::milliseconds deadline) {
  Outcome outcome;
  const auto end = Clock::now() + deadline;
  int* fds[2] = {&out_fd_, &err_fd_};
  std::string* sinks[2] = {&outcome.out, &outcome.err};

  // Reads what both pipes hold now; closes a pipe at its end.
  auto read_ready = [&]() -> int {
    for (int i = 0; i < 2; ++i) {
      if (*fds[i] < 0) continue;
      int err = 0;
      bool open = drain(*fds[i], *sinks[i], cap_, err);
      if (err) return err;
      if (!open) {
        ::close(*fds[i]);
        *fds[i] = -1;
      }
    }
    return 0;
  };

  for (;;) {
    int status = 0;
    pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      pid_ = -1;
      // Whatever the child wrote before it ended is in the pipes now. Descendants that
      // still hold them are not waited for.
      if (int e = read_ready()) return system_error(e);
      close_pipes();
      fill_status(outcome, status);
      return outcome;
    }
    if (done < 0 && errno != EINTR) return system_error(errno);

    auto now = Clock::now();
    if (now >= end) {
      kill_and_reap();
      close_pipes();
      outcome.timed_out = true;
      return outcome;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count() + 1;

    std::array<pollfd, 2> polled{};
    nfds_t n = 0;
    for (int* fd : fds) {
      if (*fd >= 0) polled[n++] = pollfd{*fd, POLLIN, 0};
    }
    // With both pipes closed only the exit is left to notice; look again soon.
    int wait_ms = static_cast<int>(std::min<long long>(left, n ? 100 : 10));
    int ready = ::poll(polled.data(), n, wait_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return system_error(errno);
    }
    if (ready > 0) {
      if (int e = read_ready()) return system_error(e);
    }
  }
}

Result<Outcome> run(const Options& options, std::chrono::milliseconds deadline) {
  VL_ASSIGN_OR_RETURN(Child child, Child::spawn(options));
  return child.wait(deadline);
}

}  // namespace util::process
