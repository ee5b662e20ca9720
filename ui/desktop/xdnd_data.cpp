#include "ui/desktop/xdnd_data.h"

#include <poll.h>

#include <chrono>

#include "ui/desktop/x11.h"

// Xlib last: its macros (None, Status, Bool) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace desktop {

namespace {

// How long the drag source may take to answer.
constexpr std::chrono::milliseconds kAnswerWithin{1000};
// The most read of an answer, in 32-bit units (a link and its title are far smaller).
constexpr long kMaxLength = 1 << 20;

// A connection of our own, with a window to receive the answer; closed on leaving.
class Requestor {
 public:
  Requestor() : display_(XOpenDisplay(DisplayString(qt_display()))) {
    if (display_) {
      window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    }
  }
  ~Requestor() {
    if (!display_) return;
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
  Requestor(const Requestor&) = delete;
  Requestor& operator=(const Requestor&) = delete;

  Display* display() const { return display_; }
  Window window() const { return window_; }

  // Waits for the answer to our conversion; false when none came in time.
  bool wait_for_answer(XSelectionEvent* answer) {
    const auto deadline = std::chrono::steady_clock::now() + kAnswerWithin;
    for (;;) {
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == SelectionNotify && event.xselection.requestor == window_) {
          *answer = event.xselection;
          return true;
        }
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd fd{ConnectionNumber(display_), POLLIN, 0};
      ::poll(&fd, 1, static_cast<int>(left.count()));
    }
  }

 private:
  Display* display_;
  Window window_ = 0;
};

}  // namespace

std::optional<std::string> drag_source_data(const std::string& mime_type) {
  if (!qt_display()) return std::nullopt;
  Requestor requestor;
  Display* display = requestor.display();
  if (!display) return std::nullopt;
  const Atom selection = XInternAtom(display, "XdndSelection", False);
  if (XGetSelectionOwner(display, selection) == 0) return std::nullopt;
  const Atom property = XInternAtom(display, "VELLORAN_DRAG_DATA", False);
  XConvertSelection(display, selection, XInternAtom(display, mime_type.c_str(), False), property,
                    requestor.window(), CurrentTime);
  XFlush(display);
  XSelectionEvent answer{};
  if (!requestor.wait_for_answer(&answer) || answer.property == 0) return std::nullopt;

  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long rest = 0;
  unsigned char* data = nullptr;
  std::optional<std::string> out;
  if (XGetWindowProperty(display, requestor.window(), property, 0, kMaxLength, True,
                         AnyPropertyType, &type, &format, &count, &rest, &data) == Success &&
      data && format == 8 && rest == 0 && type != XInternAtom(display, "INCR", False)) {
    out = std::string(reinterpret_cast<const char*>(data), count);
  }
  if (data) XFree(data);
  return out;
}

}  // namespace desktop
