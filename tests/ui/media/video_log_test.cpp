// What a video's opening adds to the log: the lines of a missing hardware decoder or sound
// server only at debug level, a real failure's line as a warning.
#include "ui/media/video_log.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>
#include <QtGlobal>

#include "kit/stderr_lines.h"
#include "support/env_guard.h"
#include "ui/core/log_output.h"
#include "ui/desktop/qt_messages.h"

namespace {

// The log's lines while a video opens that prints what FFmpeg prints on a machine without
// hardware decoders and sound server, and a failure; under the log level `level`.
std::vector<std::string> log_of_a_video_opening(std::optional<std::string> level) {
  test_support::EnvGuard env;
  env.set("VELLORAN_LOG", level);
  core::setup_log_output();
  auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
  spdlog::default_logger()->sinks().push_back(sink);
  desktop::route_qt_messages();
  video::route_decoder_lines();

  qWarning("PulseAudioService: pa_context_connect() failed");
  kit::catch_stderr_lines([] {
    std::fputs("[AVHWDeviceContext @ 0x55] Cannot load libcuda.so.1\n", stderr);
    std::fputs("[AVHWDeviceContext @ 0x55] Could not dynamically load CUDA\n", stderr);
    std::fputs(
        "Failed to open VDPAU backend libvdpau_nvidia.so: cannot open shared object "
        "file: No such file or directory\n",
        stderr);
    std::fputs("[AVHWDeviceContext @ 0x56] VDPAU device creation on X11 display :0 failed.\n",
               stderr);
    std::fputs("[mov,mp4,m4a,3gp,3g2,mj2 @ 0x57] moov atom not found\n", stderr);
  });

  kit::set_stderr_line_handler({});
  qInstallMessageHandler(nullptr);
  std::vector<std::string> lines = sink->last_formatted();
  env.set("VELLORAN_LOG", std::nullopt);
  core::setup_log_output();
  return lines;
}

size_t count_with(const std::vector<std::string>& lines, const std::string& part) {
  return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.find(part) != std::string::npos;
  });
}

TEST(VideoLog, MissingDecodersAndSoundServerShowAtDebugLevelOnly) {
  struct Case {
    std::optional<std::string> level;
    size_t routine_lines;
  } cases[] = {{std::nullopt, 0}, {"info", 0}, {"debug", 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level.value_or("(unset)"));
    const std::vector<std::string> lines = log_of_a_video_opening(c.level);
    size_t routine = 0;
    for (const char* part : {"PulseAudioService", "libcuda", "dynamically load CUDA",
                             "VDPAU backend", "VDPAU device"}) {
      routine += count_with(lines, part);
    }
    EXPECT_EQ(routine, c.routine_lines);
    const size_t failure = count_with(lines, "moov atom not found");
    ASSERT_EQ(failure, 1u);
    EXPECT_EQ(count_with(lines, "warning"), 1u) << "the failure is a warning, and only it";
  }
}

}  // namespace
