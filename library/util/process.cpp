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
#include <cstdint>
#include <cstring>
#include <thread>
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

// Where the child's standard streams go.
struct Streams {
  int in = -1;   // read end of the input pipe; -1: the null device
  int out = -1;  // write end of the output pipe; -1: the null device
  int err = -1;  // write end of the error pipe; -1: the null device
};

// Starts the program with its streams as given; gives its process id or the errno value.
int start(const Options& options, const Streams& streams, pid_t& pid) {
  FileActions actions;
  auto& fa = actions.value;
  if (streams.in >= 0) {
    posix_spawn_file_actions_adddup2(&fa, streams.in, STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  if (streams.out >= 0) {
    posix_spawn_file_actions_adddup2(&fa, streams.out, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  if (streams.err >= 0) {
    posix_spawn_file_actions_adddup2(&fa, streams.err, STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  if (!options.cwd.empty()) {
    posix_spawn_file_actions_addchdir_np(&fa, options.cwd.c_str());
  }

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

  return ::posix_spawn(&pid, program.c_str(), &fa, &attr.value, argv.data(),
                       options.env ? envp.data() : environ);
}

// Writes to a pipe without the process receiving SIGPIPE when the reader has gone: the signal
// is blocked on this thread for the write and a pending one is taken back.
ssize_t write_quietly(int fd, const char* data, size_t size) {
  sigset_t pipe_only, old;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &old);
  ssize_t n = ::write(fd, data, size);
  int err = errno;
  if (n < 0 && err == EPIPE) {
    timespec none{0, 0};
    while (sigtimedwait(&pipe_only, nullptr, &none) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = err;
  return n;
}

}  // namespace

Result<Child> Child::spawn(const Options& options) {
  Pipe in, out, err;
  if (options.input) {
    if (int e = in.open()) return system_error(e);
  }
  if (!options.discard_out) {
    if (int e = out.open()) return system_error(e);
  }
  if (int e = err.open()) return system_error(e);

  pid_t pid = -1;
  if (int rc = start(options, Streams{in.read, out.write, err.write}, pid)) {
    return system_error(rc);
  }

  Child child;
  child.pid_ = pid;
  child.cap_ = options.output_cap;
  child.on_out_ = options.on_out;
  child.out_fd_ = out.take_read();
  child.err_fd_ = err.take_read();
  if (options.input) {
    child.in_fd_ = std::exchange(in.write, -1);
    child.input_ = *options.input;
  }
  for (int fd : {child.out_fd_, child.err_fd_, child.in_fd_}) {
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  if (child.in_fd_ >= 0 && child.input_.empty()) {
    ::close(child.in_fd_);
    child.in_fd_ = -1;
  }
  return child;
}

Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      out_fd_(std::exchange(other.out_fd_, -1)),
      err_fd_(std::exchange(other.err_fd_, -1)),
      in_fd_(std::exchange(other.in_fd_, -1)),
      cap_(other.cap_),
      input_(std::move(other.input_)),
      input_sent_(other.input_sent_),
      on_out_(std::move(other.on_out_)) {}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    if (pid_ > 0) kill_and_reap();
    close_pipes();
    pid_ = std::exchange(other.pid_, -1);
    out_fd_ = std::exchange(other.out_fd_, -1);
    err_fd_ = std::exchange(other.err_fd_, -1);
    in_fd_ = std::exchange(other.in_fd_, -1);
    cap_ = other.cap_;
    input_ = std::move(other.input_);
    input_sent_ = other.input_sent_;
    on_out_ = std::move(other.on_out_);
  }
  return *this;
}

Child::~Child() {
  if (pid_ > 0) kill_and_reap();
  close_pipes();
}

void Child::close_pipes() {
  for (int* fd : {&out_fd_, &err_fd_, &in_fd_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

int Child::feed_input() {
  while (in_fd_ >= 0) {
    if (input_sent_ >= input_.size()) {
      ::close(in_fd_);
      in_fd_ = -1;
      break;
    }
    ssize_t n = write_quietly(in_fd_, input_.data() + input_sent_, input_.size() - input_sent_);
    if (n > 0) {
      input_sent_ += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    int err = n < 0 ? errno : EPIPE;
    ::close(in_fd_);
    in_fd_ = -1;
    // The child closed its input (or ended) before reading all of it: it has what it wanted.
    return err == EPIPE ? 0 : err;
  }
  return 0;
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
      const bool streamed = i == 0 && on_out_;
      std::string chunk;
      bool open =
          streamed ? drain(*fds[i], chunk, SIZE_MAX, err) : drain(*fds[i], *sinks[i], cap_, err);
      if (streamed && !chunk.empty()) on_out_(chunk);
      if (err) return err;
      if (!open) {
        ::close(*fds[i]);
        *fds[i] = -1;
      }
    }
    return 0;
  };

  if (int e = feed_input()) return system_error(e);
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

    std::array<pollfd, 3> polled{};
    nfds_t n = 0;
    for (int* fd : fds) {
      if (*fd >= 0) polled[n++] = pollfd{*fd, POLLIN, 0};
    }
    const bool reading = n > 0;
    if (in_fd_ >= 0) polled[n++] = pollfd{in_fd_, POLLOUT, 0};
    // With both pipes closed only the exit is left to notice; look again soon.
    int wait_ms = static_cast<int>(std::min<long long>(left, reading ? 100 : 10));
    int ready = ::poll(polled.data(), n, wait_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return system_error(errno);
    }
    if (ready > 0) {
      if (int e = read_ready()) return system_error(e);
      if (int e = feed_input()) return system_error(e);
    }
  }
}

Result<Outcome> run(const Options& options, std::chrono::milliseconds deadline) {
  VL_ASSIGN_OR_RETURN(Child child, Child::spawn(options));
  return child.wait(deadline);
}

Result<pid_t> spawn_detached(const Options& options) {
  pid_t pid = -1;
  if (int rc = start(options, Streams{}, pid)) return system_error(rc);
  std::thread([pid] {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return pid;
}

}  // namespace util::process
