// The settings sheet's Intelligence page over an intelligence entity whose providers, key store
// and model threads are stand-ins: its texts in every model state, the provider cards and their
// commands, the API key (stored, refused, removed, never shown or logged), and the provider
// refresh on each arrival at the page.
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "../../shell/shell_test_support.h"
#include "kit/text_input.h"
#include "kit/window.h"
#include "library/claude.h"
#include "library/vision.h"
#include "support/env_guard.h"
#include "support/files.h"
#include "ui/core/app_prefs.h"
#include "ui/core/primary_run.h"
#include "ui/core/settings.h"
#include "ui/intel/intel.h"
#include "ui/overlays/settings/intelligence_handlers.h"
#include "ui/overlays/settings/intelligence_text.h"

namespace {

using ai::Provider;
using intel::ModelState;
using overlays::ProviderCard;
using overlays::ProviderControl;

const ai::Status kReady{"ann@example.com", "Max", true, true};
const ai::Status kInstalled{std::nullopt, std::nullopt, true, false};
const ai::Status kKeyStored{std::nullopt, std::nullopt, true, true};
const ai::Status kKeyFromEnvironment{std::nullopt, std::nullopt, true, true, true};

// Before any download, the size told is the default source's: 605 MB of weights and the
// tokenizer's files.
constexpr const char* kOffText =
    "Describe a picture in the Launcher or Shelf. Downloads a 606 MB model once; pictures and "
    "searches stay on this device. No AI account needed.";

TEST(IntelligenceTexts, ProgressAndModelState) {
  using overlays::model_text;
  using overlays::reading_text;
  EXPECT_EQ(reading_text(false, {3, 9}, true),
            "Reads the text in pictures and tags what they show, on this computer.");
  EXPECT_EQ(reading_text(true, {3, 9}, true), "Reading pictures: 3 of 9.");
  EXPECT_EQ(reading_text(true, {9, 9}, true), "Every picture read (9).");
  EXPECT_EQ(reading_text(true, {0, 0}, true), "Every picture read (0).");
  // Without the text engine's English data: why no text is read, while reading is on.
  EXPECT_EQ(reading_text(true, {3, 9}, false),
            "Text in pictures is not read: Tesseract's English data is missing (install "
            "tesseract-ocr-eng).");
  EXPECT_EQ(reading_text(false, {3, 9}, false),
            "Reads the text in pictures and tags what they show, on this computer.");

  struct Case {
    std::optional<ModelState> state;
    bool on;
    overlays::Progress embedded;
    std::string text;
  };
  const Case cases[] = {
      {std::nullopt, true, {}, "Local image search is not available in this window."},
      {std::nullopt, false, {}, "Local image search is not available in this window."},
      {ModelState{ModelState::Ready{}}, false, {}, kOffText},
      {ModelState{ModelState::Off{}}, true, {}, kOffText},
      {ModelState{ModelState::Downloading{150'000'000, 300'000'000}}, true, {},
       "Downloading the model: 50% of 300 MB."},
      {ModelState{ModelState::Downloading{299'999'999, 300'000'000}}, true, {},
       "Downloading the model: 99% of 300 MB."},
      {ModelState{ModelState::Downloading{0, 0}}, true, {}, "Downloading the model: 0% of 0 MB."},
      {ModelState{ModelState::Downloading{7, 0}}, true, {}, "Downloading the model: 700% of 0 MB."},
      {ModelState{ModelState::Downloading{1, 304'386'143}}, true, {},
       "Downloading the model: 0% of 304 MB."},
      {ModelState{ModelState::Loading{}}, true, {}, "Preparing the model for this computer…"},
      {ModelState{ModelState::Ready{}}, true, {2, 5}, "Ready. Indexing pictures: 2 of 5."},
      {ModelState{ModelState::Ready{}}, true, {5, 5},
       "Ready. 5 pictures indexed for search in the Launcher and Shelf."},
      {ModelState{ModelState::Ready{}}, true, {1, 1},
       "Ready. 1 picture indexed for search in the Launcher and Shelf."},
      {ModelState{ModelState::Ready{}}, true, {0, 0},
       "Ready. 0 pictures indexed for search in the Launcher and Shelf."},
      {ModelState{ModelState::Failed{"downloading config.json: the server answered 404"}}, true,
       {}, "Could not set up: downloading config.json: the server answered 404"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(model_text(c.state, c.on, c.embedded), c.text) << c.text;
  }
}

// Reading and indexing take a frame of each video and the thumbnail of each document as they
// take pictures: the texts name every kind they count.
TEST(IntelligenceTexts, CountsNameEveryKindTheyHold) {
  using overlays::model_text;
  using overlays::reading_text;
  const ModelState ready{ModelState::Ready{}};
  struct Case {
    overlays::Progress progress;  // done, then pictures, videos, documents
    const char* reading;
    const char* indexing;
  };
  const Case cases[] = {
      {{7, 5, 2, 0}, "Every picture and video read (7).",
       "Ready. 5 pictures and 2 videos indexed for search in the Launcher and Shelf."},
      {{3, 5, 2, 0}, "Reading pictures and videos: 3 of 7.",
       "Ready. Indexing pictures and videos: 3 of 7."},
      {{4, 1, 1, 2}, "Every picture, video and document read (4).",
       "Ready. 1 picture, 1 video and 2 documents indexed for search in the Launcher and Shelf."},
      {{2, 0, 2, 0}, "Every video read (2).",
       "Ready. 2 videos indexed for search in the Launcher and Shelf."},
      {{0, 0, 0, 1}, "Reading documents: 0 of 1.", "Ready. Indexing documents: 0 of 1."},
      {{9, 9, 0, 0}, "Every picture read (9).",
       "Ready. 9 pictures indexed for search in the Launcher and Shelf."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reading);
    EXPECT_EQ(reading_text(true, c.progress, true), c.reading);
    EXPECT_EQ(model_text(ready, true, c.progress), c.indexing);
  }
}

// Once an install has told the files' true total, the description gives that size.
TEST(IntelligenceTexts, TheModelsSizeIsWhatTheInstallReported) {
  struct Case {
    uint64_t bytes;
    const char* size;
  };
  const Case cases[] = {
      {606'583'021, "606 MB"},
      {605'999'999, "605 MB"},
      {304'386'143, "304 MB"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(overlays::model_text(ModelState{ModelState::Off{}}, true, {}, c.bytes),
              "Describe a picture in the Launcher or Shelf. Downloads a " + std::string(c.size) +
                  " model once; pictures and searches stay on this device. No AI account needed.");
  }
}

ProviderCard card(Provider provider, ai::Status status = {},
                  std::optional<Provider> active = std::nullopt,
                  std::optional<Provider> chosen = std::nullopt,
                  std::optional<Provider> signing_in = std::nullopt,
                  std::optional<std::pair<Provider, std::string>> error = std::nullopt) {
  return ProviderCard{provider, std::move(status), active, chosen, signing_in, std::move(error)};
}

TEST(IntelligenceTexts, ProviderCards) {
  struct Case {
    const char* name;
    ProviderCard card;
    std::string description;
    ProviderControl control;
  };
  const std::pair<Provider, std::string> codex_error{Provider::Codex, "codex is not installed"};
  const Case cases[] = {
      {"before the first refresh", card(Provider::ClaudeCode, {}),
       "Uses your Claude Pro or Max plan through the Claude Code app.", ProviderControl::Get},
      {"codex missing", card(Provider::Codex, {}), "Uses your ChatGPT plan through the Codex app.",
       ProviderControl::Get},
      {"no key", card(Provider::ClaudeApi, {std::nullopt, std::nullopt, true, false}),
       "Billed to your own Anthropic account. Paste a key to use it.", ProviderControl::None},
      {"installed", card(Provider::ClaudeCode, kInstalled),
       "Claude Code is installed but not signed in.", ProviderControl::SignIn},
      {"codex installed", card(Provider::Codex, kInstalled), "Codex is installed but not signed in.",
       ProviderControl::SignIn},
      {"ready with a plan, in use", card(Provider::ClaudeCode, kReady, Provider::ClaudeCode),
       "Signed in as ann@example.com · Max plan", ProviderControl::InUse},
      {"ready without a plan, not in use",
       card(Provider::Codex, {"ChatGPT account", std::nullopt, true, true}, Provider::ClaudeCode),
       "Signed in with ChatGPT account", ProviderControl::Use},
      {"key stored", card(Provider::ClaudeApi, kKeyStored),
       "Saved in your keyring, billed to your Anthropic account.", ProviderControl::Use},
      {"key from the environment", card(Provider::ClaudeApi, kKeyFromEnvironment),
       "Taken from ANTHROPIC_API_KEY, billed to your Anthropic account.", ProviderControl::Use},
      {"claude signing in",
       card(Provider::ClaudeCode, kInstalled, std::nullopt, std::nullopt, Provider::ClaudeCode),
       "Finish signing in in the terminal (type /login if asked)…", ProviderControl::Waiting},
      {"codex signing in", card(Provider::Codex, {}, std::nullopt, std::nullopt, Provider::Codex),
       "Finish signing in in your browser…", ProviderControl::Waiting},
      {"codex's sign-in error",
       card(Provider::Codex, kInstalled, std::nullopt, std::nullopt, std::nullopt, codex_error),
       "codex is not installed", ProviderControl::SignIn},
      {"codex's error leaves claude alone",
       card(Provider::ClaudeCode, kInstalled, std::nullopt, std::nullopt, std::nullopt, codex_error),
       "Claude Code is installed but not signed in.", ProviderControl::SignIn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(overlays::provider_description(c.card), c.description);
    EXPECT_EQ(overlays::provider_control(c.card), c.control);
  }
  ProviderCard in_use = card(Provider::ClaudeCode, kReady, Provider::ClaudeCode);
  EXPECT_EQ(overlays::in_use_text(in_use), "In Use · Auto");
  in_use.chosen = Provider::ClaudeCode;
  EXPECT_EQ(overlays::in_use_text(in_use), "In Use");
}

// The key store of the tests: remembers what it was given.
class RecordingStore final : public claude::KeyStore {
 public:
  util::Result<std::optional<std::string>> load() override {
    std::lock_guard lock(mutex);
    if (stored.empty()) return std::optional<std::string>();
    return std::optional(stored.back());
  }
  util::Status store(const std::string& key) override {
    std::lock_guard lock(mutex);
    if (!refusal.ok()) return refusal;
    stored.push_back(key);
    return {};
  }
  util::Status remove() override {
    std::lock_guard lock(mutex);
    ++removed;
    return {};
  }
  std::mutex mutex;
  std::vector<std::string> stored;
  int removed = 0;
  util::Status refusal;
};

class IntelligencePage : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    core::set_primary_run(true);
    claude::set_key_store_for_testing(store_);
  }
  void TearDown() override {
    app_.set_global(intel::IntelHandle{});
    intel_ = {};
    claude::set_key_store_for_testing(nullptr);
    core::set_primary_run(false);
    ShellTest::TearDown();
  }

  // The model, the Intel over it and a window with the sheet on the Intelligence page.
  kit::Window& open_page() {
    open();
    intel::ProviderServices services;
    services.status = [this](Provider p) {
      std::lock_guard lock(mutex_);
      ++status_reads_;
      return statuses_[p];
    };
    services.launch_sign_in = [this](Provider p) -> util::Status {
      launched_.push_back(p);
      return launch_;
    };
    services.start_thread = [](std::function<void()> job) { job(); };
    services.pumps.read = [](const fs::path&, const vision::Labeler*,
                             std::stop_token) -> util::Result<vision::Reading> {
      return util::Error("no readings here");
    };
    services.pumps.start_thread = [](const char*, std::function<void()>) -> util::Status {
      return util::Error("no pump threads here");
    };
    services.pumps.text_data_present = text_data_present_;
    // Turning search by meaning on starts a preparation that never runs.
    intel::ModelServices model;
    model.folder = [this]() -> util::Result<fs::path> { return home_.root() / "model"; };
    model.start_thread = [](std::function<void()>) -> util::Status { return {}; };
    intel_ = intel::new_intel(app_, model_, services, model);
    app_.set_global(intel::IntelHandle{intel_});
    app_.run_until_idle();
    kit::Window& window = another_window();
    go_to(window, overlays::SettingsPage::Intelligence);
    return window;
  }
  void go_to(kit::Window& window, overlays::SettingsPage page) {
    window.root<shell::Shell>()->update(
        app_, [&](shell::Shell& s, shell::Shell::Cx& cx) { s.open_settings(page, cx); });
    settle(window);
  }
  // Draws, lets deferred work and arrived statuses in, and draws again.
  void settle(kit::Window& window) {
    window.draw_frame();
    app_.run_until_idle();
    window.draw_frame();
  }
  // Leaves the page for another and comes back.
  void reach_again(kit::Window& window) {
    go_to(window, overlays::SettingsPage::General);
    go_to(window, overlays::SettingsPage::Intelligence);
  }
  void click(kit::Window& window, const std::string& id) {
    const auto bounds = window.element_bounds(id);
    ASSERT_TRUE(bounds) << id;
    window.simulate_click(bounds->center());
    settle(window);
  }
  void set_statuses(std::map<Provider, ai::Status> statuses, kit::Window& window) {
    {
      std::lock_guard lock(mutex_);
      statuses_ = std::move(statuses);
    }
    intel_.update(app_, [](intel::Intel& i, intel::IntelContext& cx) { i.refresh_providers(cx); });
    settle(window);
  }
  void show_state(ModelState state, kit::Window& window) {
    intel_.update(app_, [&](intel::Intel& i, intel::IntelContext& cx) {
      i.show_model_state_for_testing(state, cx);
    });
    settle(window);
  }
  overlays::IntelligenceView view() {
    return overlays::intelligence_view(app_, prefs::Prefs::get(core::AppPrefs(app_)));
  }
  void type_key(kit::Window& window, const std::string& key) {
    shell(window).overlays.api_key_input.update(
        app_,
        [&](kit::TextInput& input, kit::Context<kit::TextInput>& cx) { input.set_text(key, cx); });
    settle(window);
  }
  std::string key_field(kit::Window& window) {
    return shell(window).overlays.api_key_input.read(app_).value();
  }
  // Which of the card controls of `provider` are drawn.
  std::vector<std::string> controls(kit::Window& window, std::string_view provider) {
    std::vector<std::string> out;
    for (const char* prefix : {"ai-in-use-", "ai-use-", "ai-waiting-", "ai-sign-in-", "ai-get-"}) {
      const std::string id = prefix + std::string(provider);
      if (window.element_bounds(id)) out.push_back(prefix);
    }
    return out;
  }

  std::shared_ptr<RecordingStore> store_ = std::make_shared<RecordingStore>();
  std::mutex mutex_;
  std::map<Provider, ai::Status> statuses_;
  int status_reads_ = 0;
  std::vector<Provider> launched_;
  util::Status launch_;
  kit::Entity<intel::Intel> intel_;
  // Stands for the look for the text engine's data when set.
  std::function<bool()> text_data_present_;
};

TEST_F(IntelligencePage, ShowsEveryModelState) {
  kit::Window& window = open_page();
  EXPECT_EQ(view().model, kOffText);
  EXPECT_EQ(view().reading, "Every picture read (0).");
  ASSERT_TRUE(window.element_bounds("pref-meaning"));
  click(window, "pref-meaning");  // on: the files are missing, so the download starts
  EXPECT_TRUE(prefs::Prefs::get(core::AppPrefs(app_)).searchByMeaning);
  EXPECT_EQ(view().model, "Downloading the model: 0% of 0 MB.");

  const std::pair<ModelState, std::string> states[] = {
      {ModelState{ModelState::Downloading{150'000'000, 300'000'000}},
       "Downloading the model: 50% of 300 MB."},
      {ModelState{ModelState::Loading{}}, "Preparing the model for this computer…"},
      {ModelState{ModelState::Ready{}},
       "Ready. 0 pictures indexed for search in the Launcher and Shelf."},
      {ModelState{ModelState::Failed{"no room left"}}, "Could not set up: no room left"},
      {ModelState{ModelState::Off{}}, kOffText},
  };
  for (const auto& [state, text] : states) {
    show_state(state, window);
    EXPECT_EQ(view().model, text);
    EXPECT_TRUE(window.element_bounds("pref-meaning")) << text;
  }

  click(window, "pref-ai");  // Instant AI off
  EXPECT_FALSE(settings::Settings::load().prefs.instantAi);
  EXPECT_EQ(view().reading,
            "Reads the text in pictures and tags what they show, on this computer.");
}

// Where the text engine finds no English data (a package installed without its Recommends),
// the page says so instead of counting pictures whose text stays empty.
// The data is looked for as the page is reached.
TEST_F(IntelligencePage, SaysWhyNoTextIsReadWithoutTheEnglishData) {
  kit::Window& window = open_page();
  EXPECT_EQ(view().reading, "Every picture read (0).");
  test_support::TempDir no_data;
  test_support::EnvGuard env;
  env.set("TESSDATA_PREFIX", no_data.path().string());
  reach_again(window);
  EXPECT_EQ(view().reading,
            "Text in pictures is not read: Tesseract's English data is missing (install "
            "tesseract-ocr-eng).");
  env.set("TESSDATA_PREFIX", std::nullopt);
  reach_again(window);
  EXPECT_EQ(view().reading, "Every picture read (0).");
}

// No frame looks for the data, however often the library changes under the page: it is looked
// for as the page is reached and as Instant AI is switched on or off.
TEST_F(IntelligencePage, LooksForTheEnglishDataAsThePageIsReachedNotOnEachFrame) {
  test_support::TempDir no_data;
  test_support::EnvGuard env;
  int looks = 0;
  text_data_present_ = [&looks] {
    ++looks;
    return vision::text_data_present();
  };
  kit::Window& window = open_page();
  const int looked = looks;
  EXPECT_EQ(view().reading, "Every picture read (0).");

  env.set("TESSDATA_PREFIX", no_data.path().string());
  for (int i = 0; i < 5; ++i) {
    const std::string id = seed_item(records::ItemKind::Video, "video " + std::to_string(i));
    model_.update(app_, [&](model::LibraryModel& m, model::ModelContext& cx) {
      m.thumb_ready(id, thumbs::Thumb{home_.root() / "thumb.jpg", 40, 30, {}, {}}, cx);
    });
    settle(window);
    EXPECT_EQ(view().reading, "Every picture read (0).") << "frame " << i;
  }
  EXPECT_EQ(looks, looked);

  reach_again(window);
  EXPECT_EQ(looks, looked + 1);
  EXPECT_EQ(view().reading, overlays::kNoTextData);

  env.set("TESSDATA_PREFIX", std::nullopt);
  click(window, "pref-ai");
  click(window, "pref-ai");
  EXPECT_EQ(looks, looked + 3);
  EXPECT_EQ(view().reading, "Every picture read (0).");
}

// Videos are read and indexed by a frame: the page counts them as videos, not as pictures.
TEST_F(IntelligencePage, CountsVideosAsVideos) {
  std::vector<std::string> ids;
  for (int i = 0; i < 5; ++i) {
    ids.push_back(seed_picture(std::to_string(i) + ".png", QColor(40 * i, 90, 160)));
  }
  for (const char* title : {"first video", "second video"}) {
    ids.push_back(seed_item(records::ItemKind::Video, title));
  }
  for (const std::string& id : ids) {
    ASSERT_TRUE(seed().set_reading(id, "words", {}).ok());
    ASSERT_TRUE(seed().set_embedding(id, std::vector<float>(records::kEmbeddingSize, 0.5f)).ok());
  }
  kit::Window& window = open_page();
  EXPECT_EQ(view().reading, "Every picture and video read (7).");
  click(window, "pref-meaning");
  show_state(ModelState{ModelState::Ready{}}, window);
  EXPECT_EQ(view().model,
            "Ready. 5 pictures and 2 videos indexed for search in the Launcher and Shelf.");
}

TEST_F(IntelligencePage, CardsFollowTheProviderStatuses) {
  kit::Window& window = open_page();
  // Before any status: both tools to get, and the key field.
  EXPECT_EQ(controls(window, "ClaudeCode"), std::vector<std::string>{"ai-get-"});
  EXPECT_EQ(controls(window, "Codex"), std::vector<std::string>{"ai-get-"});
  EXPECT_TRUE(window.element_bounds("ai-key-field"));
  EXPECT_TRUE(window.element_bounds("ai-save-key"));
  click(window, "ai-get-Codex");
  click(window, "ai-get-ClaudeCode");
  EXPECT_EQ(app_.test_platform()->opened_urls,
            (std::vector<std::string>{"https://github.com/openai/codex",
                                      "https://docs.anthropic.com/en/docs/claude-code"}));

  // Codex installed: its sign-in starts and the card waits for it.
  set_statuses({{Provider::Codex, kInstalled}}, window);
  EXPECT_EQ(controls(window, "Codex"), std::vector<std::string>{"ai-sign-in-"});
  click(window, "ai-sign-in-Codex");
  EXPECT_EQ(launched_, std::vector<Provider>{Provider::Codex});
  EXPECT_EQ(controls(window, "Codex"), std::vector<std::string>{"ai-waiting-"});
  EXPECT_EQ(view().cards[1].signing_in, Provider::Codex);

  // Both subscriptions ready: the first is in use automatically; "Use" moves it and is stored.
  set_statuses({{Provider::ClaudeCode, kReady}, {Provider::Codex, kReady}}, window);
  EXPECT_EQ(controls(window, "ClaudeCode"), std::vector<std::string>{"ai-in-use-"});
  EXPECT_EQ(overlays::in_use_text(view().cards[0]), "In Use · Auto");
  EXPECT_EQ(controls(window, "Codex"), std::vector<std::string>{"ai-use-"});
  click(window, "ai-use-Codex");
  EXPECT_EQ(settings::Settings::load().prefs.aiProvider, Provider::Codex);
  EXPECT_EQ(controls(window, "Codex"), std::vector<std::string>{"ai-in-use-"});
  EXPECT_EQ(overlays::in_use_text(view().cards[1]), "In Use");
  EXPECT_EQ(controls(window, "ClaudeCode"), std::vector<std::string>{"ai-use-"});
}

TEST_F(IntelligencePage, AFailedSignInShowsOnItsCardOnly) {
  launch_ = util::Error("no terminal to sign in with");
  kit::Window& window = open_page();
  set_statuses({{Provider::ClaudeCode, kInstalled}, {Provider::Codex, kInstalled}}, window);
  click(window, "ai-sign-in-Codex");
  const overlays::IntelligenceView shown = view();
  EXPECT_EQ(overlays::provider_description(shown.cards[1]), "no terminal to sign in with");
  EXPECT_EQ(overlays::provider_description(shown.cards[0]),
            "Claude Code is installed but not signed in.");
  EXPECT_EQ(controls(window, "Codex"), std::vector<std::string>{"ai-sign-in-"});
}

TEST_F(IntelligencePage, TheKeyGoesToTheKeyStoreAndIsNeverShownOrLogged) {
  auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256);
  spdlog::default_logger()->sinks().push_back(sink);
  const auto level = spdlog::default_logger()->level();
  spdlog::default_logger()->set_level(spdlog::level::trace);
  kit::Window& window = open_page();
  // The key's card is the last of the page.
  kit::ScrollHandle handle = shell(window).scroll_handles.settings;
  handle.set_offset({0, -handle.max_offset().y});
  settle(window);
  const std::string key = "sk-ant-secret-0123456789";

  // The field draws the same whatever key of that length it holds.
  type_key(window, key);
  const QImage with_key = window.draw_frame();
  type_key(window, std::string(key.size(), 'x'));
  EXPECT_EQ(window.draw_frame(), with_key);

  // Blank: refused before the store, and the field keeps it.
  type_key(window, "   ");
  click(window, "ai-save-key");
  EXPECT_EQ(notice_text(window), "the key is empty");
  EXPECT_EQ(key_field(window), "   ");
  EXPECT_TRUE(store_->stored.empty());

  // Refused by the keyring: the error shows and the field keeps the key.
  store_->refusal = util::Error("the keyring is locked");
  type_key(window, key);
  click(window, "ai-save-key");
  EXPECT_EQ(notice_text(window), "the keyring is locked");
  EXPECT_EQ(key_field(window), key);

  // Stored (trimmed): the field empties, the statuses are read again and the card turns ready.
  store_->refusal = {};
  type_key(window, "  " + key + "\n");
  const int reads = status_reads_;
  statuses_[Provider::ClaudeApi] = kKeyStored;
  click(window, "ai-save-key");
  EXPECT_EQ(store_->stored, std::vector<std::string>{key});
  EXPECT_EQ(key_field(window), "");
  EXPECT_EQ(notice_text(window), overlays::kKeySaved);
  EXPECT_GT(status_reads_, reads);
  EXPECT_FALSE(window.element_bounds("ai-key-field"));
  ASSERT_TRUE(window.element_bounds("ai-forget-key"));

  // Remove: the store forgets it and the statuses are read again.
  statuses_[Provider::ClaudeApi] = {std::nullopt, std::nullopt, true, false};
  click(window, "ai-forget-key");
  EXPECT_EQ(store_->removed, 1);
  EXPECT_TRUE(window.element_bounds("ai-key-field"));

  for (const std::string& line : sink->last_formatted()) {
    EXPECT_EQ(line.find("secret-0123"), std::string::npos) << line;
  }
  spdlog::default_logger()->set_level(level);
  auto& sinks = spdlog::default_logger()->sinks();
  sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

TEST_F(IntelligencePage, OnlyAStoredKeyCanBeRemoved) {
  kit::Window& window = open_page();
  kit::ScrollHandle handle = shell(window).scroll_handles.settings;
  handle.set_offset({0, -handle.max_offset().y});
  settle(window);
  set_statuses({{Provider::ClaudeApi, kKeyFromEnvironment}}, window);
  EXPECT_EQ(overlays::provider_description(view().cards[2]),
            "Taken from ANTHROPIC_API_KEY, billed to your Anthropic account.");
  EXPECT_FALSE(window.element_bounds("ai-forget-key"));
  EXPECT_FALSE(window.element_bounds("ai-key-field"));

  set_statuses({{Provider::ClaudeApi, kKeyStored}}, window);
  EXPECT_TRUE(window.element_bounds("ai-forget-key"));
}

TEST_F(IntelligencePage, EachArrivalRefreshesTheProvidersOnce) {
  kit::Window& window = open_page();
  go_to(window, overlays::SettingsPage::General);
  const int reads = status_reads_;
  // General → Intelligence → General → Intelligence, with redraws on each page.
  using overlays::SettingsPage;
  for (SettingsPage page :
       {SettingsPage::Intelligence, SettingsPage::General, SettingsPage::Intelligence}) {
    go_to(window, page);
    settle(window);
  }
  EXPECT_EQ(status_reads_ - reads, 2 * 3);  // two refreshes of three providers
  // Clicking through the navigation counts the same.
  click(window, "settings-nav-Library");
  click(window, "settings-nav-Intelligence");
  settle(window);
  EXPECT_EQ(status_reads_ - reads, 3 * 3);
}

TEST_F(IntelligencePage, WithoutIntelThePageStillDraws) {
  open();
  kit::Window& window = another_window();
  go_to(window, overlays::SettingsPage::Intelligence);
  EXPECT_TRUE(window.element_bounds("pref-ai"));
  EXPECT_FALSE(window.element_bounds("ai-card-ClaudeCode"));
  const overlays::IntelligenceView shown = view();
  EXPECT_EQ(shown.model, "Local image search is not available in this window.");
  EXPECT_TRUE(shown.cards.empty());
  click(window, "ai-note");  // nothing to press here, and nothing breaks
}

}  // namespace
