// The installer: fetches the model files that are missing or unsound, one after the other,
// under a lock on the model folder.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>
#include <vector>

#include "library/clip/detail.h"
#include "library/clip/dims.h"
#include "library/clip/download.h"
#include "library/clip/files.h"
#include "library/url.h"
#include "library/util/file_offsets.h"
#include "library/util/regular_file.h"

namespace clip {

namespace {

constexpr std::string_view kLockName = ".install-lock";
constexpr auto kLockPoll = std::chrono::milliseconds(50);
constexpr std::string_view kLoopbackHost = "127.0.0.1";

// An exclusive lock on the model folder, held until dropped.
class FolderLock {
 public:
  explicit FolderLock(int fd) : fd_(fd) {}
  FolderLock(FolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FolderLock& operator=(FolderLock&&) = delete;
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }

 private:
  int fd_;
};

// Waits for the folder's lock: another install into it (one cancelled but still on its last
// piece, say) ends first. A stop request ends the wait.
util::Result<FolderLock> lock_folder(const fs::path& folder, const std::stop_token& stop) {
  const fs::path path = folder / kLockName;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) return util::errno_error("lock " + folder.string(), errno);
  FolderLock lock(fd);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return lock;
    if (errno != EWOULDBLOCK && errno != EINTR)
      return util::errno_error("lock " + folder.string(), errno);
    if (stop.stop_requested()) return util::Error("cancelled");
    std::this_thread::sleep_for(kLockPoll);
  }
}

// Statuses that say the server has no such file.
constexpr long kStatusNotFound = 404;
constexpr long kStatusGone = 410;

bool says_missing(long status) {
  return status == kStatusNotFound || status == kStatusGone;
}

// The download root without trailing slashes, when it is an address we fetch from.
util::Result<std::string> checked_root(const std::string& source, const InstallOptions& options) {
  auto parsed = url::parse(source);
  bool usable = parsed && (parsed->scheme() == "https" ||
                           (options.allow_loopback_http && parsed->scheme() == "http" &&
                            parsed->hostname() == kLoopbackHost));
  if (!usable) return util::Error("the model source is not an https address");
  std::string root = source;
  while (!root.empty() && root.back() == '/') root.pop_back();
  return root;
}

util::Status remove_file(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
  if (ec) return util::Error(ec.message()).context("remove " + path.string());
  return {};
}

class Installer {
 public:
  Installer(const fs::path& folder, const Progress& progress, const InstallOptions& options,
            std::string root)
      : folder_(folder),
        progress_(progress),
        options_(options),
        root_(std::move(root)),
        files_(options.files.empty() ? files_of(root_) : options.files),
        sizes_(files_.size()),
        complete_(files_.size(), false) {
    settings_.connect_timeout = options.connect_timeout;
    settings_.read_timeout = options.read_timeout;
    settings_.allow_http = options.allow_loopback_http;
    settings_.stop = options.stop;
  }

  // True after `run` failed because the source does not serve the weights.
  bool weights_missing() const { return weights_missing_; }

  util::Status run() {
    survey();
    VL_TRY(learn_sizes());
    uint64_t before = 0;
    for (size_t i = 0; i < files_.size(); ++i) {
      const std::string context = "downloading " + std::string(files_[i].path);
      if (!complete_[i]) {
        if (options_.stop.stop_requested()) return util::Error("cancelled").context(context);
        auto fetched = fetch(i, before);
        if (!fetched && files_[i].kind == FileKind::Weights &&
            says_missing(fetched.error().code()))
          return missing_weights();
        VL_TRY(std::move(fetched).context(context));
      }
      before += sizes_[i].value_or(0);
      report(before);
    }
    return {};
  }

 private:
  // Which files are already in place and sound, and the sizes known before any request.
  void survey() {
    for (size_t i = 0; i < files_.size(); ++i) {
      const ModelFile& file = files_[i];
      sizes_[i] = file.size;
      const fs::path path = folder_ / file.path;
      if (!detail::check_file(file, path, config_, detail::Depth::Quick).ok()) continue;
      complete_[i] = true;
      std::error_code ec;
      if (uint64_t size = fs::file_size(path, ec); !ec) sizes_[i] = size;
      if (file.kind == FileKind::Config) load_config(file, path);
    }
  }

  // Asks the server for the sizes no table gives, so that the total is known from the start,
  // and learns before any download whether the source serves the weights at all. Other
  // failures here are left for the download itself to report.
  util::Status learn_sizes() {
    for (size_t i = 0; i < files_.size(); ++i) {
      if (complete_[i] || sizes_[i]) continue;
      auto probed = detail::probe(address(files_[i]), settings_);
      if (!probed) return {};
      if (files_[i].kind == FileKind::Weights && says_missing(probed->status))
        return missing_weights();
      if (probed->size && *probed->size <= files_[i].max_size) sizes_[i] = probed->size;
    }
    return {};
  }

  util::Error missing_weights() {
    weights_missing_ = true;
    return util::Error(weights_missing_message(root_));
  }

