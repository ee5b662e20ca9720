/*
 * Watches the left button, pointer motion, modifiers and the start of drags across the whole
 * desktop, over an X connection separate from Qt's. A single watcher is opened on first use; its
 * events are handled when the socket wakes the event loop or when the drag count is asked for, and
 * go out to the subscribers' channels. A left press records the drag count, the window class and
 * whether the window is the application's own, and this record stands until the next press.
 * Nothing here is locked, so the calls belong on the thread whose event loop serves the
 * connection.
 */
#include "ui/desktop/global_mouse.h"

#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include <QGuiApplication>
#include <QSocketNotifier>

#include "kit/screen.h"
#include "library/util/unicode.h"
#include "ui/desktop/x11.h"

// Xlib last: its macros (None, Status, Bool) would clash with the headers above.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xfixes.h>

namespace desktop {

namespace {

// WM_CLASS classes of the browsers the rail's browsers-only filter knows.
constexpr std::array<std::string_view, 15> kBrowserClasses = {
    "firefox",
    "firefox-esr",
    "firefoxdeveloperedition",
    "firefox-nightly",
    "chromium",
    "chromium-browser",
    "google-chrome",
    "google-chrome-unstable",
    "brave-browser",
    "microsoft-edge",
    "opera",
    "vivaldi-stable",
    "org.gnome.epiphany",
    "librewolf",
    "falkon",
};

constexpr int kLeftButton = 1;
// How deep the pointer is followed into nested windows at most.
constexpr int kMaxWindowDepth = 8;

// Xlib's default handler ends the process on a protocol error; with this one the request just
// fails and its caller sees that.
int ignore_error(Display*, XErrorEvent*) {
  return 0;
}

// The pointer as `window` sees it: its child that holds the pointer (0: none) and the buttons
// and modifiers held; nothing when the pointer is on another screen.
struct PointerState {
  Window child = 0;
  unsigned int mask = 0;
};
std::optional<PointerState> query_pointer(Display* display, Window window) {
  Window root = 0;
  PointerState state;
  int root_x = 0;
  int root_y = 0;
  int x = 0;
  int y = 0;
  if (!XQueryPointer(display, window, &root, &state.child, &root_x, &root_y, &x, &y,
                     &state.mask)) {
    return std::nullopt;
  }
  return state;
}

// `with_moves` governs only moves without a button held. Down, Up, Dragged and Modifiers reach
// each subscriber.
struct Subscriber {
  channel::Sender<GlobalMouse> sender;
  bool with_moves;
};

// The second X connection and what it watches; made on first use, kept for the process.
class Watcher {
 public:
  // The lambda runs once. When opening fails the static holds null, so later calls return null
  // without another try, and callers have to check for it.
  static Watcher* get() {
    static std::unique_ptr<Watcher> watcher = [] {
      auto w = std::unique_ptr<Watcher>(new Watcher());
      if (!w->open()) return std::unique_ptr<Watcher>();
      return w;
    }();
    return watcher.get();
  }

  void subscribe(channel::Sender<GlobalMouse> sender, bool with_moves) {
    subscribers_.push_back({std::move(sender), with_moves});
  }

  // Handles waiting events first, so that a selection notice which has arrived but not yet woken
  // the notifier is counted. This may also publish events to the subscribers.
  int64_t drag_count() {
    drain();
    return drag_count_;
  }

  // The count as it was at the last left press. With 4 here and 5 from drag_count(), another
  // application has taken the drag selection since that press.
  int64_t count_at_press() const { return count_at_press_; }

  // Asks the server for the current state instead of remembering the last notice; a failed request
  // reads as no modifiers held.
  kit::Modifiers modifiers() {
    XkbStateRec state{};
    if (XkbGetState(display_, XkbUseCoreKbd, &state) != Success) return {};
    return modifiers_of(state.mods);
  }

  std::optional<std::string> class_at_press() const { return class_at_press_; }

