// Rolling header text: when the text shown under an element id changes, only the characters that
// changed roll (the old ones slide a line away, fade and blur; the new ones come in from the
// other side with a slight overshoot), the shared start stays, the shared end slides sideways
// and the width eases to the new text's. Each window keeps its own registry of texts and rolls
// (`Rolls`), so two windows showing one id never take each other's texts. Main thread only;
// times are milliseconds.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "kit/clock.h"
#include "kit/element.h"

namespace roll_text {

inline constexpr double kRollMs = 620;     // a roll's whole life
inline constexpr double kWidthMs = 200;    // the width and the shared end's slide
inline constexpr double kStaggerMs = 60;   // the last changed character starts this much later
inline constexpr float kBlurFactor = 0.22f;  // blur radius at most this × font size
// Idle entries are discarded once the registry holds this many.
inline constexpr size_t kRegistryLimit = 64;

// The spring of the roll: 0 at τ ≤ 0, overshooting 1 a little before settling.
float spring(double tau_ms);

// A running roll: from the previous text to the new one.
struct Roll {
  kit::Instant start;
  std::string from;
  std::string to;
  float direction = 1;
};

// The id's running roll, for tests: its from and to texts, or nothing.
struct RollView {
  std::string from;
  std::string to;
  float direction = 1;
};

// One window's rolling texts: the last text shown under each element id and its running roll.
class Rolls {
 public:
  // The element showing `text` under `id`: plain text, or the roll from the id's previous text
  // while one runs. `still` (animations off) shows the new text at once; `direction` below 0
  // rolls upwards, else downwards. `now` is the frame's time.
  kit::Element roll_text(const std::string& id, std::shared_ptr<const std::string> text, bool still,
                         float direction, kit::Instant now);
  // Forgets the id's text: the next text shown under it starts without a roll.
  void forget(const std::string& id) { entries_.erase(id); }
  bool holds(const std::string& id) const { return entries_.contains(id); }
  // The text last shown under the id, or nothing.
  std::optional<std::string> current(const std::string& id) const;
  std::optional<RollView> running_roll(const std::string& id, kit::Instant now) const;

 private:
  struct Entry {
    std::string current;
    std::optional<Roll> roll;
  };
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace roll_text
