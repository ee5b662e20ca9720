/*
 * Runs a table of logged lines through is_routine_line, which judges a line by its target and its
 * text together. The PulseAudio connect failure shows this: it is routine from "qt" but not from
 * "ffmpeg".
 */
#include "ui/core/log_noise.h"

#include <gtest/gtest.h>

namespace {

// The addresses in the bracketed prefixes differ between rows, so a match cannot hang on one of
// them. The false rows guard the other side, where a decoding error or a missing moov atom must
// not pass as routine.
TEST(LogNoise, KnownRoutineLinesOnly) {
  struct Case {
    const char* target;
    const char* line;
    bool routine;
  } cases[] = {
      {"qt", "PulseAudioService: pa_context_connect() failed", true},
      {"ffmpeg",
       "Failed to open VDPAU backend libvdpau_nvidia.so: cannot open shared object file: No "
       "such file or directory",
       true},
      {"ffmpeg",
       "[AVHWDeviceContext @ 0x562050da88c0] VDPAU device creation on X11 display :71 "
       "failed.",
       true},
      {"ffmpeg", "[AVHWDeviceContext @ 0x55faf8853b40] Cannot open the X11 display .", true},
      {"ffmpeg", "[AVHWDeviceContext @ 0x562050d7d7c0] Cannot load libcuda.so.1", true},
      {"ffmpeg", "[AVHWDeviceContext @ 0x562050d7d7c0] Could not dynamically load CUDA", true},
      {"ffmpeg",
       "[AVHWDeviceContext @ 0x55d1] Failed to initialise VAAPI connection: -1 "
       "(unknown libva error).",
       true},
      // Real failures, and routine texts under another target:
      {"ffmpeg", "[mov,mp4,m4a,3gp,3g2,mj2 @ 0x55d1] moov atom not found", false},
      {"ffmpeg", "[h264 @ 0x55d1] error while decoding MB 3 4, bytestream -7", false},
      {"qt", "PulseAudioService: pa_stream_new() failed", false},
      {"qt", "QFont::setPointSizeF: Point size <= 0 (0.000000), must be greater than 0", false},
      {"ffmpeg", "PulseAudioService: pa_context_connect() failed", false},
      {"qt.multimedia.ffmpeg", "Cannot load libcuda.so.1", false},
  };
  for (const Case& c : cases) {
    // Names the row in a failure, since the expectation alone would not tell which line was
    // misjudged.
    SCOPED_TRACE(std::string(c.target) + ": " + c.line);
    EXPECT_EQ(core::is_routine_line(c.target, c.line), c.routine);
  }
}

}  // namespace
