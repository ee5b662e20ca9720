// The system-wide parts that live outside the library windows, as far as this desktop has them
// yet: the drop ring, shelf and launcher panels, global hot keys, the status item, launch at
// login and the screens. The panels, hot keys and status item only keep their state for now;
// nothing of theirs shows on screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/app.h"
#include "kit/executor.h"
#include "kit/geometry.h"
#include "library/util/error.h"

namespace model {
class LibraryModel;
}

namespace channel {

template <class T>
struct State {
  std::deque<T> queued;
  std::optional<kit::Promise<std::optional<T>>> waiting;
  bool closed = false;
};

// The receiving end of an unbounded main-thread channel.
template <class T>
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<State<T>> state) : state_(std::move(state)) {}
  // The next value; nothing once the channel is closed and drained.
  kit::Future<std::optional<T>> recv() {
    kit::Promise<std::optional<T>> promise;
    auto future = promise.future();
    if (!state_->queued.empty()) {
      promise.resolve(std::move(state_->queued.front()));
      state_->queued.pop_front();
    } else if (state_->closed) {
      promise.resolve(std::nullopt);
    } else {
      state_->waiting = std::move(promise);
    }
    return future;
  }

 private:
  std::shared_ptr<State<T>> state_;
};

// The sending end; send and close on the main thread.
template <class T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<State<T>> state) : state_(std::move(state)) {}
  void send(T value) {
    if (state_->closed) return;
    if (state_->waiting) {
      auto promise = std::move(*state_->waiting);
      state_->waiting.reset();
      promise.resolve(std::optional<T>(std::move(value)));
    } else {
      state_->queued.push_back(std::move(value));
    }
  }
  void close() {
    state_->closed = true;
    if (state_->waiting) {
      auto promise = std::move(*state_->waiting);
      state_->waiting.reset();
      promise.resolve(std::nullopt);
    }
  }

 private:
  std::shared_ptr<State<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> unbounded() {
  auto state = std::make_shared<State<T>>();
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace channel

namespace ring {

// How the ring lays out its slots.
struct RingLayout {
  bool radial = true;
  float radius = 120;
  size_t slots = 0;
  bool side = false;  // the list stands on the right of the pointer
  float scale = 1;
};

// The ring's view: its layout and the slot under the pointer.
struct RingView {
  RingLayout layout;
  std::optional<size_t> hovered;

  size_t slot_count() const { return layout.slots; }
  // Makes the slot under `point` (panel coordinates) the hovered one.
  void aim(kit::Point point, kit::Context<RingView>& cx);
};

// The centre of slot `i` in the ring panel's coordinates, multiplied by the layout's scale.
kit::Point slot_center(const RingLayout& layout, size_t i);

struct RingController {
  kit::Entity<RingView> view;
  std::optional<kit::Point> shown_at;

  // The ring's controller; nothing when its panel cannot be made.
  static std::optional<kit::Entity<RingController>> start(
      const kit::Entity<model::LibraryModel>& model, kit::App& app);
  // Opens the ring at a point in screen coordinates.
  void show(kit::Point at, kit::Context<RingController>& cx);
};

}  // namespace ring

namespace shelf {

struct ShelfController {
  bool shown = false;
  bool search_focused = false;
  std::string page = "inbox";

  static std::optional<kit::Entity<ShelfController>> start(
      const kit::Entity<model::LibraryModel>& model, kit::App& app);
  void show(bool focus_search, kit::Context<ShelfController>& cx);
  void hide(kit::Context<ShelfController>& cx);
  // "inbox", "downloads" (either in any case) or a collection of exactly that name.
  void open_named(const std::string& name, kit::Context<ShelfController>& cx);
};

}  // namespace shelf

namespace launcher {

// The launcher panel: open or not, and its query.
struct LauncherPanel {
  bool open = false;
  std::string query;

  // Opens the panel, or closes it when it is open.
  static void toggle(kit::App& app);
  static void set_query(const std::string& text, kit::App& app);
};

}  // namespace launcher

namespace macos {

// The ids of system-wide hot keys; only these reach the receiver.
inline constexpr uint32_t kHotkeySignature = 0x76'6c'72'6e;  // "vlrn"

// On the first call, the receiver of pressed hot-key ids; nothing on later calls, and nothing
// while this desktop offers no global hot keys.
std::optional<channel::Receiver<uint32_t>> hotkey_events();
// Drops any registration of `id`, then registers the key; false when the system refuses it.
bool register_hotkey(uint32_t id, uint32_t key_code, uint32_t modifiers);
void unregister_hotkey(uint32_t id);
// The ids registered now, in no order (for tests).
std::vector<uint32_t> registered_hotkeys();
// Ids that the system refuses, standing in for another application that holds them (tests).
void set_refused_hotkeys_for_testing(std::vector<uint32_t> ids);

// The status menu's choices: 0 library, 1 launcher, 2 shelf, 3 screenshot, 4 settings, 5 quit.
using StatusChoice = uint8_t;
// A new channel of picked status-menu entries; its sender replaces any earlier one.
channel::Receiver<StatusChoice> status_item_events();
// Sends a choice as the status menu would; false when no receiver was asked for.
bool pick_status_choice(StatusChoice choice);
void show_status_item(bool shown);
bool status_item_shown();

// Writes or removes the autostart entry of the running program.
util::Status set_launch_at_login(bool on);

struct ScreenFrames {
  kit::Bounds frame;
  kit::Bounds visible;
};
// Each screen's frame and visible frame in points, origin bottom left; the first screen first.
std::vector<ScreenFrames> screens();

void set_reports_key(kit::Window& window, bool on);
void set_high_frame_rate(kit::Window& window, bool on);

}  // namespace macos
