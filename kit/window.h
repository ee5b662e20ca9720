// Windows: a root view rendered into a fresh element tree whenever something asked for a frame,
// laid out, painted, hit-tested from the last frame's boxes, with focus, key and action
// dispatch, window requests and test hooks (frames into images, element bounds, input).
#pragma once

#include <any>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <QImage>

#include "kit/clock.h"
#include "kit/element.h"
#include "kit/entity.h"
#include "kit/input.h"
#include "kit/layout.h"
#include "kit/menu.h"
#include "kit/platform.h"

class QMainWindow;
class QWidget;
class QPainter;

namespace kit {

class App;
class Painter;
class Keymap;
class InputHandler;
struct InputMethodEvent;
using WindowId = uint64_t;

namespace detail {
class TopLevel;
class Surface;
}  // namespace detail

// A view behind a type-erased handle: the root of a window, or a view inside another's tree.
struct AnyView {
  EntityId id = 0;
  std::type_index type = std::type_index(typeid(void));
  std::shared_ptr<void> holder;  // an Entity<V> keeping the view alive
  std::function<Element(Window&, App&)> render;
};

enum class WindowKind : unsigned char {
  Normal,  // a top-level window with the system's decorations and the menu bar
  // A floating panel: frameless, above other windows, without shadow, a tool window (no
  // task-bar entry, no menu bar) that stays up while another application is active.
  Panel,
};

struct WindowOptions {
  std::string title;
  Size size{1200, 800};
  std::optional<Size> min_size;
  bool show = true;
  bool focus = true;  // activate the window when it opens
  WindowKind kind = WindowKind::Normal;
  // Where the window's content goes, in screen coordinates; the system places it when absent.
  std::optional<Point> position;
  // Frames start clear instead of black, so the desktop shows through where nothing is drawn.
  bool transparent = false;
};

class Window : public LayoutHost {
 public:
  Window(App& app, WindowId id, const WindowOptions& options);
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  WindowId id() const { return id_; }
  App& app() const { return app_; }

  void set_root(AnyView view);
  const AnyView& root_view() const { return root_view_; }
  // The root view when it is a V.
  template <class V>
  std::optional<Entity<V>> root() const {
    if (root_view_.type != std::type_index(typeid(V))) return std::nullopt;
    return *static_cast<Entity<V>*>(root_view_.holder.get());
  }

  // Frames.
  // Asks for a frame: the root view renders a fresh tree, which is laid out and painted.
  void refresh();
  // Asks for another frame after this one (animations); nothing is drawn otherwise.
  void request_animation_frame();
  // Asks for a frame when the entity is the root view or a view drawn in the last frame.
  void refresh_if_drawn(EntityId id);
  // Runs f after the current frame has been painted; called outside a frame (from an event
  // handler, a task or a deferred function), after the current update on a later turn of the
  // event loop.
  void defer(std::function<void(Window&, App&)> f);
  // Runs f once the window's next frame has been painted (the frame being drawn, when called
  // during one), asking for that frame. Unlike `defer` from outside a frame, this never runs
  // before the window has drawn what it shows now.
  void after_next_frame(std::function<void(Window&, App&)> f);
  uint64_t frames_drawn() const { return frames_drawn_; }
  bool needs_frame() const { return dirty_; }
  // The time of the frame being drawn (the clock's time between frames).
  Instant frame_time() const { return frame_time_; }

  // Geometry and the platform window.
  Size viewport_size() const;
  float scale_factor() const;
  void resize(Size size);
  void set_title(const std::string& title);
  std::string title() const;
  void set_min_size(Size size);
  // While off, the menu bar answers neither the pointer nor its keys (the access keys, F10), as
  // behind a dialog of the window's own: a view turns it off while it draws one over the
  // window's content, which then has the keys. On by default.
  void set_menus_enabled(bool on);
  bool menus_enabled() const;
  void activate();
  bool is_active() const;
  void minimize();
  // Closes the window; the application drops it and its root view soon after.
  void close();
  // f(Window&, App&) as the window closes, however it is closed (close(), its close button, the
  // desktop), before it leaves the screen, until the subscription is dropped.
  Subscription observe_close(std::function<void(Window&, App&)> fn);
  // The window is closing: tells the close observers, then has the application drop it.
  void handle_close();
  // Lets the window manager move the window with the pointer (a press on a custom title area).
  void start_window_move();
  // What a double click on a title bar does: maximise, or restore a maximised window.
  void titlebar_double_click();
  bool is_maximized() const;
  // The line height of the root text, the size of one line of wheel scrolling.
  float line_height() const { return line_height_; }
  QMainWindow* qt_window() const;

