// Focus handles: an element tracks one; the window's focused handle gives the focus path along
// which keys and actions are dispatched.
#pragma once

#include <cstdint>
#include <string_view>

namespace kit {

class Window;
using FocusId = uint64_t;

class FocusHandle {
 public:
  FocusHandle() = default;
  // A new handle, focused nowhere yet.
  static FocusHandle create();
  // The handle named `name`: the same for every call with that name, and never one `create`
  // gives. For an element rebuilt every frame without state of its own (a menu row, a button),
  // named by its element id.
  static FocusHandle named(std::string_view name);
  // The handle whose `id()` is `id`: to give the focus back to an element remembered by it.
  static FocusHandle of(FocusId id) { return FocusHandle(id); }

  FocusId id() const { return id_; }
  explicit operator bool() const { return id_ != 0; }
  // Gives this handle the keyboard focus of the window; the next frame finds its element.
  void focus(Window& window) const;
  // The window's focus is on this handle's element.
  bool is_focused(const Window& window) const;
  // The window's focus is on this handle's element or on an element inside it.
  bool contains_focused(const Window& window) const;
  bool operator==(const FocusHandle&) const = default;

 private:
  explicit FocusHandle(FocusId id) : id_(id) {}
  FocusId id_ = 0;
};

}  // namespace kit
