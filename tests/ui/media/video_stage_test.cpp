// The video slot and stage of a library window, with clips made by ffmpeg and a stand-in for the
// stream lookup.
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include <QColor>

#include "../shell/shell_test_support.h"
#include "kit/video_clip.h"
#include "support/env_guard.h"
#include "support/files.h"
#include "ui/media/video_fit.h"
#include "ui/media/video_media.h"
#include "ui/media/video_slot.h"
#include "ui/media/video_stage.h"
#include "ui/media/video_sync.h"
#include "ui/overlays/preview_overlay.h"
#include "ui/shell/notice_texts.h"

namespace {

using shell::Shell;

// The box handed to `render_video_stage` and to `fit_stage`, so the drawn stage and the expected
// size come from the same numbers; the stage's window is made 40 larger each way.
constexpr kit::Size kArea{600, 400};
const kit::Hsla kBackdrop = kit::hsla(0.62f, 0.1f, 0.12f, 1);
constexpr const char* kPage = "https://www.youtube.com/watch?v=abc";

// A window that draws only the Shell's video stage of one item, as the preview does.
struct StageHost {
  kit::Entity<Shell> shell;
  std::string item_id;
  kit::Cell<std::optional<kit::Size>> picture;

  // Each draw first brings the video slot in line with the preview and then builds the stage from
  // it. A changed preview therefore shows in the slot only after the next `draw_frame`, which is
  // why the tests draw before they look.
  kit::Element render(kit::Window& window, kit::Context<StageHost>& cx) {
    auto stage = shell.update(cx.app(), [&](Shell& s, Shell::Cx& scx) {
      // Must run before the stage is built: it puts the slot and player of the previewed item in
      // place, or drops them, in this same frame.
      media::sync_video(s.media, *s.library(scx.app()), s.video_replies(scx), scx.app());
      const records::Item* item = s.library(scx.app())->item(item_id);
      return item ? media::render_video_stage(s.media, *item, kBackdrop, picture, std::nullopt,
                                              kArea.width, kArea.height, window, s.media_send(scx),
                                              widgets::current_theme(scx.app()), scx.app())
                  : std::nullopt;
    });
    kit::Element root =
        kit::div().size_full().bg(kBackdrop).flex().items_center().justify_center();
    // An id the library doesn't hold gives no stage, so only the backdrop is drawn and
    // `drawn("video-stage")` turns false.
    if (stage) root.child(std::move(*stage));
    return root;
  }
};

// The opacity the element `id` of a built tree is drawn with: its own times its ancestors'.
std::optional<float> drawn_opacity(const kit::Node& node, std::string_view id, float above = 1) {
  // `above` carries the product of the ancestors' opacities: an element at 0.5 inside a parent at
  // 0.5 counts as 0.25, and anything under a parent at 0 counts as 0.
  const float here = above * node.style.opacity;
  if (node.id == id) return here;
  for (const auto& child : node.children) {
    if (auto found = drawn_opacity(*child, id, here)) return found;
  }
  // Not found is kept apart from opacity 0, so a test that expects a hidden element also proves
  // that the element was built.
  return std::nullopt;
}

// Fixture with two windows on one Shell: the library window and a host window that draws the stage
// alone. A test seeds its item and sets `id_` before calling `start`, which previews that id and
// copies it into the host.
class VideoStageTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    fs::create_directories(files());
    clip_ = files() / "clip.mp4";
    // The positions in the tests rest on this length of 2 seconds: 0.75 along the track is 1.5 s
    // and 0.25 is 0.5 s.
    ASSERT_TRUE(video_clip::make_mp4(clip_.string(), 2));
  }
  void TearDown() override {
    // The host holds a handle on the Shell, so the test's handle on the host is let go before the
    // base fixture tears down.
    host_ = {};
    ShellTest::TearDown();
  }

  std::string seed_video(const fs::path& file) {
    auto outcome = ingest::ingest_file(root(), file, nullptr);
    EXPECT_TRUE(outcome.ok());
    // `std::get` throws unless the ingest produced a `NewItem`, so the file has to be one that
    // gives a new item.
    auto item = std::get<records::NewItem>(std::move(outcome).value());
    auto st = store_now().insert_item(item, std::nullopt);
    EXPECT_TRUE(st.ok());
    return item.id;
  }

  // Opens the library window and the stage's window, with the tools given, and previews `id`.
  void start(playback::VideoTools tools) {
    // Sound is switched off whatever the test passed in, and the tools are set before any window
    // opens, so the first player already finds them.
    tools.sound = false;
    app_.set_global(std::move(tools));
    open_sized({300, 200});
    // The host doesn't exist yet, so this sets only the Shell's preview; the host receives the
    // same id when it is created below.
    preview(id_);
    kit::WindowOptions options;
    options.size = {kArea.width + 40, kArea.height + 40};
    host_window_ = &app_.open_window(options, [&](kit::Window&, kit::App& app) {
      host_ = app.new_entity<StageHost>([&](kit::Context<StageHost>&) {
        return StageHost{entity_, id_, {}};
      });
      return host_;
    });
    // The first draw runs `sync_video`, so once `start` returns the slot exists: with a player for
    // a local file, or resolving for a page whose stream is not cached.
    host_window_->draw_frame();
  }
  // Changes the host's item and the Shell's preview together; with only one changed, the slot and
  // the drawn stage would belong to different items. Nothing means an empty id in the host, which
  // matches no item.
  void preview(std::optional<std::string> id) {
    if (host_) host_.update(app_, [&](StageHost& h, auto&) { h.item_id = id.value_or(""); });
    entity_.update(app_, [&](Shell& s, Shell::Cx&) { s.media.preview = id; });
  }
  const Shell& shell() { return entity_.read(app_); }
  // Needs a slot to be there. Once the preview is cleared and drawn, tests look at
  // `shell().media.video` instead, as dereferencing it here would be undefined.
  const playback::VideoSlot& slot() { return *shell().media.video; }
  video::Player* player() { return slot().state.player(); }
  // A missing element is recorded as a failure and gives empty bounds, so the test carries on;
  // `drawn` asks the same question without failing.
  kit::Bounds bounds(std::string_view id) {
    auto b = host_window_->element_bounds(id);
    EXPECT_TRUE(b) << id;
    return b.value_or(kit::Bounds{});
  }
  // A point `fx` of the way across the element, at half its height: with a left edge of 100 and a
  // width of 400, 0.75 gives x = 400.
  kit::Point at(std::string_view id, float fx = 0.5f) {
    const kit::Bounds b = bounds(id);
    return {b.left() + b.size.width * fx, b.center().y};
  }
  bool drawn(std::string_view id) { return host_window_->element_bounds(id).has_value(); }
  // `done` is called only while there is a player, so it can use its argument freely; the slot
  // itself must already exist.
  bool wait_for_player(const std::function<bool(video::Player&)>& done) {
    return video_clip::wait_until([&] { return player() && done(*player()); });
  }

  fs::path clip_;
  std::string id_;
  kit::Entity<StageHost> host_;
  kit::Window* host_window_ = nullptr;
};