  // Panels and placement, in screen coordinates (kit/screen.h).
  WindowKind kind() const { return kind_; }
  // Shows the window in front. With take_focus it becomes the active window; without, the
  // active window stays what it was (a window of this application that the system activated
  // anyway hands the focus back).
  void show(bool take_focus);
  void hide();
  bool is_visible() const;
  // Moves and resizes the window's content (what the frames are drawn into).
  void set_frame(const Bounds& frame);
  Bounds frame() const;
  // Moves the whole window, title bar and borders included, so that its centre is the centre
  // of `area` (for example a screen's work area); keeps its size.
  void centre_in(const Bounds& area);
  // f(active, Window&, App&) each time the window becomes or stops being active, until the
  // subscription is dropped.
  Subscription observe_activation(std::function<void(bool, Window&, App&)> fn);

  // Focus.
  void focus(const FocusHandle& handle);
  void blur();
  std::optional<FocusId> focused() const { return focused_; }
  bool is_focused(FocusId id) const { return focused_ == id; }
  bool contains_focused(FocusId id) const;
  // Moves the focus by `step` places in the last frame's tab order (wrapping; from outside it,
  // forwards to the first stop and backwards to the last) and shows its focus ring. The id of
  // the element it moved to, or nothing when the frame has no tab stop.
  std::optional<std::string> move_focus(int step);
  // The focus was last given by the keyboard: the focused element shows its focus ring.
  bool focus_visible() const { return focus_visible_; }
  // The key contexts along the focus path, root first.
  std::vector<KeyContext> context_path() const;

  // Text input. The focused text input hands the window its handler while it renders; text
  // composed by input methods goes to it.
  void handle_input(const FocusHandle& focus, std::shared_ptr<InputHandler> handler);
  // The handler of the focused element, if it takes text.
  InputHandler* input_handler() const;
  void handle_input_method(const InputMethodEvent& event);

  // Dispatch.
  // Dispatches an action along the focus path (capture, then bubble from the focused element);
  // the application-wide handlers get it when no element did. True when someone handled it.
  bool dispatch_action(const Action& action);
  // Called by an action listener: the action goes on to the next listener.
  void propagate() { propagate_ = true; }
  // Called by a mouse, key or wheel listener: no further listener gets the event.
  void stop_propagation() { propagate_ = false; }
  void prevent_default() { default_prevented_ = true; }
  bool default_prevented() const { return default_prevented_; }
  // A mouse-move listener for this frame that hears every move over the window.
  void on_mouse_move(Handler<MouseMoveEvent> fn);
  // Hears drags from other applications over the window until the subscription is dropped.
  Subscription observe_external_drags(
      std::function<void(const ExternalDragEvent&, Window&, App&)> fn);
  bool external_drag_active() const { return external_drag_; }
  Point mouse_position() const { return mouse_; }
  Modifiers modifiers() const { return modifiers_; }
  std::optional<MouseButton> pressed_button() const { return pressed_button_; }
  // The payload of the drag over this window: one started here, or one that left another window
  // of the application and came back over this one. Nothing when no drag is under way.
  const DragPayload* active_drag() const;

  // State kept under an element's global id for as long as the element keeps being laid out
  // (painted or scrolled out of view) or asked for; without an id, that of the custom element
  // being laid out or painted. A custom element without an id of its own has one made of its
  // position: the child indices from the nearest element with an id.
  template <class T>
  std::shared_ptr<T> element_state(const std::string& global_id = {}) {
    auto& slot = element_state_slot(global_id.empty() ? current_global_id_ : global_id,
                                    std::type_index(typeid(T)));
    if (!slot) slot = std::make_shared<T>();
    return std::static_pointer_cast<T>(slot);
  }
  const std::string& current_element_id() const { return current_global_id_; }
  // The inherited text style of the custom element or canvas being measured, prepainted or
  // painted.
  const TextStyle& text_style() const {
    static const TextStyle plain;
    return current_text_ ? *current_text_ : plain;
  }

