// Elements: the tree a view builds every frame (div, text, picture, icon, canvas, custom and
// probe elements), with ids, styles, hover and pressed styles, focus, key contexts and listeners.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "kit/action.h"
#include "kit/drag.h"
#include "kit/animation.h"
#include "kit/focus.h"
#include "kit/input.h"
#include "kit/keymap.h"
#include "kit/scroll.h"
#include "kit/style.h"

namespace kit {

class App;
class Window;
class Painter;
struct Node;

enum class NodeKind : unsigned char { Div, Text, Image, Svg, Canvas, Custom, View };
// How a picture fills its box: cropped to cover it, fitted inside it, or stretched.
enum class ObjectFit : unsigned char { Cover, Contain, Fill };
// Capture runs from the root towards the target; bubble from the target towards the root.
enum class DispatchPhase : unsigned char { Capture, Bubble };

template <class E>
using Handler = std::function<void(const E&, Window&, App&)>;

// Paths dropped onto a window from another application.
struct ExternalPaths {
  std::vector<std::string> paths;
  Point position;
};

// A partial style laid over an element's own (hover, pressed, group hover, drag over).
class StyleRefinement : public Styled<StyleRefinement> {
 public:
  template <class F>
  StyleRefinement& apply_style(F&& f) {
    fns_.emplace_back(std::forward<F>(f));
    return *this;
  }
  void apply_to(Style& s) const {
    for (const auto& f : fns_) f(s);
  }
  bool empty() const { return fns_.empty(); }

 private:
  std::vector<std::function<void(Style&)>> fns_;
};

using StyleFn = std::function<void(StyleRefinement&)>;

// An element with phases of its own: request layout, prepaint and paint. Per-id state lives in
// the window (Window::element_state) for as long as the element keeps appearing.
class CustomElement {
 public:
  virtual ~CustomElement() = default;
  // Before layout; may change the element's style.
  virtual void request_layout(Style& style, Window& window, App& app) {
    (void)style, (void)window, (void)app;
  }
  // The size of a leaf with content of its own; nothing when style and children size it.
  virtual std::optional<Size> measure(std::optional<float> known_width,
                                      std::optional<float> known_height, Size available,
                                      Window& window) {
    (void)known_width, (void)known_height, (void)available, (void)window;
    return std::nullopt;
  }
  // After layout, before anything is painted.
  virtual void prepaint(const Bounds& bounds, Window& window, App& app) {
    (void)bounds, (void)window, (void)app;
  }
  // Paints the element; its children are painted where paint_children is called.
  virtual void paint(const Bounds& bounds, Window& window, App& app, Painter& painter,
                     const std::function<void()>& paint_children) {
    (void)bounds, (void)window, (void)app, (void)painter;
    paint_children();
  }
};

struct Listeners {
  struct MouseDown {
    std::optional<MouseButton> button;
    DispatchPhase phase;
    Handler<MouseDownEvent> fn;
  };
  struct MouseUp {
    std::optional<MouseButton> button;
    DispatchPhase phase;
    Handler<MouseUpEvent> fn;
  };
  struct MouseUpOut {
    MouseButton button;
    Handler<MouseUpEvent> fn;
  };
  struct Wheel {
    DispatchPhase phase;
    Handler<ScrollWheelEvent> fn;
  };
  struct MouseMove {
    DispatchPhase phase;
    Handler<MouseMoveEvent> fn;
  };
  struct Key {
    DispatchPhase phase;
    Handler<KeyDownEvent> fn;
  };
  struct KeyUp {
    DispatchPhase phase;
    Handler<KeyUpEvent> fn;
  };
  struct ActionListener {
    ActionTypeId type;
    DispatchPhase phase;
    std::function<void(const Action&, Window&, App&)> fn;
  };

  std::vector<MouseDown> mouse_down;
  std::vector<Handler<MouseDownEvent>> mouse_down_out;
  std::vector<MouseUp> mouse_up;
  std::vector<MouseUpOut> mouse_up_out;
  std::vector<Handler<ClickEvent>> click;
  std::vector<MouseMove> mouse_move;
  std::vector<std::function<void(bool, Window&, App&)>> hover;
  std::vector<Wheel> wheel;
  std::vector<Handler<ModifiersChangedEvent>> modifiers_changed;
  std::vector<Key> key_down;
  std::vector<KeyUp> key_up;
  std::vector<ActionListener> actions;
  std::vector<Handler<ExternalPaths>> drop_paths;
  std::vector<DropListener> drop;
};

// What makes an element interactive; absent on plain boxes.
struct Interactivity {
  Listeners listeners;
  std::optional<StyleRefinement> hover_style;
  std::optional<StyleRefinement> active_style;
  std::optional<StyleRefinement> drag_over_style;
  std::optional<StyleRefinement> focus_ring_style;
  std::string group;
  std::vector<std::pair<std::string, StyleRefinement>> group_hover;
  FocusHandle focus;
  KeyContext key_context;
  bool tab_stop = false;
  bool autofocus = false;
  bool occlude = false;
  std::shared_ptr<const DragSource> drag_source;
  std::vector<std::pair<std::type_index, StyleRefinement>> drag_over_typed;

