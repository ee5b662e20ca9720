#include "ui/desktop/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <fmt/format.h>

#include "library/util/file_offsets.h"

namespace desktop {

namespace {

// A later start waits this long for each try to reach the running instance, and tries this
// often: the holder of the lock may not listen yet, or may be quitting right now.
constexpr int kConnectWaitMs = 500;
constexpr int kConnectTries = 20;
constexpr unsigned long kRetryPauseMs = 100;
// The running instance answers once its own start is over, which on a large library takes a
// few seconds.
constexpr int kAnswerWaitMs = 20000;
constexpr int kWriteWaitMs = 2000;
// Hex characters of the key's digest in the file names.
constexpr qsizetype kDigestChars = 16;

// The one request and its answer, each a line.
constexpr char kActivate[] = "activate";
constexpr char kAnswer[] = "ok";

// An exclusive lock on a file, held until the descriptor closes (at the latest when the
// process dies, however it dies). Not inherited by child processes.
class FileLock {
 public:
  enum class State { Held, Busy, Failed };

  explicit FileLock(const fs::path& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd_ < 0) {
      error_ = fmt::format("open {}: {}", path.string(), std::strerror(errno));
      return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      state_ = State::Held;
      return;
    }
    const int err = errno;
    ::close(fd_);
    fd_ = -1;
    if (err == EWOULDBLOCK) {
      state_ = State::Busy;
    } else {
      error_ = fmt::format("lock {}: {}", path.string(), std::strerror(err));
    }
  }
  FileLock(FileLock&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)), state_(other.state_), error_(std::move(other.error_)) {}
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  FileLock& operator=(FileLock&&) = delete;
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }

  State state() const { return state_; }
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  State state_ = State::Failed;
  std::string error_;
};

QString socket_name(const fs::path& stem) {
  return QString::fromStdString(stem.string() + ".sock");
}

// The running instance: the lock and the socket that later starts reach.
class ServerLock final : public InstanceLock {
 public:
  ServerLock(FileLock lock, std::unique_ptr<QLocalServer> server)
      : lock_(std::move(lock)), server_(std::move(server)) {
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(),
                     [this] { accept(); });
  }
  ~ServerLock() override {
    // Closing removes the socket file; the lock goes with the descriptor.
    server_->close();
  }

  void on_activate(std::function<void()> handler) override {
    handler_ = std::move(handler);
    for (; waiting_ > 0; --waiting_) handler_();
  }

 private:
  void accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { read(*socket); });
      // A request may already be waiting.
      if (socket->bytesAvailable() > 0) read(*socket);
    }
  }

  void read(QLocalSocket& socket) {
    while (socket.canReadLine()) {
      const QByteArray line = socket.readLine().trimmed();
      if (line != kActivate) continue;
      socket.write(QByteArray(kAnswer) + '\n');
      socket.flush();
      deliver();
    }
  }

  void deliver() {
    if (handler_) {
      handler_();
    } else {
      ++waiting_;
    }
  }

  FileLock lock_;
  std::unique_ptr<QLocalServer> server_;
  std::function<void()> handler_;
  int waiting_ = 0;
};

// Asks the instance listening at `name` to show itself. True once the request was sent.
bool ask_running(const QString& name) {
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(kConnectWaitMs)) return false;
  socket.write(QByteArray(kActivate) + '\n');
  if (!socket.waitForBytesWritten(kWriteWaitMs)) return false;
  // The request is in the running instance's socket now: it is handed over even if the answer
  // is late. The wait only keeps this process until the running one has taken it.
  while (!socket.canReadLine() && socket.waitForReadyRead(kAnswerWaitMs)) {
  }
  socket.disconnectFromServer();
  return true;
}

}  // namespace

std::string instance_key(const fs::path& library) {
  std::error_code error;
  fs::path real = fs::weakly_canonical(fs::absolute(library, error), error);
  if (error) real = fs::absolute(library, error).lexically_normal();
  return real.string();
}

fs::path instance_stem(const std::string& key) {
  const QByteArray digest =
      QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Sha256)
          .toHex()
          .left(kDigestChars);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code error;
  fs::path folder = runtime && *runtime && fs::is_directory(runtime, error)
                        ? fs::path(runtime)
                        : fs::path(QDir::tempPath().toStdString());
  return folder / fmt::format("velloran-{}-{}", ::getuid(), digest.toStdString());
}

InstanceClaim claim_instance(const fs::path& library) {
  const fs::path stem = instance_stem(instance_key(library));
  const QString name = socket_name(stem);
  fs::path lock_path = stem;
  lock_path += ".lock";
  InstanceClaim claim;
  for (int attempt = 0; attempt < kConnectTries; ++attempt) {
    if (attempt > 0) QThread::msleep(kRetryPauseMs);
    FileLock lock(lock_path);
    if (lock.state() == FileLock::State::Failed) {
      claim.problem = lock.error();
      return claim;
    }
    if (lock.state() == FileLock::State::Held) {
      // Whatever socket is left belongs to a process that died without closing it.
      QLocalServer::removeServer(name);
      auto server = std::make_unique<QLocalServer>();
      server->setSocketOptions(QLocalServer::UserAccessOption);
      if (!server->listen(name)) {
        claim.problem = fmt::format("listen at {}: {}", name.toStdString(),
                                    server->errorString().toStdString());
        return claim;
      }
      claim.lock = std::make_unique<ServerLock>(std::move(lock), std::move(server));
      return claim;
    }
    if (ask_running(name)) {
      claim.handed_over = true;
      return claim;
    }
  }
  claim.problem = fmt::format("the running instance at {} does not answer", name.toStdString());
  return claim;
}

}  // namespace desktop