  // Test hooks.
  // Draws a frame now, at the clock's time, and returns it.
  QImage draw_frame();
  // The bounds of the first element with the id in the last frame.
  std::optional<Bounds> element_bounds(std::string_view id) const;
  void simulate_mouse_move(Point p, std::optional<MouseButton> pressed = std::nullopt,
                           Modifiers mods = {});
  void simulate_mouse_down(Point p, MouseButton button = MouseButton::Left, Modifiers mods = {},
                           int click_count = 1);
  void simulate_mouse_up(Point p, MouseButton button = MouseButton::Left, Modifiers mods = {},
                         int click_count = 1);
  void simulate_click(Point p, Modifiers mods = {}, int click_count = 1);
  void simulate_wheel(Point p, ScrollDelta delta, TouchPhase phase = TouchPhase::Moved,
                      Modifiers mods = {});
  void simulate_modifiers(Modifiers mods);
  // Types a keystroke ("ctrl-shift-l"); true when something handled it.
  bool simulate_keystroke(std::string_view keystroke);
  void simulate_external_drag(const ExternalDragEvent& event);

  // Input from the platform window.
  void handle_mouse_move(Point p, std::optional<MouseButton> pressed, Modifiers mods);
  void handle_mouse_down(MouseButton button, Point p, Modifiers mods, int click_count);
  // The click count of a press from the platform: presses of one button close in time and place
  // count up.
  int next_click_count(MouseButton button, Point p);
  void handle_mouse_up(MouseButton button, Point p, Modifiers mods);
  void handle_mouse_left();
  void handle_wheel(const ScrollWheelEvent& e);
  void handle_modifiers(Modifiers mods);
  bool handle_key_down(const KeyDownEvent& e);
  void handle_key_up(const KeyUpEvent& e);
  void handle_external_drag(const ExternalDragEvent& e);
  void handle_activation(bool active);
  void paint_event(QPainter& painter);
  void install_menus(const std::vector<Menu>& menus, const Keymap& keymap);

  // LayoutHost.
  Size measure_leaf(Node& leaf, std::optional<float> known_width, std::optional<float> known_height,
                    float available_width, float available_height) override;

 private:
  struct Hitbox {
    Node* node;
    Bounds bounds;
  };

  void draw_frame_now();
  // Keys and composed text go along the last frame's focus path. A focus moved since (an editor
  // the key before opened, or one it left) has no path of its own until a frame is drawn, so the
  // frame is drawn first: what is typed right after reaches the element that now has the focus,
  // not the key map of the one that had it.
  void draw_if_focus_moved();
  void build_tree();
  void resolve(std::shared_ptr<Node>& slot, uint64_t parent_key, const std::string* parent_gid,
               size_t index, const TextStyle& parent_text, std::vector<Node*>& path);
  void paint_node(Node& n, Painter& p);
  void paint_content(Node& n, Painter& p);
  void paint_children(Node& n, Painter& p);
  void prepaint();
  void collect_dispatch(Node& n);
  std::vector<Node*> hit_test(Point p) const;
  bool is_hovered(const Node* n) const;
  // Whether the nearest group of that name around n (n itself, or one of its ancestors, root
  // first) is hovered.
  bool group_hovered(const std::string& group, const Node& n,
                     const std::vector<Node*>& ancestors) const;
  void update_hover(bool notify);
  void update_cursor();
  std::shared_ptr<void>& element_state_slot(const std::string& gid, std::type_index type);
  std::vector<Node*> dispatch_path() const;
  // The one walk of every event: the capture phase over the path from the root in, then
  // `between` (true ends the walk, as handled), then the bubble phase from the target out.
  // visit(node, phase) runs the node's listeners of that phase; the walk ends as soon as one
  // stops propagation. True when the walk was ended before its end.
  bool walk(const std::vector<Node*>& path, const std::function<void(Node&, DispatchPhase)>& visit,
            const std::function<bool()>& between = {});
  // The interactive elements under the pointer, root first (in paint order).
  std::vector<Node*> hovered_path() const;
  void schedule_paint();
  void dispatch_drop(const ExternalDragEvent& e);
  void update_drag_over();
  // Drags inside the application (kit/drag.cpp).
  void arm_drag(Node& n, const MouseDownEvent& e);
  void update_drag(Point p, std::optional<MouseButton> pressed);
  void finish_drag();
  bool cancel_drag(const KeyDownEvent& e);
  void build_drag_view();
  void layout_drag_view();
  void place_drag_view(Point origin);
  void paint_drag_view(Painter& p);
  void apply_drag_over(Node& n) const;
  void update_drag_targets(const DragPayload* payload);
  void dispatch_typed_drop(const DragPayload& payload);
  bool route_returning_drag(const ExternalDragEvent& e);
  // Space or Return on the focused tab stop: a click on it. True when it took the key.
  bool press_focused_stop(const KeyDownEvent& e);
  // The focus goes to the autofocus elements that appeared in this frame (build_tree).
  void take_autofocus();
  void hand_off_drag(const DragData& data);
  QImage drag_image(Point& hotspot);
  void end_drag();
  Window* drag_owner() const;
  void show_without_focus();

