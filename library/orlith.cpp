#include "library/orlith.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <string_view>
#include <system_error>

#include "library/util/file_offsets.h"
#include "library/util/folders.h"
#include "library/util/sqlite.h"

namespace orlith {

namespace {

using util::Error;
using util::Result;
using util::Status;

constexpr size_t kChunk = 65536;

// An open file descriptor, closed on destruction.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&&) = delete;
  Fd(const Fd&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now, reporting the failure (a late write error shows up here).
  int close() { return ::close(std::exchange(fd_, -1)); }

 private:
  int fd_;
};

Error io_error(const std::string& what, const std::error_code& ec) {
  return Error(ec.message(), ec.value()).context(what);
}

// Opens a file for reading without blocking on special files; nothing when it is
// not a regular file or cannot be opened.
std::optional<Fd> open_regular(const fs::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return fd;
}

off_t size_of(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? st.st_size : -1;
}

// Lower-case hexadecimal SHA-256 of a whole open file, read from its start.
Result<std::string> sha256_of(int fd, const fs::path& path) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
    return Error("cannot start a hash");
  }
  std::vector<char> buf(kChunk);
  off_t offset = 0;
  while (true) {
    ssize_t n = ::pread(fd, buf.data(), buf.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return util::errno_error("read " + path.string(), errno);
    }
    if (n == 0) break;
    EVP_DigestUpdate(ctx.get(), buf.data(), static_cast<size_t>(n));
    offset += n;
  }
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx.get(), digest.data(), &len);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(len * 2);
  for (unsigned int i = 0; i < len; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0xf];
  }
  return out;
}

// The source file of one copy, with its hash worked out only when a comparison needs it.
struct Source {
  fs::path path;
  Fd fd;
  std::optional<std::string> hash;

  Result<std::string> content_hash() {
    if (!hash) {
      VL_ASSIGN_OR_RETURN(auto h, sha256_of(fd.get(), path));
      hash = std::move(h);
    }
    return *hash;
  }
};

// Whether `path` holds a regular file with the same bytes as the source. Anything
// unreadable there counts as different.
Result<bool> same_content(Source& source, const fs::path& path) {
  auto other = open_regular(path);
  if (!other) return false;
  if (size_of(other->get()) != size_of(source.fd.get())) return false;
  auto theirs = sha256_of(other->get(), path);
  if (!theirs.ok()) return false;
  VL_ASSIGN_OR_RETURN(auto ours, source.content_hash());
  return *theirs == ours;
}

enum class Claim { Created, Exists };

// Claims `target` with a create-exclusive open and copies the source into it. A
// target that exists already is left alone; a failed copy removes its partial file.
Result<Claim> copy_to_new(const Source& source, const fs::path& target) {
  Fd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!out.valid()) {
    if (errno == EEXIST) return Claim::Exists;
    return util::errno_error("create " + target.string(), errno);
  }
  auto fail = [&](const std::string& what, int err) -> Result<Claim> {
    if (out.valid()) out.close();
    ::unlink(target.c_str());
    return util::errno_error(what, err);
  };
  std::vector<char> buf(kChunk);
  off_t offset = 0;
  while (true) {
    ssize_t n = ::pread(source.fd.get(), buf.data(), buf.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("read " + source.path.string(), errno);
    }
    if (n == 0) break;
    offset += n;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out.get(), buf.data() + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return fail("write " + target.string(), errno);
      }
      done += w;
    }
  }
  if (out.close() != 0) return fail("write " + target.string(), errno);
  return Claim::Created;
}

// Whether `path` lies strictly inside `folder` (both already resolved).
bool inside(const fs::path& path, const fs::path& folder) {
  auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return f == folder.end() && p != path.end();
}

bool inside_or_at(const fs::path& path, const fs::path& folder) {
  return path == folder || inside(path, folder);
}

// Stored paths come from the other library's database: only relative paths that
// cannot climb out of the items folder are used.
bool usable_stored_path(const std::string& stored) {
  return !stored.empty() && stored.find("..") == std::string::npos &&
         stored.find('\0') == std::string::npos && stored.front() != '/' &&
         !fs::path(stored).is_absolute();
}

// The stored path with " {n}" before the extension of its file name ("a/b 2.jpg").
std::string numbered(const std::string& stored, unsigned n) {
  size_t slash = stored.rfind('/');
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  std::string_view name = std::string_view(stored).substr(start);
  size_t dot = name.rfind('.');
  std::string out = stored.substr(0, start);
  if (dot == std::string_view::npos || dot == 0) {
    out.append(name).append(" ").append(std::to_string(n));
  } else {
    out.append(name.substr(0, dot)).append(" ").append(std::to_string(n)).append(name.substr(dot));
  }
  return out;
}

