// "Another program" for the X11 tests: a connection of its own to the X server, with windows,
// key grabs and selections that are not the application's.
#pragma once

#include <string>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace x11_test {

class ForeignClient {
 public:
  ForeignClient() : display_(XOpenDisplay(nullptr)) {}
  ~ForeignClient() {
    if (display_) XCloseDisplay(display_);
  }
  ForeignClient(const ForeignClient&) = delete;
  ForeignClient& operator=(const ForeignClient&) = delete;

  bool ok() const { return display_ != nullptr; }
  Window root() const { return DefaultRootWindow(display_); }

  // A mapped window with a WM_CLASS; the window manager places it where asked.
  Window window(int x, int y, int width, int height, const std::string& wm_class) {
    Window w = XCreateSimpleWindow(display_, root(), x, y, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 0, 0, 0xFFFFFF);
    XSizeHints hints{};
    hints.flags = USPosition | PPosition;
    hints.x = x;
    hints.y = y;
    XSetWMNormalHints(display_, w, &hints);
    std::string name = wm_class;
    XClassHint klass{name.data(), name.data()};
    XSetClassHint(display_, w, &klass);
    XMapRaised(display_, w);
    XSync(display_, False);
    return w;
  }

  // True once the window manager has put the window on the screen.
  bool viewable(Window w) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_, w, &attributes) && attributes.map_state == IsViewable;
  }

  // Grabs a key on the root window first, as another application holding a shortcut would.
  void grab_key(unsigned long keysym, unsigned modifiers) {
    XGrabKey(display_, XKeysymToKeycode(display_, keysym), modifiers, root(), True, GrabModeAsync,
             GrabModeAsync);
    XSync(display_, False);
  }

  // Takes the drag selection, as a program starting a drag does.
  void own_drag_selection(Window w) {
    XSetSelectionOwner(display_, XInternAtom(display_, "XdndSelection", False), w, CurrentTime);
    XSync(display_, False);
  }

 private:
  Display* display_;
};

}  // namespace x11_test
