#include "kit/video_player.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

#include "kit/stderr_file.h"
#include "kit/stderr_lines.h"
#include "kit/video_clip.h"
#include "support/env_guard.h"

namespace kit {
namespace {

class VideoPlayerTest : public ::testing::Test {
 protected:
  // One clip for the suite.
  static void SetUpTestSuite() {
    dir_ = new QTemporaryDir;
    clip_ = (dir_->path() + "/clip.mp4").toStdString();
    made_ = video_clip::make_mp4(clip_);
  }
  static void TearDownTestSuite() { delete dir_; }
  void SetUp() override { ASSERT_TRUE(made_) << "ffmpeg makes the test clip"; }
  std::unique_ptr<VideoPlayer> open_file(const std::string& path) {
    return VideoPlayer::open({.file = path}, /*with_sound=*/false);
  }
  // Opens `path` and runs `steps` on the player, which set it playing, until it shows a
  // picture. Qt 6.4's FFmpeg backend, now and then (once in many hundred opens, seen only on a
  // busy machine), loads a file and never hands over a picture; opened again, it plays. Null,
  // with a failure, when a fatal check in `steps` failed or nothing was shown twice in a row.
  std::unique_ptr<VideoPlayer> play_until_shown(const std::string& path,
                                                const std::function<void(VideoPlayer&)>& steps) {
    constexpr int kAttempts = 2;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
      auto player = open_file(path);
      if (!player) {
        ADD_FAILURE() << path << " does not open";
        return nullptr;
      }
      steps(*player);
      if (HasFatalFailure()) return nullptr;
      if (video_clip::wait_until([&] { return player->frames_seen() > 0; })) return player;
      std::printf("%s: no picture after loading (attempt %d; playing %d, at %.2f s)\n",
                  path.c_str(), attempt, player->playing(), player->position());
    }
    ADD_FAILURE() << path << ": no picture in " << kAttempts << " openings";
    return nullptr;
  }

  static inline QTemporaryDir* dir_ = nullptr;
  static inline std::string clip_;
  static inline bool made_ = false;
};

TEST_F(VideoPlayerTest, GeneratedClipLoadsPlaysPausesAndSeeks) {
  auto player = open_file(clip_);
  ASSERT_TRUE(player);
  EXPECT_TRUE(player->frame().isNull()) << "no frame before the first is decoded";
  EXPECT_FALSE(player->playing()) << "opened paused";
  ASSERT_TRUE(video_clip::wait_until([&] { return player->load() != VideoLoad::Loading; }));
  ASSERT_EQ(player->load(), VideoLoad::Ready) << player->error();
  EXPECT_NEAR(player->duration(), 1.0, 0.1);

  player->play();
  EXPECT_TRUE(player->playing());
  ASSERT_TRUE(video_clip::wait_until([&] { return player->frames_seen() > 0; }));
  const VideoFrame frame = player->frame();
  ASSERT_FALSE(frame.isNull());
  EXPECT_EQ(frame.width(), 320);
  EXPECT_EQ(frame.height(), 240);
  EXPECT_EQ(player->video_size(), (Size{320, 240}));

  player->pause();
  EXPECT_FALSE(player->playing());
  EXPECT_FALSE(player->frame().isNull()) << "the last frame stays while paused";

  player->seek(0.6);
  ASSERT_TRUE(video_clip::wait_until([&] { return std::abs(player->position() - 0.6) < 0.05; }));

  player->set_muted(true);
  EXPECT_TRUE(player->muted());
  player->set_muted(false);
  EXPECT_FALSE(player->muted());
}

// Every container a library accepts for video has a length and can be moved in, also those
// that give a length only for the whole file (Matroska, WebM).
TEST_F(VideoPlayerTest, EveryContainerHasALengthAndSeeks) {
  struct Case {
    const char* name;
    const char* video;
    const char* audio;
  } cases[] = {
      {"vp9.webm", "libvpx-vp9", "libopus"}, {"vp8.webm", "libvpx", "libvorbis"},
      {"h264.mkv", "libx264", "aac"},        {"h264.mov", "libx264", "aac"},
      {"h264.m4v", "libx264", "aac"},        {"mpeg4.avi", "mpeg4", "libmp3lame"},
  };
  constexpr int kSeconds = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir_->path() + "/" + c.name).toStdString();
    ASSERT_TRUE(video_clip::make_clip(path, c.video, c.audio, kSeconds));
    auto player = play_until_shown(path, [&](VideoPlayer& player) {
      player.seek(0.5);  // asked before it has loaded
      ASSERT_TRUE(video_clip::wait_until([&] { return player.load() != VideoLoad::Loading; }));
      ASSERT_EQ(player.load(), VideoLoad::Ready) << player.error();
      EXPECT_FALSE(player.copy_tool_missing());
      EXPECT_NEAR(player.duration(), kSeconds, 0.1);
      EXPECT_TRUE(video_clip::wait_until([&] { return std::abs(player.position() - 0.5) < 0.05; }))
          << player.position();
      player.seek(1.4);
      EXPECT_TRUE(video_clip::wait_until([&] { return std::abs(player.position() - 1.4) < 0.05; }))
          << player.position();
      player.play();
      EXPECT_TRUE(player.playing());
    });
    ASSERT_TRUE(player);
    EXPECT_EQ(player->video_size(), (Size{320, 240}));
  }
}

