// Child processes: no shell, both output pipes drained while they run, a deadline that kills.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/util/error.h"

namespace util::process {

struct Options {
  // The program (an absolute or relative path; PATH is not searched) and its arguments.
  std::filesystem::path program;
  std::vector<std::string> args;
  // The child's environment as "NAME=value" entries; nothing inherits ours.
  std::optional<std::vector<std::string>> env;
  // At most this many bytes of each stream are kept; the rest is read and dropped.
  size_t output_cap = 16 * 1024 * 1024;
  // The child's working folder; empty: ours.
  std::filesystem::path cwd;
  // Written to the child's standard input while it runs, which is then closed; nothing: standard
  // input reads the null device. A child that closes its input early ends the writing quietly.
  std::optional<std::string> input;
  // Standard output goes to the null device instead of a pipe.
  bool discard_out = false;
  // Standard output handed over as it arrives (on the waiting thread) instead of being kept in
  // `Outcome::out`; `output_cap` does not apply to it.
  std::function<void(std::string_view)> on_out;
};

// How a child ended and what it wrote.
struct Outcome {
  bool timed_out = false;        // killed at the deadline
  std::optional<int> exit_code;  // set when it exited by itself
  std::optional<int> signal;     // set when a signal ended it
  std::string out;               // standard output
  std::string err;               // standard error
};

// A running child. Standard input reads the null device or a pipe fed with `Options::input`;
// standard output and standard error go to pipes (standard output to the null device when
// discarded). The child leads a process group of its own, so a kill reaches its children too.
// Dropping a child that still runs kills and reaps it.
class Child {
 public:
  // Starts the program. The error's message is the system's error text (for example
  // "No such file or directory"), its code the errno.
  static Result<Child> spawn(const Options& options);

  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();

  pid_t pid() const { return pid_; }

  // Reads both pipes while waiting for the child to end. When it is still running `deadline`
  // after this call, kills its process group with SIGKILL, reaps it and reports `timed_out`.
  // A failing poll or read is returned as the system's error text.
  Result<Outcome> wait(std::chrono::milliseconds deadline);

 private:
  Child() = default;
  void kill_and_reap();
  void close_pipes();

  // Feeds what is left of the input; closes the pipe when all is written or the child has
  // closed its end. Returns an errno value for a failed write, else 0.
  int feed_input();

  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  int in_fd_ = -1;
  size_t cap_ = 0;
  std::string input_;
  size_t input_sent_ = 0;
  std::function<void(std::string_view)> on_out_;
};

// Spawns and waits in one step.
Result<Outcome> run(const Options& options, std::chrono::milliseconds deadline);

// Starts the program with `options.program`, `args`, `env` and `cwd`, all three standard streams
// on the null device, in a process group of its own, and does not wait for it: a detached thread
// reaps it whenever it ends, so it never lingers as a zombie. Gives its process id.
Result<pid_t> spawn_detached(const Options& options);

}  // namespace util::process
