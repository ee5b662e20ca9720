// Drags inside the application: typed payloads carried from a draggable element to drop targets
// that accept their type, the view drawn under the pointer, and what a drag offers other
// applications once it leaves the window.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "kit/entity.h"
#include "kit/geometry.h"

namespace kit {

class App;
class Window;
struct Node;

// How far (in pixels) a pressed pointer moves before a drag starts.
inline constexpr float kDragThreshold = 3;

// What a drag offers other applications when it leaves the window: files (as file URLs), web
// addresses, plain text and data under MIME types (a picture: "image/png" with its bytes).
struct DragData {
  std::vector<std::string> file_paths;
  std::vector<std::string> urls;
  std::string text;
  std::vector<std::pair<std::string, std::string>> formats;  // MIME type, bytes

  bool empty() const {
    return file_paths.empty() && urls.empty() && text.empty() && formats.empty();
  }
};

// A dragged value of any type.
class DragPayload {
 public:
  DragPayload() = default;
  template <class T>
  static DragPayload of(T value) {
    DragPayload p;
    p.type_ = std::type_index(typeid(T));
    p.value_ = std::make_shared<const T>(std::move(value));
    return p;
  }

  std::type_index type() const { return type_; }
  template <class T>
  bool is() const {
    return value_ && type_ == std::type_index(typeid(T));
  }
  // The value when it is a T, else nothing.
  template <class T>
  const T* get() const {
    return is<T>() ? static_cast<const T*>(value_.get()) : nullptr;
  }

 private:
  std::type_index type_ = std::type_index(typeid(void));
  std::shared_ptr<const void> value_;
};

// The view drawn under the pointer while a drag lasts; it renders a fresh tree every frame.
struct DragView {
  EntityId id = 0;
  std::shared_ptr<void> holder;  // keeps the view entity alive for the drag
  std::function<std::shared_ptr<Node>(Window&, App&)> render;

  template <class V>
  static DragView of(const Entity<V>& entity) {
    DragView d;
    d.id = entity.entity_id();
    d.holder = std::make_shared<Entity<V>>(entity);
    d.render = [entity](Window& window, App& app) {
      return entity.update(app, [&](V& v, Context<V>& cx) { return v.render(window, cx).node(); });
    };
    return d;
  }
};

// What a draggable element carries: the payload, the maker of its drag view and, optionally,
// what other applications get.
struct DragSource {
  DragPayload payload;
  std::function<DragView(const DragPayload&, Window&, App&)> make_view;
  std::function<DragData(const DragPayload&)> data;
};

// A drop listener for payloads of one type.
struct DropListener {
  std::type_index type;
  std::function<void(const DragPayload&, Window&, App&)> fn;
};

// A left press on a draggable element that has not moved far enough yet.
struct PendingDrag {
  std::shared_ptr<const DragSource> source;
  Point press;  // in window coordinates
  Point grab;   // the press from the element's top-left
};

// A drag in progress.
struct ActiveDrag {
  std::shared_ptr<const DragSource> source;
  DragView view;
  Point grab;
  Bounds view_bounds;       // where the view was drawn in the last frame
  bool handed_off = false;  // the system runs it now, for other applications
};

}  // namespace kit