TEST_F(VideoStageTest, LocalClipPlaysPausesAndSeeks) {
  id_ = seed_video(clip_);
  start({});
  ASSERT_TRUE(player()) << "a local file opens at once";
  // The picture's size is awaited along with readiness, because the fitted stage measured below
  // depends on it.
  ASSERT_TRUE(wait_for_player([](video::Player& p) {
    return p.status().ready() && p.presentation_size().width > 0;
  }));
  EXPECT_TRUE(player()->playing()) << "it starts playing once opened";
  host_window_->draw_frame();
  const kit::Size fitted = playback::fit_stage(kit::Size{320, 240}, kArea.width, kArea.height);
  EXPECT_NEAR(bounds("video-stage").size.width, fitted.width, 1);
  EXPECT_NEAR(bounds("video-stage").size.height, fitted.height, 1);

  // The play button pauses, and only once (the stage's own click does not toggle it back).
  host_window_->simulate_click(at("video-play"));
  EXPECT_FALSE(player()->playing());
  host_window_->draw_frame();

  // A press on the track jumps there; moving with the button held follows the pointer, also
  // outside the track; the release ends scrubbing.
  host_window_->simulate_mouse_down(at("video-track", 0.75f));
  EXPECT_TRUE(slot().scrubbing);
  // Three quarters of the 2 second clip is 1.5 s; the tolerance of 0.1 leaves room for the seek to
  // land on a nearby frame.
  ASSERT_TRUE(wait_for_player([](video::Player& p) { return std::abs(p.current() - 1.5) < 0.1; }));
  // Kept for the rest of the test: the move, the release and the later click are all aimed
  // relative to these bounds.
  const kit::Bounds stage = bounds("video-stage");
  // Only x lies at a quarter of the track; y is near the top of the stage, so reaching 0.5 s shows
  // that the height of the pointer doesn't matter while the button is held.
  host_window_->simulate_mouse_move({at("video-track", 0.25f).x, stage.top() + 10},
                                    kit::MouseButton::Left);
  ASSERT_TRUE(wait_for_player([](video::Player& p) { return std::abs(p.current() - 0.5) < 0.1; }));
  host_window_->simulate_mouse_up({stage.left() + 5, stage.top() + 5});
  EXPECT_FALSE(slot().scrubbing);
  // VELLORAN_SHOT=<file.png> keeps a picture of the paused stage to look at.
  if (const char* shot = std::getenv("VELLORAN_SHOT")) {
    ASSERT_TRUE(wait_for_player([](video::Player& p) { return !p.frame().isNull(); }));
    host_window_->draw_frame().save(shot);
  }

  // The stage's own click plays again.
  host_window_->draw_frame();
  host_window_->simulate_click(stage.center());
  EXPECT_TRUE(player()->playing());

  // Another item drops the slot and its player.
  preview(std::nullopt);
  host_window_->draw_frame();
  EXPECT_FALSE(shell().media.video);
  EXPECT_FALSE(drawn("video-stage"));
}

