/*
 * Grabs keys on the X root window and turns their presses into ids on a channel. Registration
 * resolves a key symbol to a keycode, grabs it once per lock-key combination and records it; the
 * event filter later matches each press against those records and sends the id. Both sides share
 * one process-wide state behind a mutex that isn't recursive, so functions that take it must not
 * be called with it held. Presses reach a receiver only after `hotkey_events` has installed the
 * filter.
 */
#include "ui/desktop/hotkeys.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>

#include <xcb/xcb.h>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include "kit/input.h"
#include "ui/desktop/x11.h"

// Xlib last: its macros (None, Status, Bool) would clash with the headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace desktop {

namespace {

// The X error of a key another client has grabbed.
constexpr int kBadAccess = 10;
// The modifiers that take part in a hot key; the others (locks, Mod3, Mod5) are ignored.
constexpr uint32_t kHotkeyModifiers = kModShift | kModControl | kModAlt | kModSuper;

// Holds the keycode rather than the key symbol, because the keycode is what a press event carries.
struct Registration {
  uint32_t id;
  uint32_t keycode;  // 0 off X11
  uint32_t modifiers;
};

struct HotkeyState {
  std::mutex mutex;
  std::optional<channel::Sender<uint32_t>> sender;
  bool handler_installed = false;
  // The native event filter that turns key presses into ids: installed once, kept for the
  // process, as the grabs are.
  std::unique_ptr<QAbstractNativeEventFilter> filter;
  // Ids are unique here, since registering an id first drops its earlier entry.
  std::vector<Registration> registrations;
  std::set<uint32_t> refused;
};

HotkeyState& state() {
  static HotkeyState s;
  return s;
}

auto logger() {
  return core::log_target("velloran::desktop");
}

// The bit for Num Lock depends on the keyboard mapping, so it is asked of the server; 0 when there
// is no display or no such key.
uint32_t num_lock_mask() {
  _XDisplay* display = desktop::qt_display();
  return display ? XkbKeysymToModifiers(display, XK_Num_Lock) : 0;
}

// The modifier sets grabbed for one key: as given, and with Caps Lock, Num Lock or both.
std::vector<uint16_t> lock_variants(uint32_t modifiers) {
  const uint32_t num_lock = num_lock_mask();
  // X matches a grab's modifiers exactly, hence one grab per lock state. Shift+Super is 65; with
  // Num Lock on bit 16 the sets are 65, 67, 81 and 83. When the Num Lock mask is 0 the set folds
  // the duplicates, leaving 65 and 67.
  std::set<uint32_t> sets{modifiers, modifiers | LockMask, modifiers | num_lock,
                          modifiers | LockMask | num_lock};
  return {sets.begin(), sets.end()};
}

void ungrab(const Registration& r) {
  xcb_connection_t* c = desktop::qt_connection();
  // Keycode 0 means any key to the X server, so passing it on would release more than this
  // registration.
  if (!c || r.keycode == 0) return;
  for (uint16_t mods : lock_variants(r.modifiers)) {
    xcb_ungrab_key(c, static_cast<xcb_keycode_t>(r.keycode), desktop::root_window(), mods);
  }
  // No reply is awaited here, so the flush is what gets the requests sent.
  xcb_flush(c);
}

// Grabs every lock variant; on the first refusal undoes the others and gives the X error.
int grab(uint32_t keycode, uint32_t modifiers) {
  xcb_connection_t* c = desktop::qt_connection();
  const uint32_t root = desktop::root_window();
  std::vector<xcb_void_cookie_t> cookies;
  for (uint16_t mods : lock_variants(modifiers)) {
    cookies.push_back(xcb_grab_key_checked(c, 1, root, mods, static_cast<xcb_keycode_t>(keycode),
                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  }
  int error = 0;
  // All grabs are sent before the first check waits for the server. Every cookie is checked even
  // after a failure, as each error must be freed; the first code is kept.
  for (const xcb_void_cookie_t& cookie : cookies) {
    if (xcb_generic_error_t* e = xcb_request_check(c, cookie)) {
      if (error == 0) error = e->error_code;
      free(e);
    }
  }
  // Variants that did succeed would otherwise keep taking the key. The id plays no part in
  // `ungrab`.
  if (error != 0) ungrab({0, keycode, modifiers});
  return error;
}

// Turns key presses of grabbed keys on the root window into ids on the channel.
class HotkeyFilter final : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS) return false;
    auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
    if (press->event != desktop::root_window()) return false;
    std::optional<uint32_t> id;
    std::optional<channel::Sender<uint32_t>> sender;
    {
      std::lock_guard lock(state().mutex);
      for (const Registration& r : state().registrations) {
        // Masking drops the lock bits: a press with state 83 (Shift, Super, Caps Lock, Num Lock on
        // 16) gives 65 and matches Shift+Super.
        if (r.keycode == press->detail && (press->state & kHotkeyModifiers) == r.modifiers) {
          id = r.id;
        }
      }
      // Copied so that the send below runs with the mutex released.
      sender = state().sender;
    }
    if (!id || !sender) return false;
    sender->send(*id);
    return true;
  }
};

