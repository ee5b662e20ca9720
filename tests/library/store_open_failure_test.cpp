// Libraries that cannot be opened: the cause sorted out from real failures, read-only disks
// included (a read-only bind mount in a mount namespace of a child process of its own).
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "library/store.h"
#include "library/util/sqlite.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using store::OpenProblem;
using store::Store;
using test_support::TempDir;
using test_support::write_file;

struct Seen {
  OpenProblem problem = OpenProblem::Other;
  std::string message;
};

Seen open_and_explain(const fs::path& root) {
  auto opened = Store::open_or_create(root);
  if (opened.ok()) return {OpenProblem::Other, "opened"};
  store::OpenFailure failure = store::explain_open_failure(root, std::move(opened).error());
  return {failure.problem, failure.error.message()};
}

// `open_and_explain(root)` with the folder `read_only` mounted read-only, seen from a child
// process in a mount namespace of its own (the mount goes with it); nothing when this system
// does not let the test make one.
std::optional<Seen> open_on_read_only_disk(const fs::path& read_only, const fs::path& root) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    std::string answer;
    const char* folder = read_only.c_str();
    if (::unshare(CLONE_NEWNS) == 0 &&
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        ::mount(folder, folder, nullptr, MS_BIND, nullptr) == 0 &&
        ::mount(nullptr, folder, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0) {
      Seen seen = open_and_explain(root);
      answer = std::to_string(static_cast<int>(seen.problem)) + " " + seen.message;
    }
    const bool sent = ::write(pipe_fds[1], answer.data(), answer.size()) ==
                      static_cast<ssize_t>(answer.size());
    ::_exit(sent ? 0 : 1);
  }
  ::close(pipe_fds[1]);
  std::string answer;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, n);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (answer.empty()) return std::nullopt;
  const size_t space = answer.find(' ');
  return Seen{static_cast<OpenProblem>(std::stoi(answer.substr(0, space))),
              answer.substr(space + 1)};
}

// Also a library whose log and shared memory were left beside it (its program ended without
// closing it), which SQLite could read: it could keep no edit either.
TEST(StoreOpenFailure, AFolderOnAReadOnlyDiskIsNamedAsSuch) {
  TempDir dir;
  ASSERT_TRUE(Store::create(dir / "lib").ok());
  fs::create_directories(dir / "empty");
  {
    auto open = Store::create(dir / "left");
    ASSERT_TRUE(open.ok());
    ASSERT_TRUE(open->create_collection("Kept", std::nullopt).ok());
    fs::create_directories(dir / "leftover");
    for (const char* name : {"library.sqlite", "library.sqlite-wal", "library.sqlite-shm"})
      fs::copy_file(dir / "left" / name, dir / "leftover" / name);
  }
  struct Case {
    fs::path root;
    const char* label;
  } cases[] = {{dir / "lib", "a library there"},
               {dir / "leftover", "a library with its log and shared memory"},
               {dir / "empty" / "lib", "a library to create"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto seen = open_on_read_only_disk(dir.path(), c.root);
    if (!seen) GTEST_SKIP() << "no mount namespace for this test here";
    EXPECT_EQ(seen->problem, OpenProblem::ReadOnlyDisk) << seen->message;
    EXPECT_EQ(seen->message, "the folder is on a read-only disk");
  }
  // The libraries themselves are untouched.
  EXPECT_TRUE(Store::open(dir / "lib").ok());
  auto left = Store::open(dir / "leftover");
  ASSERT_TRUE(left.ok()) << left.error().full();
  EXPECT_EQ(left->library()->collections().size(), 2u);
}

TEST(StoreOpenFailure, CausesOfOtherFailures) {
  TempDir dir;
  write_file(dir / "junk" / "library.sqlite", std::string(4096, 'x'));
  fs::create_directories(dir / "other");
  {
    auto other = util::sql::Connection::open((dir / "other" / "library.sqlite").string(),
                                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(other.ok());
    ASSERT_TRUE(other->execute_batch("CREATE TABLE notes (text TEXT)").ok());
  }
  write_file(dir / "file", "a file where a folder should be");
  struct Case {
    fs::path root;
    OpenProblem problem;
  } cases[] = {
      {dir / "junk", OpenProblem::NotALibrary},
      {dir / "other", OpenProblem::NotALibrary},
      {dir / "file" / "lib", OpenProblem::Other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.root.string());
    Seen seen = open_and_explain(c.root);
    EXPECT_EQ(seen.problem, c.problem) << seen.message;
  }
}

// Waits the store's whole busy wait (5 s) for a lock that never goes.
TEST(StoreOpenFailure, ALibraryLockedByAnotherProgramIsInUse) {
  TempDir dir;
  ASSERT_TRUE(Store::create(dir / "lib").ok());
  auto other = util::sql::Connection::open((dir / "lib" / "library.sqlite").string(),
                                           SQLITE_OPEN_READWRITE);
  ASSERT_TRUE(other.ok());
  ASSERT_TRUE(other->execute_batch("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE").ok());
  Seen seen = open_and_explain(dir / "lib");
  EXPECT_EQ(seen.problem, OpenProblem::InUse) << seen.message;
}

}  // namespace
