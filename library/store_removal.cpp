// The files of items removed for good, taken out part by part with a journal that outlasts a
// crash or a kill.
#include "library/store_removal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include "library/util/atomic_file.h"
#include "library/util/file_offsets.h"
#include "library/util/uuid.h"

namespace store {

namespace {

// The path a stored file path names, lexically normal, for deciding whether a file is still in
// use: under the items folder unless it is absolute.
fs::path referenced_path(const fs::path& items_dir, const records::Item& item) {
  if (item.path) return item.path->lexically_normal();
  return (items_dir / fs::path(*item.filePath)).lexically_normal();
}

std::string real_location(const fs::path& path) {
  std::error_code ec;
  fs::path real = fs::weakly_canonical(path, ec);
  return ec ? std::string() : real.string();
}

bool later(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// An open journal, not followed through a link: its time and, when asked, its paths.
struct Journal {
  timespec written{};
  std::vector<std::string> files;
};

std::optional<Journal> open_journal(const fs::path& path, bool with_files) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  Journal journal;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok) journal.written = st.st_mtim;
  std::string text;
  char buffer[1 << 16];
  while (ok && with_files) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  // Each path is ended by a NUL byte; a journal is written whole, so nothing follows the last.
  for (size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
    journal.files.push_back(text.substr(start, end - start));
  return journal;
}

}  // namespace

util::Result<fs::path> write_removal_journal(const fs::path& root,
                                             const std::vector<std::string>& files) {
  const std::string name = std::string(kRemovalJournalPrefix) + util::uuid_v4();
  std::string text;
  for (const std::string& file : files) {
    text += file;
    text += '\0';
  }
  fs::path journal = root / name;
  VL_TRY(util::replace_file(journal, text, name + std::string(kRemovalJournalTemp)));
  return journal;
}

// --- UnusedFiles ---

UnusedFiles::UnusedFiles(records::LibraryPtr library) : library_(std::move(library)) {}

bool UnusedFiles::in_use(const fs::path& path, const std::string& lexical,
                         const std::string& real) {
  const fs::path items_dir = library_->root() / "items";
  if (!indexed_) {
    indexed_ = true;
    for (const records::ItemPtr& item : library_->items())
      if (item->filePath)
        named_.emplace(referenced_path(items_dir, *item).filename().string(), item.get());
  }
  for (const std::string& name : {path.filename().string(), fs::path(real).filename().string()}) {
    auto [first, last] = named_.equal_range(name);
    for (auto it = first; it != last; ++it) {
      const std::string ref = referenced_path(items_dir, *it->second).string();
      if (ref == lexical) return true;
      auto [known, added] = real_of_named_.try_emplace(ref);
      if (added) known->second = real_location(ref);
      if (known->second == real) return true;
    }
  }
  return false;
}

bool UnusedFiles::remove(std::string_view file_path,
                         const std::optional<timespec>& unchanged_since) {
  const fs::path& root = library_->root();
  auto path = records::item_path(root, file_path);
  if (!path || !records::resolve_item_file(root, file_path)) return false;
  std::string real = real_location(*path);
  if (real.empty()) return false;
  if (in_use(*path, path->lexically_normal().string(), real)) return false;
  if (gone_.contains(real)) return false;
  struct stat st {};
  if (::lstat(path->c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
    return false;
  if (unchanged_since && later(st.st_ctim, *unchanged_since)) return false;
  if (::unlink(path->c_str()) != 0) return false;
  gone_.insert(std::move(real));
  return true;
}

// --- FileRemoval ---

FileRemoval::FileRemoval(records::LibraryPtr library, std::vector<std::string> files,
                         std::optional<fs::path> journal)
    : root_(library->root()), unused_(library) {
  if (journal) journals_.push_back(std::move(*journal));
  files_.reserve(files.size());
  for (std::string& file : files) files_.push_back({std::move(file), std::nullopt});
}

std::optional<FileRemoval> FileRemoval::left_over(records::LibraryPtr library) {
  std::vector<fs::path> journals;
  std::error_code ec;
  fs::directory_iterator it(library->root(), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().native();
    if (!name.starts_with(kRemovalJournalPrefix)) continue;
    if (name.ends_with(kRemovalJournalTemp)) {
      ::unlink(it->path().c_str());
    } else {
      journals.push_back(it->path());
    }
  }
  if (journals.empty()) return std::nullopt;
  std::sort(journals.begin(), journals.end());
  FileRemoval removal(std::move(library), {}, std::nullopt);
  removal.journals_ = std::move(journals);
  return removal;
}

void FileRemoval::read_journals() {
  read_ = true;
  // Files given by the emptying itself take its one journal's time; a left-over removal reads
  // its files from its journals.
  const bool given = !files_.empty();
  for (const fs::path& path : journals_) {
    std::optional<Journal> journal = open_journal(path, !given);
    if (!journal) continue;
    if (given) {
      for (File& file : files_) file.unchanged_since = journal->written;
      continue;
    }
    for (std::string& file : journal->files) files_.push_back({std::move(file), journal->written});
  }
}

size_t FileRemoval::remove_part() {
  if (!read_) read_journals();
  const size_t end = std::min(files_.size(), next_ + kFilesPerRemovalPart);
  size_t removed = 0;
  for (; next_ < end; ++next_)
    removed += unused_.remove(files_[next_].path, files_[next_].unchanged_since);
  if (next_ >= files_.size()) {
    for (const fs::path& journal : journals_) ::unlink(journal.c_str());
    journals_.clear();
  }
  return removed;
}

}  // namespace store
