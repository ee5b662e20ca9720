// The library model's adding paths: drops, addresses, texts, imports, downloads, screenshots.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <thread>

#include <spdlog/sinks/ringbuffer_sink.h>

#include "library/support/http_server.h"
#include "library/support/store_access.h"
#include "library_model_test_support.h"
#include "support/child_process.h"
#include "support/file_size_limit.h"
#include "support/numbered_name.h"
#include "ui/core/count_text.h"
#include "ui/model/library_model_jobs.h"

namespace {

using model::JobKind;
using records::ItemKind;
using Strings = std::vector<std::string>;

class ModelAdding : public ModelTest {
 protected:
  void expect_every_file_with_its_row(const fs::path& library);
  enrich::FetchedBody answer(const std::string& address, std::string type, std::string body) {
    return enrich::FetchedBody{*url::parse(address), std::move(type), std::move(body)};
  }
  // Events without the selections.
  Strings notices() {
    Strings out;
    for (auto& e : take_events())
      if (!e.starts_with("select:")) out.push_back(e);
    return out;
  }
  // The items of the library whose source address is `address`.
  std::vector<const records::Item*> with_source(const std::string& address) {
    std::vector<const records::Item*> out;
    for (const auto& item : lib().items())
      if (item->sourceURL == address) out.push_back(item.get());
    return out;
  }
  void drop(desktop::drop::DropPayload payload) {
    with([&](auto& m, auto& cx) { m.add_drop(std::move(payload), std::nullopt, cx); });
  }
  // A stand-in capture tool that runs `script` (sh) with the output file as "$last".
  void install_tool(const std::string& name, const std::string& body) {
    fs::path tool = home_.root() / "tools" / name;
    write_file(tool, "#!/bin/sh\nfor last; do :; done\n" + body + "\n");
    fs::permissions(tool, fs::perms::owner_all);
  }
  // Takes a screenshot with a stand-in maim whose whole file is `tool`, or with no tool at all,
  // and returns what it told.
  Strings screenshot_with(const std::optional<std::string>& tool) {
    fs::remove_all(home_.root() / "tools");
    if (tool) {
      write_file(home_.root() / "tools" / "maim", *tool);
      fs::permissions(home_.root() / "tools" / "maim", fs::perms::owner_all);
    }
    with([](auto& m, auto& cx) { m.capture_screenshot(std::nullopt, cx); });
    EXPECT_TRUE(runner_->release(JobKind::Screenshot));
    return notices();
  }
};

TEST_F(ModelAdding, ADropWithPathsImportsOnlyThePaths) {
  open();
  write_file(files() / "a.png", png_bytes(4, 4, Qt::red));
  desktop::drop::DropPayload payload;
  payload.paths = {(files() / "a.png").string()};
  payload.url = "https://example.com/page";
  payload.text = "some text";
  payload.image = std::vector<uint8_t>{1, 2, 3};
  drop(payload);
  EXPECT_EQ(m().status(), "Adding to your library\u2026");
  ASSERT_EQ(runner_->size(), 1u);
  ASSERT_TRUE(runner_->release(JobKind::Import));
  EXPECT_EQ(m().status(), std::nullopt);
  EXPECT_EQ(notices(), Strings{"toast: Added to your library"});
  ASSERT_EQ(lib().size(), 1u);
  EXPECT_EQ(lib().items()[0]->kind, ItemKind::Image);
}

TEST_F(ModelAdding, JobsRunOnTheApplicationsBackgroundExecutor) {
  use_app_pool_ = true;
  std::string old = seed_picture("old.png", Qt::red);
  open();
  write_file(files() / "new.png", png_bytes(4, 4, Qt::green));
  with([&](auto& m, auto& cx) { m.add_paths({(files() / "new.png").string()}, {}, cx); });
  app_.run_until_idle();
  EXPECT_EQ(notices(), Strings{"toast: Added to your library"});
  EXPECT_EQ(lib().size(), 2u);
  // Both thumbnails are made, and their colours written once the flush time has passed.
  app_.advance_clock(kit::milliseconds(600));
  app_.run_until_idle();
  EXPECT_NE(m().thumb(old), nullptr);
  EXPECT_FALSE(lib().item(old)->colors.empty());
}

TEST_F(ModelAdding, AnImportNoticeHasItsPartsInOrder) {
  fs::path folder = files() / "drop";
  std::string known_a = seed_picture("known-a.png", Qt::blue);
  std::string known_b = seed_picture("known-b.png", Qt::green);
  open();
  write_file(folder / "1.png", png_bytes(4, 4, Qt::red));
  write_file(folder / "2.png", png_bytes(4, 4, Qt::yellow));
  write_file(folder / "3.png", png_bytes(40, 30, Qt::blue));
  write_file(folder / "4.png", png_bytes(40, 30, Qt::green));
  // A file that cannot be read: its bytes give an I/O error.
  fs::create_symlink("/proc/self/mem", folder / "5.bin");

  with([&](auto& m, auto& cx) { m.add_paths({folder.string()}, std::nullopt, cx); });
  runner_->release_all();
  Strings events = take_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1], "toast: Added 2 items \u00b7 2 already here \u00b7 1 file couldn't be read");
  // The two new items, in insertion order.
  ASSERT_EQ(lib().size(), 4u);
  EXPECT_EQ(events[0], "select: " + lib().items()[1]->id + " " + lib().items()[0]->id);
}

