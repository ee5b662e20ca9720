// The library model's background queues: link details, thumbnails, colours and previews.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <spdlog/sinks/ringbuffer_sink.h>

#include "library/util/atomic_file.h"
#include "library_model_test_support.h"
#include "support/child_process.h"
#include "support/file_size_limit.h"
#include "ui/model/library_model_jobs.h"

namespace {

using model::JobKind;
using model::kMaxThumbnails;
using records::ItemKind;

class ModelQueues : public ModelTest {
 protected:
  std::vector<std::string> colours_of(const std::string& id) { return lib().item(id)->colors; }
  thumbs::ThumbCache cache() const {
    return thumbs::ThumbCache{home_.root() / "thumbs", {home_.root() / "no-data"}};
  }
};

TEST_F(ModelQueues, AtMostFourEnrichmentsRunInQueueOrder) {
  std::vector<std::string> asked;
  enrich_answer = [&](const std::string& address) -> util::Result<records::LinkUpdate> {
    asked.push_back(address);
    records::LinkUpdate update;
    update.title = "Page " + address.substr(address.size() - 1);
    return update;
  };
  open();
  with([](auto& m, auto& cx) {
    for (int i = 0; i < 10; ++i) {
      m.add_link("https://example.com/" + std::to_string(i), std::nullopt, std::nullopt, cx);
    }
  });
  EXPECT_EQ(runner_->count(JobKind::Enrich), 4u);
  EXPECT_EQ(m().enrichments_queued(), 6u);

  ASSERT_TRUE(runner_->release(JobKind::Enrich));
  EXPECT_EQ(runner_->count(JobKind::Enrich), 4u);
  EXPECT_EQ(m().enrichments_queued(), 5u);
  runner_->release_all();
  ASSERT_EQ(asked.size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(asked[i], "https://example.com/" + std::to_string(i));
  EXPECT_EQ(m().enrichments_running(), 0u);
  for (const auto& item : lib().items()) {
    EXPECT_EQ(item->title, "Page " + item->sourceURL->substr(item->sourceURL->size() - 1));
  }
}

TEST_F(ModelQueues, StartUpQueuesTheLinksThatStillNeedDetails) {
  std::string fresh = seed_item(ItemKind::Link, std::nullopt, "https://a.example/");
  std::string done = seed_item(ItemKind::Link, "Fine title", "https://b.example/");
  std::string trashed = seed_item(ItemKind::Link, std::nullopt, "https://c.example/");
  std::string bad = seed_item(ItemKind::Link, "<div>code</div>", "https://d.example/");
  records::LinkUpdate mark;
  ASSERT_TRUE(seed().apply_link_update(done, mark).ok());
  ASSERT_TRUE(seed().apply_link_update(bad, mark).ok());
  ASSERT_TRUE(seed().set_trashed({trashed}, true).ok());
  ASSERT_TRUE(seed().library()->item(done)->enriched);

  std::vector<std::string> asked;
  enrich_answer = [&](const std::string& address) -> util::Result<records::LinkUpdate> {
    asked.push_back(address);
    return util::Error("offline");
  };
  open();
  runner_->release_all();
  // Newest first: the bad title was added last.
  EXPECT_EQ(asked, (std::vector<std::string>{"https://d.example/", "https://a.example/"}));
}

// A start lets the window draw before the start-up work begins: a model made to wait queues
// nothing until asked, and only once.
TEST_F(ModelQueues, StartUpWorkWaitsUntilAskedFor) {
  seed_item(ItemKind::Link, std::nullopt, "https://a.example/");
  seed_picture("a.png", Qt::white);
  start_work_ = model::StartWork::WhenAsked;
  open();
  EXPECT_EQ(runner_->size(), 0u);
  with([](auto& m, auto& cx) { m.start_work(cx); });
  EXPECT_EQ(runner_->count(JobKind::Enrich), 1u);
  const size_t queued = runner_->size();
  EXPECT_GT(queued, 1u) << "the pictures are looked up too";
  with([](auto& m, auto& cx) { m.start_work(cx); });
  EXPECT_EQ(runner_->size(), queued);
}

TEST_F(ModelQueues, AtMostTheLimitOfThumbnailsAndNoneTwice) {
  constexpr size_t kWaiting = 2;
  std::vector<std::string> ids;
  for (size_t i = 0; i < kMaxThumbnails + kWaiting; ++i) {
    ids.push_back(
        seed_picture(std::to_string(i) + ".png", QColor(static_cast<int>(40 * i % 256), 80, 120)));
  }
  std::string gone = seed_picture("gone.png", Qt::white);
  fs::remove(*seed().library()->item(gone)->path);
  std::string note = seed_item(ItemKind::Text, "note");
  open();

  EXPECT_EQ(runner_->count(JobKind::Thumb), kMaxThumbnails);
  EXPECT_EQ(m().thumbnails_queued(), kWaiting);
  with([&](auto& m, auto& cx) { m.queue_thumbs({ids[0], gone, note, "unknown"}, cx); });
  EXPECT_EQ(runner_->count(JobKind::Thumb), kMaxThumbnails);
  EXPECT_EQ(m().thumbnails_queued(), kWaiting);

  runner_->release_all();
  for (const auto& id : ids) EXPECT_NE(m().thumb(id), nullptr) << id;
  EXPECT_EQ(m().thumb(gone), nullptr);
  // Every memoised thumbnail is found again without a job.
  with([&](auto& m, auto& cx) { m.queue_thumbs(ids, cx); });
  EXPECT_EQ(runner_->size(), 0u);
}

TEST_F(ModelQueues, TheThumbnailsShownGoFirstAndTheRestFollow) {
  // Items shown deep in the library, one more than run at once, and later some nearer its start.
  constexpr size_t kDeep = 10 * kMaxThumbnails;
  constexpr size_t kBack = 5 * kMaxThumbnails;
  constexpr size_t kItems = kDeep + kMaxThumbnails + 2;
  for (size_t i = 0; i < kItems; ++i) {
    seed_picture(std::to_string(i) + ".png", QColor(static_cast<int>(i * 6 % 256), 90, 0), 4, 4);
  }
  open();
  std::vector<std::string> pass;  // the library-wide pass: the snapshot's order
  for (const records::ItemPtr& item : lib().items()) pass.push_back(item->id);
  // Runs the `n` oldest thumbnail jobs; the items they made, in order.
  auto made_next = [&](size_t n) {
    std::vector<std::string> made;
    for (size_t i = 0; i < n; ++i) {
      std::set<std::string> before;
      for (const auto& id : pass) {
        if (m().thumb(id)) before.insert(id);
      }
      EXPECT_TRUE(runner_->release(JobKind::Thumb));
      for (const auto& id : pass) {
        if (m().thumb(id) && !before.contains(id)) made.push_back(id);
      }
    }
    return made;
  };
  using Ids = std::vector<std::string>;
  auto ids = [&](size_t from, size_t to) {
    return Ids(pass.begin() + static_cast<ptrdiff_t>(from),
               pass.begin() + static_cast<ptrdiff_t>(to));
  };
  // In screen order, which is not the pass's: its first two change places.
  Ids deep = ids(kDeep, kDeep + kMaxThumbnails + 1);
  std::swap(deep[0], deep[1]);

  // A window jumps deep: the jobs running finish, then the shown items come, in screen order.
  ASSERT_EQ(runner_->count(JobKind::Thumb), kMaxThumbnails);
  with([&](auto& m, auto& cx) { m.show_thumbs(deep, cx); });
  EXPECT_EQ(runner_->count(JobKind::Thumb), kMaxThumbnails);
  EXPECT_EQ(made_next(kMaxThumbnails), ids(0, kMaxThumbnails));
  // It scrolls on before the last of them started: the newly shown ones come first.
  with([&](auto& m, auto& cx) { m.show_thumbs(ids(kBack, kBack + kMaxThumbnails), cx); });
  EXPECT_EQ(made_next(kMaxThumbnails), Ids(deep.begin(), deep.end() - 1));
  EXPECT_EQ(made_next(kMaxThumbnails), ids(kBack, kBack + kMaxThumbnails));
  // The one scrolled away waits for its turn in the pass, which goes on.
  EXPECT_EQ(made_next(kMaxThumbnails), ids(kMaxThumbnails, 2 * kMaxThumbnails));
  EXPECT_EQ(m().thumb(deep.back()), nullptr);
  runner_->release_all();
  for (const auto& id : pass) EXPECT_NE(m().thumb(id), nullptr) << id;
  EXPECT_EQ(m().thumbnails_queued(), 0u);
}

TEST_F(ModelQueues, ColoursOfSixHundredMillisecondsAreWrittenTogether) {
  std::vector<std::string> ids;
  for (int i = 0; i < 4; ++i)
    ids.push_back(seed_picture(std::to_string(i) + ".png", QColor(60 * i, 10, 200)));
  std::string coloured = seed_picture("coloured.png", Qt::red);
  ASSERT_TRUE(seed().set_colors({{coloured, {"#010203"}}}).ok());
  // The first picture's thumbnail is in the cache already.
  ASSERT_TRUE(cache().generate(*seed().library()->item(ids[0])->path).ok());
  open();

  // The cached one arrived at once, without a job, and waits for its colour write.
  EXPECT_NE(m().thumb(ids[0]), nullptr);
  EXPECT_TRUE(m().colour_flush_armed());
  EXPECT_TRUE(colours_of(ids[0]).empty());

  app_.advance_clock(kit::milliseconds(300));
  runner_->release_all();
  EXPECT_TRUE(colours_of(ids[1]).empty());
  app_.advance_clock(kit::milliseconds(300));
  app_.run_until_idle();
  EXPECT_FALSE(m().colour_flush_armed());
  for (const auto& id : ids) {
    ASSERT_FALSE(colours_of(id).empty()) << id;
    EXPECT_EQ(colours_of(id)[0].size(), 7u);
    EXPECT_EQ(colours_of(id)[0][0], '#');
  }
  EXPECT_EQ(colours_of(coloured), std::vector<std::string>{"#010203"});
  EXPECT_EQ(colours_of(ids[3])[0], "#B40AC8");
}

TEST_F(ModelQueues, ALinksNewPictureReplacesItsThumbnail) {
  // A link whose details are still to come, with an older picture.
  write_file(root() / "items" / "2026-01" / "old.png", png_bytes(30, 20, Qt::darkRed));
  records::NewItem item = ingest::new_link("https://example.com/", std::nullopt);
  item.filePath = "2026-01/old.png";
  ASSERT_TRUE(seed().insert_item(item, std::nullopt).ok());
  enrich_answer = [&](const std::string&) -> util::Result<records::LinkUpdate> {
    write_file(root() / "items" / "2026-01" / "new.png", png_bytes(30, 20, Qt::darkGreen));
    records::LinkUpdate update;
    update.filePath = "2026-01/new.png";
    update.favicon_domain = "example.com";
    return update;
  };
  open();
  ASSERT_TRUE(runner_->release(JobKind::Thumb));
  auto old = m().thumb(item.id);
  ASSERT_NE(old, nullptr);

  ASSERT_TRUE(runner_->release(JobKind::Enrich));
  EXPECT_TRUE(lib().favicons().contains("example.com"));
  EXPECT_EQ(m().thumb(item.id), nullptr);
  ASSERT_TRUE(runner_->release(JobKind::Thumb));
  auto renewed = m().thumb(item.id);
  ASSERT_NE(renewed, nullptr);
  EXPECT_NE(renewed->path, old->path);
  EXPECT_EQ(runner_->size(), 0u);
}

// What a link enrichment does with a page's picture: stores it under a fresh name in this
// month's folder and reports it.
util::Result<records::LinkUpdate> picture_update(const fs::path& root, const std::string& bytes,
                                                 std::optional<std::string> title = {}) {
  VL_ASSIGN_OR_RETURN(auto prepared, ingest::prepare_image_bytes(ingest::as_bytes(bytes)));
  VL_ASSIGN_OR_RETURN(auto stored, ingest::write_image(root, prepared.bytes, prepared.extension,
                                                       prepared.hash, "0123456789ab"));
  records::LinkUpdate update;
  update.title = std::move(title);
  update.filePath = stored.filePath;
  update.fileHash = stored.fileHash;
  update.fileSize = stored.fileSize;
  update.width = stored.width;
  update.height = stored.height;
  update.remoteURL = "https://example.com/picture.png";
  update.partial_file = stored.partial_file;
  return update;
}

TEST_F(ModelQueues, ANewLinkPictureRemovesTheOneItReplacesUnlessStillUsed) {
  // Three links that already have a picture: their own, one a picture item shares, and
  // one stored with a path that leads out of the items folder.
  write_file(root() / "items" / "2026-01" / "own.png", png_bytes(30, 20, Qt::darkRed));
  write_file(root() / "outside.png", png_bytes(30, 20, Qt::darkBlue));
  std::string shared_picture = seed_picture("shared.png", Qt::darkCyan);
  const std::string shared_path = *seed().library()->item(shared_picture)->filePath;
  struct Case {
    const char* old_path;
    fs::path old_file;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"2026-01/own.png", root() / "items" / "2026-01" / "own.png", false},
      {shared_path.c_str(), root() / "items" / shared_path, true},
      {"../outside.png", root() / "outside.png", true},
  };
  std::vector<std::string> links;
  for (size_t i = 0; i < cases.size(); ++i) {
    records::NewItem link = ingest::new_link("https://example.com/" + std::to_string(i), {});
    link.filePath = cases[i].old_path;
    ASSERT_TRUE(seed().insert_item(link, std::nullopt).ok());
    links.push_back(link.id);
  }
  int colour = 0;
  enrich_answer = [&](const std::string&) {
    return picture_update(root(), png_bytes(30, 20, QColor(10, 20 * ++colour, 30)));
  };
  open();
  runner_->release_all();

  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].old_path);
    const records::Item* link = lib().item(links[i]);
    ASSERT_NE(*link->filePath, cases[i].old_path);
    EXPECT_TRUE(fs::exists(*link->path));
    EXPECT_EQ(fs::exists(cases[i].old_file), cases[i].kept);
  }
  EXPECT_TRUE(fs::exists(*lib().item(shared_picture)->path));
}

