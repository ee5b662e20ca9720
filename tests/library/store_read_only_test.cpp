// Opening a library whose files this process may only read (they belong to another user, say)
// while another program keeps committing to it.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "library/store.h"
#include "library/support/store_access.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using store::Store;
using test_support::TempDir;

constexpr int kReadOnlyItems = 6;
constexpr int kReadOnlyOpens = 40;
// What a child process answers when it was not kept from writing the library.
constexpr const char* kCouldWrite = "could write";

// Makes this process obey the permission bits of files even when it runs as root, by giving up
// the capabilities that pass over them for good (`access` would still use the permitted ones).
bool obey_file_permissions() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
  return ::syscall(SYS_capset, &header, none) == 0;
}

// Opens the library at `root` again and again and says, a line for each, which opens failed or
// showed values of more than one commit: every item's title, its home's name and its tag's name
// are changed together. Empty when every open showed one commit.
std::string opens_of_mixed_commits(const fs::path& root, const std::vector<std::string>& ids) {
  std::string report;
  for (int open = 0; open < kReadOnlyOpens; ++open) {
    auto s = Store::open(root);
    if (!s.ok()) {
      report += "open " + std::to_string(open) + ": " + s.error().full() + "\n";
      continue;
    }
    if (!store::StoreTestAccess::connection(*s).read_only()) return kCouldWrite;
    const records::Library& lib = *s->library();
    // Each item's title, home and tag, as "title/home/tag".
    std::string seen;
    bool mixed = false;
    std::optional<std::string> first;
    for (const std::string& id : ids) {
      const records::Item* item = lib.item(id);
      const records::Collection* home = lib.home_of(id);
      const auto tags = lib.tags_for(id);
      const std::string values[] = {item && item->title ? std::string(*item->title) : "?",
                                    home ? home->name : "?",
                                    tags.size() == 1 ? tags[0].name : "?"};
      seen += " " + values[0] + "/" + values[1] + "/" + values[2];
      for (const std::string& value : values) {
        if (!first) first = value;
        mixed = mixed || value != *first;
      }
    }
    if (mixed) report += "open " + std::to_string(open) + ":" + seen + "\n";
  }
  return report;
}

void set_mode(const fs::path& path, mode_t mode) {
  EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// The library's files are not writable for the process that opens it (a child process, which
// gives up root's power over permissions); another program commits all the while. Each open
// shows one commit in every table, read on one connection or on several.
TEST(StoreReadOnlyOpen, EveryTableShowsTheSameCommitWhileAnotherProgramWrites) {
  TempDir dir;
  const fs::path root = dir / "lib";
  const fs::path db_path = root / "library.sqlite";
  std::vector<std::string> ids;
  {
    auto s = Store::create(root);
    ASSERT_TRUE(s.ok()) << s.error().full();
    auto home = s->create_collection("0", std::nullopt);
    ASSERT_TRUE(home.ok()) << home.error().full();
    for (int i = 0; i < kReadOnlyItems; ++i) {
      records::NewItem item = records::NewItem::new_(records::ItemKind::Text);
      item.title = "0";
      ASSERT_TRUE(s->insert_item(item, *home).ok());
      ASSERT_TRUE(s->add_tag(item.id, "0").ok());
      ids.push_back(item.id);
    }
  }

  // Forked before any connection or thread of this process is made, so that the child's SQLite
  // shares nothing with them.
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
      report = opens_of_mixed_commits(root, ids);
    const bool sent =
        ::write(answer[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
    ::_exit(sent ? 0 : 1);
  }
  ::close(go[0]);
  ::close(answer[1]);

  std::atomic<bool> done{false};
  std::atomic<int> commits{0};
  auto other = util::sql::Connection::open(db_path.string(), SQLITE_OPEN_READWRITE);
  const bool writing = other.ok() && other->busy_timeout(5000).ok() &&
                       other->execute_batch("BEGIN IMMEDIATE; COMMIT").ok();
  // The other program keeps its files open; from here on this user may only read them.
  struct Mode {
    fs::path path;
    mode_t read_only;
    mode_t writable;
  };
  const Mode modes[] = {{db_path, 0444, 0644},
                        {db_path.native() + "-wal", 0444, 0644},
                        {db_path.native() + "-shm", 0444, 0644},
                        {root, 0555, 0755}};
  for (const Mode& mode : modes) set_mode(mode.path, mode.read_only);
  std::thread writer;
  if (writing) {
    writer = std::thread([&] {
      for (int n = 1; !done; ++n) {
        const std::string value = "'" + std::to_string(n) + "'";
        if (other
                ->execute_batch("BEGIN IMMEDIATE; UPDATE item SET title = " + value +
                                "; UPDATE collection SET name = " + value +
                                " WHERE isInbox = 0; UPDATE tag SET name = " + value + "; COMMIT")
                .ok()) {
          ++commits;
        } else {
          (void)other->execute_batch("ROLLBACK");
        }
      }
    });
    const char byte = 1;
    EXPECT_EQ(::write(go[1], &byte, 1), 1);
  }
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

  ASSERT_TRUE(writing) << "the other program could not write";
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  if (report == kCouldWrite) GTEST_SKIP() << "this process cannot be kept from writing here";
  EXPECT_EQ(report, "");
  EXPECT_GT(commits.load(), 0) << "the other program wrote while the library opened";
}

}  // namespace