TEST_F(ModelAdding, ImportNoticesOfSingleOutcomes) {
  std::string known = seed_picture("known.png", Qt::blue);
  open();
  fs::create_directories(files() / "empty");
  write_file(files() / "copy.png", png_bytes(40, 30, Qt::blue));
  struct Case {
    std::vector<std::string> paths;
    Strings notices;
  };
  const Case cases[] = {
      {{(files() / "empty").string()}, {"toast: That Folder Is Empty"}},
      {{(files() / "missing.png").string()}, {"toast: 1 file couldn't be found"}},
      {{(files() / "copy.png").string()}, {"toast: Already in your library"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.paths[0]);
    with([&](auto& m, auto& cx) { m.add_paths(c.paths, std::nullopt, cx); });
    runner_->release_all();
    EXPECT_EQ(notices(), c.notices);
  }
  with([&](auto& m, auto& cx) { m.add_paths({}, std::nullopt, cx); });
  EXPECT_EQ(runner_->size(), 0u);
  EXPECT_EQ(m().status(), std::nullopt);
}

TEST_F(ModelAdding, ContentOnlyInTheTrashIsAddedAgain) {
  std::string old = seed_picture("old.png", Qt::blue);
  ASSERT_TRUE(seed().set_trashed({old}, true).ok());
  open();
  write_file(files() / "again.png", png_bytes(40, 30, Qt::blue));
  with([&](auto& m, auto& cx) { m.add_paths({(files() / "again.png").string()}, {}, cx); });
  runner_->release_all();
  EXPECT_EQ(notices(), Strings{"toast: Added to your library"});
  EXPECT_EQ(lib().size(), 2u);
}

TEST_F(ModelAdding, TwoImportsOfOneNewFileKeepTheFirst) {
  open();
  write_file(files() / "new.png", png_bytes(8, 8, Qt::cyan));
  with([&](auto& m, auto& cx) {
    m.add_paths({(files() / "new.png").string()}, {}, cx);
    m.add_paths({(files() / "new.png").string()}, {}, cx);
  });
  // Both jobs copy before either completes.
  auto first = runner_->run_job_only(JobKind::Import);
  auto second = runner_->run_job_only(JobKind::Import);
  first();
  second();
  EXPECT_EQ(notices(), (Strings{"toast: Added to your library", "toast: Already in your library"}));
  ASSERT_EQ(lib().size(), 1u);
  // Only the kept copy is left in the items folder.
  size_t files_left = 0;
  for (const auto& e : fs::recursive_directory_iterator(root() / "items"))
    files_left += e.is_regular_file();
  EXPECT_EQ(files_left, 1u);
}

TEST_F(ModelAdding, TextsBecomeLinksOrNotes) {
  open();
  struct Case {
    std::string text;
    Strings notices;
    ItemKind kind;
    std::optional<std::string> title;
  };
  const Case cases[] = {
      {"example.com/a", {"toast: Saved the link"}, ItemKind::Link, std::nullopt},
      {"Buy milk\nand bread", {"toast: Added a note"}, ItemKind::Text, "Buy milk"},
      {"  \n\t ", {}, ItemKind::Text, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    desktop::drop::DropPayload payload;
    payload.text = c.text;
    drop(payload);
    EXPECT_EQ(notices(), c.notices);
    const records::Item& item = *lib().items()[0];
    EXPECT_EQ(item.kind, c.kind);
    EXPECT_EQ(item.title, c.title);
  }
  EXPECT_EQ(lib().items()[0]->note, std::nullopt);
  // The link waits for its details.
  EXPECT_EQ(runner_->count(JobKind::Enrich), 1u);
}

TEST_F(ModelAdding, TheSameAddressTwiceSelectsTheFirst) {
  std::string trashed = seed_item(ItemKind::Link, std::nullopt, "https://example.com/a");
  ASSERT_TRUE(seed().set_trashed({trashed}, true).ok());
  open();
  desktop::drop::DropPayload payload;
  payload.url = "https://example.com/a";
  drop(payload);
  EXPECT_EQ(notices(), Strings{"toast: Saved the link"});
  auto saved = with_source("https://example.com/a");
  ASSERT_EQ(saved.size(), 2u);
  std::string id = saved[0]->id;

  drop(payload);
  EXPECT_EQ(take_events(), (Strings{"select: " + id, "toast: Already in your library"}));
  EXPECT_EQ(lib().size(), 2u);
}

TEST_F(ModelAdding, APictureInDroppedHtmlIsDownloaded) {
  std::string png = png_bytes(6, 6, Qt::magenta);
  fetch_answer = [&](const std::string& address) -> util::Result<enrich::FetchedBody> {
    return answer(address, "image/png", png);
  };
  open();
  struct Case {
    std::string html;
    std::optional<std::string> page;
    std::string source;
  };
  const Case cases[] = {
      {"<p><IMG alt=x SRC=\"https://cdn.example.com/cat.png?a=1&amp;b=2\"></p>",
       "https://example.com/post", "https://example.com/post"},
      {"<img src='https://cdn.example.com/dog.png'>", "https://cdn.example.com/dog.png",
       "https://cdn.example.com/dog.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    desktop::drop::DropPayload payload;
    payload.html = c.html;
    payload.url = c.page;
    payload.url_name = "A cat";
    drop(payload);
    EXPECT_EQ(m().status(), "Downloading\u2026");
    ASSERT_TRUE(runner_->release(JobKind::Download));
    EXPECT_EQ(m().status(), std::nullopt);
    EXPECT_EQ(notices(), Strings{"toast: Added to your library"});
    const records::Item& item = *lib().items()[0];
    EXPECT_EQ(item.sourceURL, c.source);
    EXPECT_EQ(item.title, "A cat");
    EXPECT_TRUE(item.remoteURL && item.remoteURL->starts_with("https://cdn.example.com/"));
    png = png_bytes(7, 7, Qt::darkRed);
  }
}

TEST_F(ModelAdding, APictureAddressThatIsNoUrlAddsNothing) {
  open();
  desktop::drop::DropPayload payload;
  payload.html = "<img src=\"http://[bad/x.png\">";
  payload.url = "https://example.com/page";
  payload.text = "hello";
  drop(payload);
  EXPECT_EQ(runner_->size(), 0u);
  EXPECT_TRUE(take_events().empty());
  EXPECT_EQ(lib().size(), 0u);
}

TEST_F(ModelAdding, DroppedPictureBytesAreAdded) {
  open();
  desktop::drop::DropPayload payload;
  std::string png = png_bytes(5, 5, Qt::gray);
  payload.image = std::vector<uint8_t>(png.begin(), png.end());
  payload.url = "https://example.com/from";
  drop(payload);
  EXPECT_EQ(m().status(), std::nullopt);
  ASSERT_TRUE(runner_->release(JobKind::Import));
  EXPECT_EQ(notices(), Strings{"toast: Added to your library"});
  EXPECT_EQ(lib().items()[0]->title, "Dropped Image");
  EXPECT_EQ(lib().items()[0]->sourceURL, "https://example.com/from");
}

TEST_F(ModelAdding, APictureAddressAnsweringOtherThingsBecomesALinkOrFails) {
  fetch_answer = [&](const std::string& address) -> util::Result<enrich::FetchedBody> {
    if (address.find("page") != std::string::npos) {
      return answer(address, "text/html", "<html></html>");
    }
    if (address.find("bytes") != std::string::npos) {
      return answer(address, "application/octet-stream", "plain bytes");
    }
    return util::Error("https://example.com/gone.png answered 404");
  };
  open();
  for (std::string address : {"https://example.com/page.png", "https://example.com/bytes.jpg"}) {
    SCOPED_TRACE(address);
    with([&](auto& m, auto& cx) { m.add_url(*url::parse(address), "Title", {}, cx); });
    ASSERT_TRUE(runner_->release(JobKind::Download));
    EXPECT_EQ(notices(), Strings{"toast: Saved the link"});
    EXPECT_EQ(lib().items()[0]->kind, ItemKind::Link);
    EXPECT_EQ(lib().items()[0]->sourceURL, address);
  }
  with([&](auto& m, auto& cx) {
    m.add_url(*url::parse("https://example.com/gone.png"), std::nullopt, {}, cx);
  });
  ASSERT_TRUE(runner_->release(JobKind::Download));
  EXPECT_EQ(notices(), Strings{"toast: Couldn't download that image"});
  EXPECT_EQ(m().status(), std::nullopt);
}

TEST_F(ModelAdding, AScreenshotIsAddedWhenTheToolWritesItsFile) {
  open();
  std::string png = png_bytes(9, 9, Qt::darkBlue);
  write_file(home_.root() / "shot.png", png);
  install_tool("maim", "cp '" + (home_.root() / "shot.png").string() + "' \"$last\"");
  with([](auto& m, auto& cx) { m.capture_screenshot(std::nullopt, cx); });
  ASSERT_TRUE(runner_->release(JobKind::Screenshot));
  EXPECT_EQ(notices(), Strings{"toast: Added to your library"});
  ASSERT_EQ(lib().size(), 1u);
  EXPECT_TRUE(lib().items()[0]->file_name()->starts_with("Screenshot "));
  // The temporary folder is gone.
  EXPECT_TRUE(fs::is_empty(home_.root() / "tmp"));
}

TEST_F(ModelAdding, ACancelledOrImpossibleScreenshot) {
  open();
  struct Case {
    const char* what;
    std::optional<std::string> tool;  // the stand-in maim's whole file; none: no tool at all
    Strings notices;
  };
  const Case cases[] = {
      {"no tool at all",
       std::nullopt,
       {"toast: No screenshot tool found: install gnome-screenshot, spectacle or maim"}},
      // A tool that gives up, or exits well without a file: nothing at all.
      {"cancelled", "#!/bin/sh\nexit 1\n", {}},
      {"no file", "#!/bin/sh\nexit 0\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(screenshot_with(c.tool), c.notices);
  }
  EXPECT_EQ(lib().size(), 0u);
}

TEST_F(ModelAdding, AScreenshotToolThatCannotStartIsACancelledCapture) {
  open();
  EXPECT_EQ(screenshot_with("#!/no/such/interpreter\n"), Strings{"toast: Capture Cancelled"});
  EXPECT_EQ(lib().size(), 0u);
}

// --- Failed and interrupted imports ---

TEST_F(ModelAdding, APictureOverTheDownloadLimitIsAFailureNotAnItem) {
  // Whole PNGs followed by zeros up to one byte past the limit, told by their length, by a
  // length that claims 2 GB, and in chunks of no announced length.
  test_support::HttpServer server;
  const std::string png = png_bytes(6, 6, Qt::blue);
  test_support::HttpResponse sized = test_support::HttpResponse::ok("image/png", png);
  sized.zero_fill = enrich::kLinkLimit + 1 - png.size();
  const auto variants = test_support::length_variants(sized);
  for (const auto& [name, response] : variants) server.route("/" + name + ".png", response);
  fetch_answer = [](const std::string& address) {
    enrich::FetchSettings patient;
    patient.deadline = std::chrono::minutes(5);  // 40 MB, however busy the machine
    return enrich::fetch(address, enrich::kLinkLimit, patient);
  };
  open();
  for (const auto& [name, response] : variants) {
    SCOPED_TRACE(name);
    const std::string address = server.url("/" + name + ".png");
    with([&](auto& m, auto& cx) { m.add_url(*url::parse(address), "Big", {}, cx); });
    ASSERT_TRUE(runner_->release(JobKind::Download));
    EXPECT_EQ(notices(), Strings{"toast: Couldn't download that image"});
  }
  EXPECT_EQ(lib().size(), 0u);
  EXPECT_TRUE(item_files(root()).empty());
}

// Copies as the application does until `fail_from` files have been copied, then fails each
// later copy with `err` after writing part of it.
ingest::CopyBytes copy_failing_from(size_t fail_from, int err) {
  auto copies = std::make_shared<std::atomic<size_t>>(0);
  return [copies, fail_from, err](int from, int to, const ingest::AddStop*) -> util::Status {
    if ((*copies)++ < fail_from) return ingest::copy_bytes(from, to);
    char half[512];
    ssize_t n = ::read(from, half, sizeof half);
    if (n > 0 && ::write(to, half, static_cast<size_t>(n)) != n) return util::Error("short write");
    return util::Error(std::strerror(err), err);
  };
}

TEST_F(ModelAdding, AFullDiskKeepsWhatWasCopiedAndSaysWhy) {
  // Whichever files the workers copy first, the two that complete keep their rows.
  copy_file_ = copy_failing_from(2, ENOSPC);
  open();
  for (int i = 0; i < 5; ++i)
    write_file(files() / "photos" / test_support::numbered_name("p", i, ".txt"), std::to_string(i));
  with([&](auto& m, auto& cx) { m.add_paths({(files() / "photos").string()}, {}, cx); });
  runner_->release_all();
  EXPECT_EQ(
      notices(),
      Strings{"toast: Added 2 items \u00b7 3 files couldn't be added \u00b7 The disk is full"});
  ASSERT_EQ(lib().size(), 2u);
  std::set<std::string> referenced;
  for (const auto& item : lib().items()) referenced.insert(*item->filePath);
  EXPECT_EQ(item_files(root()), referenced);  // no cut-off copy, no copy without its row
}

TEST_F(ModelAdding, AnItemWhoseRowFailsLosesItsCopy) {
  open();
  struct Case {
    std::string setup;  // what makes every row fail
    std::string notice;
  } cases[] = {
      {"CREATE TRIGGER refuse BEFORE INSERT ON item BEGIN SELECT RAISE(ABORT, 'refused'); END",
       "toast: 2 files couldn't be added"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setup);
    ASSERT_TRUE(store::StoreTestAccess::connection(store_now()).execute(c.setup).ok());
    write_file(files() / "a.png", png_bytes(6, 6, Qt::red));
    write_file(files() / "b.txt", "b");
    with([&](auto& m, auto& cx) {
      m.add_paths({(files() / "a.png").string(), (files() / "b.txt").string()}, {}, cx);
    });
    runner_->release_all();
    EXPECT_EQ(notices(), Strings{c.notice});
    EXPECT_EQ(lib().size(), 0u);
    EXPECT_TRUE(item_files(root()).empty());
    ASSERT_TRUE(store::StoreTestAccess::connection(store_now())
                    .execute("DROP TRIGGER IF EXISTS refuse")
                    .ok());
  }
}

TEST_F(ModelAdding, ThingsThatCannotBeAddedAreCountedNotCalledAnEmptyFolder) {
  open();
  fs::path in = files() / "odd";
  std::string latin1 = "caf\xe9.png";  // a name that is not UTF-8
  write_file(in / latin1, png_bytes(7, 7, Qt::magenta));
  write_file(in / "good.png", png_bytes(8, 8, Qt::cyan));
  ASSERT_EQ(::mkfifo((in / "pipe").c_str(), 0600), 0);
  fs::create_symlink(in / "missing", in / "dangling");
  fs::create_symlink(in / "loop-b", in / "loop-a");
  fs::create_symlink(in / "loop-a", in / "loop-b");
  struct Case {
    std::vector<std::string> paths;
    Strings notices;
  };
  const Case cases[] = {
      {{(in / latin1).string()}, {"toast: Added to your library"}},
      {{(in / "pipe").string()}, {"toast: 1 file couldn't be read"}},
      {{(in / "dangling").string()}, {"toast: 1 file couldn't be read"}},
      {{(in / "loop-a").string()}, {"toast: 1 file couldn't be read"}},
      {{(in / "pipe").string(), (in / "good.png").string(), (in / "dangling").string()},
       {"toast: Added to your library \u00b7 2 files couldn't be read"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.paths[0]);
    with([&](auto& m, auto& cx) { m.add_paths(c.paths, std::nullopt, cx); });
    runner_->release_all();
    EXPECT_EQ(notices(), c.notices);
  }
  ASSERT_EQ(lib().size(), 2u);
  EXPECT_EQ(lib().items()[1]->title, "caf\uFFFD");
}

TEST_F(ModelAdding, WhatIsLeftOutIsNamedWithItsCause) {
  open();
  fs::path in = files() / "left";
  write_file(in / ".x.jpg", png_bytes(7, 7, Qt::magenta));
  write_file(in / "good.png", png_bytes(8, 8, Qt::cyan));
  ASSERT_EQ(::mkfifo((in / "pipe").c_str(), 0600), 0);
  fs::create_directories(files() / "empty");
  struct Case {
    std::vector<std::string> paths;
    std::string notice;
  };
  const Case cases[] = {
      {{(in / ".x.jpg").string()}, "1 hidden file skipped"},
      {{(in / "gone.png").string()}, "1 file couldn't be found"},
      {{(in / "good.png").string(), (in / "gone-1.png").string(), (in / "pipe").string(),
        (in / "gone-2.png").string(), (in / ".x.jpg").string(), (in / "gone-3.png").string()},
       "Added to your library \u00b7 1 file couldn't be read \u00b7 3 files couldn't be found "
       "\u00b7 1 hidden file skipped"},
      {{(files() / "empty").string()}, "That Folder Is Empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.notice);
    with([&](auto& m, auto& cx) { m.add_paths(c.paths, std::nullopt, cx); });
    runner_->release_all();
    EXPECT_EQ(notices(), Strings{"toast: " + c.notice});
  }
  EXPECT_EQ(lib().size(), 1u);
}

// A folder add takes at most the walk's bound of files: the summary says how many it left out
// and why, and the log names each given folder it did not take whole.
TEST_F(ModelAdding, AFolderAddSaysWhatTheWalksBoundLeftOut) {
  walk_.files = 2;
  open();
  const fs::path big = files() / "big";
  const fs::path more = files() / "more";
  write_file(big / "a" / "1.png", png_bytes(4, 4, Qt::red));
  write_file(big / "a" / "2.png", png_bytes(5, 5, Qt::red));
  write_file(big / "b" / "1.png", png_bytes(6, 6, Qt::red));
  write_file(more / "1.png", png_bytes(7, 7, Qt::red));
  write_file(files() / "small" / "1.png", png_bytes(8, 8, Qt::red));
  auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
  sink->set_pattern("%v");
  model::model_log()->sinks().push_back(sink);

  struct Case {
    std::vector<std::string> given;
    std::string notice;
  };
  const Case cases[] = {
      {{big.string(), more.string()},
       "Added 2 items \u00b7 2 files in those folders were left out: at most 2 are added at a "
       "time"},
      {{(files() / "small").string()}, "Added to your library"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.notice);
    with([&](auto& m, auto& cx) { m.add_paths(c.given, std::nullopt, cx); });
    runner_->release_all();
    EXPECT_EQ(notices(), Strings{"toast: " + c.notice});
  }
  std::erase(model::model_log()->sinks(), sink);
  EXPECT_EQ(lib().size(), 3u);
  Strings left_out;
  for (std::string line : sink->last_formatted()) {
    while (line.ends_with('\n')) line.pop_back();
    if (line.starts_with("left out")) left_out.push_back(line);
  }
  EXPECT_EQ(left_out,
            (Strings{"left out 1 file of " + big.string() + ": at most 2 are added at a time",
                     "left out 1 file of " + more.string() + ": at most 2 are added at a time"}));
}

// The counts of an import's notice are written with their thousands set apart, the files left out
// at the walk's bound with the bound.
TEST(ImportNotice, CountsAndWhatTheWalkLeftOut) {
  const std::string at_most =
      ": at most " + core::count_text(ingest::kMaxWalkFiles) + " are added at a time";
  struct Case {
    size_t added;
    uint64_t duplicates;
    uint64_t failed;
    uint64_t left_out;
    bool more_left_out;
    std::string notice;
  };
  const std::vector<Case> cases = {
      {1234567, 0, 0, 0, false, "Added 1,234,567 items"},
      {999, 1000, 1000, 0, false,
       "Added 999 items \u00b7 1,000 already here \u00b7 1,000 files couldn't be read"},
      {ingest::kMaxWalkFiles, 0, 0, 15000, false,
       "Added " + core::count_text(ingest::kMaxWalkFiles) +
           " items \u00b7 15,000 files in those folders were left out" + at_most},
      {1, 0, 0, 1, false,
       "Added to your library \u00b7 1 file in those folders was left out" + at_most},
      {2, 0, 0, ingest::kMaxLeftOutCounted, true,
       "Added 2 items \u00b7 more than " + core::count_text(ingest::kMaxLeftOutCounted) +
           " files in those folders were left out" + at_most},
  };
  for (const auto& c : cases) {
    model::ImportSummary summary;
    summary.added = c.added;
    summary.duplicates = c.duplicates;
    summary.failed = c.failed;
    summary.left_out = c.left_out;
    summary.more_left_out = c.more_left_out;
    summary.walk_files = ingest::kMaxWalkFiles;
    EXPECT_EQ(model::import_notice(summary), c.notice);
  }
}

TEST_F(ModelAdding, AFileThatChangesWhileItIsCopiedIsSaidToHaveChanged) {
  // The copy takes in one more byte than was hashed, as a file still being written would.
  copy_file_ = [](int from, int to, const ingest::AddStop*) -> util::Status {
    VL_TRY(ingest::copy_bytes(from, to));
    if (::write(to, "+", 1) != 1) return util::errno_error("write", errno);
    return {};
  };
  open();
  write_file(files() / "a.txt", "a");
  write_file(files() / "b.txt", "b");
  with([&](auto& m, auto& cx) {
    m.add_paths({(files() / "a.txt").string(), (files() / "b.txt").string()}, {}, cx);
  });
  runner_->release_all();
  EXPECT_EQ(notices(), Strings{"toast: 2 files changed while being copied"});
  EXPECT_EQ(lib().size(), 0u);
  EXPECT_TRUE(item_files(root()).empty());
}

TEST_F(ModelAdding, LinkedFoldersInsideAnImportedFolderAreSkippedAndSaid) {
  open();
  fs::path album = files() / "album";
  write_file(album / "a.png", png_bytes(5, 5, Qt::red));
  write_file(files() / "elsewhere" / "x.png", png_bytes(6, 6, Qt::green));
  write_file(files() / "elsewhere" / "y.png", png_bytes(7, 7, Qt::blue));
  fs::create_directory_symlink(files() / "elsewhere", album / "more");
  fs::create_directories(files() / "only-links");
  fs::create_directory_symlink(files() / "elsewhere", files() / "only-links" / "one");
  fs::create_directory_symlink(home_.home(), files() / "only-links" / "home");
  struct Case {
    fs::path folder;
    Strings notices;
  };
  const Case cases[] = {
      {album, {"toast: Added to your library \u00b7 1 linked folder skipped"}},
      {files() / "only-links", {"toast: 2 linked folders skipped"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder.string());
    with([&](auto& m, auto& cx) { m.add_paths({c.folder.string()}, std::nullopt, cx); });
    runner_->release_all();
    EXPECT_EQ(notices(), c.notices);
  }
  ASSERT_EQ(lib().size(), 1u);
  EXPECT_EQ(lib().items()[0]->title, "a");
}

TEST_F(ModelAdding, AnItemsFolderThatCannotBeWrittenIsNamed) {
  open();
  fs::remove_all(root() / "items");
  write_file(root() / "items", "a file where the folder was");
  write_file(files() / "a.txt", "a");
  write_file(files() / "b.txt", "b");
  with([&](auto& m, auto& cx) {
    m.add_paths({(files() / "a.txt").string(), (files() / "b.txt").string()}, {}, cx);
  });
  runner_->release_all();
  EXPECT_EQ(notices(), Strings{"toast: 2 files couldn't be added \u00b7 The library's folder " +
                               (root() / "items").string() + " can't be written"});
  EXPECT_EQ(read_file(root() / "items"), "a file where the folder was");
}

TEST_F(ModelAdding, ALargeImportWritesRowsPartByPart) {
  open();
  const int kFiles = 80;
  for (int i = 0; i < kFiles; ++i)
    write_file(files() / "many" / test_support::numbered_name("f", 100 + i, ".txt"),
               std::to_string(i));
  with([&](auto& m, auto& cx) { m.add_paths({(files() / "many").string()}, {}, cx); });
  // The first part's rows are written while the rest still waits to be copied.
  ASSERT_TRUE(runner_->release(JobKind::Import));
  EXPECT_GT(lib().size(), 0u);
  EXPECT_LT(lib().size(), static_cast<size_t>(kFiles));
  EXPECT_EQ(runner_->count(JobKind::Import), 1u);
  EXPECT_EQ(m().status(), "Adding to your library\u2026");
  for (const auto& e : take_events()) EXPECT_FALSE(e.starts_with("toast:")) << e;
  runner_->release_all();
  // One notice and one selection of everything, in the files' order.
  Strings events = take_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1], "toast: Added 80 items");
  ASSERT_EQ(lib().size(), static_cast<size_t>(kFiles));
  EXPECT_TRUE(events[0].starts_with("select: " + lib().items()[kFiles - 1]->id));
  EXPECT_EQ(lib().items()[kFiles - 1]->title, "f100");
  EXPECT_EQ(item_files(root()).size(), static_cast<size_t>(kFiles));
}

// An import killed at several moments, in a child process of this test program.
constexpr const char* kChildEnv = "VELLORAN_IMPORT_CHILD_DIR";
constexpr int kChildFiles = 48;
constexpr size_t kChildFileBytes = 192 * 1024;

// The child: imports the photos of the folder named by the environment into its library,
// copying slowly so that the parent finds every moment it waits for.
TEST_F(ModelAdding, ImportChildProcess) {
  const char* dir = std::getenv(kChildEnv);
  if (!dir) GTEST_SKIP() << "run by InterruptedImportsLeaveEveryFileWithItsRow";
  auto created = store::Store::create(fs::path(dir) / "lib");
  ASSERT_TRUE(created.ok()) << created.error().full();
  pending_store_.emplace(std::move(created).value());
  use_app_pool_ = true;
  copy_file_ = [](int from, int to, const ingest::AddStop*) -> util::Status {
    char piece[16 * 1024];
    for (;;) {
      ssize_t n = ::read(from, piece, sizeof piece);
      if (n < 0) return util::Error(std::strerror(errno), errno);
      if (n == 0) return {};
      if (::write(to, piece, static_cast<size_t>(n)) != n) return util::Error("short write");
      ::usleep(1000);
    }
  };
  open();
  with([&](auto& m, auto& cx) { m.add_paths({(fs::path(dir) / "photos").string()}, {}, cx); });
  app_.run_until_idle();
  EXPECT_EQ(notices(), Strings{"toast: Added " + std::to_string(kChildFiles) + " items"});
}

// Rows of the library's item table, read beside the writer; -1 while it cannot be read.
int64_t rows_now(const fs::path& root) {
  auto db = util::sql::Connection::open((root / "library.sqlite").string(), SQLITE_OPEN_READONLY);
  if (!db.ok()) return -1;
  auto count = db->prepare("SELECT count(*) FROM item");
  if (!count.ok() || !count->step().ok()) return -1;
  return count->column_int(0);
}

bool partial_exists(const fs::path& root) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root / "items", ec); !ec && it != fs::end(it);
       it.increment(ec))
    if (it->path().filename().native().starts_with(ingest::kPartialPrefix)) return true;
  return false;
}

// True once the import has begun to write into the items folder.
bool copying_begun(const fs::path& root) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root / "items", ec); !ec && it != fs::end(it);
       it.increment(ec))
    if (it->is_regular_file()) return true;
  return false;
}