// A click on the track of a paused video moves the picture too: the window goes on drawing
// until the picture at the new place is in, and the video stays paused.
TEST_F(VideoStageTest, PausedClickOnTheTrackShowsThePictureThere) {
  id_ = seed_video(clip_);
  start({});
  // Waits for a picture and a position past 0, so playback has really begun before it is paused.
  ASSERT_TRUE(wait_for_player([](video::Player& p) {
    return p.status().ready() && !p.frame().isNull() && p.current() > 0;
  }));
  host_window_->draw_frame();
  host_window_->simulate_click(at("video-play"));
  ASSERT_FALSE(player()->playing());
  // The pause must fall in the first half second, well away from the 1.5 s the click jumps to, so
  // that the picture there can be told from `before`.
  ASSERT_TRUE(wait_for_player([](video::Player& p) { return p.current() < 0.5; }));
  const QImage before = player()->frame();

  host_window_->simulate_click(at("video-track", 0.75f));
  // A click is a press and a release, so scrubbing has already ended although the seek may still
  // be running.
  EXPECT_FALSE(slot().scrubbing);
  EXPECT_FALSE(player()->playing()) << "the button still offers play";
  EXPECT_TRUE(media::video_wants_frames(shell().media))
      << "the picture at the new place is still to come";
  // `QImage` compares by content, so this ends only when a different picture arrives. The wait for
  // the seek's end follows, since more frames are wanted until both have happened.
  ASSERT_TRUE(wait_for_player([&](video::Player& p) { return p.frame() != before; }));
  ASSERT_TRUE(wait_for_player([](video::Player& p) { return !p.seeking(); }));
  EXPECT_FALSE(player()->playing());
  EXPECT_NEAR(player()->current(), 1.5, 0.1);
  EXPECT_FALSE(media::video_wants_frames(shell().media))
      << "paused with its picture: nothing more to draw";

  // And back again.
  const QImage there = player()->frame();
  host_window_->draw_frame();
  host_window_->simulate_click(at("video-track", 0.25f));
  ASSERT_TRUE(wait_for_player([&](video::Player& p) { return p.frame() != there; }));
  ASSERT_TRUE(wait_for_player([](video::Player& p) { return !p.seeking(); }));
  EXPECT_FALSE(player()->playing());
  EXPECT_NEAR(player()->current(), 0.5, 0.1);
}

