// The import of an Orlith library through the library model.
#include <gtest/gtest.h>

#include "library_model_test_support.h"
#include "ui/core/settings.h"

namespace {

using model::JobKind;
using Strings = std::vector<std::string>;

class ModelOrlith : public ModelTest {
 protected:
  fs::path other() const { return home_.root() / "Orlith Library"; }

  // An Orlith library holding `n` note items; returns their ids.
  std::vector<std::string> make_other(int n) {
    auto made = store::Store::create(other());
    EXPECT_TRUE(made.ok());
    std::vector<std::string> ids;
    for (int i = 0; i < n; ++i) {
      records::NewItem item = ingest::new_text("note " + std::to_string(i), std::nullopt);
      EXPECT_TRUE(made->insert_item(item, std::nullopt).ok());
      ids.push_back(item.id);
    }
    return ids;
  }
  void start_import(const fs::path& source) {
    with([&](auto& m, auto& cx) { m.import_orlith(source, cx); });
  }
};

TEST_F(ModelOrlith, ImportsOnceAndRecordsTheTimeWhenRemembering) {
  make_other(1);
  open(/*remember=*/true);
  start_import(other());
  EXPECT_EQ(m().status(), "Importing from Orlith\u2026");
  // A second request while the first copies is dropped without a word.
  start_import(other());
  EXPECT_EQ(runner_->count(JobKind::OrlithCopy), 1u);
  EXPECT_TRUE(take_events().empty());

  ASSERT_TRUE(runner_->release(JobKind::OrlithCopy));
  EXPECT_EQ(m().status(), std::nullopt);
  EXPECT_EQ(take_events(), Strings{"toast: Imported 1 item from Orlith"});
  EXPECT_EQ(lib().size(), 1u);
  EXPECT_TRUE(settings::Settings::load().orlithImportedAt.has_value());

  // Everything is here now, collections or not.
  start_import(other());
  ASSERT_TRUE(runner_->release(JobKind::OrlithCopy));
  EXPECT_EQ(take_events(), Strings{"toast: Everything from Orlith is already here"});
  EXPECT_EQ(lib().size(), 1u);
}

TEST_F(ModelOrlith, ALibraryOpenedForOneRunLeavesTheSettingsAlone) {
  make_other(2);
  open(/*remember=*/false);
  start_import(other());
  ASSERT_TRUE(runner_->release(JobKind::OrlithCopy));
  EXPECT_EQ(take_events(), Strings{"toast: Imported 2 items from Orlith"});
  EXPECT_FALSE(fs::exists(settings::path()));
}

TEST_F(ModelOrlith, AFailedImportShowsOnlyTheTopMessage) {
  open(/*remember=*/true);
  start_import(home_.root() / "nowhere");
  ASSERT_TRUE(runner_->release(JobKind::OrlithCopy));
  // The notice leaves the cause ("unable to open database file") to the log.
  EXPECT_EQ(take_events(), Strings{"toast: Couldn't import: open " +
                                   (home_.root() / "nowhere" / "library.sqlite").string()});
  EXPECT_EQ(m().status(), std::nullopt);
  EXPECT_FALSE(settings::Settings::load().orlithImportedAt.has_value());
}

}  // namespace