// Opens the library again: every file has its one row and is whole, and nothing of ours is
// left.
void ModelAdding::expect_every_file_with_its_row(const fs::path& library) {
  model_ = {};
  subscriptions_.clear();
  auto reopened = store::Store::open(library);
  ASSERT_TRUE(reopened.ok()) << reopened.error().full();
  pending_store_.emplace(std::move(reopened).value());
  open();
  EXPECT_FALSE(partial_exists(library));
  std::map<std::string, int> rows_of;
  for (const auto& item : lib().items()) ++rows_of[*item->filePath];
  std::set<std::string> files = item_files(library);
  EXPECT_EQ(files.size(), rows_of.size());
  for (const auto& item : lib().items()) {
    EXPECT_EQ(rows_of[*item->filePath], 1) << *item->filePath;
    auto digest = ingest::sha256_file(library / "items" / *item->filePath);
    ASSERT_TRUE(digest.ok()) << *item->filePath;
    EXPECT_EQ(digest->hash, item->fileHash) << *item->filePath;
  }
  for (const auto& file : files) EXPECT_EQ(rows_of.count(file), 1u) << file;
  auto check = store::StoreTestAccess::connection(store_now()).prepare("PRAGMA integrity_check");
  ASSERT_TRUE(check.ok());
  ASSERT_TRUE(check->step().ok());
  EXPECT_EQ(check->column_text(0), "ok");
  subscriptions_.clear();
}