// A video without a thumbnail, stepped to in the preview, slides in like a card; while an open
// or close flies its poster, the stage is hidden.
TEST_F(VideoStageTest, PreviewedVideoSlidesInAndHidesDuringTheFlight) {
  // Works on the library window itself and doesn't call `start`, because the slide and the
  // poster's flight belong to the preview overlay, which the host window leaves out.
  id_ = seed_video(clip_);
  app_.set_global(playback::VideoTools{.sound = false});
  kit::Window& window = open_sized({1000, 700});
  entity_.update(app_, [&](Shell& s, Shell::Cx&) {
    s.media.preview = id_;
    s.media.step_direction = 1;
  });
  window.draw_frame();
  const auto centre = [&] {
    const auto b = window.element_bounds("video-stage");
    EXPECT_TRUE(b);
    return b ? b->center().x : 0.f;
  };
  // Measured on the first frame, before the clock moves; 400 ms of the test clock later the centre
  // must lie more than 5 further left.
  const float entering = centre();
  app_.advance_clock(kit::milliseconds(400));
  window.draw_frame();
  EXPECT_GT(entering - centre(), 5) << "it comes in from the right";

  // With its poster made, the poster flies during an open or close and the stage stays hidden.
  const fs::path poster = files() / "poster.png";
  write_file(poster, png_bytes(320, 240, QColor(40, 90, 160)));
  // Hands the model a finished thumbnail directly, so no thumbnail job has to run for the item to
  // have a poster.
  with([&](model::LibraryModel& m, model::ModelContext& cx) {
    thumbs::Thumb thumb;
    thumb.path = poster;
    thumb.width = 320;
    thumb.height = 240;
    m.thumb_ready(id_, thumb, cx);
  });
  using Phase = media::PreviewTransition::Phase;
  const media::PreviewTransition flying{Phase::Flying}, none{Phase::None};
  // The overlay is rendered with a transition made by hand, so no flight has to be timed. Both
  // phases use the same item and poster, which leaves the phase as the only cause of the change
  // from 0 to 1.
  for (const auto& [transition, opacity] : {std::pair{flying, 0.f}, std::pair{none, 1.f}}) {
    entity_.update(app_, [&](Shell& s, Shell::Cx& cx) {
      const records::ItemPtr item = s.library(cx.app())->entry(id_);
      const kit::Element overlay =
          overlays::render_preview(s.media, s.preview_overlay_frame(cx), item, transition, 1000,
                                   700, &window, cx.app(), s.wants_frame);
      EXPECT_EQ(drawn_opacity(*overlay.node(), "video-stage"), opacity);
    });
  }
}