TEST_F(ModelQueues, ALinkEnrichedAtEveryStartKeepsOnePicture) {
  // The page's title stays implausible, so the link is enriched again at every start.
  const std::string page_title = "<div>code</div>";
  std::string link = seed_item(ItemKind::Link, page_title, "https://example.com/");
  struct Case {
    const char* name;
    bool same_picture;
  };
  for (const Case& c : {Case{"the same picture", true}, Case{"a new picture", false}}) {
    SCOPED_TRACE(c.name);
    std::optional<std::string> first_path;
    for (int start = 0; start < 3; ++start) {
      if (model_) {
        auto reopened = store::Store::open(root());
        ASSERT_TRUE(reopened.ok()) << reopened.error().full();
        pending_store_.emplace(std::move(reopened).value());
      }
      QColor colour = c.same_picture ? QColor(Qt::darkGreen) : QColor(start * 50, 90, 10);
      enrich_answer = [&](const std::string&) {
        return picture_update(root(), png_bytes(30, 20, colour), page_title);
      };
      open();
      EXPECT_EQ(runner_->count(JobKind::Enrich), 1u);
      runner_->release_all();

      const records::Item* item = lib().item(link);
      ASSERT_TRUE(item->filePath && item->path);
      EXPECT_EQ(item->title, page_title);
      EXPECT_EQ(item_files(root()), std::set<std::string>{*item->filePath});
      if (!first_path) first_path = item->filePath;
      // The same picture again keeps the file the item has, and its thumbnail.
      if (c.same_picture) {
        EXPECT_EQ(item->filePath, first_path);
      }
    }
  }
}

