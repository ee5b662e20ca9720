#include "ui/core/log_noise.h"

#include <algorithm>
#include <array>

namespace core {

namespace {

struct RoutineLine {
  std::string_view target;
  std::string_view text;  // a part of the line; FFmpeg's lines start with their context's address
};

// Why each is routine:
constexpr std::array kRoutineLines = {
    // Qt Multimedia looks for sound devices through PulseAudio; without a sound server (a
    // machine without sound, a remote session) videos play silently.
    RoutineLine{"qt", "PulseAudioService: pa_context_connect() failed"},
    // Qt's FFmpeg backend tries every hardware decoder FFmpeg was built with when a video opens
    // and decodes in software when none is there. VDPAU without its driver (libvdpau's own line,
    // then FFmpeg's), or without an X11 display (offscreen, Wayland):
    RoutineLine{kMediaLogTarget, "Failed to open VDPAU backend "},
    RoutineLine{kMediaLogTarget, "VDPAU device creation on X11 display "},
    RoutineLine{kMediaLogTarget, "Cannot open the X11 display "},
    // CUDA without NVIDIA's driver:
    RoutineLine{kMediaLogTarget, "Cannot load libcuda.so"},
    RoutineLine{kMediaLogTarget, "Could not dynamically load CUDA"},
    // VA-API without a driver for the graphics card (libva's line, then FFmpeg's):
    RoutineLine{kMediaLogTarget, "libva error: vaGetDriverNameByIndex() failed"},
    RoutineLine{kMediaLogTarget, "Failed to initialise VAAPI connection: "},
};

}  // namespace

bool is_routine_line(std::string_view target, std::string_view line) {
  return std::any_of(kRoutineLines.begin(), kRoutineLines.end(), [&](const RoutineLine& known) {
    return known.target == target && line.find(known.text) != std::string_view::npos;
  });
}

}  // namespace core