  std::optional<std::string> active_class() {
    Window active = 0;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long rest = 0;
    unsigned char* data = nullptr;
    const Atom net_active = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
    if (XGetWindowProperty(display_, root_, net_active, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &rest, &data) == Success &&
        data && count == 1 && format == 32) {
      // Xlib hands items of format 32 over as longs whatever their size on the wire, so the data
      // is read as a Window, not as a 32-bit integer.
      active = *reinterpret_cast<Window*>(data);
    }
    // Freed apart from the checks above, since a property of the wrong type or length may still
    // come with a buffer.
    if (data) XFree(data);
    if (active == 0) return std::nullopt;
    // The window may be gone by now: its BadWindow is ignored, not fatal.
    const IgnoredErrors ignored(display_);
    return class_of(active);
  }

 private:
  Watcher() = default;

  // Only X11 and XInput are required. Without XFixes the drag count stays 0, and without XKB no
  // Modifiers events are published, but the watcher still opens.
  bool open() {
    if (!desktop::on_x11()) return false;
    display_ = XOpenDisplay(nullptr);
    if (!display_) return false;
    root_ = DefaultRootWindow(display_);
    int event = 0;
    int error = 0;
    if (!XQueryExtension(display_, "XInputExtension", &xi_opcode_, &event, &error)) {
      return close();
    }
    // From XInput 2.1 on, raw events arrive even while another client grabs the pointer (a
    // drag in another application does).
    int major = 2;
    int minor = 2;
    // The call overwrites `minor` with what the server supports, up to the 2 asked for: 0 is
    // turned down, 1 and 2 pass.
    if (XIQueryVersion(display_, &major, &minor) != Success || minor < 1) return close();
    std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> bits{};
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(bits.size()), bits.data()};
    XISetMask(bits.data(), XI_RawButtonPress);
    XISetMask(bits.data(), XI_RawButtonRelease);
    XISetMask(bits.data(), XI_RawMotion);
    // Raw events are delivered on root windows, not on the window under the pointer, so the root
    // is where they are selected.
    XISelectEvents(display_, root_, &mask, 1);

    // A drag source takes ownership of XdndSelection when its drag starts, so a change of owner
    // marks a new drag.
    if (XFixesQueryExtension(display_, &fixes_event_, &error)) {
      XFixesSelectSelectionInput(display_, root_, XInternAtom(display_, "XdndSelection", False),
                                 XFixesSetSelectionOwnerNotifyMask);
    }
    int opcode = 0;
    int xkb_major = XkbMajorVersion;
    int xkb_minor = XkbMinorVersion;
    if (XkbQueryExtension(display_, &opcode, &xkb_event_, &error, &xkb_major, &xkb_minor)) {
      XkbSelectEventDetails(display_, XkbUseCoreKbd, XkbStateNotify, XkbModifierStateMask,
                            XkbModifierStateMask);
    }
    // Xlib buffers requests. Without the flush the selections above could sit unsent while the
    // notifier waits for events that the server was never asked to send.
    XFlush(display_);
    notifier_ =
        std::make_unique<QSocketNotifier>(ConnectionNumber(display_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { drain(); });
    return true;
  }

  // Gives back false so that open() can clean up and fail in one statement.
  bool close() {
    XCloseDisplay(display_);
    display_ = nullptr;
    return false;
  }

  // While it lives, X errors on the connection (a window gone meanwhile) are ignored.
  class IgnoredErrors {
   public:
    // The sync comes before the handler is swapped, so errors of earlier requests still reach the
    // previous handler.
    explicit IgnoredErrors(Display* display)
        : display_(display), previous_((XSync(display, False), XSetErrorHandler(ignore_error))) {}
    ~IgnoredErrors() {
      // Errors arrive asynchronously. The sync brings in those of the requests made in this scope
      // while they are still ignored; after that the handler, of which the process has one, is put
      // back.
      XSync(display_, False);
      XSetErrorHandler(previous_);
    }
    IgnoredErrors(const IgnoredErrors&) = delete;
    IgnoredErrors& operator=(const IgnoredErrors&) = delete;

   private:
    Display* display_;
    XErrorHandler previous_;
  };