// The photos the child imports, in `dir`.
void write_child_photos(const fs::path& dir) {
  for (int i = 0; i < kChildFiles; ++i) {
    std::string bytes(kChildFileBytes, static_cast<char>('a' + i % 26));
    bytes += std::to_string(i);
    write_file(dir / "photos" / ("photo_" + std::to_string(100 + i) + ".bin"), bytes);
  }
}

TEST_F(ModelAdding, InterruptedImportsLeaveEveryFileWithItsRow) {
  struct Moment {
    const char* name;
    std::function<bool(const fs::path& root)> reached;
  };
  const Moment moments[] = {
      {"while the first files are copied", copying_begun},
      {"once rows are being written", [](const fs::path& r) { return rows_now(r) >= 1; }},
      {"half way", [](const fs::path& r) { return rows_now(r) >= kChildFiles / 2; }},
  };
  for (const Moment& moment : moments) {
    SCOPED_TRACE(moment.name);
    fs::path dir = home_.root() / ("kill-" + std::to_string(&moment - moments));
    write_child_photos(dir);
    test_support::ChildProcess child(
        "ModelAdding.ImportChildProcess",
        {std::string(kChildEnv) + "=" + dir.string(), "TMPDIR=" + dir.string()});
    ASSERT_TRUE(child.started());
    // The database is read only once the import runs, never while the child creates it.
    bool importing = false;
    while (!(importing = importing || copying_begun(dir / "lib")) || !moment.reached(dir / "lib")) {
      if (child.ended()) break;
      ::usleep(500);
    }
    if (!child.ended()) {
      EXPECT_TRUE(child.kill());
    }

    // Opened again: every file has its one row and is whole, and nothing of ours is left.
    expect_every_file_with_its_row(dir / "lib");
  }
}