TEST_F(ModelQueues, APictureForALinkDeletedMeanwhileIsRemoved) {
  open();
  enrich_answer = [&](const std::string&) {
    return picture_update(root(), png_bytes(30, 20, Qt::darkMagenta));
  };
  std::string id;
  with([&](auto& m, auto& cx) {
    m.add_link("https://example.com/", std::nullopt, std::nullopt, cx);
    id = m.library()->items()[0]->id;
    m.trash({id}, cx);
    m.empty_trash(cx);
  });
  ASSERT_EQ(lib().item(id), nullptr);
  runner_->release_all();
  EXPECT_TRUE(item_files(root()).empty());
}

TEST_F(ModelQueues, ALinkPictureKeepsItsTemporaryNameUntilTheRowHasIt) {
  std::string link = seed_item(ItemKind::Link, std::nullopt, "https://example.com/");
  enrich_answer = [&](const std::string&) {
    return picture_update(root(), png_bytes(30, 20, Qt::darkYellow));
  };
  open();
  model::JobRunner::Completion taken = runner_->run_job_only(JobKind::Enrich);
  ASSERT_TRUE(taken);
  // A kill now leaves the picture under a second, temporary name, by which the next start
  // finds and removes it: no orphan, and no "0123456789ab 2.png" at the next enrichment.
  EXPECT_EQ(item_files(root()).size(), 2u);
  taken();
  ASSERT_TRUE(lib().item(link)->filePath);
  EXPECT_EQ(item_files(root()), std::set<std::string>{*lib().item(link)->filePath});
}