  // The WM_CLASS class of a window; nothing when it has none. Errors must be ignored around it.
  std::optional<std::string> class_of(Window window) {
    XClassHint hint{};
    if (XGetClassHint(display_, window, &hint) == 0) return std::nullopt;
    std::optional<std::string> out;
    // The string is copied before it is freed below; an empty class counts as none.
    if (hint.res_class && *hint.res_class) out = util::unicode::sanitize_utf8(hint.res_class);
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return out;
  }

  // The window on top under the pointer, as the X server sees the stacking.
  struct UnderPointer {
    bool ours = false;                    // it is one of the application's windows
    std::optional<std::string> wm_class;  // the class of the program's window there
  };

  // Follows the pointer from the root down through the windows that hold it (a window
  // manager's frame, then the program's window, ...). With `with_class`, the first of them
  // that names a WM_CLASS gives the class.
  UnderPointer under_pointer(bool with_class) {
    // Each step asks which child of the current window holds the pointer. From the root it may go
    // to a frame, then to the program's window, and it ends at a window without such a child or at
    // one of the application's own. A frame made by the window manager is not the application's,
    // so the walk has to look below it.
    UnderPointer out;
    const IgnoredErrors ignored(display_);
    Window at = root_;
    // Each level costs at least one round trip to the server, so the limit also bounds the time
    // spent on an event.
    for (int depth = 0; depth < kMaxWindowDepth; ++depth) {
      const std::optional<PointerState> state = query_pointer(display_, at);
      if (!state || state->child == 0) break;
      at = state->child;
      if (desktop::created_here(static_cast<uint32_t>(at))) {
        out.ours = true;
        break;
      }
      if (with_class && !out.wm_class) out.wm_class = class_of(at);
    }
    return out;
  }

  // Asked before under_pointer on each motion without a button held, so that no window walk is
  // made when nobody wants moves.
  bool wants_moves() const {
    for (const auto& s : subscribers_) {
      if (s.with_moves) return true;
    }
    return false;
  }

  void publish(const GlobalMouse& event) {
    for (auto& s : subscribers_) {
      if (event.kind == GlobalMouse::Kind::Moved && !s.with_moves) continue;
      s.sender.send(event);
    }
  }

  void pointer_event(int type, int button) {
    // Raw events carry device values, not a screen position, so the location is asked for
    // separately while the event is handled.
    const kit::Point at = kit::qt_pointer_location();
    switch (type) {
      case XI_RawButtonPress:
        if (button != kLeftButton) return;
        {
          pressed_ = true;
          // Events are handled in order, so a drag that this press leads to is counted after this
          // copy and shows up as a difference.
          count_at_press_ = drag_count_;
          UnderPointer under = under_pointer(true);
          own_press_ = under.ours;
          class_at_press_ = std::move(under.wm_class);
        }
        // A press on the application's own window is recorded but not published, and `own_press_`
        // keeps the motion and the release that follow it quiet too.
        if (!own_press_) publish({GlobalMouse::Kind::Down, at, {}});
        return;
      case XI_RawButtonRelease:
        // A release without a recorded press, as when the button was already down at the time the
        // watcher opened, is dropped, so an Up follows a press seen here.
        if (button != kLeftButton || !pressed_) return;
        pressed_ = false;
        if (!own_press_) publish({GlobalMouse::Kind::Up, at, {}});
        own_press_ = false;
        return;
      case XI_RawMotion:
        // What counts is where the press began, not where the pointer is now: a drag begun in
        // another application is still published while it passes over this one's windows.
        if (pressed_) {
          if (!own_press_) publish({GlobalMouse::Kind::Dragged, at, {}});
        } else if (wants_moves() && !under_pointer(false).ours) {
          publish({GlobalMouse::Kind::Moved, at, {}});
        }
        return;
      default:
        return;
    }
  }

  // Takes Mod1 as Alt and Mod4 as Meta, the usual X layout; other bits, such as Caps Lock, are
  // dropped. For example 0x0D (1 + 4 + 8) gives shift, control and alt.
  static kit::Modifiers modifiers_of(unsigned int mods) {
    kit::Modifiers modifiers;
    modifiers.shift = (mods & ShiftMask) != 0;
    modifiers.control = (mods & ControlMask) != 0;
    modifiers.alt = (mods & Mod1Mask) != 0;
    modifiers.meta = (mods & Mod4Mask) != 0;
    return modifiers;
  }