// --- Adds that meet another program's lock on the database ---

class ModelAddingBusy : public ModelAdding {
 protected:
  // Pastes a picture of one colour and runs its job; the picture's bytes.
  std::string paste(QColor colour) {
    std::string png = png_bytes(7, 5, colour);
    with([&](auto& m, auto& cx) {
      m.add_image_bytes(std::vector<uint8_t>(png.begin(), png.end()), "Pasted Image", std::nullopt,
                        std::nullopt, cx);
    });
    runner_->release_all();
    return png;
  }
  void advance(double ms) {
    app_.advance_clock(kit::milliseconds(ms));
    app_.run_until_idle();
  }
  // The picture's one item has its row in the database, its file holds `bytes`, no temporary
  // name is left and the database is whole.
  void expect_added(const std::string& bytes) {
    ASSERT_EQ(lib().size(), 1u);
    const records::Item& item = *lib().items()[0];
    EXPECT_EQ(item.title, "Pasted Image");
    EXPECT_EQ(read_file(root() / "items" / *item.filePath), bytes);
    EXPECT_EQ(item_files(root()), std::set<std::string>{*item.filePath});
    EXPECT_EQ(rows_now(root()), 1);
    auto check = store::StoreTestAccess::connection(store_now()).prepare("PRAGMA integrity_check");
    ASSERT_TRUE(check.ok());
    ASSERT_TRUE(check->step().ok());
    EXPECT_EQ(check->column_text(0), "ok");
  }
};

