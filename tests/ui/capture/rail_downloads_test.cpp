/*
 * Writes dropped links, pictures, texts and files into a real temporary folder with
 * rail::write_to_downloads and checks what ends up there. Each test fills a DropPayload, passes it
 * with the fixture's folder, then compares the returned status with the names and bytes on disk.
 * The tests also fix which content wins when a payload carries several kinds, how taken names are
 * numbered, and what remains after a failure.
 */
#include "ui/capture/rail_downloads.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "library/ingest_test_support.h"
#include "library/util/file_offsets.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using desktop::drop::DropPayload;
using test_support::names_in;
using test_support::read_file;
using test_support::write_file;

class RailDownloads : public ::testing::Test {
 protected:
  test_support::TempDir tmp_;
  // Built from tmp_, so it must stay declared after it: members are initialised in declaration
  // order.
  fs::path dl_ = tmp_ / "Downloads";
  void SetUp() override { fs::create_directories(dl_); }
};

TEST_F(RailDownloads, ALinkBecomesALinkFileNamedAfterItsTitle) {
  struct Case {
    std::optional<std::string> title;
    std::string address;
    std::string file;
    std::string name;  // the entry's Name
  };
  const Case cases[] = {
      {"News: today/tomorrow", "https://example.com/a?b=1&c=<2>", "News- today-tomorrow.desktop",
       "News: today/tomorrow"},
      {std::nullopt, "https://www.example.org/page", "example.org.desktop", "example.org"},
      {std::nullopt, "about:blank", "Untitled.desktop", "about:blank"},
      {"Two\nlines", "https://x.example/\\", "Two lines.desktop", "Two\\nlines"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    DropPayload payload;
    payload.url = c.address;
    payload.url_name = c.title;
    // Set beside the link to show that the link wins and no text file's content gets in.
    payload.text = "ignored";
    ASSERT_TRUE(rail::write_to_downloads(dl_, payload).ok());
    ASSERT_TRUE(fs::exists(dl_ / c.file)) << ::testing::PrintToString(names_in(dl_));
    std::string url = c.address;
    // A backslash is escaped in the entry. The one address that has a backslash ends with it, so
    // checking the last character is enough.
    if (url.back() == '\\') url += '\\';
    EXPECT_EQ(read_file(dl_ / c.file), "[Desktop Entry]\nVersion=1.0\nType=Link\nName=" + c.name +
                                           "\nURL=" + url + "\nIcon=text-html\n");
  }
}

TEST_F(RailDownloads, PicturesAndTextsTakeNumberedNames) {
  DropPayload tiff;
  tiff.image = ingest_test::bytes_of(ingest_test::tiff(2, 2));
  ASSERT_TRUE(rail::write_to_downloads(dl_, tiff).ok());
  // The same picture again must not replace the first; numbering starts at 2.
  ASSERT_TRUE(rail::write_to_downloads(dl_, tiff).ok());
  EXPECT_TRUE(read_file(dl_ / "Dropped Image.png").starts_with("\x89PNG"));
  EXPECT_TRUE(fs::exists(dl_ / "Dropped Image 2.png"));

  DropPayload text;
  text.text = "  hello\n";
  ASSERT_TRUE(rail::write_to_downloads(dl_, text).ok());
  EXPECT_EQ(read_file(dl_ / "Dropped Text.txt"), "  hello\n");

  // Bytes that are no picture fail without leaving a partial file: the two images and one text
  // remain.
  DropPayload broken;
  broken.image = std::vector<uint8_t>{'n', 'o', 'p', 'e'};
  EXPECT_FALSE(rail::write_to_downloads(dl_, broken).ok());
  EXPECT_EQ(names_in(dl_).size(), 3u);

  // An empty payload succeeds and writes nothing.
  EXPECT_TRUE(rail::write_to_downloads(dl_, DropPayload{}).ok());
  EXPECT_EQ(names_in(dl_).size(), 3u);
}

TEST_F(RailDownloads, FilesAreCopiedUntilOneFails) {
  write_file(tmp_ / "src/a.txt", "A");
  write_file(tmp_ / "src/c.txt", "C");
  write_file(dl_ / "a.txt", "already here");
  DropPayload payload;
  // The missing file sits between two good ones: the copy made before it stays, and c.txt is never
  // reached.
  payload.paths = {(tmp_ / "src/a.txt").string(), (tmp_ / "src/missing.txt").string(),
                   (tmp_ / "src/c.txt").string()};
  payload.text = "not written";
  auto status = rail::write_to_downloads(dl_, payload);
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().full().find("missing.txt"), std::string::npos);
  EXPECT_EQ(names_in(dl_), (std::set<std::string>{"a.txt", "a 2.txt"}));
  EXPECT_EQ(read_file(dl_ / "a 2.txt"), "A");
  EXPECT_EQ(read_file(dl_ / "a.txt"), "already here");

  EXPECT_FALSE(rail::write_to_downloads(tmp_ / "no-such-folder", payload).ok());
}

// A dropped FIFO, device or folder is refused as an unreadable file is, and nothing is written.
// (The FIFO's open would wait for a writer: when it does, the test plays the writer so that it
// ends, and fails.)
TEST_F(RailDownloads, OnlyRegularFilesAreCopied) {
  constexpr auto kPatience = std::chrono::seconds(5);
  const fs::path fifo = tmp_ / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(tmp_ / "folder");
  for (const fs::path& source : {fifo, fs::path("/dev/null"), tmp_ / "folder"}) {
    DropPayload payload;
    payload.paths = {source.string()};
    auto writer =
        std::async(std::launch::async, [&] { return rail::write_to_downloads(dl_, payload); });
    if (writer.wait_for(kPatience) != std::future_status::ready) {
      ADD_FAILURE() << source << ": the writer waits in open()";
      // O_NONBLOCK keeps this open from hanging too: on a FIFO without a reader it fails at once.
      const int unblock = ::open(source.c_str(), O_WRONLY | O_NONBLOCK);
      if (unblock >= 0) ::close(unblock);
    }
    const util::Status status = writer.get();
    ASSERT_FALSE(status.ok()) << source;
    EXPECT_NE(status.error().full().find("open " + source.string()), std::string::npos)
        << status.error().full();
    EXPECT_TRUE(names_in(dl_).empty()) << source;
  }
}

TEST_F(RailDownloads, ConcurrentWritersNeverOverwrite) {
  constexpr int kWriters = 20;
  std::vector<std::thread> writers;
  for (int i = 0; i < kWriters; ++i) {
    // The loop counter is captured by value because it changes while the threads run.
    writers.emplace_back([this, i] {
      DropPayload payload;
      payload.text = "writer " + std::to_string(i);
      EXPECT_TRUE(rail::write_to_downloads(dl_, payload).ok());
    });
  }
  for (auto& w : writers) w.join();
  // Each writer's text is unique, so an overwritten file would leave fewer than 20 distinct texts.
  std::set<std::string> texts;
  for (const auto& name : names_in(dl_)) texts.insert(read_file(dl_ / name));
  EXPECT_EQ(names_in(dl_).size(), static_cast<size_t>(kWriters));
  EXPECT_EQ(texts.size(), static_cast<size_t>(kWriters));
  // The first file has no number and the second is 2, so twenty writers without a gap end at 20.
  EXPECT_TRUE(names_in(dl_).count("Dropped Text 20.txt"));
}

}  // namespace
