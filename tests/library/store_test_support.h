// A test fixture over a new library in a temporary folder, with SQL helpers.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "library/store.h"
#include "library/support/store_access.h"
#include "library/util/clock.h"
#include "support/files.h"

class StoreFixture : public ::testing::Test {
 protected:
  // The library lives in `<tmp_>/lib`; `tmp_` leaves room for files outside it.
  void SetUp() override {
    tmp_ = test_support::make_temp_dir("store-");
    ASSERT_FALSE(tmp_.empty());
    root_ = tmp_ / "lib";
    util::set_clock_for_testing([this] { return tick(); });
    auto created = store::Store::create(root_);
    ASSERT_TRUE(created.ok()) << created.error().full();
    store_.emplace(std::move(created).value());
  }
  void TearDown() override {
    store_.reset();
    util::set_clock_for_testing({});
    std::filesystem::remove_all(tmp_);
  }

  // Closes the library and opens it again, as the next start does.
  void reopen() {
    store_.reset();
    auto reopened = store::Store::open(root_);
    ASSERT_TRUE(reopened.ok()) << reopened.error().full();
    store_.emplace(std::move(reopened).value());
  }

  // The test clock: a fixed time unless a fixture advances it.
  virtual double tick() { return clock_; }

  store::Store& store() { return *store_; }
  const records::Library& lib() { return *store_->library(); }

  // The first column of the first row, as text; nothing for NULL or no row.
  std::optional<std::string> query(const std::string& sql) {
    auto stmt = store::StoreTestAccess::connection(store()).prepare(sql);
    EXPECT_TRUE(stmt.ok()) << sql;
    if (!stmt.ok()) return std::nullopt;
    auto row = stmt->step();
    if (!row.ok() || !*row) return std::nullopt;
    return stmt->column_opt_text(0);
  }
  int64_t count(const std::string& sql) { return std::stoll(query(sql).value_or("-1")); }
  void sql(const std::string& text) {
    auto st = store::StoreTestAccess::connection(store()).execute_batch(text);
    ASSERT_TRUE(st.ok()) << st.error().full();
  }

  std::filesystem::path tmp_, root_;
  double clock_ = 1'700'000'000.25;
  std::optional<store::Store> store_;
};