// Where ffmpeg is not installed a WebM file plays from itself, and the player tells its owner
// once, after `open` has returned.
TEST_F(VideoPlayerTest, WithoutTheCopyToolMatroskaPlaysFromItselfAndSaysSo) {
  const std::string path = (dir_->path() + "/alone.webm").toStdString();
  ASSERT_TRUE(video_clip::make_clip(path, "libvpx-vp9", "libopus"));
  QTemporaryDir no_tools;
  test_support::EnvGuard env;
  env.set("PATH", no_tools.path().toStdString());
  auto player = open_file(path);
  ASSERT_TRUE(player);
  int told = 0;
  player->on_copy_tool_missing([&] { ++told; });
  ASSERT_TRUE(video_clip::wait_until([&] { return told > 0; }));
  EXPECT_TRUE(player->copy_tool_missing());
  player->play();
  ASSERT_TRUE(video_clip::wait_until([&] { return player->frames_seen() > 0; })) << player->error();
  EXPECT_EQ(player->load(), VideoLoad::Ready);
  EXPECT_EQ(told, 1);
}

// Whatever way a file stores its pictures, the player shows them as ffmpeg decodes them: the
// formats the backend cannot show rightly (planar RGB came out as four grey copies side by
// side) are converted first.
TEST_F(VideoPlayerTest, EveryPixelFormatShowsItsPicture) {
  struct Case {
    const char* name;
    QStringList options;
  } cases[] = {
      {"yuv420p.mp4", {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"}},
      {"gbrp.webm", {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-pix_fmt", "gbrp"}},
      {"gbrp.mp4", {"-c:v", "libx264rgb", "-preset", "ultrafast"}},
      {"yuv444p.webm", {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-pix_fmt", "yuv444p"}},
      {"yuv422p.mp4", {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv422p"}},
      {"yuv444p.mp4", {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv444p"}},
      {"yuvj420p.mp4", {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuvj420p"}},
      {"yuv420p10.webm",
       {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-pix_fmt", "yuv420p10le"}},
      {"rgb24.mov", {"-c:v", "png"}},
      {"gray.mkv", {"-c:v", "ffv1", "-pix_fmt", "gray"}},
      {"nv12.mkv", {"-c:v", "rawvideo", "-pix_fmt", "nv12"}},
  };
  // Colour bars after lossy coding stay within a few levels of ffmpeg's own decoding.
  constexpr double kAlike = 12;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir_->path() + "/" + c.name).toStdString();
    ASSERT_TRUE(video_clip::make_silent_clip(path, c.options));
    const QImage expected = video_clip::first_frame(path);
    ASSERT_FALSE(expected.isNull());
    auto player = play_until_shown(path, [](VideoPlayer& player) {
      player.play();
      ASSERT_TRUE(video_clip::wait_until([&] { return player.load() != VideoLoad::Loading; }));
      ASSERT_EQ(player.load(), VideoLoad::Ready) << player.error();
    });
    ASSERT_TRUE(player);
    EXPECT_LT(video_clip::picture_distance(player->frame(), expected), kAlike);
  }
}

// A file in a format the player cannot show, that cannot be converted either (ffmpeg fails),
// is refused with the reason, and never shown.
TEST_F(VideoPlayerTest, AFormatThatCannotBeConvertedIsRefused) {
  const std::string path = (dir_->path() + "/gbrp-refused.webm").toStdString();
  ASSERT_TRUE(video_clip::make_silent_clip(
      path, {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-pix_fmt", "gbrp"}));
  // Stand-ins: ffprobe reads the format, ffmpeg fails.
  QTemporaryDir tools;
  const auto stand_in = [&](const QString& name, const QByteArray& script) {
    QFile f(tools.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(script);
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
  };
  stand_in("ffprobe", "#!/bin/sh\necho gbrp\n");
  stand_in("ffmpeg", "#!/bin/sh\nexit 1\n");
  const QByteArray path_before = qgetenv("PATH");
  qputenv("PATH", tools.path().toUtf8() + ":" + path_before);
  auto player = open_file(path);
  ASSERT_TRUE(player);
  player->play();
  const bool decided = video_clip::wait_until([&] { return player->load() != VideoLoad::Loading; });
  qputenv("PATH", path_before);
  ASSERT_TRUE(decided);
  EXPECT_EQ(player->load(), VideoLoad::Failed);
  EXPECT_NE(player->error().find("cannot be shown"), std::string::npos) << player->error();
  EXPECT_NE(player->error().find("gbrp"), std::string::npos) << player->error();
  EXPECT_EQ(player->frames_seen(), 0u);
}

// A clip red for its first second and green for its second.
bool make_red_then_green(const std::string& path) {
  return video_clip::make_silent_clip(
      path, {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"},
      "color=c=black:size=320x240:rate=25:duration=2,format=rgb24,"
      "geq=r='if(lt(T,1),255,0)':g='if(lt(T,1),0,255)':b=0");
}

// Whether the player's current picture is mostly red (or, with `green`, mostly green).
bool picture_is(const VideoPlayer& player, bool green) {
  const QImage frame = player.frame();
  if (frame.isNull()) return false;
  const QRgb p = frame.pixel(frame.width() / 2, frame.height() / 2);
  return green ? qGreen(p) > 160 && qRed(p) < 96 : qRed(p) > 160 && qGreen(p) < 96;
}

// Moving the play head of a paused or finished video shows the picture at its new place; the
// video stays paused.
TEST_F(VideoPlayerTest, SeekWhilePausedOrAfterTheEndShowsTheNewPicture) {
  const std::string path = (dir_->path() + "/red-green.mp4").toStdString();
  ASSERT_TRUE(make_red_then_green(path));
  auto player = open_file(path);
  ASSERT_TRUE(player);
  player->play();
  ASSERT_TRUE(video_clip::wait_until([&] { return picture_is(*player, false); }));
  player->pause();

  player->seek(1.5);
  EXPECT_TRUE(video_clip::wait_until([&] { return picture_is(*player, true); }))
      << "paused: the picture follows the play head";
  ASSERT_TRUE(video_clip::wait_until([&] { return !player->seeking(); }));
  EXPECT_FALSE(player->playing());
  EXPECT_NEAR(player->position(), 1.5, 0.1);
  player->seek(0.4);
  EXPECT_TRUE(video_clip::wait_until([&] { return picture_is(*player, false); }));
  ASSERT_TRUE(video_clip::wait_until([&] { return !player->seeking(); }));
  EXPECT_NEAR(player->position(), 0.4, 0.1);

  // Played to the end, then moved back.
  player->seek(1.8);
  player->play();
  ASSERT_TRUE(video_clip::wait_until([&] { return !player->playing(); }));
  ASSERT_TRUE(picture_is(*player, true));
  player->seek(0.5);
  EXPECT_TRUE(video_clip::wait_until([&] { return picture_is(*player, false); }))
      << "after the end: the picture follows the play head";
  ASSERT_TRUE(video_clip::wait_until([&] { return !player->seeking(); }));
  EXPECT_FALSE(player->playing());
  EXPECT_NEAR(player->position(), 0.5, 0.1);
}

TEST_F(VideoPlayerTest, WithSoundAskedPlaysAlsoWhereThereIsNoSoundOutput) {
  auto player = VideoPlayer::open({.file = clip_}, /*with_sound=*/true);
  ASSERT_TRUE(player);
  player->set_muted(true);
  player->play();
  ASSERT_TRUE(video_clip::wait_until([&] { return player->frames_seen() > 2; }));
  EXPECT_TRUE(player->muted());
}

// Opening a video tries every hardware decoder FFmpeg knows of, and FFmpeg and libvdpau print
// each one missing to standard error: those lines go to the application's handler instead.
TEST_F(VideoPlayerTest, WhatTheDecodersPrintWhileOpeningGoesToTheHandler) {
  std::vector<std::string> caught;
  set_stderr_line_handler([&](std::string_view line) { caught.emplace_back(line); });
  StderrFile stderr_file;
  auto player = open_file(clip_);
  ASSERT_TRUE(player);
  ASSERT_TRUE(video_clip::wait_until([&] { return player->load() != VideoLoad::Loading; }));
  EXPECT_EQ(player->load(), VideoLoad::Ready) << player->error();
  const std::string printed = stderr_file.text();
  set_stderr_line_handler({});
  for (const char* part : {"[AVHWDeviceContext", "VDPAU", "libcuda"}) {
    EXPECT_EQ(printed.find(part), std::string::npos) << part << " in:\n" << printed;
  }
}

TEST_F(VideoPlayerTest, UnplayableSourcesFail) {
  const std::string garbage = (dir_->path() + "/broken.mp4").toStdString();
  {
    QFile f(QString::fromStdString(garbage));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
  }
  for (const std::string& path : {(dir_->path() + "/missing.mp4").toStdString(), garbage}) {
    auto player = open_file(path);
    ASSERT_TRUE(player) << path;
    player->play();
    ASSERT_TRUE(video_clip::wait_until([&] { return player->load() != VideoLoad::Loading; }))
        << path;
    EXPECT_EQ(player->load(), VideoLoad::Failed) << path;
    EXPECT_TRUE(player->frame().isNull()) << path;
  }
}

TEST_F(VideoPlayerTest, TextThatMakesNoUrlOpensNothing) {
  struct Case {
    VideoLocation location;
    const char* why;
  };
  const Case cases[] = {
      {{.address = "http://exa mple.com/a video.mp4"}, "spaces in the host"},
      {{.address = "no scheme at all"}, "not an address"},
      {{.address = std::string("http://a.test/v\0.mp4", 20)}, "a NUL byte"},
      {{.file = ""}, "an empty path"},
  };
  for (const Case& c : cases) EXPECT_FALSE(VideoPlayer::open(c.location, false)) << c.why;
  EXPECT_TRUE(VideoPlayer::open({.address = "http://127.0.0.1:9/v.mp4"}, false));
}

}  // namespace
}  // namespace kit
