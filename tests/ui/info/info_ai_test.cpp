/*
 * Drives the intelligence section of the info panel in a shell window, with provider services
 * supplied by the fixture. The work that would go to threads is queued in held_, so a test can
 * look at the waiting state first and then call release() to run the jobs and let their results
 * reach the app. A global handle connects the entity to the window. What the panel shows is
 * checked by asking for the bounds of drawn elements, so a frame has to be drawn after a change.
 */
#include <functional>
#include <string>
#include <vector>

#include <QColor>

#include <gtest/gtest.h>

#include "../shell/shell_test_support.h"
#include "ui/info/info_ai.h"
#include "ui/intel/intel.h"

namespace {

class InfoAi : public ShellTest {
 protected:
  // Jobs that never ran are dropped first, then the global handle and the fixture's own, so that
  // no handle kept here outlives the base class's tear-down.
  void TearDown() override {
    held_.clear();
    app_.set_global(intel::IntelHandle{});
    intel_ = {};
    ShellTest::TearDown();
  }
  // The intelligence entity with `ready` installed and signed in (none: no provider), whose
  // threads wait for `release`; the first statuses are read at once unless `answer_later`.
  void start_intel(std::optional<ai::Provider> ready, bool answer_later = false) {
    intel::ProviderServices services;
    services.status = [ready](ai::Provider p) {
      ai::Status status;
      // Both flags get the same value. With no provider given it is false for each one asked
      // about, and so the entity exists with nothing ready.
      status.installed = status.signed_in = ready && p == *ready;
      return status;
    };
    // answer_ is read when the request is made, not when the service is set up, so a test can set
    // it at any time before the job runs.
    services.ask = [this](ai::Provider, const fs::path&, std::string_view, std::stop_token) {
      return answer_;
    };
    services.start_thread = [this](std::function<void()> job) { held_.push_back(std::move(job)); };
    // Starting a pump always fails here, so the entity has to work without them.
    services.pumps.start_thread = [](const char*, std::function<void()>) -> util::Status {
      return util::Error("no pumps in tests");
    };
    intel_ = intel::new_intel(app_, model_, services, {});
    app_.set_global(intel::IntelHandle{intel_});
    if (!answer_later) release();
  }
  void release() {
    while (!held_.empty()) {
      // The job is moved out and its slot erased before it runs, because a running job may queue
      // another one in held_. The loop goes on until such later jobs have run too.
      auto job = std::move(held_.front());
      held_.erase(held_.begin());
      job();
    }
    // Lets the app handle what the jobs handed back; before this the panel may still show the old
    // state.
    app_.run_until_idle();
  }
  kit::Window& open_on_picture() {
    picture_ = seed_picture("sea.png", QColor(20, 90, 160), 60, 40);
    kit::Window& window = open_sized({1200, 2400});
    show_picture(window);
    frame(window);
    return window;
  }
  // The info panel on `picture_`, once the window's start-up jobs ran.
  void show_picture(kit::Window& window) {
    runner_->release_all();
    app_.run_until_idle();
    // The fields are set directly, so notify() is needed to have the shell drawn again.
    window.root<shell::Shell>()->update(app_, [&](shell::Shell& s, auto& cx) {
      s.info.info_visible = true;
      s.selection = {picture_};
      cx.notify();
    });
  }
  // Opens the panel on a picture while the statuses are held, then lets them come; frames are
  // drawn only when the window asks for one, as on screen.
  void expect_section_once_statuses_come(bool intel_first) {
    picture_ = seed_picture("sea.png", QColor(20, 90, 160), 60, 40);
    open();
    // Exactly one of the two start_intel calls runs, before or after the window is made, and in
    // both cases the statuses stay queued.
    if (intel_first) start_intel(ai::Provider::ClaudeApi, true);
    kit::Window& window = window_of({1200, 2400});
    if (!intel_first) start_intel(ai::Provider::ClaudeApi, true);
    show_picture(window);
    // Draws only while the window asks for it, ten frames at most so that a window that keeps
    // asking cannot hang the test. If the arriving statuses did not make the window ask for a
    // frame, the section would stay undrawn and the last check would fail.
    auto draw_asked = [&] {
      for (int i = 0; i < 10 && window.needs_frame(); ++i) {
        window.draw_frame();
        app_.advance_clock(kit::milliseconds(300));
        app_.run_until_idle();
      }
    };
    draw_asked();
    // The name being drawn proves that the panel is open, so the absent section is due to the
    // statuses still being held.
    ASSERT_TRUE(drawn(window, "info-name"));
    EXPECT_FALSE(drawn(window, "info-ai"));
    release();
    draw_asked();
    EXPECT_TRUE(drawn(window, "info-ai"));
  }
  // Draws whether or not the window asks. The second draw comes after 300 ms of test clock, so it
  // shows what timed changes and pending work have led to.
  void frame(kit::Window& window) {
    app_.run_until_idle();
    window.draw_frame();
    app_.advance_clock(kit::milliseconds(300));
    app_.run_until_idle();
    window.draw_frame();
  }
  void click(kit::Window& window, std::string_view id) {
    const auto bounds = window.element_bounds(id);
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_TRUE(bounds) << id;
    window.simulate_click(bounds->center());
    frame(window);
  }
  bool drawn(kit::Window& window, std::string_view id) {
    return window.element_bounds(id).has_value();
  }
  // Gives the job of picture_, or null when it has none. The pointer leads into the entity's own
  // map, so call this again after each step and do not keep the result.
  const intel::ClaudeJob* job() {
    const auto& jobs = intel_.read(app_).jobs();
    const auto found = jobs.find(picture_);
    return found == jobs.end() ? nullptr : &found->second;
  }