// The stage's commands, as the window carries them out one after another on a playing clip; then
// on an empty slot, where they change nothing.
TEST_F(VideoStageTest, WindowCarriesOutTheStageCommands) {
  id_ = seed_video(clip_);
  start({});
  ASSERT_TRUE(wait_for_player([](video::Player& p) { return p.status().ready(); }));
  const auto carry_out = [&](const media::Command& command) {
    entity_.update(app_, [&](Shell& s, Shell::Cx& cx) { s.carry_out(command, *host_window_, cx); });
  };
  struct Case {
    const char* what;
    media::Command command;
    bool playing, muted, scrubbing;
  };
  // The rows build on one another and their order matters: each expectation is the state after all
  // commands so far. Muted, for example, stays true from the first row until the last, and
  // `ScrubTo` appears both before and after `StartScrubbing` to show that it never starts a hold
  // by itself.
  const Case cases[] = {
      {"mute", media::ToggleMuted{}, true, true, false},
      {"a move without the track held", media::ScrubTo{0}, true, true, false},
      {"a press on the track", media::StartScrubbing{0}, true, true, true},
      {"a move while held", media::ScrubTo{0}, true, true, true},
      {"the release", media::StopScrubbing{}, true, true, false},
      {"pause", media::TogglePlaying{}, false, true, false},
      {"unmute", media::ToggleMuted{}, false, false, false},
  };
  for (const Case& c : cases) {
    carry_out(c.command);
    EXPECT_EQ(player()->playing(), c.playing) << c.what;
    EXPECT_EQ(player()->muted(), c.muted) << c.what;
    EXPECT_EQ(slot().scrubbing, c.scrubbing) << c.what;
  }

  preview(std::nullopt);
  host_window_->draw_frame();
  // Replays the same commands with no slot at all; none of them may create one.
  for (const Case& c : cases) carry_out(c.command);
  EXPECT_FALSE(shell().media.video);
}

TEST_F(VideoStageTest, BrokenFilePlayerShowsItsFailure) {
  const fs::path broken = files() / "broken.mp4";
  // The name says MP4 but the bytes are no video, so the item is added normally and the failure
  // comes from the player.
  write_file(broken, std::string(4096, 'x'));
  id_ = seed_video(broken);
  start({});
  ASSERT_TRUE(wait_for_player([](video::Player& p) { return p.status().failed(); }));
  EXPECT_FALSE(player()->status().text.empty());
  host_window_->draw_frame();
  // The stage stays up to show the failure, only without its play button.
  EXPECT_TRUE(drawn("video-stage"));
  EXPECT_FALSE(drawn("video-play"));
  EXPECT_FALSE(drawn("video-open-browser")) << "a file has no page to open";
}

// Without ffmpeg a WebM file plays from itself, without a length to move in, and a notice says
// what is missing.
TEST_F(VideoStageTest, WebmWithoutFfmpegPlaysAndSaysWhatIsMissing) {
  const fs::path webm = files() / "clip.webm";
  ASSERT_TRUE(video_clip::make_clip(webm.string(), "libvpx-vp9", "libopus"));
  id_ = seed_video(webm);
  test_support::TempDir no_tools;
  test_support::EnvGuard env;
  // Pointing `PATH` at an empty folder hides ffmpeg. It has to come after the clip is made, which
  // needs ffmpeg itself.
  env.set("PATH", no_tools.path().string());
  start({});
  ASSERT_TRUE(wait_for_player([](video::Player& p) { return p.status().ready(); }));
  ASSERT_TRUE(video_clip::wait_until([&] { return shell().shown_notice(app_).has_value(); }));
  EXPECT_EQ(shell().shown_notice(app_)->text, shell::kNeedsFfmpeg);
}

TEST_F(VideoStageTest, WebVideoStreamIsLookedUpOnceAndCached) {
  // Shared and atomic because the lookup's closure keeps its own hold on the counter and may run
  // on another thread.
  auto lookups = std::make_shared<std::atomic<int>>(0);
  const std::string stream = "file://" + clip_.string();
  id_ = seed_item(records::ItemKind::Link, "Clip", kPage);
  const std::string other = seed_item(records::ItemKind::Text, "Note");
  start({.stream_url = [lookups, stream](const std::string& address) -> video::StreamResult {
    ++*lookups;
    EXPECT_EQ(address, kPage);
    return stream;
  }});
  // The lookup's answer is taken in only by `run_until_idle` below, so the slot is seen here while
  // it still waits.
  EXPECT_TRUE(slot().state.resolving());
  EXPECT_EQ(slot().media, (video::Source{video::Source::Url{kPage}})) << "the page, not the stream";
  app_.run_until_idle();
  ASSERT_TRUE(player()) << "the found stream opens";
  EXPECT_EQ(shell().media.streams.at(kPage), stream);
  ASSERT_TRUE(wait_for_player([](video::Player& p) { return p.status().ready(); }));

  // Away and back: opens at once from the cache.
  preview(other);
  host_window_->draw_frame();
  EXPECT_FALSE(shell().media.video) << "a note plays nothing";
  preview(id_);
  host_window_->draw_frame();
  // Nothing ran the pending work since the preview came back, so the player can only come from the
  // cached stream; the count of 1 confirms it.
  EXPECT_TRUE(player());
  EXPECT_EQ(*lookups, 1);
}