TEST_F(ModelQueues, WhichPictureThePreviewShows) {
  auto picture = [&](const std::string& name, int w, int h, std::optional<float> sw,
                     std::optional<float> sh, std::optional<uint64_t> size) {
    write_file(files() / name, png_bytes(w, h, Qt::blue, name.ends_with(".png") ? "PNG" : "JPG"));
    records::NewItem item = records::NewItem::new_(ItemKind::Image);
    fs::create_directories(root() / "items" / "m");
    fs::copy_file(files() / name, root() / "items" / "m" / name);
    item.filePath = "m/" + name;
    item.width = sw;
    item.height = sh;
    item.fileSize = size;
    EXPECT_TRUE(seed().insert_item(item, std::nullopt).ok());
    return item.id;
  };
  std::string small = picture("small.jpg", 12, 8, 1200, 800, 2'000'000);
  std::string large = picture("large.png", 12, 8, 4000, 3000, 100);
  std::string heavy = picture("heavy.jpeg", 12, 8, 100, 100, 5'000'000);
  std::string unsized = picture("unsized.png", 12, 8, std::nullopt, std::nullopt, std::nullopt);
  std::string heic = picture("photo.heic", 12, 8, std::nullopt, std::nullopt, std::nullopt);
  open();
  runner_->release_all();

  auto shown = [&](const std::string& id) {
    return with([&](auto& m, auto& cx) { return m.preview_image(id, cx); });
  };
  EXPECT_EQ(shown(small), root() / "items" / "m" / "small.jpg");
  EXPECT_EQ(shown(heic), std::nullopt);
  EXPECT_EQ(shown("unknown"), std::nullopt);
  for (const auto& id : {large, heavy, unsized}) {
    EXPECT_EQ(shown(id), std::nullopt);
    EXPECT_EQ(shown(id), std::nullopt);
  }
  // One job per item however often it is asked.
  EXPECT_EQ(runner_->count(JobKind::Preview), 3u);
  int before = notifies_;
  runner_->release_all();
  EXPECT_GT(notifies_, before);
  for (const auto& id : {large, heavy, unsized}) {
    auto path = shown(id);
    ASSERT_TRUE(path) << lib().item(id)->file_name().value_or("");
    EXPECT_TRUE(path->filename().string().ends_with("-preview.jpg"));
  }
  EXPECT_EQ(runner_->size(), 0u);
}

