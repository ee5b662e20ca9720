// Opening a library whose files this process may only read (they belong to another user, say):
// refused as a folder that can't be written, since no edit could be kept, whether another
// program has it open and keeps committing to it (its log and shared memory beside it, which
// SQLite could read) or no program has it open.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "library/store.h"
#include "library/util/sqlite.h"
#include "support/files.h"
#include "support/numbered_name.h"
#include "support/permissions.h"

namespace {

namespace fs = std::filesystem;
using store::Store;
using test_support::obey_file_permissions;
using test_support::TempDir;

constexpr int kReadOnlyItems = 6;
constexpr int kReadOnlyOpens = 40;
// What a child process answers when it was not kept from writing the library.
constexpr const char* kCouldWrite = "could write";

// Opens the library at `root` again and again and says, a line each, every way the opens
// ended: "refused: <message>" for a folder that can't be written, "other: <error>" for another
// refusal, "opened".
std::string open_answers(const fs::path& root) {
  std::set<std::string> answers;
  for (int open = 0; open < kReadOnlyOpens; ++open) {
    auto s = Store::open(root);
    if (s.ok()) {
      answers.insert("opened");
      continue;
    }
    const store::OpenFailure failure = store::explain_open_failure(root, std::move(s).error());
    answers.insert(failure.problem == store::OpenProblem::ReadOnlyFolder
                       ? "refused: " + failure.error.message()
                       : "other: " + failure.error.full());
  }
  std::string report;
  for (const std::string& answer : answers) report += answer + "\n";
  return report;
}

void set_mode(const fs::path& path, mode_t mode) {
  EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// The library's files are not writable for the process that opens it (a child process, which
// gives up root's power over permissions). Every open is refused the same way, with or without
// another program committing all the while.
TEST(StoreReadOnlyOpen, ALibraryThisUserMayOnlyReadIsRefusedWhetherOrNotAnotherProgramHasItOpen) {
  for (const bool other_program : {false, true}) {
    SCOPED_TRACE(other_program ? "another program commits all the while"
                               : "no program has it open");
    TempDir dir;
    const fs::path root = dir / "lib";
    const fs::path db_path = root / "library.sqlite";
    const fs::path side_files[] = {db_path.native() + "-wal", db_path.native() + "-shm"};
    {
      auto s = Store::create(root);
      ASSERT_TRUE(s.ok()) << s.error().full();
      auto home = s->create_collection("0", std::nullopt);
      ASSERT_TRUE(home.ok()) << home.error().full();
      for (int i = 0; i < kReadOnlyItems; ++i) {
        records::NewItem item = records::NewItem::new_(records::ItemKind::Text);
        item.title = "0";
        ASSERT_TRUE(s->insert_item(item, *home).ok());
      }
    }

    // Forked before any connection or thread of this process is made, so that the child's
    // SQLite shares nothing with them.
    int go[2];
    int answer[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(answer), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(go[1]);
      ::close(answer[0]);
      char byte = 0;
      std::string report = kCouldWrite;
      if (::read(go[0], &byte, 1) == 1 && obey_file_permissions() &&
          ::access(db_path.c_str(), W_OK) != 0)
        report = open_answers(root);
      const bool sent =
          ::write(answer[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
      ::_exit(sent ? 0 : 1);
    }
    ::close(go[0]);
    ::close(answer[1]);

    std::atomic<bool> done{false};
    std::atomic<bool> tried{false};
    std::atomic<int> commits{0};
    std::optional<util::sql::Connection> other;
    bool writing = false;
    if (other_program) {
      auto opened = util::sql::Connection::open(db_path.string(), SQLITE_OPEN_READWRITE);
      if (opened.ok()) other = std::move(*opened);
      writing = other && other->busy_timeout(5000).ok() &&
                other->execute_batch("BEGIN IMMEDIATE; COMMIT").ok();
    }
    for (const fs::path& side : side_files)
      EXPECT_EQ(fs::exists(side), writing) << side << ": the log and shared memory are "
                                           << (writing ? "there" : "gone") << " for this case";
    // The other program keeps its files open; from here on this user may only read them.
    struct Mode {
      fs::path path;
      mode_t read_only;
      mode_t writable;
    };
    std::vector<Mode> modes = {{db_path, 0444, 0644}, {root, 0555, 0755}};
    if (writing) {
      for (const fs::path& side : side_files) modes.push_back({side, 0444, 0644});
    }
    for (const Mode& mode : modes) set_mode(mode.path, mode.read_only);
    std::thread writer;
    if (writing) {
      writer = std::thread([&] {
        for (int n = 1; !done; ++n) {
          const std::string value = test_support::numbered_name("'", n, "'");
          if (other
                  ->execute_batch("BEGIN IMMEDIATE; UPDATE item SET title = " + value +
                                  "; UPDATE collection SET name = " + value +
                                  " WHERE isInbox = 0; COMMIT")
                  .ok()) {
            ++commits;
          } else {
            (void)other->execute_batch("ROLLBACK");
          }
          tried = true;
        }
      });
      // The opens begin once the other program has tried a commit.
      while (!tried) std::this_thread::yield();
    }
    const char byte = 1;
    EXPECT_EQ(::write(go[1], &byte, 1), 1);
    ::close(go[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = ::read(answer[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
    ::close(answer[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    done = true;
    if (writer.joinable()) writer.join();
    for (const Mode& mode : modes) set_mode(mode.path, mode.writable);
    other.reset();

    ASSERT_EQ(writing, other_program) << "the other program could not write";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (report == kCouldWrite) GTEST_SKIP() << "this process cannot be kept from writing here";
    EXPECT_EQ(report, "refused: the folder can't be written\n");
    if (other_program) {
      EXPECT_GT(commits.load(), 0) << "the other program wrote meanwhile";
    }
    // The library itself is untouched.
    auto s = Store::open(root);
    ASSERT_TRUE(s.ok()) << s.error().full();
    EXPECT_EQ(s->library()->size(), static_cast<size_t>(kReadOnlyItems));
  }
}

}  // namespace
