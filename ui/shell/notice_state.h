// A library window's notice: the toast it shows (its text and whether it offers Undo), where
// the toast is between shown and gone, and the generation that lets only the newest toast's
// timer take it away. What the window shows wins from the model's busy notice first
// (shell_notices.cpp). Main thread only; times in milliseconds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace shell {

// How long a notice stays, with and without Undo, and how long it takes to leave.
inline constexpr double kToastMs = 2600;
inline constexpr double kUndoToastMs = 5000;
inline constexpr double kToastLeaveMs = 140;

enum class ToastPhase : uint8_t { Shown, Leaving, Hidden };

// The notice the window shows now: the model's busy notice (with its pulsing dot, without Undo)
// wins over a toast.
struct ShownNotice {
  std::string text;
  bool undo = false;
  bool busy = false;
  bool operator==(const ShownNotice&) const = default;
};

// The notice of a collection the window left because it went (`toast_gen` of that notice): a
// model notice that comes while it shows joins it, so that neither is lost, unless it is the
// model's own word of that deletion (`said`).
struct GoneNotice {
  std::string text;
  std::vector<std::string> said;
  uint64_t gen = 0;
};

struct NoticeState {
  std::string toast_text;
  bool toast_undo = false;
  ToastPhase toast_phase = ToastPhase::Hidden;
  uint64_t toast_gen = 0;  // raised by every toast; a timer of an older one leaves it be
  std::optional<GoneNotice> gone;
};

}  // namespace shell