  void load_config(const ModelFile& file, const fs::path& path) {
    auto bytes = util::read_regular_file(path, file.max_size);
    if (!bytes) return;
    auto parsed = clip_dims::read(*bytes);
    if (parsed) config_ = *parsed;
  }

  std::string address(const ModelFile& file) const {
    return root_ + "/" + std::string(file.remote);
  }

  uint64_t total() const {
    uint64_t sum = 0;
    for (const auto& s : sizes_) sum += s.value_or(0);
    return sum;
  }

  void report(uint64_t done) const {
    if (progress_) progress_(done, std::max(done, total()));
  }

  // Checks the complete partial file and renames it into place; an unsound one is removed.
  util::Status finish(size_t i, std::optional<std::string> sha256) {
    const ModelFile& file = files_[i];
    const fs::path final_path = folder_ / file.path;
    const fs::path part = folder_ / partial_path(file.path);
    auto checked = detail::check_file(file, part, config_, detail::Depth::Download, sha256);
    if (!checked) {
      (void)remove_file(part);  // resuming cannot mend a whole file that is wrong
      return checked;
    }
    std::error_code ec;
    fs::rename(part, final_path, ec);
    if (ec) {
      return util::Error(ec.message())
          .context("rename " + part.string() + " → " + final_path.string());
    }
    if (uint64_t size = fs::file_size(final_path, ec); !ec) sizes_[i] = size;
    if (file.kind == FileKind::Config) load_config(file, final_path);
    return {};
  }

  util::Status fetch(size_t i, uint64_t before) {
    const ModelFile& file = files_[i];
    const fs::path part = folder_ / partial_path(file.path);
    std::error_code ec;
    fs::create_directories(part.parent_path(), ec);
    if (ec) return util::Error(ec.message()).context("create " + part.parent_path().string());

    uint64_t have = 0;
    if (fs::is_regular_file(part, ec)) have = fs::file_size(part, ec);
    if (ec) have = 0;
    if (file.size && have == *file.size) {
      if (finish(i, std::nullopt).ok()) return {};
      have = 0;  // it was removed
    }
    if (file.size && have > *file.size) {
      VL_TRY(remove_file(part));
      have = 0;
    }

    detail::Sha256 digest;
    detail::FetchTarget target;
    target.address = address(file);
    target.partial = part;
    target.expected = file.size;
    target.max_size = file.max_size;
    target.digest = file.sha256.empty() ? nullptr : &digest;
    target.on_piece = [&](uint64_t written, std::optional<uint64_t> size) {
      if (!file.size && size && *size <= file.max_size) sizes_[i] = size;
      report(before + written);
    };

    for (bool restarted = false;; restarted = true) {
      target.have = have;
      VL_ASSIGN_OR_RETURN(detail::FetchOutcome outcome, detail::fetch_to_file(target, settings_));
      switch (outcome.kind) {
        case detail::FetchOutcome::Kind::RangeRefused:
          // The server will not continue where the partial file ends: start it over.
          if (restarted) return util::Error("the server does not send the file from its start");
          VL_TRY(remove_file(part));
          have = 0;
          continue;
        case detail::FetchOutcome::Kind::AlreadyWhole:
          return finish(i, std::nullopt);
        case detail::FetchOutcome::Kind::Body: {
          std::optional<uint64_t> size = file.size ? file.size : outcome.size;
          if (size && outcome.written != *size) {
            return util::Error("got " + std::to_string(outcome.written) + " of " +
                               std::to_string(*size) + " bytes");
          }
          return finish(
              i, file.sha256.empty() ? std::nullopt : std::optional<std::string>(digest.finish()));
        }
      }
    }
  }

  const fs::path& folder_;
  const Progress& progress_;
  const InstallOptions& options_;
  std::string root_;
  std::span<const ModelFile> files_;
  detail::ExchangeSettings settings_;
  std::vector<std::optional<uint64_t>> sizes_;
  std::vector<bool> complete_;
  std::optional<clip_dims::Dims> config_;
  bool weights_missing_ = false;
};

}  // namespace

util::Status install(const fs::path& folder, const Progress& progress,
                     const InstallOptions& options) {
  std::vector<std::string> roots;
  for (const std::string& source : options.sources) {
    VL_ASSIGN_OR_RETURN(std::string root, checked_root(source, options));
    roots.push_back(std::move(root));
  }
  if (roots.empty()) return util::Error("no model source is configured");
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return util::Error(ec.message()).context("create " + folder.string());
  VL_ASSIGN_OR_RETURN(FolderLock lock, lock_folder(folder, options.stop));
  // A source without the weights gives way to the next one.
  std::string missing;
  for (const std::string& root : roots) {
    Installer installer(folder, progress, options, root);
    util::Status done = installer.run();
    if (done || !installer.weights_missing()) return done;
    if (!missing.empty()) missing += "; ";
    missing += done.error().message();
  }
  return util::Error(missing);
}

}  // namespace clip