TEST_F(ModelQueues, ALargeLibraryIsLookedUpInTheBackground) {
  std::vector<std::string> ids;
  constexpr int kItems = 260;
  for (int i = 0; i < kItems; ++i) {
    ids.push_back(seed_picture(std::to_string(i) + ".png", QColor(i % 256, 0, 0), 4, 4));
  }
  // Half of them have cached thumbnails.
  for (int i = 0; i < kItems; i += 2) {
    ASSERT_TRUE(cache().generate(*seed().library()->item(ids[i])->path).ok());
  }
  open();
  EXPECT_EQ(runner_->count(JobKind::Lookup), 2u);
  EXPECT_EQ(runner_->count(JobKind::Thumb), 0u);
  EXPECT_EQ(m().thumb(ids[0]), nullptr);

  runner_->release(JobKind::Lookup);
  runner_->release(JobKind::Lookup);
  EXPECT_NE(m().thumb(ids[0]), nullptr);
  EXPECT_EQ(m().thumb(ids[1]), nullptr);
  EXPECT_EQ(runner_->count(JobKind::Thumb), kMaxThumbnails);
  EXPECT_EQ(m().thumbnails_queued(), static_cast<size_t>(kItems / 2) - kMaxThumbnails);
  runner_->release_all();
  for (const auto& id : ids) ASSERT_NE(m().thumb(id), nullptr);
}