  kit::Entity<intel::Intel> intel_;
  std::vector<std::function<void()>> held_;
  // Starts as a successful but empty answer; a test sets text or an error before it clicks.
  util::Result<std::string> answer_ = std::string();
  std::string picture_;
};

TEST(InfoAiCredit, NamesTheProvider) {
  EXPECT_EQ(info::credit_line(ai::Provider::ClaudeApi),
            "Answered by your Claude API Key through the Claude API. Only the thumbnail is sent.");
  EXPECT_EQ(info::credit_line(ai::Provider::ClaudeCode),
            "Answered by your Claude Subscription through Claude Code. Only the thumbnail is "
            "sent.");
  EXPECT_EQ(info::credit_line(ai::Provider::Codex),
            "Answered by your ChatGPT Subscription through Codex. Only the thumbnail is sent.");
}

TEST_F(InfoAi, NoSectionWithoutAProvider) {
  kit::Window& window = open_on_picture();
  EXPECT_FALSE(drawn(window, "info-ai"));  // no intelligence entity at all
  // The entity now exists but no provider is ready, which must hide the section just as a missing
  // entity does.
  start_intel(std::nullopt);
  frame(window);
  EXPECT_TRUE(drawn(window, "info-name"));
  EXPECT_FALSE(drawn(window, "info-ai"));
}

// The statuses are read on a thread and may come late (a key store waiting to be unlocked): the
// open panel shows the section when they come. The intelligence entity is made before the window
// at start-up; a window made before it follows it as well.
TEST_F(InfoAi, TheSectionComesWhenTheProvidersAnswerWhileThePanelIsOpen) {
  expect_section_once_statuses_come(true);
}

TEST_F(InfoAi, AWindowMadeBeforeTheEntityFollowsIt) {
  expect_section_once_statuses_come(false);
}

TEST_F(InfoAi, DescribeIsBusyThenShowsCaptionAndAutoTags) {
  kit::Window& window = open_on_picture();
  start_intel(ai::Provider::ClaudeApi);
  frame(window);
  ASSERT_TRUE(drawn(window, "info-ai"));
  EXPECT_FALSE(drawn(window, "info-ai-state"));

  answer_ = std::string(R"({"caption": "A blue field", "tags": ["blue"]})");
  click(window, "claude-describe");
  ASSERT_TRUE(job());
  EXPECT_TRUE(std::holds_alternative<intel::ClaudeJob::Describing>(job()->state));
  // The state line shows while the request is still queued, since nothing has been released yet.
  EXPECT_TRUE(drawn(window, "info-ai-state"));
  // Busy: neither button starts a second request.
  const size_t waiting = held_.size();
  // The count taken before already includes the first request, so an equal count afterwards means
  // that neither click queued anything.
  click(window, "claude-art");
  click(window, "claude-describe");
  EXPECT_EQ(held_.size(), waiting);

  release();
  frame(window);
  // A finished job is removed from the map, whereas a failed one stays there to show its text.
  EXPECT_FALSE(job());
  EXPECT_FALSE(drawn(window, "info-ai-state"));
  EXPECT_TRUE(drawn(window, "info-caption"));
  EXPECT_TRUE(drawn(window, "info-auto"));
}

TEST_F(InfoAi, ArtPromptIsShownAndCopied) {
  kit::Window& window = open_on_picture();
  start_intel(ai::Provider::Codex);
  frame(window);
  // The prompt is the answer's plain text, unlike the JSON that describing expects.
  answer_ = std::string("a quiet blue field at dusk");
  click(window, "claude-art");
  EXPECT_TRUE(std::holds_alternative<intel::ClaudeJob::WritingPrompt>(job()->state));
  EXPECT_TRUE(drawn(window, "info-ai-state"));
  release();
  frame(window);
  ASSERT_TRUE(drawn(window, "info-art-prompt"));
  click(window, "info-art-prompt");
  const auto& entries = app_.test_platform()->clipboard.entries;
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.front().text, "a quiet blue field at dusk");
  EXPECT_EQ(notice_text(window), "Copied the prompt");
}

TEST_F(InfoAi, FailureShowsItsTextAndFreesTheButtons) {
  kit::Window& window = open_on_picture();
  start_intel(ai::Provider::ClaudeCode);
  frame(window);
  answer_ = util::Error("the service is down");
  click(window, "claude-describe");
  release();
  frame(window);
  ASSERT_TRUE(job());
  const auto* failed = std::get_if<intel::ClaudeJob::Failed>(&job()->state);
  ASSERT_TRUE(failed);
  EXPECT_TRUE(drawn(window, "info-ai-state"));
  // The failure appears in the panel's state line only and raises no notice.
  EXPECT_EQ(notice_text(window), "");
  click(window, "claude-describe");
  // release() had emptied the queue, so the single job comes from this click: a failed job does
  // not block a new request.
  EXPECT_EQ(held_.size(), 1u);
  // Another item shows its own state: none.
  const std::string other = seed_item(records::ItemKind::Text, "other");
  window.root<shell::Shell>()->update(app_, [&](shell::Shell& s, auto& cx) {
    s.selection = {other};
    cx.notify();
  });
  frame(window);
  // The section stays for the other item, but the state belongs to the picture, whose new request
  // is still waiting in held_.
  EXPECT_TRUE(drawn(window, "info-ai"));
  EXPECT_FALSE(drawn(window, "info-ai-state"));
}

}  // namespace
