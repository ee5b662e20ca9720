// The library model's adding paths: drops, addresses, texts, imports, downloads, screenshots.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "library_model_test_support.h"

namespace {

using model::ItemKind;
using model::JobKind;
using Strings = std::vector<std::string>;

class ModelAdding : public ModelTest {
 protected:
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
  std::vector<const model::Item*> with_source(const std::string& address) {
    std::vector<const model::Item*> out;
    for (const auto& item : lib().items())
      if (item->sourceURL == address) out.push_back(item.get());
    return out;
  }
  void drop(drop::DropPayload payload) {
    with([&](auto& m, auto& cx) { m.add_drop(std::move(payload), std::nullopt, cx); });
  }
  // A stand-in capture tool that runs `script` (sh) with the output file as "$last".
  void install_tool(const std::string& name, const std::string& body) {
    fs::path tool = home_.root() / "tools" / name;
    write_file(tool, "#!/bin/sh\nfor last; do :; done\n" + body + "\n");
    fs::permissions(tool, fs::perms::owner_all);
  }
};

TEST_F(ModelAdding, ADropWithPathsImportsOnlyThePaths) {
  open();
  write_file(files() / "a.png", png_bytes(4, 4, Qt::red));
  drop::DropPayload payload;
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
      {{(files() / "missing.png").string()}, {"toast: That Folder Is Empty"}},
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
    drop::DropPayload payload;
    payload.text = c.text;
    drop(payload);
    EXPECT_EQ(notices(), c.notices);
    const model::Item& item = *lib().items()[0];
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
  drop::DropPayload payload;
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
    drop::DropPayload payload;
    payload.html = c.html;
    payload.url = c.page;
    payload.url_title = "A cat";
    drop(payload);
    EXPECT_EQ(m().status(), "Downloading\u2026");
    ASSERT_TRUE(runner_->release(JobKind::Download));
    EXPECT_EQ(m().status(), std::nullopt);
    EXPECT_EQ(notices(), Strings{"toast: Added to your library"});
    const model::Item& item = *lib().items()[0];
    EXPECT_EQ(item.sourceURL, c.source);
    EXPECT_EQ(item.title, "A cat");
    EXPECT_TRUE(item.remoteURL && item.remoteURL->starts_with("https://cdn.example.com/"));
    png = png_bytes(7, 7, Qt::darkRed);
  }
}

TEST_F(ModelAdding, APictureAddressThatIsNoUrlAddsNothing) {
  open();
  drop::DropPayload payload;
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
  drop::DropPayload payload;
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
  // No tool at all: the capture could not start.
  with([](auto& m, auto& cx) { m.capture_screenshot(std::nullopt, cx); });
  ASSERT_TRUE(runner_->release(JobKind::Screenshot));
  EXPECT_EQ(notices(), Strings{"toast: Capture Cancelled"});

  // A tool that gives up, or exits well without a file: nothing at all.
  for (std::string body : {"exit 1", "exit 0"}) {
    install_tool("maim", body);
    with([](auto& m, auto& cx) { m.capture_screenshot(std::nullopt, cx); });
    ASSERT_TRUE(runner_->release(JobKind::Screenshot));
    EXPECT_TRUE(take_events().empty());
  }
  EXPECT_EQ(lib().size(), 0u);
}

}  // namespace
