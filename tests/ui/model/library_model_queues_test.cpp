// The library model's background queues: link details, thumbnails, colours and previews.
#include <gtest/gtest.h>

#include "library_model_test_support.h"

namespace {

using model::ItemKind;
using model::JobKind;

class ModelQueues : public ModelTest {
 protected:
  std::vector<std::string> colours_of(const std::string& id) { return lib().item(id)->colors; }
  thumbs::ThumbCache cache() const {
    return thumbs::ThumbCache{home_.root() / "thumbs", {home_.root() / "no-data"}};
  }
};

TEST_F(ModelQueues, AtMostFourEnrichmentsRunInQueueOrder) {
  std::vector<std::string> asked;
  enrich_answer = [&](const std::string& address) -> util::Result<enrich::LinkUpdate> {
    asked.push_back(address);
    enrich::LinkUpdate update;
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
  enrich::LinkUpdate mark;
  ASSERT_TRUE(seed().apply_link_update(done, mark).ok());
  ASSERT_TRUE(seed().apply_link_update(bad, mark).ok());
  ASSERT_TRUE(seed().set_trashed({trashed}, true).ok());
  ASSERT_TRUE(seed().library()->item(done)->enriched);

  std::vector<std::string> asked;
  enrich_answer = [&](const std::string& address) -> util::Result<enrich::LinkUpdate> {
    asked.push_back(address);
    return util::Error("offline");
  };
  open();
  runner_->release_all();
  // Newest first: the bad title was added last.
  EXPECT_EQ(asked, (std::vector<std::string>{"https://d.example/", "https://a.example/"}));
}

TEST_F(ModelQueues, AtMostThreeThumbnailsAndNoneTwice) {
  std::vector<std::string> ids;
  for (int i = 0; i < 5; ++i) {
    ids.push_back(seed_picture(std::to_string(i) + ".png", QColor(40 * i, 80, 120)));
  }
  std::string gone = seed_picture("gone.png", Qt::white);
  fs::remove(*seed().library()->item(gone)->path);
  std::string note = seed_item(ItemKind::Text, "note");
  open();

  EXPECT_EQ(runner_->count(JobKind::Thumb), 3u);
  EXPECT_EQ(m().thumbnails_queued(), 2u);
  with([&](auto& m, auto& cx) { m.queue_thumbs({ids[0], gone, note, "unknown"}, cx); });
  EXPECT_EQ(runner_->count(JobKind::Thumb), 3u);
  EXPECT_EQ(m().thumbnails_queued(), 2u);

  runner_->release_all();
  for (const auto& id : ids) EXPECT_NE(m().thumb(id), nullptr) << id;
  EXPECT_EQ(m().thumb(gone), nullptr);
  // Every memoised thumbnail is found again without a job.
  with([&](auto& m, auto& cx) { m.queue_thumbs(ids, cx); });
  EXPECT_EQ(runner_->size(), 0u);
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
  ingest::NewItem item = ingest::new_link("https://example.com/", std::nullopt);
  item.filePath = "2026-01/old.png";
  ASSERT_TRUE(seed().insert_item(item, std::nullopt).ok());
  enrich_answer = [&](const std::string&) -> util::Result<enrich::LinkUpdate> {
    write_file(root() / "items" / "2026-01" / "new.png", png_bytes(30, 20, Qt::darkGreen));
    enrich::LinkUpdate update;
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

TEST_F(ModelQueues, WhichPictureThePreviewShows) {
  auto picture = [&](const std::string& name, int w, int h, std::optional<float> sw,
                     std::optional<float> sh, std::optional<uint64_t> size) {
    write_file(files() / name, png_bytes(w, h, Qt::blue, name.ends_with(".png") ? "PNG" : "JPG"));
    ingest::NewItem item = ingest::NewItem::new_(ItemKind::Image);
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
  EXPECT_EQ(runner_->count(JobKind::Thumb), 3u);
  EXPECT_EQ(m().thumbnails_queued(), kItems / 2 - 3u);
  runner_->release_all();
  for (const auto& id : ids) ASSERT_NE(m().thumb(id), nullptr);
}

}  // namespace
