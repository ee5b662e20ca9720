/*
 * Asks the X server through the connection Qt already holds. The queries get it from x11_app() by
 * way of qt_connection() and turn a missing connection into 0 or false, so callers need no
 * platform check first. Atom and selection lookups wait for the server's reply.
 */
#include "ui/desktop/x11.h"

#include <mutex>
#include <set>

#include <xcb/xcb.h>
#include <QGuiApplication>

namespace desktop {

namespace {

// Null before the QGuiApplication exists, and when Qt runs on another platform than X11.
QNativeInterface::QX11Application* x11_app() {
  if (!qGuiApp) return nullptr;
  return qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
}

}  // namespace

xcb_connection_t* qt_connection() {
  auto* app = x11_app();
  return app ? app->connection() : nullptr;
}

_XDisplay* qt_display() {
  auto* app = x11_app();
  return app ? app->display() : nullptr;
}

bool on_x11() {
  return qt_connection() != nullptr;
}

uint32_t root_window() {
  xcb_connection_t* c = qt_connection();
  if (!c) return 0;
  const xcb_setup_t* setup = xcb_get_setup(c);
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
  // Qt's default screen is the first on the usual single-screen X server.
  return it.rem ? it.data->root : 0;
}

uint32_t atom(const std::string& name) {
  xcb_connection_t* c = qt_connection();
  if (!c) return 0;
  // The 0 is only_if_exists: a name the server doesn't know yet gets a new atom.
  auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.c_str());
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
  if (!reply) return 0;
  const uint32_t value = reply->atom;
  // xcb hands replies over as malloc'ed memory that the caller frees.
  free(reply);
  return value;
}

bool compositing() {
  xcb_connection_t* c = qt_connection();
  const uint32_t selection = atom("_NET_WM_CM_S0");
  if (!c || !selection) return false;
  xcb_get_selection_owner_reply_t* reply =
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
  if (!reply) return false;
  const bool owned = reply->owner != XCB_NONE;
  free(reply);
  return owned;
}

bool created_here(uint32_t window) {
  xcb_connection_t* c = qt_connection();
  if (!c || window == XCB_NONE) return false;
  // Every id a client makes carries its connection's resource-id base in the bits outside the
  // mask; any id this connection makes shows that base.
  static const uint32_t base = [c] {
    // Worked out once, since each xcb_generate_id call uses up an id.
    const uint32_t mask = xcb_get_setup(c)->resource_id_mask;
    return xcb_generate_id(c) & ~mask;
  }();
  const uint32_t mask = xcb_get_setup(c)->resource_id_mask;
  // With a mask of 0x001fffff and a base of 0x04000000, window 0x04000123 matches and 0x02400123
  // does not.
  return (window & ~mask) == base;
}

void log_unavailable_once(const std::string& what) {
  static std::mutex mutex;
  static std::set<std::string> logged;
  std::lock_guard lock(mutex);
  if (!logged.insert(what).second) return;
  core::log_target("velloran::desktop")->warn("{}", what);
}

}  // namespace desktop
