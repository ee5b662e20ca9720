#include <gtest/gtest.h>

#include "intel_test_support.h"
#include "ui/intel/meaning_hits.h"
#include "ui/intel/meaning_search.h"

namespace {

using namespace std::chrono_literals;
using intel::SearchState;
using records::ItemKind;

std::vector<float> scores_of(const std::vector<intel::Hit>& hits) {
  std::vector<float> out;
  for (const auto& hit : hits) out.push_back(hit.second);
  return out;
}

// An image item (no file) with this embedding; its id.
std::string add_embedded(store::Store& store, const std::vector<float>& vector) {
  records::NewItem item = records::NewItem::new_(ItemKind::Image);
  // EXPECT and not ASSERT, since a failing ASSERT returns without a value and so compiles only in
  // a function returning void.
  EXPECT_TRUE(store.insert_item(item, std::nullopt).ok());
  EXPECT_TRUE(store.set_embedding(item.id, vector).ok());
  return item.id;
}

// One item per score, its vector at that cosine from the first axis.
std::vector<std::string> add_scores(store::Store& store, const std::vector<float>& scores) {
  std::vector<std::string> ids;
  // Remainders go on axes 1 to 400 in turn, item 400 being on axis 1 again. Axis 0 is never used,
  // as the remainder would overwrite the score there.
  for (size_t i = 0; i < scores.size(); ++i)
    ids.push_back(add_embedded(store, unit_at(scores[i], 1 + i % 400)));
  return ids;
}

using MeaningHits = IntelTest;

TEST_F(MeaningHits, KeepsTheBestAndThoseCloseToIt) {
  struct Case {
    std::vector<float> stored;
    std::vector<float> meaning;  // kept for the first axis as the query
    std::vector<float> similar;  // kept for an item on the first axis as the seed
  };
  // The first row drops 0.25 for its distance from the best, 0.30, not for being low: 0.21 is kept
  // in the second row. In the third, 0.20 is the best and still falls below the floor. The fourth
  // tells the two spreads apart: 0.85, which is 0.10 below the best, stays only in the similar
  // list, and 0.82, which is 0.13 below, stays in neither. In the last, 0.69 is enough for a
  // meaning but not for likeness.
  const std::vector<Case> cases = {
      {{0.30f, 0.27f, 0.25f, 0.20f}, {0.30f, 0.27f}, {}},
      {{0.22f, 0.21f}, {0.22f, 0.21f}, {}},
      {{0.20f}, {}, {}},
      {{0.95f, 0.85f, 0.82f, 0.72f}, {0.95f}, {0.95f, 0.85f}},
      {{0.69f}, {0.69f}, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A store for each case, as the cut is measured from the best score: a 0.95 left from another
    // case would push out a 0.30.
    auto created = store::Store::create(home_.root() / ("case" + std::to_string(n++)));
    ASSERT_TRUE(created.ok());
    store::Store& store = *created;
    add_scores(store, c.stored);
    // The seed lies on the first axis and is hidden: it still has a list, and is in none.
    const std::string seed = add_embedded(store, unit_at(1.0f, 1));
    ASSERT_TRUE(store.set_hidden({seed}, true).ok());
    auto meaning = scores_of(intel::meaning_hits(*store.library(), unit_at(1.0f, 1)));
    auto like = scores_of(intel::similar(*store.library(), seed));
    EXPECT_EQ(meaning.size(), c.meaning.size());
    // Goes only as far as the shorter list, so a wrong count is reported above without reading
    // past an end.
    for (size_t i = 0; i < std::min(meaning.size(), c.meaning.size()); ++i)
      EXPECT_NEAR(meaning[i], c.meaning[i], 1e-5);
    EXPECT_EQ(like.size(), c.similar.size());
    for (size_t i = 0; i < std::min(like.size(), c.similar.size()); ++i)
      EXPECT_NEAR(like[i], c.similar[i], 1e-5);
  }
}

TEST_F(MeaningHits, LeavesOutTrashHiddenAndTheSeedAndStopsAtForty) {
  // Equal scores put all 60 within the spread, so only the limit can shorten the similar list. The
  // two perfect matches added next would lead both lists if trash and hidden items were let in.
  add_scores(seed(), std::vector<float>(60, 0.99f));
  const auto perfect = add_scores(seed(), {1.0f, 1.0f});
  ASSERT_TRUE(seed().set_trashed({perfect[0]}, true).ok());
  ASSERT_TRUE(seed().set_hidden({perfect[1]}, true).ok());
  const std::string seed_id = add_embedded(seed(), unit_at(1.0f, 1));
  const records::Library& library = *seed().library();

  const auto like = intel::similar(library, seed_id);
  EXPECT_EQ(like.size(), intel::kSimilarLimit);
  const auto meaning = intel::meaning_hits(library, unit_at(1.0f, 1));
  EXPECT_EQ(meaning.size(), 61u) << "60 at 0.99 and the seed itself; no limit";
  for (const auto& list : {like, meaning}) {
    for (const auto& [id, score] : list) {
      EXPECT_NE(id, perfect[0]);
      EXPECT_NE(id, perfect[1]);
    }
  }
  for (const auto& hit : like) EXPECT_NE(hit.first, seed_id);
  EXPECT_TRUE(intel::similar(library, "no-such-item").empty());
  EXPECT_TRUE(intel::meaning_hits(library, std::vector<float>(16, 0.1f)).empty())
      << "a vector of another length matches nothing";
}

class MeaningSearchTest : public IntelTest {
 protected:
  void SetUp() override {
    // A text has no picture to embed, so it adds nothing to the indexing count: StatusLines sees 0
    // of 1 after adding one picture.
    IntelTest::SetUp();
    seed_item(ItemKind::Text, "a note");
  }
  void TearDown() override {
    // The search is let go first, while the Intel and the app it was made in still stand; the base
    // class then takes those down.
    search_ = {};
    IntelTest::TearDown();
  }
  void make_search() { search_ = intel::new_meaning_search(app_); }
  void type(const std::string& text) {
    search_.update(
        app_, [&](intel::MeaningSearch& s, intel::MeaningContext& cx) { s.set_query(text, cx); });
  }
  const intel::MeaningSearch& s() const { return search_.read(app_); }
  std::optional<std::string> status() const { return s().status(app_); }
  std::vector<std::string> queries() {
    std::lock_guard lock(log_->mutex);
    return log_->queries;
  }
  // Thread jobs run at once here, so the model is already Ready when start_intel returns and no
  // test has to wait for it.
  void ready_model() {
    open();
    set_prefs(true, true);
    start_intel();
    ASSERT_TRUE(in().model_state().is<intel::ModelState::Ready>());
    make_search();
  }

  kit::Entity<intel::MeaningSearch> search_;
};

TEST_F(MeaningSearchTest, SendsOneRequestAPauseAfterTheLastEdit) {
  ready_model();
  type("ca");
  app_.advance_clock(500ms);
  app_.run_until_idle();
  EXPECT_TRUE(queries().empty()) << "two characters send nothing";
  EXPECT_FALSE(status());

  // With "cat" typed at 0 ms and "cats" at 100 ms, the clock stands at 239 ms after the next
  // advance. The pause for "cat" would have ended at 140 ms, yet nothing was sent, so the edit
  // replaced it. The last millisecond completes 140 ms after "cats", which goes out without its
  // outer spaces.
  type("cat");
  app_.advance_clock(100ms);
  type("cats");
  type("  cats ");  // the same query
  app_.advance_clock(139ms);
  app_.run_until_idle();
  EXPECT_TRUE(queries().empty());
  EXPECT_TRUE(s().state().is<SearchState::Searching>());
  EXPECT_EQ(status(), "Searching images on this device…");

  app_.advance_clock(1ms);
  app_.run_until_idle();
  EXPECT_EQ(queries(), std::vector<std::string>{"cats"});
  ASSERT_TRUE(s().state().is<SearchState::Ready>());
  EXPECT_NE(s().vector(app_), nullptr);
  EXPECT_EQ(status(), "On-device image search");

  app_.advance_clock(1s);
  app_.run_until_idle();
  EXPECT_EQ(queries().size(), 1u) << "an answered query is not asked again";
}

TEST_F(MeaningSearchTest, AReplyForAnOlderQueryOrAfterReadinessIsDropped) {
  ready_model();
  // The first component of the kept vector tells which text was answered: 0.5 for "dogs", 0.9 for
  // any other.
  log_->text_answer = [](const std::string& text) -> util::Result<std::vector<float>> {
    return unit_at(text == "dogs" ? 0.5f : 0.9f);
  };
  type("dogs");
  const uint64_t older = s().generation();
  app_.advance_clock(100ms);
  type("dogsx");
  // Hands a reply straight to the search under a chosen generation, so a late one can be staged
  // without a thread; returns whether it was accepted.
  const auto answer = [&](uint64_t generation, float score) {
    bool taken = false;
    search_.update(app_, [&](intel::MeaningSearch& search, intel::MeaningContext&) {
      taken = search.finish(generation, unit_at(score));
    });
    return taken;
  };
  EXPECT_FALSE(answer(older, 0.5f));
  EXPECT_TRUE(s().state().is<SearchState::Searching>());

  app_.advance_clock(140ms);
  EXPECT_EQ(queries(), std::vector<std::string>{"dogsx"});
  ASSERT_NE(s().vector(app_), nullptr);
  EXPECT_NEAR((*s().vector(app_))[0], 0.9f, 1e-6);

  // Readiness lost: the search goes idle and a late answer is refused.
  type("dogsxy");
  const uint64_t current = s().generation();
  set_prefs(true, false);
  EXPECT_TRUE(s().state().is<SearchState::Idle>());
  EXPECT_FALSE(answer(current, 0.7f));
  // Even the generation now in force is refused, so a matching number is not enough once the
  // search is idle.
  EXPECT_FALSE(answer(s().generation(), 0.7f));
  EXPECT_EQ(s().vector(app_), nullptr);
  EXPECT_EQ(status(), "Enable Search by Meaning in Settings › Intelligence");
}

TEST_F(MeaningSearchTest, AQueryWaitingWhenTheModelBecomesReadyStarts) {
  open();
  set_prefs(true, false);
  start_intel();
  make_search();
  type("owl");
  EXPECT_TRUE(s().state().is<SearchState::Idle>());
  // No edit follows: the text typed while the preference was off is kept, and its pause runs from
  // here.
  set_prefs(true, true);
  app_.advance_clock(140ms);
  EXPECT_EQ(queries(), std::vector<std::string>{"owl"});
  EXPECT_TRUE(s().state().is<SearchState::Ready>());
}

TEST_F(MeaningSearchTest, StatusLines) {
  open();
  make_search();
  type("cat");
  EXPECT_EQ(status(), "Enable Search by Meaning in Settings › Intelligence");
  // The preference is now on but no Intel has been started, so the status moves on to the next
  // thing lacking.
  set_prefs(true, true);
  EXPECT_EQ(status(), "Local image search is unavailable");
  EXPECT_TRUE(queries().empty());
  search_ = {};

  // A text the encoder cannot take.
  log_->text_answer = [](const std::string&) -> util::Result<std::vector<float>> {
    return util::Error("encode the text");
  };
  start_intel();
  make_search();
  type("cat");
  app_.advance_clock(140ms);
  app_.run_until_idle();
  EXPECT_EQ(status(), "Image search failed · Edit the query to retry");
  // Trimmed, this is still the "cat" that failed, so a whole second brings no second request.
  type("cat ");
  app_.advance_clock(1s);
  app_.run_until_idle();
  EXPECT_EQ(queries().size(), 1u) << "white space alone does not retry";

  // Pictures still to embed.
  const std::string picture = seed_picture("p.png", QColor(5, 5, 5));
  // The failing answer keeps the picture without an embedding, so the count stays at 0 of 1. Texts
  // must succeed again below, or the failure line would be expected instead.
  log_->image_answer = [](const std::string&) -> util::Result<std::vector<float>> {
    return util::Error("busy");
  };
  log_->text_answer = [](const std::string&) -> util::Result<std::vector<float>> {
    return unit_at(1.0f);
  };
  with([](model::LibraryModel&, model::ModelContext& cx) { cx.notify(); });
  type("cats");
  app_.advance_clock(140ms);
  app_.run_until_idle();
  EXPECT_EQ(status(), "Indexing images on this device · 0 of 1");
  (void)picture;
}

TEST_F(MeaningSearchTest, AModelThatCannotLoad) {
  // Set before start_intel, which copies the error into the function that opens the model; a later
  // change would have no effect.
  open_error_ = util::Error("open the model folder");
  open();
  set_prefs(true, true);
  start_intel();
  const auto* failed = in().model_state().get<intel::ModelState::Failed>();
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->message, "open the model folder");
  make_search();
  type("cat");
  EXPECT_EQ(status(), "Image model failed · Check Settings › Intelligence");
}

TEST(MeaningStatus, DownloadPercent) {
  struct Case {
    uint64_t done, total, want;
  };
  // The first row is just over a tenth and gives 10. A total of 0 gives 0 rather than a division
  // by zero, and more done than the total stops at 100. In the last row, done × 100 is 30 short of
  // twice the total, so the share rounds down to 1; that product does not fit in 64 bits, and
  // wrapped round it would give 0.
  for (const Case& c : std::vector<Case>{{30'438'615, 304'386'143, 10},
                                         {304'386'143, 304'386'143, 100},
                                         {5, 0, 0},
                                         {UINT64_MAX, 10, 100},
                                         {UINT64_MAX / 50, UINT64_MAX, 1}}) {
    EXPECT_EQ(intel::download_percent(c.done, c.total), c.want) << c.done << "/" << c.total;
  }
}

}  // namespace