// Says which key the X server refused, by the name the Shortcuts page gives it, and why.
void log_refusal(const HotkeyKeys& keys, int error) {
  if (error == kBadAccess) {
    logger()->warn("hotkeys: {} is taken by another program", keys_text(keys));
  } else {
    logger()->warn("hotkeys: could not grab {} (X error {})", keys_text(keys), error);
  }
}

}  // namespace

bool hotkeys_available() {
  return desktop::on_x11();
}

std::optional<channel::Receiver<uint32_t>> hotkey_events() {
  if (!desktop::on_x11()) {
    desktop::log_unavailable_once(
        "hotkeys: global hot keys need an X11 session; none on this desktop");
    return std::nullopt;
  }
  std::lock_guard lock(state().mutex);
  // A second call leaves the first receiver connected.
  if (state().handler_installed) return std::nullopt;
  auto [sender, receiver] = channel::unbounded<uint32_t>();
  state().filter = std::make_unique<HotkeyFilter>();
  QCoreApplication::instance()->installNativeEventFilter(state().filter.get());
  state().handler_installed = true;
  state().sender = std::move(sender);
  return std::move(receiver);
}

std::optional<channel::Receiver<uint32_t>> hotkey_events_for_testing() {
  // `hotkey_events` has released the mutex by the time it returns, so it can be locked again
  // below. The filter stays installed; only the sender is replaced.
  if (auto first = hotkey_events()) return first;
  if (!desktop::on_x11()) return std::nullopt;
  std::lock_guard lock(state().mutex);
  auto [sender, receiver] = channel::unbounded<uint32_t>();
  state().sender = std::move(sender);
  return std::move(receiver);
}

bool register_hotkey(uint32_t id, uint32_t key, uint32_t modifiers) {
  // Runs before the mutex is taken, as it locks it itself. The old registration is gone even if
  // the new grab fails.
  unregister_hotkey(id);
  {
    std::lock_guard lock(state().mutex);
    if (state().refused.count(id)) {
      log_refusal({key, modifiers}, kBadAccess);
      return false;
    }
  }
  uint32_t keycode = 0;
  // Without an X display the keycode stays 0 and the registration is recorded without a grab.
  if (_XDisplay* display = desktop::qt_display()) {
    keycode = XKeysymToKeycode(display, key);
    if (keycode == 0) {
      logger()->warn("hotkeys: {} has no key on this keyboard", keys_text({key, modifiers}));
      return false;
    }
    const int error = grab(keycode, modifiers);
    if (error != 0) {
      log_refusal({key, modifiers}, error);
      return false;
    }
  }
  std::lock_guard lock(state().mutex);
  // Stored with the same mask the filter applies to a press, or the two would never compare equal.
  state().registrations.push_back({id, keycode, modifiers & kHotkeyModifiers});
  return true;
}

void unregister_hotkey(uint32_t id) {
  std::vector<Registration> dropped;
  {
    std::lock_guard lock(state().mutex);
    auto& list = state().registrations;
    for (auto it = list.begin(); it != list.end();) {
      if (it->id == id) {
        dropped.push_back(*it);
        it = list.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Works on copies, so the X requests are made after the mutex is released.
  for (const Registration& r : dropped) ungrab(r);
}

std::string keys_text(const HotkeyKeys& keys) {
  kit::Keystroke keystroke;
  keystroke.modifiers.control = (keys.modifiers & kModControl) != 0;
  keystroke.modifiers.alt = (keys.modifiers & kModAlt) != 0;
  keystroke.modifiers.shift = (keys.modifiers & kModShift) != 0;
  keystroke.modifiers.meta = (keys.modifiers & kModSuper) != 0;
  // Relies on the symbol being the character itself: 0x6b becomes "k".
  keystroke.key = std::string(1, static_cast<char>(keys.key));
  return keystroke.display();
}

bool hotkeys_grabbed() {
  std::lock_guard lock(state().mutex);
  return std::any_of(state().registrations.begin(), state().registrations.end(),
                     [](const Registration& r) { return r.keycode != 0; });
}

std::vector<uint32_t> registered_hotkeys() {
  std::lock_guard lock(state().mutex);
  std::vector<uint32_t> ids;
  for (const Registration& r : state().registrations) ids.push_back(r.id);
  return ids;
}

void set_refused_hotkeys_for_testing(std::vector<uint32_t> ids) {
  std::lock_guard lock(state().mutex);
  state().refused = {ids.begin(), ids.end()};
}

}  // namespace desktop