TEST_F(ModelAddingBusy, APasteWaitsForTheLockWithItsCopyKeptThenIsAdded) {
  open();
  ASSERT_TRUE(store_now().set_busy_wait(std::chrono::milliseconds(20)).ok());
  OtherWriter other(root());
  std::string png = paste(Qt::blue);
  EXPECT_EQ(lib().size(), 0u);
  EXPECT_EQ(m().status(), model::kBusyAddStatus);
  ASSERT_EQ(m().held_rows().size(), 1u);
  EXPECT_EQ(read_file(root() / "items" / *m().held_rows()[0].item.filePath), png);
  EXPECT_TRUE(notices().empty());

  advance(model::kBusyRetryGiveUpMs / 2);  // tried several times meanwhile
  EXPECT_EQ(lib().size(), 0u);
  EXPECT_EQ(m().held_rows().size(), 1u);
  EXPECT_EQ(rows_now(root()), 0);

  other.release();
  advance(model::kBusyRetryLongestMs);
  expect_added(png);
  EXPECT_TRUE(m().held_rows().empty());
  EXPECT_EQ(m().status(), std::nullopt);
  EXPECT_EQ(notices(), Strings{"toast: Added to your library"});
}

TEST_F(ModelAddingBusy, AddsAreGivenUpAfterTwoMinutesAndSaySo) {
  open();
  ASSERT_TRUE(store_now().set_busy_wait(std::chrono::milliseconds(20)).ok());
  OtherWriter other(root());
  write_file(files() / "a.png", png_bytes(6, 6, Qt::red));
  write_file(files() / "b.txt", "b");
  with([&](auto& m, auto& cx) {
    m.add_paths({(files() / "a.png").string(), (files() / "b.txt").string()}, {}, cx);
  });
  runner_->release_all();
  ASSERT_EQ(m().held_rows().size(), 2u);
  EXPECT_TRUE(partial_exists(root()));  // the copies keep their temporary names
  EXPECT_TRUE(notices().empty());

  advance(model::kBusyRetryGiveUpMs - 1);
  EXPECT_EQ(m().held_rows().size(), 2u);
  EXPECT_EQ(m().status(), model::kBusyAddStatus);
  advance(1);
  EXPECT_TRUE(m().held_rows().empty());
  EXPECT_EQ(m().status(), std::nullopt);
  EXPECT_EQ(notices(), Strings{"toast: 2 files couldn't be added \u00b7 The library is busy in "
                               "another program"});
  EXPECT_EQ(lib().size(), 0u);
  EXPECT_TRUE(item_files(root()).empty());
  EXPECT_FALSE(partial_exists(root()));
}

