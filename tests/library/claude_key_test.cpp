#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "library/claude.h"
#include "support/env_guard.h"

namespace {

// A key store in memory; `answers` false stands for a desktop without a Secret Service.
class MemoryStore final : public claude::KeyStore {
 public:
  util::Result<std::optional<std::string>> load() override {
    if (!answers) return util::Error("no secret store");
    return stored;
  }
  util::Status store(const std::string& key) override {
    if (!answers) return util::Error("this desktop has no secret store to keep the key in");
    stored = key;
    return {};
  }
  util::Status remove() override {
    if (!answers) return util::Error("this desktop has no secret store to keep the key in");
    stored.reset();
    return {};
  }
  bool answers = true;
  std::optional<std::string> stored;
};

class ClaudeKey : public ::testing::Test {
 protected:
  void SetUp() override {
    claude::set_key_store_for_testing(store_);
    env_.set(claude::kKeyVariable, std::nullopt);
  }
  void TearDown() override { claude::set_key_store_for_testing(nullptr); }

  std::shared_ptr<MemoryStore> store_ = std::make_shared<MemoryStore>();
  test_support::EnvGuard env_;
};

TEST_F(ClaudeKey, TheStoreFirstThenTheEnvironment) {
  EXPECT_EQ(claude::key(), std::nullopt);

  env_.set(claude::kKeyVariable, " sk-env ");
  EXPECT_EQ(claude::key(), " sk-env ");  // the variable's value as it is

  store_->stored = "  sk-stored\n";
  EXPECT_EQ(claude::key(), "sk-stored");

  store_->stored = "   ";  // blank: passed over for the variable
  EXPECT_EQ(claude::key(), " sk-env ");

  store_->answers = false;  // no Secret Service: the variable
  EXPECT_EQ(claude::key(), " sk-env ");

  env_.set(claude::kKeyVariable, " \t ");
  EXPECT_EQ(claude::key(), std::nullopt);
}

TEST_F(ClaudeKey, TellsWhereTheKeyComesFrom) {
  EXPECT_FALSE(claude::find_key());
  env_.set(claude::kKeyVariable, "sk-env");
  auto from_env = claude::find_key();
  ASSERT_TRUE(from_env);
  EXPECT_EQ(from_env->text, "sk-env");
  EXPECT_EQ(from_env->source, claude::KeySource::Environment);

  store_->stored = "sk-stored";
  auto stored = claude::find_key();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->text, "sk-stored");
  EXPECT_EQ(stored->source, claude::KeySource::Store);
}

TEST_F(ClaudeKey, SavingTrimsAndRefusesBlanksAndForgetting) {
  EXPECT_EQ(claude::save_key("  \n").error().full(), "the key is empty");
  EXPECT_EQ(store_->stored, std::nullopt);

  ASSERT_TRUE(claude::save_key("  sk-new  ").ok());
  EXPECT_EQ(store_->stored, "sk-new");
  ASSERT_TRUE(claude::forget_key().ok());
  EXPECT_EQ(store_->stored, std::nullopt);
  ASSERT_TRUE(claude::forget_key().ok());  // nothing there is no error

  store_->answers = false;
  EXPECT_EQ(claude::save_key("sk-new").error().full(),
            "this desktop has no secret store to keep the key in");
}

}  // namespace
