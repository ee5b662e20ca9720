#include "kit/url_opener.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include <QObject>
#include <QSocketNotifier>

extern char** environ;

namespace kit {

namespace {

// Waits for one opener's end: its process descriptor becomes readable when it exits, and the
// exit status is then collected without blocking.
class OpenerWatch final : public QObject {
 public:
  OpenerWatch(pid_t pid, int pidfd, std::string url, Promise<bool> done, QObject& owner)
      : QObject(&owner),
        pid_(pid),
        pidfd_(pidfd),
        url_(std::move(url)),
        done_(std::move(done)),
        notifier_(pidfd, QSocketNotifier::Read, this) {
    QObject::connect(&notifier_, &QSocketNotifier::activated, this, [this] { collect(); });
  }
  ~OpenerWatch() override { ::close(pidfd_); }

 private:
  void collect() {
    int status = 0;
    pid_t ended = -1;
    do {
      ended = ::waitpid(pid_, &status, WNOHANG);
    } while (ended < 0 && errno == EINTR);
    if (ended == 0) return;  // not ended yet
    notifier_.setEnabled(false);
    const bool opened = ended == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!opened) {
      qWarning("xdg-open did not open %s: %s %d", url_.c_str(),
               WIFSIGNALED(status) ? "ended by signal" : "exit status",
               WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
    }
    done_.resolve(opened);
    deleteLater();
  }

  pid_t pid_;
  int pidfd_;
  std::string url_;
  Promise<bool> done_;
  QSocketNotifier notifier_;
};

// Starts the opener without a shell: the standard streams on the null device (a browser holding
// our output pipes would keep whoever reads them waiting after we end), the signals as a fresh
// program has them, in a new session.
int spawn_opener(const std::string& opener, const std::string& url, pid_t& pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::string program = opener;
  std::string address = url;
  std::vector<char*> argv = {program.data(), address.data(), nullptr};
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return rc;
}

}  // namespace

std::optional<Future<bool>> start_url_opener(const std::string& opener, const std::string& url,
                                             QObject& owner) {
  pid_t pid = -1;
  if (const int rc = spawn_opener(opener, url, pid)) {
    qWarning("could not start %s: %s", opener.c_str(), std::strerror(rc));
    return std::nullopt;
  }
  Promise<bool> done;
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) {
    // A kernel without process descriptors: the opener is reaped whenever it ends, and counts as
    // having opened the address, as Qt's start would.
    std::thread([pid] {
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
    done.resolve(true);
    return done.future();
  }
  new OpenerWatch(pid, pidfd, url, done, owner);
  return done.future();
}

}  // namespace kit