// The one test on real time: another connection holds the write lock while a picture is pasted,
// through the store's whole wait, and lets it go only once the paste has given up and holds its
// row.
TEST_F(ModelAddingBusy, APasteDuringAnotherProgramsLongWriteIsAddedWhenItEnds) {
  constexpr auto kStep = std::chrono::milliseconds(200);
  open();
  std::promise<void> held;
  std::atomic<bool> holding = false;
  std::thread other_program([&, paste_held = held.get_future()] {
    OtherWriter other(root());
    holding = true;
    paste_held.wait();
    other.release();
  });
  while (!holding) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::string png = paste(Qt::darkGreen);  // waits the store's whole wait, then holds the row
  EXPECT_EQ(m().held_rows().size(), 1u);
  EXPECT_EQ(m().status(), model::kBusyAddStatus);
  held.set_value();
  // Virtual time runs a second per step, well inside the two minutes.
  for (int step = 0; step < 100 && lib().size() == 0; ++step) {
    std::this_thread::sleep_for(kStep);
    advance(1000);
  }
  other_program.join();
  expect_added(png);
  EXPECT_EQ(notices(), Strings{"toast: Added to your library"});
}

TEST_F(ModelAdding, ASecondOpeningDuringAnImportLeavesItsFilesAlone) {
  fs::path dir = home_.root() / "shared";
  write_child_photos(dir);
  // Another runtime folder: the one-instance lock of the program would not see the other.
  test_support::ChildProcess child(
      "ModelAdding.ImportChildProcess",
      {std::string(kChildEnv) + "=" + dir.string(), "TMPDIR=" + dir.string(),
       "XDG_RUNTIME_DIR=" + (dir / "runtime").string()});
  ASSERT_TRUE(child.started());
  // The library is opened again and again while the child's import runs, each opening
  // clearing what interrupted adds left behind.
  int openings = 0;
  while (!child.ended()) {
    if (!copying_begun(dir / "lib")) {
      ::usleep(500);
      continue;
    }
    auto second = store::Store::open(dir / "lib");
    ASSERT_TRUE(second.ok()) << second.error().full();
    model_ = {};
    subscriptions_.clear();
    pending_store_.emplace(std::move(second).value());
    runner_ = std::make_shared<HeldRunner>();  // nothing of the second opening runs
    open();
    ++openings;
  }
  EXPECT_GT(openings, 0);
  // Every file was added (the child's own test says so) and has its row.
  EXPECT_TRUE(child.succeeded());
  expect_every_file_with_its_row(dir / "lib");
  EXPECT_EQ(lib().size(), static_cast<size_t>(kChildFiles));
}