// Opens the other library's database read-only, as outside input, and reads the
// distinct stored file paths of its items.
Result<std::vector<std::string>> stored_paths(const fs::path& db_path) {
  auto read = [&]() -> Result<std::vector<std::string>> {
    VL_ASSIGN_OR_RETURN(auto db, util::sql::Connection::open(
                                     db_path.string(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX));
    sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    VL_TRY(db.busy_timeout(5000));
    VL_ASSIGN_OR_RETURN(
        auto stmt, db.prepare("SELECT DISTINCT filePath FROM item WHERE filePath IS NOT NULL"));
    std::vector<std::string> paths;
    while (true) {
      VL_ASSIGN_OR_RETURN(bool row, stmt.step());
      if (!row) break;
      paths.push_back(stmt.column_text(0));
    }
    return paths;
  };
  return read().context("open " + db_path.string());
}

// Copies one stored path's file. Counts it in the report, or records its new name.
Status copy_item_file(const std::string& stored, const fs::path& their_items,
                      const fs::path& their_items_real, const fs::path& own_items,
                      const fs::path& own_items_real, CopyReport& report) {
  if (!usable_stored_path(stored)) {
    ++report.missing;
    return {};
  }
  std::error_code ec;
  fs::path real = fs::canonical(their_items / stored, ec);
  if (ec || !inside(real, their_items_real)) {
    ++report.missing;
    return {};
  }
  auto fd = open_regular(real);
  if (!fd) {
    ++report.missing;
    return {};
  }
  Source source{their_items / stored, std::move(*fd), std::nullopt};

  // Our side too must stay inside `items`, whatever links lie along the way.
  fs::path folder = (own_items / stored).parent_path();
  fs::path folder_real = fs::weakly_canonical(folder, ec);
  if (ec || !inside_or_at(folder_real, own_items_real)) {
    ++report.missing;
    return {};
  }
  fs::create_directories(folder, ec);
  if (ec) return io_error("create " + folder.string(), ec);

  for (unsigned n = 1;; ++n) {
    std::string name = n == 1 ? stored : numbered(stored, n);
    fs::path target = own_items / name;
    auto claim = copy_to_new(source, target);
    if (!claim.ok()) return std::move(claim).error().context("copy " + source.path.string());
    bool done = *claim == Claim::Created;
    if (done) {
      ++report.copied;
    } else {
      auto same = same_content(source, target);
      if (!same.ok()) return std::move(same).error().context("copy " + source.path.string());
      done = *same;  // copied by an earlier run: nothing to count
    }
    if (done) {
      if (n > 1) report.renamed.emplace_back(stored, name);
      return {};
    }
  }
}

// Copies the site icons that we do not have yet. A missing folder of theirs is no error.
Status copy_favicons(const fs::path& their_icons, const fs::path& own_icons, CopyReport& report) {
  std::error_code ec;
  fs::directory_iterator it(their_icons, ec);
  if (ec) return {};
  fs::create_directories(own_icons, ec);
  if (ec) return io_error("create " + own_icons.string(), ec);
  fs::path their_real = fs::canonical(their_icons, ec);
  if (ec) return {};
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    fs::path real = fs::canonical(it->path(), ec);
    if (ec || !inside(real, their_real)) continue;
    auto fd = open_regular(real);
    if (!fd) continue;
    Source source{it->path(), std::move(*fd), std::nullopt};
    VL_ASSIGN_OR_RETURN(auto claim, copy_to_new(source, own_icons / it->path().filename()));
    if (claim == Claim::Created) ++report.favicons;
  }
  return {};
}

}  // namespace

bool is_library(const fs::path& folder) {
  std::error_code ec;
  return fs::is_regular_file(folder / "library.sqlite", ec);
}

std::optional<fs::path> default_root() {
  std::optional<fs::path> root = util::folders::default_orlith_library();
  if (!root || !is_library(*root)) return std::nullopt;
  return root;
}

Result<CopyReport> copy_files(const fs::path& other_root, const fs::path& own_root) {
  VL_ASSIGN_OR_RETURN(auto paths, stored_paths(other_root / "library.sqlite"));

  CopyReport report;
  fs::path their_items = other_root / "items";
  fs::path own_items = own_root / "items";
  std::error_code ec;
  fs::path their_items_real = fs::canonical(their_items, ec);
  if (ec) {
    report.missing = paths.size();  // no items folder: none of the files is there
  } else {
    fs::create_directories(own_items, ec);
    if (ec) return io_error("create " + own_items.string(), ec);
    fs::path own_items_real = fs::canonical(own_items, ec);
    if (ec) return io_error("open " + own_items.string(), ec);
    for (const auto& stored : paths) {
      VL_TRY(
          copy_item_file(stored, their_items, their_items_real, own_items, own_items_real, report));
    }
  }
  VL_TRY(copy_favicons(other_root / "favicons", own_root / "favicons", report));
  return report;
}

}  // namespace orlith