  bool hover_sensitive() const {
    return hover_style || !group.empty() || !group_hover.empty() || !listeners.hover.empty();
  }
};

// Layout and frame results of one element, written by the window each frame.
struct NodeLayout {
  Point local;    // top-left relative to the parent's top-left, before scrolling
  Size size;      // border-box size
  Bounds bounds;  // in window coordinates
  Bounds visual;  // what the element and its descendants may paint, for culling
  Size content;   // extent of the children, for scrolling
};

// What few elements have: phases of their own, painting functions, layout callbacks, scrolling,
// embedded views.
struct NodeExtra {
  std::shared_ptr<CustomElement> custom;
  std::function<void(const Bounds&, Window&, Painter&)> paint_fn;
  std::function<void(const Bounds&)> on_layout;
  std::optional<ScrollHandle> scroll;
  // A picture's fill while it has nothing to draw.
  std::optional<Fill> unloaded_fill;
  uint64_t view_id = 0;
  std::function<std::shared_ptr<Node>(Window&, App&)> render_view;
};

struct Node {
  NodeKind kind = NodeKind::Div;
  ObjectFit fit = ObjectFit::Cover;
  std::string id;
  Style style;
  std::unique_ptr<Interactivity> ia;
  std::unique_ptr<NodeExtra> x;
  std::vector<std::shared_ptr<Node>> children;
  std::string content;  // the text, the picture path or the icon's asset path
  bool attached = false;  // placed in a parent: placing it again places a copy

  // Per frame.
  TextStyle text;
  uint64_t key = 0;
  const std::string* gid =
      nullptr;  // global id: of this element, or of its nearest ancestor with an id
  std::string own_gid;
  NodeLayout layout;

  Interactivity& interactivity() {
    if (!ia) ia = std::make_unique<Interactivity>();
    return *ia;
  }
  NodeExtra& extra() {
    if (!x) x = std::make_unique<NodeExtra>();
    return *x;
  }
  CustomElement* custom() const { return x ? x->custom.get() : nullptr; }
  ScrollHandle* scroll() const { return x && x->scroll ? &*x->scroll : nullptr; }
  const std::string& global_id() const {
    static const std::string none;
    return gid ? *gid : none;
  }
};

std::shared_ptr<Node> make_node(NodeKind kind);

// A handle to an element being built. Setters return the element, so calls chain:
//   div().id("row").flex_row().gap(8).child(text("Hello")).on_click(...)
// A frame takes its elements over (hover and pressed styles are laid into them): build a fresh
// tree every frame rather than keeping elements from one frame to the next. An element placed in
// a second parent is copied there, so it is drawn in both places.
class Element : public Styled<Element> {
 public:
  Element();
  explicit Element(std::shared_ptr<Node> node) : node_(std::move(node)) {}

  template <class F>
  Element& apply_style(F&& f) {
    f(node_->style);
    return *this;
  }

  Element& id(std::string id);
  Element& child(Element e);
  Element& child(std::string text);
  Element& child(const char* text) { return child(std::string(text)); }
  Element& children(std::vector<Element> es);

  // Styles laid over the element's own while the pointer is over it, or while it is pressed.
  // Installing one replaces the previous.
  Element& hover(const StyleFn& f);
  Element& active(const StyleFn& f);
  // Names this element as a hover group; members style themselves with group_hover.
  Element& group(std::string name);
  Element& group_hover(std::string name, const StyleFn& f);

  Element& on_mouse_down(MouseButton button, Handler<MouseDownEvent> fn);
  Element& on_any_mouse_down(Handler<MouseDownEvent> fn);
  Element& capture_any_mouse_down(Handler<MouseDownEvent> fn);
  Element& on_mouse_down_out(Handler<MouseDownEvent> fn);
  Element& on_mouse_up(MouseButton button, Handler<MouseUpEvent> fn);
  Element& capture_any_mouse_up(Handler<MouseUpEvent> fn);
  Element& on_mouse_up_out(MouseButton button, Handler<MouseUpEvent> fn);
  Element& on_click(Handler<ClickEvent> fn);
  Element& on_mouse_move(Handler<MouseMoveEvent> fn);
  Element& capture_mouse_move(Handler<MouseMoveEvent> fn);
  Element& on_hover(std::function<void(bool, Window&, App&)> fn);
  Element& on_scroll_wheel(Handler<ScrollWheelEvent> fn);
  Element& capture_scroll_wheel(Handler<ScrollWheelEvent> fn);
  Element& on_modifiers_changed(Handler<ModifiersChangedEvent> fn);
  Element& on_key_down(Handler<KeyDownEvent> fn);
  Element& capture_key_down(Handler<KeyDownEvent> fn);
  Element& on_key_up(Handler<KeyUpEvent> fn);
  Element& capture_key_up(Handler<KeyUpEvent> fn);
  Element& on_drop_paths(Handler<ExternalPaths> fn);
  // Style laid over the element while paths from another application are dragged over it.
  Element& drag_over_paths(const StyleFn& f);

