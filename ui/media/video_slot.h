// The video of the previewed item: which item it plays and whether its scrubber is held.
#pragma once

#include <string>

namespace playback {

struct VideoSlot {
  std::string item_id;
  bool scrubbing = false;
};

}  // namespace playback
