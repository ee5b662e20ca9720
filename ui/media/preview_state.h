// A library window's preview as the window remembers it: the previewed item and the direction it
// was stepped in, the preview's slide, the open or close transition, the paging strip, the swipe
// and wheel that page it, the video slot, and what the stage and its pictures were last drawn
// with. The Shell holds one; the preview's files (ui/media/preview_*.cpp, video_*.cpp and
// ui/overlays/preview_*.cpp) read and change it. Main thread only; sizes logical px, times ms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/clock.h"
#include "kit/geometry.h"
#include "kit/scroll.h"
#include "library/records.h"
#include "ui/media/preview_fx.h"
#include "ui/media/preview_strip.h"
#include "ui/media/video_slot.h"
#include "ui/widgets/slide.h"

namespace media {

inline constexpr double kPreviewSlideMs = 180;

// The swipe over the preview, and the wheel steps that page it.
enum class SwipePhase : uint8_t { Idle, Deciding, Paging, Ignoring };
struct Swipe {
  SwipePhase phase = SwipePhase::Idle;
  kit::Point delta;  // accumulated while deciding
  std::optional<kit::Instant> quiet_until;
};
struct WheelSteps {
  std::optional<kit::Instant> last;
  kit::Point delta;
  bool locked = false;
};

// What the window layout remembers about the previewed item; reset whenever no preview shows.
struct PreviewCaches {
  // The window layout's copy of the previewed id (the remembered stage id).
  std::optional<std::string> remembered_stage_id;
};

// The preview overlay's memory of its stage: the item it was laid out for, its pictures and the
// frame's morph between items (sizes logical px).
struct PreviewStage {
  std::optional<std::string> staged_id;
  std::optional<std::string> picture;           // the staged item's thumbnail
  std::optional<std::string> previous_picture;  // the outgoing thumbnail of a morph
  std::optional<std::string> large_picture;
  std::optional<kit::Instant> morph_start;
  kit::Size from;
  kit::Size to;
  uint64_t generation = 0;  // item changes since the preview opened
};

// The open or close transition as the preview overlay sees it: none, a flying picture that hides
// the stage, or a fade of the stage; the chrome's opacity during it.
struct PreviewTransition {
  enum class Phase : uint8_t { None, Flying, Fading };
  Phase phase = Phase::None;
  float stage_fade = 1;
  float chrome_fade = 1;
};

// The strip as the chrome sees it while it moves: the route's items, the position and motion.
struct StripInfo {
  const std::vector<records::ItemPtr>* items = nullptr;  // the chrome's caller keeps it
  float position = 0;
  float motion = 0;
};

struct PreviewState {
  std::optional<std::string> preview;  // the previewed item
  float step_direction = 1;            // the last step: 1 forward, -1 back
  widgets::Slide preview_slide;
  uint64_t preview_slide_gen = 0;
  bool no_preview_seen = true;  // the last frame showed no preview; a change starts a slide
  std::optional<kit::Instant> preview_slide_end;
  // The open or close transition, the paging strip, and the swipe and wheel that page it.
  std::optional<preview_fx::PreviewFx> preview_fx;
  std::optional<preview_strip::StripState> strip;
  Swipe swipe;
  WheelSteps wheel;
  std::optional<playback::VideoSlot> video;
  std::unordered_map<std::string, std::string> streams;  // page address → stream address
  PreviewCaches preview_caches;
  // Picture path → item id: drawn in the last frame, and in the frame being drawn.
  std::unordered_map<std::string, std::string> pictures_last;
  std::unordered_map<std::string, std::string> pictures_now;
  // Preview overlay: what the stage showed last, the large picture drawn in this frame and the
  // last, the dock's recorded size, and the item the preview was opened on.
  PreviewStage preview_stage;
  std::optional<std::string> large_picture_now;
  std::optional<std::string> large_picture_last;
  kit::Cell<kit::Size> dock_size;
  std::optional<std::string> opened_on;
};

}  // namespace media
