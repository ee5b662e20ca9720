#include "library/util/regular_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/fifo_release.h"
#include "support/fifo_wait.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using test_support::write_file;
using util::Links;

// A regular file is read whole; anything else in its place is refused at once, a FIFO without
// waiting for a writer, and a link too when links are not followed.
TEST(ReadRegularFile, ReadsOnlyRegularFilesAndNeverWaits) {
  test_support::TempDir dir;
  const fs::path text = dir.path() / "text";
  write_file(text, "twelve bytes");
  const fs::path fifo = dir.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path link = dir.path() / "link";
  fs::create_symlink(text, link);
  fs::create_directories(dir.path() / "folder");

  struct Case {
    fs::path path;
    uint64_t limit;
    Links links;
    std::optional<std::string> bytes;  // none: refused
    int code = 0;                      // the refusal's system error, when it has one
  };
  const Case cases[] = {
      {text, 12, Links::Follow, "twelve bytes"},
      {text, 11, Links::Follow, std::nullopt},
      {link, 64, Links::Follow, "twelve bytes"},
      {link, 64, Links::NoFollow, std::nullopt, ELOOP},
      {fifo, 64, Links::Follow, std::nullopt},
      {"/dev/zero", 64, Links::Follow, std::nullopt},
      {dir.path() / "folder", 64, Links::Follow, std::nullopt, EISDIR},
      {dir.path() / "missing", 64, Links::Follow, std::nullopt, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    std::optional<util::Result<std::string>> read;
    EXPECT_TRUE(test_support::returns_without_waiting(
        [&] { read = util::read_regular_file(c.path, c.limit, c.links); },
        [&] { test_support::release_fifos({fifo}); }));
    ASSERT_TRUE(read);
    if (c.bytes) {
      ASSERT_TRUE(read->ok()) << read->error().full();
      EXPECT_EQ(**read, *c.bytes);
    } else {
      ASSERT_FALSE(read->ok());
      if (c.code) {
        EXPECT_EQ(read->error().code(), c.code);
      }
    }
  }
}

}  // namespace