  // Handles every event the second connection holds.
  void drain() {
    // Empties the whole queue, because events Xlib has already read into memory no longer make the
    // socket readable.
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      // The event data is fetched separately and has to be freed again. The cast to a raw event
      // holds because only raw types are selected in open(); `detail` is the button number for
      // presses and releases.
      if (event.type == GenericEvent && event.xcookie.extension == xi_opcode_ &&
          XGetEventData(display_, &event.xcookie)) {
        const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
        pointer_event(event.xcookie.evtype, raw->detail);
        XFreeEventData(display_, &event.xcookie);
      } else if (fixes_event_ && event.type == fixes_event_ + XFixesSelectionNotify) {
        const auto& notify = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
        // Owner 0 means the selection was given up, not that a drag began. Drags of the
        // application itself are left out of the count.
        if (notify.owner != 0 && !desktop::created_here(static_cast<uint32_t>(notify.owner))) {
          ++drag_count_;
        }
      } else if (xkb_event_ && event.type == xkb_event_) {
        const auto& xkb = reinterpret_cast<const XkbEvent&>(event);
        // XKB notices share one event number, so the kind is read from `xkb_type`.
        if (xkb.any.xkb_type == XkbStateNotify) {
          publish({GlobalMouse::Kind::Modifiers, {}, modifiers_of(xkb.state.mods)});
        }
      }
    }
  }

  Display* display_ = nullptr;
  Window root_ = 0;
  int xi_opcode_ = 0;
  int fixes_event_ = 0;
  int xkb_event_ = 0;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::vector<Subscriber> subscribers_;
  bool pressed_ = false;
  bool own_press_ = false;
  int64_t drag_count_ = 0;
  int64_t count_at_press_ = 0;
  std::optional<std::string> class_at_press_;
};

}  // namespace

channel::Receiver<GlobalMouse> global_mouse(bool with_moves) {
  auto [sender, receiver] = channel::unbounded<GlobalMouse>();
  // Without a watcher the caller still gets a receiver, but the sender goes away on return and no
  // events come.
  if (Watcher* watcher = Watcher::get()) {
    watcher->subscribe(std::move(sender), with_moves);
  } else {
    desktop::log_unavailable_once(
        "global mouse monitor refused: the pointer watch needs X11 with XInput2");
  }
  return receiver;
}

bool global_mouse_available() {
  return Watcher::get() != nullptr;
}

// Works without the watcher, over Qt's own connection. When there is no such connection, or the
// pointer is on another screen, Qt's record of the buttons answers.
bool left_button_pressed() {
  if (Display* display = desktop::qt_display()) {
    if (const auto state = query_pointer(display, DefaultRootWindow(display))) {
      return (state->mask & Button1Mask) != 0;
    }
  }
  return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0;
}

int64_t drag_change_count() {
  Watcher* watcher = Watcher::get();
  return watcher ? watcher->drag_count() : 0;
}

// Without a watcher this and drag_change_count() both give 0, so comparing them shows no drag.
int64_t drag_change_count_at_press() {
  Watcher* watcher = Watcher::get();
  return watcher ? watcher->count_at_press() : 0;
}

kit::Modifiers held_modifiers() {
  Watcher* watcher = Watcher::get();
  return watcher ? watcher->modifiers() : kit::Modifiers{};
}

std::optional<std::string> window_class_at_press() {
  Watcher* watcher = Watcher::get();
  return watcher ? watcher->class_at_press() : std::nullopt;
}

std::optional<std::string> frontmost_window_class() {
  Watcher* watcher = Watcher::get();
  return watcher ? watcher->active_class() : std::nullopt;
}

// The whole class has to match, apart from ASCII case: "Firefox" is known, "firefox-beta" is not.
bool is_browser_class(std::string_view wm_class) {
  const std::string lower = util::unicode::ascii_lower(wm_class);
  for (std::string_view known : kBrowserClasses) {
    if (lower == known) return true;
  }
  return false;
}

}  // namespace desktop
