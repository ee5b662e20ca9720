// The pumps' progress counts kept from one state of the library and the pumps to the next: after
// each kind of change they are those of a count from nothing, and a change looks at the chunks
// of items it touched and the items the pumps took up, not at every item again.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "../model/library_model_test_support.h"
#include "ui/intel/progress_tally.h"

namespace {

using records::ItemKind;
using Items = util::ChunkedList<records::ItemPtr>;

// A change to a count, in the order done, total.
struct Moved {
  int64_t done = 0;
  int64_t total = 0;
};

std::array<uint64_t, 4> fields(const intel::PumpProgress& p) {
  return {p.done, p.pictures, p.videos, p.documents};
}

class ProgressTallyTest : public ModelTest {
 protected:
  // Several chunks of the item list.
  static constexpr size_t kItems = 8 * Items::kChunk;
  // The items a change to one item looks at: the chunk it replaced and what it made of it, each
  // at most twice a chunk's size (a chunk grows so far before it splits), with one item more
  // where the change adds one.
  static constexpr size_t kMostWalked = 2 * 2 * Items::kChunk + 1;

  // Items of every kind, one in five no picture-bearing one; one in five pictures wider than a
  // picture is read at, which is read from its thumbnail as videos and documents are. Every
  // seventh picture-bearing item is read and every sixth has an embedding; all that need a
  // thumbnail have one but `no_thumbnail`.
  void seed_library(size_t no_thumbnail) {
    const ItemKind kinds[] = {ItemKind::Text, ItemKind::Video, ItemKind::File, ItemKind::Image,
                              ItemKind::Image};
    constexpr size_t kWide = 4;
    for (size_t i = 0; i < kItems; ++i) {
      records::NewItem item = records::NewItem::new_(kinds[i % std::size(kinds)]);
      if (item.kind == ItemKind::Image) {
        item.filePath = "2026-12/" + std::to_string(i) + ".png";
        const float side = i % std::size(kinds) == kWide ? 4000 : 400;
        item.width = side;
        item.height = side;
      }
      ASSERT_TRUE(seed().insert_item(item, std::nullopt).ok());
      ids_.push_back(item.id);
      if (item.kind == ItemKind::Text) continue;
      if (i % 7 == 0) {
        ASSERT_TRUE(seed().set_reading(item.id, "words", {}).ok());
      }
      if (i % 6 == 0) {
        ASSERT_TRUE(seed().set_embedding(item.id, vector_).ok());
      }
    }
    open();
    with([&](model::LibraryModel& m, model::ModelContext& cx) {
      for (size_t i = 0; i < kItems; ++i) {
        if (i % std::size(kinds) != 0 && i != no_thumbnail) m.thumb_ready(ids_[i], thumb_, cx);
      }
    });
  }

  // The counts now, which must be those of a count from nothing; the change since the last
  // counts (reading, then embedding); at most `most_walked` items looked at.
  std::pair<Moved, Moved> count(const std::string& step, size_t most_walked) {
    const intel::PumpProgress reading = reading_.count(m(), pumps_);
    const intel::PumpProgress embedding = embedding_.count(m().library());
    EXPECT_EQ(fields(reading), fields(intel::ReadingTally().count(m(), pumps_))) << step;
    EXPECT_EQ(fields(embedding), fields(intel::EmbeddingTally().count(m().library()))) << step;
    EXPECT_LE(reading_.items_walked(), most_walked) << step;
    EXPECT_LE(embedding_.items_walked(), most_walked) << step;
    const auto moved = [](const intel::PumpProgress& now, const intel::PumpProgress& before) {
      return Moved{static_cast<int64_t>(now.done) - static_cast<int64_t>(before.done),
                   static_cast<int64_t>(now.total()) - static_cast<int64_t>(before.total())};
    };
    const std::pair<Moved, Moved> out{moved(reading, last_reading_),
                                      moved(embedding, last_embedding_)};
    last_reading_ = reading;
    last_embedding_ = embedding;
    return out;
  }