  App& app_;
  WindowId id_;
  std::unique_ptr<detail::TopLevel> top_;
  detail::Surface* surface_ = nullptr;
  AnyView root_view_;

  // The last frame.
  std::shared_ptr<Node> root_;
  std::vector<Hitbox> hitboxes_;
  std::vector<Node*> interactive_;  // in paint order
  std::vector<Node*> with_id_;
  std::vector<Node*> focus_path_;
  std::vector<FocusId> focus_ids_;  // the focus handles along the focus path, kept while rendering
  std::vector<Node*> customs_;      // custom elements, in tree order
  std::vector<Node*> tab_stops_;    // the tab order, in tree order
  // The autofocus elements of this frame with the path to each, and the handles of those of
  // the last frame.
  std::vector<std::vector<Node*>> autofocus_paths_;
  std::unordered_set<FocusId> autofocus_seen_;
  std::deque<std::string> global_ids_;
  std::unordered_set<std::string_view> ids_seen_;  // the global ids of this frame, for checks
  std::vector<uint32_t> position_;  // child indices from the nearest element with an id
  int hidden_depth_ = 0;
  std::vector<Handler<MouseMoveEvent>> window_mouse_move_;
  std::unordered_set<EntityId> rendered_views_;
  QImage backbuffer_;
  float line_height_ = 16;

  // Frame scheduling.
  bool dirty_ = true;
  bool paint_pending_ = false;
  bool animation_requested_ = false;
  bool animation_timer_armed_ = false;
  Instant animation_due_{};  // when the last animation frame was due
  bool in_frame_ = false;
  uint64_t frames_drawn_ = 0;
  Instant frame_time_{};
  std::vector<std::function<void(Window&, App&)>> deferred_;

  // Pointer, keyboard and focus.
  Point mouse_{-1e6f, -1e6f};
  Modifiers modifiers_;
  std::optional<MouseButton> pressed_button_;
  std::unordered_set<uint64_t> hovered_keys_;
  std::unordered_set<uint64_t> hovered_groups_;  // the keys of the hovered groups
  std::unordered_set<uint64_t> pressed_keys_;
  std::unordered_set<uint64_t> drag_over_keys_;
  std::unordered_set<uint64_t> pending_clicks_;
  MouseDownEvent last_down_;
  std::chrono::steady_clock::time_point last_press_time_{};
  std::optional<MouseButton> last_press_button_;
  Point last_press_point_;
  int last_click_count_ = 0;
  ExternalContent drag_content_;
  std::unordered_set<const Node*> hovered_nodes_;
  std::unordered_set<uint64_t> hover_style_keys_;
  std::optional<FocusId> focused_;
  bool focus_visible_ = false;
  bool propagate_ = true;
  bool default_prevented_ = false;
  bool external_drag_ = false;
  bool active_ = false;
  std::vector<std::pair<uint64_t, std::function<void(const ExternalDragEvent&, Window&, App&)>>>
      drag_listeners_;
  uint64_t last_drag_listener_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool menus_enabled_ = true;

  // Drags inside the application.
  std::optional<PendingDrag> pending_drag_;
  std::optional<ActiveDrag> drag_;
  std::shared_ptr<Node> drag_root_;
  std::unordered_set<uint64_t> drag_target_keys_;
  std::optional<std::type_index> drag_target_type_;
  // Panels.
  WindowKind kind_ = WindowKind::Normal;
  bool transparent_ = false;
  std::vector<std::pair<uint64_t, std::function<void(bool, Window&, App&)>>> activation_listeners_;
  uint64_t last_activation_listener_ = 0;
  std::vector<std::pair<uint64_t, std::function<void(Window&, App&)>>> close_listeners_;
  uint64_t last_close_listener_ = 0;

  // Element state.
  struct StateEntry {
    std::type_index type = std::type_index(typeid(void));
    std::shared_ptr<void> value;
    uint64_t frame = 0;
    std::string owner;  // the global id the state was asked under
  };
  std::unordered_map<std::string, StateEntry> element_states_;
  std::string current_global_id_;
  const TextStyle* current_text_ = nullptr;

  // The focused text input's handler, set while rendering.
  FocusId input_focus_ = 0;
  std::shared_ptr<InputHandler> input_handler_;
};

}  // namespace kit
