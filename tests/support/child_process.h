// This test program started again as a child process running one of its tests, for tests that
// need a second process (locks, kills). The child's test reads what it should do from the
// environment the parent gives it; the parent owns the child and kills it at the latest when
// the object goes.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern char** environ;

namespace test_support {

class ChildProcess {
 public:
  // Starts "/proc/self/exe --gtest_filter=<test>" with this process's environment, minus the
  // test sharding (the filter names one test) and with `settings` ("NAME=value") in place of
  // the variables they name.
  ChildProcess(const std::string& test, const std::vector<std::string>& settings) {
    // Everything the child needs is made before the fork: it only calls execve.
    std::vector<std::string> env_text = settings;
    auto replaced = [&](std::string_view entry) {
      if (entry.starts_with("GTEST_TOTAL_SHARDS=") || entry.starts_with("GTEST_SHARD_INDEX="))
        return true;
      for (const std::string& setting : settings) {
        std::string_view name = std::string_view(setting).substr(0, setting.find('=') + 1);
        if (entry.starts_with(name)) return true;
      }
      return false;
    };
    for (char** e = environ; *e; ++e)
      if (!replaced(*e)) env_text.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = "test-child", filter = "--gtest_filter=" + test;
    char* argv[] = {program.data(), filter.data(), nullptr};
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execve("/proc/self/exe", argv, envp.data());
      ::_exit(127);
    }
  }
  ~ChildProcess() { kill(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // True once the child has ended by itself; never waits.
  bool ended() {
    if (pid_ > 0 && ::waitpid(pid_, &status_, WNOHANG) == pid_) pid_ = -1;
    return pid_ <= 0;
  }
  // True once the child has ended by itself with status 0 (its test passed).
  bool succeeded() const { return pid_ <= 0 && WIFEXITED(status_) && WEXITSTATUS(status_) == 0; }
  // Kills the child at once and waits for it; true when the kill ended it.
  bool kill() {
    if (pid_ <= 0) return false;
    ::kill(pid_, SIGKILL);
    bool reaped = ::waitpid(pid_, &status_, 0) == pid_;
    pid_ = -1;
    return reaped && WIFSIGNALED(status_);
  }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

// The id of a process that has ended, as that of a run a crash or a kill ended: a child that
// exits at once, waited for. Not reused before many more processes start.
inline pid_t ended_process_id() {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  if (pid > 0) ::waitpid(pid, nullptr, 0);
  return pid;
}

}  // namespace test_support