// A cache on a full disk (a stand-in: writes past a few bytes refused) is told once, in the log
// and the window; the queue then waits, trying one thumbnail now and then, and makes every
// thumbnail once there is room again.
TEST_F(ModelQueues, AFullCacheIsToldOnceAndItsThumbnailsComeWithRoom) {
  constexpr size_t kItems = kMaxThumbnails + 2;
  std::vector<std::string> ids;
  for (size_t i = 0; i < kItems; ++i)
    ids.push_back(seed_picture(std::to_string(i) + ".png", QColor(static_cast<int>(40 * i), 9, 9)));
  auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
  sink->set_pattern("%l %v");
  model::model_log()->sinks().push_back(sink);
  open();
  ASSERT_EQ(runner_->count(JobKind::Thumb), kMaxThumbnails);
  {
    constexpr rlim_t kRoom = 16;  // bytes: less than any thumbnail
    test_support::FileSizeLimit full(kRoom);
    for (size_t i = 0; i < kMaxThumbnails; ++i) ASSERT_TRUE(runner_->release(JobKind::Thumb));
    EXPECT_EQ(runner_->count(JobKind::Thumb), 0u) << "none is made only to be refused";
    app_.advance_clock(kit::milliseconds(model::kCacheRetryMs));
    app_.run_until_idle();
    ASSERT_EQ(runner_->count(JobKind::Thumb), 1u) << "one tries again";
    ASSERT_TRUE(runner_->release(JobKind::Thumb));
    EXPECT_EQ(runner_->count(JobKind::Thumb), 0u);
  }
  EXPECT_EQ(take_events(),
            std::vector<std::string>{"toast: The disk is full: thumbnails can't be saved"});
  std::vector<std::string> warnings;
  for (const std::string& line : sink->last_formatted())
    if (line.starts_with("warning")) warnings.push_back(line);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with("warning could not save to the thumbnail cache: "))
      << warnings[0];
  for (const auto& id : ids) EXPECT_EQ(m().thumb(id), nullptr);

  // Room again: the next try is saved, and the rest follow.
  app_.advance_clock(kit::milliseconds(model::kCacheRetryMs));
  app_.run_until_idle();
  ASSERT_TRUE(runner_->release(JobKind::Thumb));
  EXPECT_EQ(runner_->count(JobKind::Thumb), kMaxThumbnails);
  runner_->release_all();
  std::erase(model::model_log()->sinks(), sink);
  for (const auto& id : ids) EXPECT_NE(m().thumb(id), nullptr) << id;
  EXPECT_EQ(take_events(), std::vector<std::string>{});
}

// What a run that was killed while making thumbnails left part-written in the cache goes once
// the library opens again; what a running program writes stays.
TEST_F(ModelQueues, TheThumbnailCachesLeftoversGoAtTheStart) {
  const pid_t ended = test_support::ended_process_id();
  ASSERT_GT(ended, 0);
  const fs::path folder = cache().dir;
  const fs::path leftover = util::temporary_path(folder / "cut-short.jpg", ended);
  const fs::path running = util::temporary_path(folder / "being-made.jpg", ::getpid());
  write_file(leftover, "cut sh");
  write_file(running, "being made");
  start_work_ = model::StartWork::WhenAsked;
  open();
  EXPECT_TRUE(fs::exists(leftover));
  with([](auto& m, auto& cx) { m.start_work(cx); });
  runner_->release_all();
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_TRUE(fs::exists(running));
}

}  // namespace