  std::vector<std::string> ids_;
  const std::vector<float> vector_ = std::vector<float>(records::kEmbeddingSize, 0.5f);
  const thumbs::Thumb thumb_{home_.root() / "thumb.jpg", 40, 30, {}, {}};
  intel::PumpState pumps_;
  intel::ReadingTally reading_;
  intel::EmbeddingTally embedding_;
  intel::PumpProgress last_reading_;
  intel::PumpProgress last_embedding_;
};

TEST_F(ProgressTallyTest, EachChangeMovesTheCountsByWhatItTouched) {
  // Unread pictures, none with an embedding (their places in the seeding say so).
  constexpr size_t kRead = 2003;
  constexpr size_t kFails = 1013;
  constexpr size_t kNotStarted = 1018;
  constexpr size_t kGone = 2508;
  constexpr size_t kEmbedded = 3003;
  constexpr size_t kHidden = 8;
  // A video with no thumbnail yet, and one with a thumbnail and an embedding.
  constexpr size_t kVideo = 1501;
  constexpr size_t kTrashed = 1506;
  seed_library(kVideo);
  const auto id = [&](size_t i) { return ids_.at(i); };
  count("first", kItems);
  EXPECT_EQ(reading_.items_walked(), kItems) << "a first count goes over every item";
  count("again", 0);

  struct Step {
    const char* name;
    std::function<util::Status()> change;
    Moved reading;
    Moved embedding;
    size_t most_walked = kMostWalked;
  };
  const auto pump = [](std::function<void()> change) {
    return [change] {
      change();
      return util::ok_status();
    };
  };
  // The reading pump takes up the picture: it is tried, and read now.
  const auto reading_starts = [&](size_t picture) {
    return pump([&, picture] {
      pumps_.read_tried.insert(id(picture));
      pumps_.reading = id(picture);
    });
  };
  const Step steps[] = {
      {"a reading starts", reading_starts(kRead), {0, 0}, {0, 0}},
      {"the picture is read",
       [&] {
         pumps_.reading.reset();
         return store_now().set_reading(id(kRead), "words", {});
       },
       {1, 0},
       {0, 0}},
      {"another reading starts", reading_starts(kFails), {0, 0}, {0, 0}},
      {"and fails", pump([&] { pumps_.reading.reset(); }), {0, -1}, {0, 0}},
      {"a reading that could not start",
       pump([&] { pumps_.read_tried.insert(id(kNotStarted)); }),
       {0, -1},
       {0, 0}},
      {"a picture's file found gone",
       pump([&] { pumps_.missing.insert(id(kGone)); }),
       {0, -1},
       {0, 0}},
      {"a video's thumbnail comes",
       pump([&] {
         with([&](model::LibraryModel& m, model::ModelContext& cx) {
           m.thumb_ready(id(kVideo), thumb_, cx);
         });
       }),
       {0, 1},
       {0, 0}},
      {"an embedding stored",
       [&] { return store_now().set_embedding(id(kEmbedded), vector_); },
       {0, 0},
       {1, 0}},
      {"colours stored",
       [&] {
         return store_now().set_colors({{id(kEmbedded), {"#3366ff"}}});
       },
       {0, 0},
       {0, 0}},
      {"a picture added",
       [&] {
         records::NewItem item = records::NewItem::new_(ItemKind::Image);
         item.filePath = "2026-12/added.png";
         return store_now().insert_item(item, std::nullopt);
       },
       {0, 1},
       {0, 1}},
      {"a picture hidden",
       [&] { return store_now().set_hidden({id(kHidden)}, true); },
       {0, 0},
       {0, 0}},
      {"a video trashed",
       [&] { return store_now().set_trashed({id(kTrashed)}, true); },
       {0, -1},
       {-1, -1}},
      {"the Trash emptied",
       [&] {
         auto emptied = store_now().empty_trash();
         return emptied.ok() ? util::ok_status() : util::Status(emptied.error());
       },
       {0, 0},
       {0, 0}},
      // A snapshot read again shares nothing with the last.
      {"the library read again",
       [&] { return store_now().reload(); },
       {0, 0},
       {0, 0},
       2 * (kItems + 1)},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(step.change().ok()) << step.name;
    const auto [reading, embedding] = count(step.name, step.most_walked);
    EXPECT_EQ(reading.done, step.reading.done) << step.name;
    EXPECT_EQ(reading.total, step.reading.total) << step.name;
    EXPECT_EQ(embedding.done, step.embedding.done) << step.name;
    EXPECT_EQ(embedding.total, step.embedding.total) << step.name;
  }
}

}  // namespace
