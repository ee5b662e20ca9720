/*
 * Keeps the state of the ring, shelf and launcher panels, the hot keys and the status item, and
 * works out ring slot positions and screen frames. The ring and shelf controllers change their own
 * fields and then notify observers, while the launcher lives as an application global made on
 * first use. Hot keys and the status item share one process-wide Platform, which is read and
 * written under its mutex.
 */
#include "ui/capture/system.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <set>

#include <QGuiApplication>
#include <QScreen>

#include "library/store.h"
#include "ui/desktop/autostart.h"
#include "ui/model/library_model.h"
#include "ui/core/log_target.h"

namespace ring {

namespace {
constexpr float kSlotPad = 38;
// Takes effect for radii under 38, since 2 * (38 + kSlotPad) is exactly 152.
constexpr float kMinRadialWidth = 152;
constexpr float kListRowHeight = 48;
}  // namespace

// Radial slots start at the top, a quarter turn back from angle zero. With 4 slots, radius 120 and
// scale 1, slot 0 is at (158, 38) and slot 1 at (278, 158). In a list only y depends on the index:
// slot 0 is at y 30, slot 1 at y 78.
kit::Point slot_center(const RingLayout& layout, size_t i) {
  const auto index = static_cast<float>(i);
  kit::Point p;
  if (layout.radial) {
    const float r = layout.radius;
    // At least one, so that a layout without slots does not divide by zero.
    const float n = static_cast<float>(std::max<size_t>(layout.slots, 1));
    const float angle = index * 2 * std::numbers::pi_v<float> / n - std::numbers::pi_v<float> / 2;
    p.x = std::max(2 * (r + kSlotPad), kMinRadialWidth) / 2 + r * std::cos(angle);
    p.y = r + kSlotPad + r * std::sin(angle);
  } else {
    p.x = layout.side ? 194.f : 30.f;
    p.y = (index + 0.5f) * kListRowHeight + 6;
  }
  return p * layout.scale;
}

// Picks the nearest slot centre with no limit on distance, so a point far outside the ring still
// hovers a slot. On a tie the lower index stays, and without slots nothing is hovered. Squared
// distances order the slots just as true ones would.
void RingView::aim(kit::Point point, kit::Context<RingView>& cx) {
  std::optional<size_t> nearest;
  float best = 0;
  for (size_t i = 0; i < layout.slots; ++i) {
    const kit::Point d = slot_center(layout, i) - point;
    const float dist = d.x * d.x + d.y * d.y;
    if (!nearest || dist < best) nearest = i, best = dist;
  }
  hovered = nearest;
  cx.notify();
}

std::optional<kit::Entity<RingController>> RingController::start(
    const kit::Entity<model::LibraryModel>& model, kit::App& app) {
  const size_t slots = model.read(app).library()->collections().size();
  auto view = app.new_entity<RingView>([&](kit::Context<RingView>&) {
    RingView v;
    // The count is taken once, at the start, and is at least one, so aim() has a slot to choose
    // even without collections.
    v.layout.slots = std::max<size_t>(slots, 1);
    return v;
  });
  return app.new_entity<RingController>([&](kit::Context<RingController>&) {
    return RingController{view, std::nullopt};
  });
}

void RingController::show(kit::Point at, kit::Context<RingController>& cx) {
  shown_at = at;
  cx.notify();
}

}  // namespace ring

namespace shelf {

std::optional<kit::Entity<ShelfController>> ShelfController::start(
    const kit::Entity<model::LibraryModel>&, kit::App& app) {
  return app.new_entity<ShelfController>(
      [](kit::Context<ShelfController>&) { return ShelfController{}; });
}

void ShelfController::show(bool focus_search, kit::Context<ShelfController>& cx) {
  shown = true;
  search_focused = focus_search;
  cx.notify();
}

// The page is kept, so the next show() comes back to it.
void ShelfController::hide(kit::Context<ShelfController>& cx) {
  shown = false;
  search_focused = false;
  cx.notify();
}

namespace {
std::string lower(std::string text) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF, which bytes of UTF-8 text can be where char is signed.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}
}  // namespace

// The two fixed names are tried first, so a collection called "Inbox" cannot be reached by name.
// Among live collections of the same name the first wins. An unknown name, or no library handle,
// leaves the page unchanged and notifies nobody.
void ShelfController::open_named(const std::string& name, kit::Context<ShelfController>& cx) {
  const std::string word = lower(name);
  if (word == "inbox" || word == "downloads") {
    page = word;
    cx.notify();
    return;
  }
  auto* handle = cx.app().try_global<model::LibraryHandle>();
  if (!handle) return;
  for (const auto& c : handle->model.read(cx.app()).library()->collections()) {
    if (c.live() && c.name == name) {
      page = "collection:" + c.id;
      cx.notify();
      return;
    }
  }
}

}  // namespace shelf