TEST_F(VideoStageTest, LateLookupOnlyFillsTheCache) {
  id_ = seed_item(records::ItemKind::Link, "Clip", kPage);
  const std::string other = seed_item(records::ItemKind::Link, "Other", "https://vimeo.com/123");
  start({.stream_url = [](const std::string& address) -> video::StreamResult {
    return "http://127.0.0.1:9/" + std::to_string(address.size()) + ".mp4";
  }});
  preview(other);  // before the first lookup came back
  host_window_->draw_frame();
  ASSERT_TRUE(slot().state.resolving());
  EXPECT_EQ(slot().item_id, other);
  // Lets both lookups finish. The first answer belongs to an item no longer shown: it is stored
  // under its page but must not touch the current slot.
  app_.run_until_idle();
  EXPECT_TRUE(shell().media.streams.contains(kPage));
  EXPECT_TRUE(shell().media.streams.contains("https://vimeo.com/123"));
  EXPECT_EQ(slot().item_id, other) << "the slot stays with the item shown";
}

TEST_F(VideoStageTest, LookupFailuresShowTheirMessageAndOfferTheBrowser) {
  struct Case {
    const char* name;
    video::StreamResult answer;
    std::string message;  // empty: the player fails on its own
  };
  // An error without text, together with a `find_yt_dlp` that finds nothing, becomes the notice
  // that yt-dlp is needed; an error with text is shown as it is. In the last row the lookup
  // succeeds and the player fails.
  const Case cases[] = {
      {"yt-dlp missing", video::StreamError{}, std::string(playback::kNeedsYtDlp)},
      {"yt-dlp failed", video::StreamError{"yt-dlp: no video here"}, "yt-dlp: no video here"},
      {"broken stream", std::string("http://127.0.0.1:9/broken.mp4"), ""},
  };
  id_ = seed_item(records::ItemKind::Link, "Clip", kPage);
  // Shared with the lookup closure, so each round can change the answer without installing the
  // tools again.
  auto answer = std::make_shared<video::StreamResult>(cases[0].answer);
  start({.stream_url = [answer](const std::string&) { return *answer; },
         .find_yt_dlp = []() -> std::optional<fs::path> { return std::nullopt; }});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Finishes the previous round's lookup first, so its late answer can't land in the cache after
    // it is cleared. Drawing with no preview then drops the old slot, and previewing again starts
    // a new lookup.
    app_.run_until_idle();
    preview(std::nullopt);
    host_window_->draw_frame();
    *answer = c.answer;
    entity_.update(app_, [](Shell& s, Shell::Cx&) { s.media.streams.clear(); });
    preview(id_);
    host_window_->draw_frame();
    app_.run_until_idle();
    if (c.message.empty()) {
      ASSERT_TRUE(wait_for_player([](video::Player& p) { return p.status().failed(); }));
    } else {
      ASSERT_TRUE(slot().state.failure());
      EXPECT_EQ(*slot().state.failure(), c.message);
    }
    host_window_->draw_frame();
    // Emptied each round so that exactly one opened address is expected: the item's page, not the
    // stream.
    app_.test_platform()->opened_urls.clear();
    host_window_->simulate_click(at("video-open-browser"));
    EXPECT_EQ(app_.test_platform()->opened_urls, std::vector<std::string>{kPage});
  }
}

}  // namespace