TEST_F(ModelAdding, EveryAddedFileKeepsItsTemporaryNameUntilItsRowIsWritten) {
  fetch_answer = [&](const std::string& address) -> util::Result<enrich::FetchedBody> {
    return answer(address, "image/png", png_bytes(6, 6, Qt::magenta));
  };
  write_file(home_.root() / "shot.png", png_bytes(9, 9, Qt::darkBlue));
  install_tool("maim", "cp '" + (home_.root() / "shot.png").string() + "' \"$last\"");
  open();
  std::string dropped = png_bytes(5, 5, Qt::gray);
  struct Case {
    const char* name;
    JobKind kind;
    std::function<void(model::LibraryModel&, model::ModelContext&)> add;
  };
  const Case cases[] = {
      {"picture bytes", JobKind::Import,
       [&](auto& m, auto& cx) {
         m.add_image_bytes({dropped.begin(), dropped.end()}, "Dropped Image", std::nullopt,
                           std::nullopt, cx);
       }},
      {"a picture's address", JobKind::Download,
       [](auto& m, auto& cx) {
         m.add_url(*url::parse("https://example.com/cat.png"), std::nullopt, std::nullopt, cx);
       }},
      {"a screenshot", JobKind::Screenshot,
       [](auto& m, auto& cx) { m.capture_screenshot(std::nullopt, cx); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    size_t before = lib().size();
    with(c.add);
    model::JobRunner::Completion written = runner_->run_job_only(c.kind);
    ASSERT_TRUE(written);
    // A kill now leaves the temporary name, by which the next start finds the file.
    EXPECT_TRUE(partial_exists(root()));
    written();
    EXPECT_EQ(lib().size(), before + 1);
    EXPECT_FALSE(partial_exists(root()));
  }
  EXPECT_EQ(item_files(root()).size(), std::size(cases));
}

// How an add and a full thumbnail disk meet, step by step.
enum class DiskStep {
  Fill,    // the disk is full from now on
  Free,    // there is room from now on, and the queue's try after its wait comes
  Add,     // an add of a folder of new pictures starts
  Part,    // the add's next part runs (a later one stays), then the thumbnails it queued
  Finish,  // every job left runs
};
struct FullDiskCase {
  const char* name;
  std::vector<DiskStep> steps;
  Strings notices;  // what the windows are told, in order
};
void PrintTo(const FullDiskCase& c, std::ostream* out) {
  *out << c.name;
}

constexpr const char* kFullNotice = "toast: The disk is full: thumbnails can't be saved";
constexpr const char* kAddedOnFullDisk =
    "toast: Added 40 items \u00b7 The disk is full: thumbnails can't be saved";

// A thumbnail cache on a disk that fills and frees (a stand-in: while it is full, every write of
// this process past a few hundred bytes is refused as a full disk refuses it, which leaves the
// small pictures' copies be but not their thumbnails; the jobs' completions, which write the
// database, run with room, as the cache's disk is not the library's).
class ModelAddingOnFullDisk : public ModelAdding {
 protected:
  static constexpr rlim_t kRoom = 256;  // bytes: more than a picture, less than its thumbnail
  static constexpr int kPictures = 40;  // an add of several parts

  // Runs the oldest held job of the kind on the disk as it is now; false when there is none.
  bool run_one(JobKind kind) {
    model::JobRunner::Completion done;
    {
      std::optional<test_support::FileSizeLimit> limit;
      if (full_) limit.emplace(kRoom);
      done = runner_->run_job_only(kind);
    }
    if (!done) return false;
    done();
    return true;
  }
  // Opens a library of one picture, whose thumbnail waits for the first step that runs jobs.
  void open_with_a_picture() {
    seed_picture("seeded.png", Qt::darkCyan);
    open();
  }
  // The queue's try after its wait comes.
  void next_try() {
    app_.advance_clock(kit::milliseconds(model::kCacheRetryMs));
    app_.run_until_idle();
  }
  void run_all() {
    while (run_one(JobKind::Import) || run_one(JobKind::Thumb) || run_one(JobKind::Lookup)) {
    }
  }
  void take(DiskStep step) {
    switch (step) {
      case DiskStep::Fill:
        full_ = true;
        break;
      case DiskStep::Free:
        full_ = false;
        next_try();
        break;
      case DiskStep::Add: {
        const fs::path folder = files() / ("add " + std::to_string(++adds_));
        for (int i = 0; i < kPictures; ++i)
          write_file(folder / (std::to_string(i) + ".png"),
                     png_bytes(4, 4, QColor(adds_ * 100, i * 5, 7)));
        with([&](auto& m, auto& cx) { m.add_paths({folder.string()}, std::nullopt, cx); });
        break;
      }
      case DiskStep::Part:
        ASSERT_TRUE(run_one(JobKind::Import));
        ASSERT_EQ(runner_->count(JobKind::Import), 1u) << "the add goes on";
        while (run_one(JobKind::Thumb)) {
        }
        break;
      case DiskStep::Finish:
        run_all();
        break;
    }
  }

  bool full_ = false;
  int adds_ = 0;
};

class ModelAddingFullDisk : public ModelAddingOnFullDisk,
                            public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P(ModelAddingFullDisk, TheAddSaysSoOnceWhicheverComesFirst) {
  open_with_a_picture();
  for (DiskStep step : GetParam().steps) {
    take(step);
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(notices(), GetParam().notices);
}

INSTANTIATE_TEST_SUITE_P(
    Meetings, ModelAddingFullDisk,
    ::testing::Values(
        // The start-up's thumbnail met the full disk and said so; the add says it again.
        FullDiskCase{"FullBeforeTheAddStarts",
                     {DiskStep::Fill, DiskStep::Finish, DiskStep::Add, DiskStep::Finish},
                     {kFullNotice, kAddedOnFullDisk}},
        // Met while the add's busy notice shows, which would hide a notice of its own.
        FullDiskCase{
            "FullDuringTheAdd",
            {DiskStep::Add, DiskStep::Part, DiskStep::Fill, DiskStep::Part, DiskStep::Finish},
            {kAddedOnFullDisk}},
        // Room again makes the thumbnails, and a disk full again is a new thing to tell.
        FullDiskCase{"FullThenRoomAgain",
                     {DiskStep::Add, DiskStep::Fill, DiskStep::Finish, DiskStep::Free,
                      DiskStep::Finish, DiskStep::Fill, DiskStep::Add, DiskStep::Finish},
                     {kAddedOnFullDisk, kAddedOnFullDisk}}),
    [](const ::testing::TestParamInfo<FullDiskCase>& info) { return info.param.name; });

// A refusal met behind the busy notice of a download that then fails is told by the next try.
TEST_F(ModelAddingOnFullDisk, ARefusalBehindADownloadThatFailsIsToldByTheNextTry) {
  open_with_a_picture();
  with([](auto& m, auto& cx) {
    m.add_url(*url::parse("https://example.com/cat.png"), std::nullopt, std::nullopt, cx);
  });
  ASSERT_TRUE(m().status());
  take(DiskStep::Fill);
  ASSERT_TRUE(run_one(JobKind::Thumb));
  ASSERT_TRUE(run_one(JobKind::Download));
  EXPECT_EQ(notices(), Strings{"toast: Couldn't download that image"});
  next_try();
  ASSERT_TRUE(run_one(JobKind::Thumb));
  EXPECT_EQ(notices(), Strings{kFullNotice});
}

}  // namespace
