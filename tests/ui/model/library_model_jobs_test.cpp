#include "ui/model/library_model_jobs.h"

#include <gtest/gtest.h>

#include "library_model_test_support.h"

namespace {

// The import job reads the library's hashes without copying them, and still tells the copies
// inside one batch apart from the first of them.
TEST(ImportPathsJob, DuplicatesAgainstTheLibraryAndWithinTheBatch) {
  TempHome home;
  const fs::path root = home.home() / "lib";
  ASSERT_TRUE(store::Store::create(root).ok());
  const fs::path files = home.root() / "files";
  write_file(files / "known.png", png_bytes(8, 8, Qt::blue));
  write_file(files / "new.png", png_bytes(8, 8, Qt::red));
  write_file(files / "new-again.png", png_bytes(8, 8, Qt::red));
  write_file(files / "other.png", png_bytes(8, 8, Qt::green));

  const model::ImportBatch first = model::import_paths_job(root, {(files / "known.png").string()}, {});
  ASSERT_EQ(first.added.size(), 1u);
  const model::KnownHashes known{*first.added[0].fileHash};

  const model::ImportBatch batch = model::import_paths_job(
      root,
      {(files / "known.png").string(), (files / "new.png").string(),
       (files / "new-again.png").string(), (files / "other.png").string()},
      known);
  EXPECT_EQ(batch.added.size(), 2u);
  EXPECT_EQ(batch.duplicates, 2u);
  EXPECT_EQ(batch.failed, 0u);
  EXPECT_EQ(known, model::KnownHashes{*first.added[0].fileHash}) << "the given set is not changed";
}

}  // namespace