  // Makes the element draggable: a left press that moves a few pixels starts a drag carrying
  // value. make_view(const T&, Window&, App&) returns the view entity drawn under the pointer
  // while the drag lasts. data(const T&), when given, is what other applications get once the
  // drag leaves the window; without it the drag stays in the window.
  template <class T, class F>
  Element& on_drag(T value, F make_view,
                   std::type_identity_t<std::function<DragData(const T&)>> data = {}) {
    auto source = std::make_shared<DragSource>();
    source->payload = DragPayload::of(std::move(value));
    source->make_view = [make_view = std::move(make_view)](const DragPayload& p, Window& w,
                                                           App& app) {
      return DragView::of(make_view(*p.get<T>(), w, app));
    };
    if (data) {
      source->data = [data = std::move(data)](const DragPayload& p) { return data(*p.get<T>()); };
    }
    node_->interactivity().drag_source = std::move(source);
    return *this;
  }
  // Runs fn when a drag carrying a T is dropped on the element; drags of other types pass by.
  template <class T>
  Element& on_drop(std::function<void(const T&, Window&, App&)> fn) {
    node_->interactivity().listeners.drop.push_back(
        {std::type_index(typeid(T)), [fn = std::move(fn)](const DragPayload& p, Window& w,
                                                          App& app) { fn(*p.get<T>(), w, app); }});
    return *this;
  }
  // Style laid over the element while a drag carrying a T is over it; a second call for the same
  // type replaces the first.
  template <class T>
  Element& drag_over(const StyleFn& f) {
    StyleRefinement r;
    f(r);
    auto& styles = node_->interactivity().drag_over_typed;
    for (auto& [type, style] : styles) {
      if (type == std::type_index(typeid(T))) {
        style = std::move(r);
        return *this;
      }
    }
    styles.emplace_back(std::type_index(typeid(T)), std::move(r));
    return *this;
  }

  // Runs fn when the action reaches this element on the focus path (bubble phase). The action
  // stops here unless fn calls window.propagate().
  template <class A>
  Element& on_action(std::function<void(const A&, Window&, App&)> fn) {
    return add_action(action_type_id<A>(), DispatchPhase::Bubble,
                      [fn = std::move(fn)](const Action& a, Window& w, App& app) {
                        fn(static_cast<const A&>(a), w, app);
                      });
  }
  template <class A>
  Element& capture_action(std::function<void(const A&, Window&, App&)> fn) {
    return add_action(action_type_id<A>(), DispatchPhase::Capture,
                      [fn = std::move(fn)](const Action& a, Window& w, App& app) {
                        fn(static_cast<const A&>(a), w, app);
                      });
  }

  Element& track_focus(const FocusHandle& handle);
  // Tracks the handle and puts the element in the window's tab order, the tab stops of a frame
  // in tree order: Tab and Shift+Tab move the focus to the next and the previous one (when no
  // listener or binding takes them), and Space or Return on the focused stop is a click on it.
  Element& tab_stop(const FocusHandle& handle);
  // Style laid over the element while it holds the focus given by the keyboard (Tab, or
  // `Window::move_focus`): the focus ring. A press of a mouse button hides it until the next.
  Element& focus_ring(const StyleFn& f);
  // The element (which tracks a focus handle) takes the window's focus in the first frame it is
  // drawn in, unless the focus is inside it already, and in every frame whose focused element
  // is gone, instead of the root: an overlay that has the keys while it shows.
  Element& autofocus();
  Element& key_context(std::string name);
  // Blocks the pointer for the elements painted before it.
  Element& occlude();
  // Ties a scrolling box to a handle holding its offset.
  Element& track_scroll(const ScrollHandle& handle);
  Element& object_fit(ObjectFit fit);
  // Fills a picture's box while the picture has nothing to draw (not decoded yet, or unreadable);
  // a picture drawn covers nothing of it.
  Element& fill_until_loaded(Fill fill);
  // Called with the element's bounds after each layout.
  Element& on_layout(std::function<void(const Bounds&)> fn);
  // Runs fn(element, eased progress) every frame while the animation runs, and with the end
  // value after a one-shot animation ends (or at once while animations are stopped). The start
  // is kept under the id within the element's global id: a new id starts over.
  Element& with_animation(std::string id, Animation animation, AnimationFn fn);

  const std::shared_ptr<Node>& node() const { return node_; }

 private:
  Element& add_action(ActionTypeId type, DispatchPhase phase,
                      std::function<void(const Action&, Window&, App&)> fn);
  std::shared_ptr<Node> node_;
};

Element div();
// A run of text styled by its own and inherited text properties.
Element text(std::string s);
// The picture in a file, decoded in the background and drawn when ready.
Element img(std::string path);
// An icon: the SVG document at an asset path, tinted by the text colour.
Element svg(std::string asset_path);
// An element painted by a function: `canvas([](const Bounds& b, Window& w, Painter& p) {...})`.
Element canvas(std::function<void(const Bounds&, Window&, Painter&)> paint);
Element custom(std::shared_ptr<CustomElement> element);
// An element of default style that writes its laid-out bounds into a shared cell.
Element size_probe(Cell<Bounds> cell);
// The same, keeping only the size.
Element size_probe(Cell<Size> cell);

}  // namespace kit