namespace launcher {

void LauncherPanel::toggle(kit::App& app) {
  if (!app.has_global<LauncherPanel>()) app.set_global(LauncherPanel{});
  app.update_global<LauncherPanel>([](LauncherPanel& panel, kit::App&) {
    panel.open = !panel.open;
    // Cleared on closing, and set_query() ignores a closed panel, so each opening by toggle()
    // starts with an empty query.
    if (!panel.open) panel.query.clear();
  });
}

void LauncherPanel::set_query(const std::string& text, kit::App& app) {
  if (!app.has_global<LauncherPanel>() || !app.global<LauncherPanel>().open) return;
  app.update_global<LauncherPanel>([&](LauncherPanel& panel, kit::App&) { panel.query = text; });
}

}  // namespace launcher

namespace macos {

namespace {

struct Platform {
  std::mutex mutex;
  std::set<uint32_t> registered;
  std::set<uint32_t> refused;
  std::optional<channel::Sender<StatusChoice>> status_sender;
  bool status_shown = false;
};

Platform& platform() {
  static Platform p;
  return p;
}

auto logger() {
  return lib::log_target("velloran::macos");
}

}  // namespace

std::optional<channel::Receiver<uint32_t>> hotkey_events() {
  // This desktop offers no global hot-key service yet, so the handler is never installed.
  return std::nullopt;
}

bool register_hotkey(uint32_t id, uint32_t key_code, uint32_t modifiers) {
  std::lock_guard lock(platform().mutex);
  // Erased before the refusal is checked, so a refused call also loses the id's earlier
  // registration. The key and modifiers are only logged, not stored.
  platform().registered.erase(id);
  if (platform().refused.count(id)) {
    logger()->warn("hotkeys: {}/{} is taken ({})", key_code, modifiers, -9878);
    return false;
  }
  platform().registered.insert(id);
  return true;
}

void unregister_hotkey(uint32_t id) {
  std::lock_guard lock(platform().mutex);
  platform().registered.erase(id);
}

std::vector<uint32_t> registered_hotkeys() {
  std::lock_guard lock(platform().mutex);
  return {platform().registered.begin(), platform().registered.end()};
}

// Replaces the whole refused set. Ids already registered stay so until register_hotkey() is called
// for them again.
void set_refused_hotkeys_for_testing(std::vector<uint32_t> ids) {
  std::lock_guard lock(platform().mutex);
  platform().refused = {ids.begin(), ids.end()};
}

channel::Receiver<StatusChoice> status_item_events() {
  auto [sender, receiver] = channel::unbounded<StatusChoice>();
  std::lock_guard lock(platform().mutex);
  // Closing the old channel lets its receiver finish: a waiting recv() resolves to nothing, and
  // queued choices can still be drained first. Without this a waiting recv() would never resolve.
  if (platform().status_sender) platform().status_sender->close();
  platform().status_sender = std::move(sender);
  return receiver;
}

// True means the choice was handed to the channel; it may still be queued there until the receiver
// asks for it.
bool pick_status_choice(StatusChoice choice) {
  std::lock_guard lock(platform().mutex);
  if (!platform().status_sender) return false;
  platform().status_sender->send(choice);
  return true;
}

void show_status_item(bool shown) {
  std::lock_guard lock(platform().mutex);
  platform().status_shown = shown;
}

bool status_item_shown() {
  std::lock_guard lock(platform().mutex);
  return platform().status_shown;
}

util::Status set_launch_at_login(bool on) {
  return desktop::set_launch_at_login(on);
}

std::vector<ScreenFrames> screens() {
  std::vector<ScreenFrames> out;
  const auto list = QGuiApplication::screens();
  if (list.isEmpty()) return out;
  // Points from the bottom of the first screen upwards.
  const QRect first = list.front()->geometry();
  // QRect::bottom() is the last row inside the rectangle, hence the + 1. With a first screen 1080
  // high at y 0, an available area at y 0 and 1040 high gets a bottom of 40, and a 1080-high
  // screen placed directly below gets -1080.
  auto flip = [&](const QRect& r) {
    const float bottom_up = static_cast<float>(first.bottom() + 1 - (r.y() + r.height()));
    return kit::Bounds{{static_cast<float>(r.x()), bottom_up},
                       {static_cast<float>(r.width()), static_cast<float>(r.height())}};
  };
  for (QScreen* s : list) out.push_back({flip(s->geometry()), flip(s->availableGeometry())});
  return out;
}

void set_reports_key(kit::Window&, bool) {
  // Windows here take the keyboard in the ordinary way.
}

void set_high_frame_rate(kit::Window&, bool) {
  // kit paints at the screen's own rate.
}

}  // namespace macos
