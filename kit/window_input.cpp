// Input dispatch of a window: focus, hit testing and hover, the cursor, mouse, wheel, modifier
// and key events, actions, text input, drags from other applications and the test hooks.
#include "kit/window.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include <QGuiApplication>
#include <QStyleHints>

#include "kit/app.h"
#include "kit/text_input_handler.h"
#include "kit/window_widget.h"

namespace kit {
namespace {

// Maps a kit cursor to the Qt shape that update_cursor() compares with the surface's present one.
// The switch has no default label, so a compiler that checks enum switches can point out a new
// Cursor value left out here.
Qt::CursorShape qt_cursor(Cursor c) {
  switch (c) {
    case Cursor::Default:
      return Qt::ArrowCursor;
    case Cursor::PointingHand:
      return Qt::PointingHandCursor;
    case Cursor::IBeam:
      return Qt::IBeamCursor;
    case Cursor::OpenHand:
      return Qt::OpenHandCursor;
    case Cursor::ClosedHand:
      return Qt::ClosedHandCursor;
    case Cursor::ResizeLeftRight:
      return Qt::SizeHorCursor;
    case Cursor::ResizeUpDown:
      return Qt::SizeVerCursor;
    case Cursor::NotAllowed:
      return Qt::ForbiddenCursor;
  }
  // Reached only by a value outside the listed cases, which then shows as the plain arrow.
  return Qt::ArrowCursor;
}

// Runs the listeners of one phase, in order, until one stops propagation.
template <class L, class Call>
void run_listeners(const std::vector<L>& listeners, DispatchPhase phase, const bool& propagate,
                   Call&& call) {
  for (const auto& l : listeners) {
    if (l.phase != phase) continue;
    call(l);
    // propagate refers to the window's own flag, so a stop made inside the call shows up here at
    // once. A listener skipped for its phase does not reach this test.
    if (!propagate) break;
  }
}

}  // namespace

// Focus.

void Window::focus(const FocusHandle& handle) {
  // An empty handle changes nothing; taking the focus away is left to blur().
  if (!handle) return;
  if (focused_ == handle.id()) return;
  // Only the id is recorded here. focus_path_ still describes the last frame, and
  // draw_if_focus_moved() closes that gap before keys are dispatched.
  focused_ = handle.id();
  refresh();
}

void Window::blur() {
  if (!focused_) return;
  focused_.reset();
  refresh();
}

// Brings focus_path_ up to date with focused_ before an event is routed by it. Without this, a key
// pressed right after a focus change would go to the element that had the focus before.
void Window::draw_if_focus_moved() {
  // With a focus set, the path must end at the element that carries its id; with none set, the
  // path must be empty. If focused_ is 7 and the path ends at an element with id 3, a frame is
  // due.
  const bool drawn = focused_ ? !focus_path_.empty() && focus_path_.back()->ia &&
                                    focus_path_.back()->ia->focus.id() == *focused_
                              : focus_path_.empty();
  // Within a frame the draw is skipped, so that one frame does not start another.
  if (!drawn && !in_frame_) draw_frame_now();
}

bool Window::contains_focused(FocusId id) const {
  // Searches focus_ids_ and not focused_, so the answer follows that list; focus() and blur() do
  // not edit it themselves.
  return std::find(focus_ids_.begin(), focus_ids_.end(), id) != focus_ids_.end();
}

// Moves the focus by step places among the tab stops, wrapping at both ends. Without tab stops the
// focus stays as it is and the result is nullopt, which handle_key_down() reports as a key not
// taken.
std::optional<std::string> Window::move_focus(int step) {
  if (tab_stops_.empty()) return std::nullopt;
  // Signed, because the position plus a negative step can fall below zero.
  const auto count = static_cast<std::ptrdiff_t>(tab_stops_.size());
  const auto at = std::find_if(tab_stops_.begin(), tab_stops_.end(),
                               [&](const Node* n) { return focused_ == n->ia->focus.id(); });
  // Used when the focus is on no tab stop: a forward move enters at the first stop, a backward one
  // at the last.
  std::ptrdiff_t next = step >= 0 ? 0 : count - 1;
  // The remainder of a negative number is negative in C++, hence the added count and the second
  // remainder. With three stops, index 0 and step -1: -1 % 3 is -1, plus 3 is 2, the last stop.
  // Index 2 and step 1 give 3 % 3, so 0.
  if (at != tab_stops_.end()) next = ((at - tab_stops_.begin() + step) % count + count) % count;
  const Node& stop = *tab_stops_[static_cast<size_t>(next)];
  focused_ = stop.ia->focus.id();
  // A move by keyboard turns this on; a mouse press and an autofocus turn it off.
  focus_visible_ = true;
  refresh();
  return stop.id;
}

// Gives the focus to elements that ask for it when they first appear. The paths are taken in order
// and each one accepted replaces the focus, so the last accepted path wins.
void Window::take_autofocus() {
  std::unordered_set<FocusId> seen;
  for (const std::vector<Node*>& path : autofocus_paths_) {
    const FocusId id = path.back()->ia->focus.id();
    // Recorded before the tests below, so an element passed over this time still counts as seen
    // the next time.
    seen.insert(id);
    // Drawn before, it keeps the focus only from falling back to the root (its stop gone).
    if (autofocus_seen_.count(id) && !focus_path_.empty()) continue;
    // The focus already inside the element (an input the overlay focused as it opened) stays.
    if (std::find(focus_path_.begin(), focus_path_.end(), path.back()) != focus_path_.end())
      continue;
    focused_ = id;
    // Set together with focused_, so the two agree without another draw, and the tests for the
    // next path already see the new focus.
    focus_path_ = path;
    focus_visible_ = false;
  }
  // Replaced and not merged: an element absent from this pass is forgotten, and takes the focus
  // again when it comes back.
  autofocus_seen_ = std::move(seen);
}

// Lets Space and Return act as a left click on the focused tab stop. True means the key is used
// up, and handle_key_down() then tries no bindings for it.
bool Window::press_focused_stop(const KeyDownEvent& e) {
  const Keystroke& ks = e.keystroke;
  if (ks.key != "space" && ks.key != "enter") return false;
  // With a modifier held the keystroke is left to the key map.
  if (ks.modifiers.control || ks.modifiers.alt || ks.modifiers.shift || ks.modifiers.meta)
    return false;
  // The stop found in the last frame's tab order: Tab may have moved the focus since.
  const auto at = std::find_if(tab_stops_.begin(), tab_stops_.end(),
                               [&](const Node* n) { return focused_ == n->ia->focus.id(); });
  // A stop without click listeners does not use up the key either.
  if (at == tab_stops_.end() || (*at)->ia->listeners.click.empty()) return false;
  Node* stop = *at;
  const Bounds& b = stop->layout.bounds;
  // The click is placed in the middle of the element: an origin of (10, 20) and a size of 100 by
  // 40 give (60, 40).
  const Point centre{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
  const MouseDownEvent down{MouseButton::Left, centre, {}, 1};
  const ClickEvent click{down, MouseUpEvent{MouseButton::Left, centre, {}, 1}};
  // Kept: a listener may draw a frame, which replaces the node.
  const auto listeners = stop->ia->listeners.click;
  propagate_ = true;
  for (const auto& fn : listeners) {
    fn(click, *this, app_);
    if (!propagate_) break;
  }
  // True even if a listener stopped the others: the press has happened, and a binding must not run
  // as well.
  return true;
}

// The path runs from the outermost node to the focused one. With nothing focused the root alone
// stands in, so its listeners still get keys and actions; before there is a root the path is
// empty.
std::vector<Node*> Window::dispatch_path() const {
  if (!focus_path_.empty()) return focus_path_;
  if (root_) return {root_.get()};
  return {};
}

std::vector<KeyContext> Window::context_path() const {
  std::vector<KeyContext> out;
  for (Node* n : dispatch_path())
    if (n->ia && !n->ia->key_context.empty()) out.push_back(n->ia->key_context);
  // One empty context stands in when no node has its own, so the key map is not handed an empty
  // path.
  if (out.empty()) out.emplace_back();
  return out;
}

// Hit testing and hover.

std::vector<Node*> Window::hit_test(Point p) const {
  // Later hitboxes lie on top, so the reverse walk lists the topmost first.
  std::vector<Node*> out;
  for (auto it = hitboxes_.rbegin(); it != hitboxes_.rend(); ++it) {
    if (!it->bounds.contains(p)) continue;
    out.push_back(it->node);
    // The occluding node is itself a hit; only what lies beneath it is cut off. With A, B and C
    // stacked in that order under the point and B occluding, the result is C, B.
    if (it->node->ia && it->node->ia->occlude) break;
  }
  return out;
}

// Keeps the order of interactive_, unlike hit_test(), because walk() takes its path front to back
// for capture. It relies on the hover state of the last update_hover().
std::vector<Node*> Window::hovered_path() const {
  std::vector<Node*> out;
  for (Node* n : interactive_)
    if (is_hovered(n)) out.push_back(n);
  return out;
}

// For a path of root and child the order is root capture, child capture, between, child bubble,
// root bubble. True means that a visit stopped propagation or that between took the event.
bool Window::walk(const std::vector<Node*>& path,
                  const std::function<void(Node&, DispatchPhase)>& visit,
                  const std::function<bool()>& between) {
  // Kept: a listener may draw a frame, which replaces the nodes the path came from.
  const std::vector<Node*> nodes = path;
  // All dispatches of the window share this flag, and an earlier one may have left it false.
  propagate_ = true;
  for (Node* n : nodes) {
    visit(*n, DispatchPhase::Capture);
    if (!propagate_) return true;
  }
  // Runs once, and only if the whole capture phase let the event pass. Its return value decides,
  // not propagate_.
  if (between && between()) return true;
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    visit(**it, DispatchPhase::Bubble);
    if (!propagate_) return true;
  }
  return false;
}

bool Window::is_hovered(const Node* n) const {
  return hovered_nodes_.count(n) > 0;
}

// Works out what is under mouse_, so callers set mouse_ first. With notify false the state, styles
// and cursor are updated but no hover listener is called.
void Window::update_hover(bool notify) {
  auto hits = hit_test(mouse_);
  std::unordered_set<uint64_t> keys;
  std::unordered_set<uint64_t> groups;
  std::unordered_set<const Node*> nodes;
  for (Node* n : hits) {
    // Keys are compared with the sets of the previous update, since a new frame replaces the
    // nodes; the node set answers is_hovered() for the current ones.
    keys.insert(n->key);
    nodes.insert(n);
    if (n->ia && !n->ia->group.empty()) groups.insert(n->key);
  }
  // Only a change that can alter the looks asks for a redraw: a different set of hovered groups,
  // or an element with a hover style entered or left.
  bool restyle = groups != hovered_groups_;
  for (uint64_t k : hover_style_keys_) {
    if (keys.count(k) != hovered_keys_.count(k)) {
      restyle = true;
      break;
    }
  }
  // Keys of hover styles that were applied in this frame but whose element is gone.
  if (!restyle) {
    for (uint64_t k : hovered_keys_) {
      if (!keys.count(k) && hover_style_keys_.count(k)) restyle = true;
    }
  }
  // The old keys are needed below to tell which elements were entered and which were left.
  auto old_keys = std::move(hovered_keys_);
  hovered_keys_ = std::move(keys);
  hovered_groups_ = std::move(groups);
  hovered_nodes_ = std::move(nodes);
  if (restyle) refresh();
  if (notify) {
    // Goes over a copy, as a listener may change interactive_. An element whose key is in the old
    // set but not in the new one hears false, the reverse hears true.
    for (Node* n : std::vector<Node*>(interactive_)) {
      if (!n->ia || n->ia->listeners.hover.empty()) continue;
      bool was = old_keys.count(n->key) > 0;
      bool now = hovered_keys_.count(n->key) > 0;
      if (was == now) continue;
      auto listeners = n->ia->listeners.hover;
      for (auto& fn : listeners) fn(now, *this, app_);
    }
  }
  update_cursor();
}

// The topmost hovered element that names a cursor decides; those without one let the element
// beneath decide.
void Window::update_cursor() {
  Cursor c = Cursor::Default;
  for (auto it = hitboxes_.rbegin(); it != hitboxes_.rend(); ++it) {
    // The hovered nodes already leave out what an occluding element covers, so a covered element
    // cannot set the cursor.
    if (!hovered_nodes_.count(it->node)) continue;
    if (it->node->style.cursor) {
      c = *it->node->style.cursor;
      break;
    }
  }
  Qt::CursorShape shape = qt_cursor(c);
  if (surface_->cursor().shape() != shape) surface_->setCursor(shape);
}

// Mouse.

int Window::next_click_count(MouseButton button, Point p) {
  // A steady clock, so that setting the system time neither makes nor breaks a double click.
  auto now = std::chrono::steady_clock::now();
  auto interval =
      std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval());
  // The limit of 4 holds for each axis by itself. After a press at (10, 10), one at (13, 14) can
  // continue the series, while one at (15, 10) starts again at 1.
  bool again = last_press_button_ == button && now - last_press_time_ <= interval &&
               std::abs(p.x - last_press_point_.x) <= 4 && std::abs(p.y - last_press_point_.y) <= 4;
  last_press_time_ = now;
  last_press_button_ = button;
  last_press_point_ = p;
  // last_click_count_ is stored by handle_mouse_down(), not here, so the result has to be passed
  // on there for the series to grow. The time is measured from the previous press, not from the
  // first.
  return again ? last_click_count_ + 1 : 1;
}

void Window::handle_mouse_move(Point p, std::optional<MouseButton> pressed, Modifiers mods) {
  // Modifier listeners hear of a change before the event that brought it.
  handle_modifiers(mods);
  mouse_ = p;
  pressed_button_ = pressed;
  // Needs the new mouse_, and has to come before hovered_path(), which reads its result.
  update_hover(true);
  update_drag(p, pressed);
  MouseMoveEvent ev{p, pressed, mods};
  bool stopped = walk(hovered_path(), [&](Node& n, DispatchPhase phase) {
    if (!n.ia) return;
    run_listeners(n.ia->listeners.mouse_move, phase, propagate_,
                  [&](const auto& l) { l.fn(ev, *this, app_); });
  });
  // The window's own listeners come last, and only if no element stopped the event.
  if (stopped) return;
  auto window_listeners = window_mouse_move_;
  for (auto& fn : window_listeners) {
    fn(ev, *this, app_);
    if (!propagate_) break;
  }
}

void Window::handle_mouse_left() {
  // A point far outside the layout, so no element counts as hovered and those that were hear that
  // the pointer left.
  mouse_ = {-1e6f, -1e6f};
  update_hover(true);
}

void Window::handle_mouse_down(MouseButton button, Point p, Modifiers mods, int click_count) {
  handle_modifiers(mods);
  mouse_ = p;
  update_hover(true);
  MouseDownEvent ev{button, p, mods, click_count};
  // Kept for the ClickEvent that handle_mouse_up() builds, which carries both the press and the
  // release.
  last_down_ = ev;
  last_click_count_ = click_count;
  pressed_button_ = button;
  default_prevented_ = false;
  // A press of any button drops what an earlier one left pending. A right press between a left
  // press and its release therefore cancels that click.
  pending_clicks_.clear();
  pending_drag_.reset();
  // If the focus was shown as visible, the press hides it, and that alone needs a redraw.
  bool pressed_changed = focus_visible_;
  focus_visible_ = false;
  auto for_button = [button](const auto& l) { return !l.button || *l.button == button; };
  // Every element hears the capture phase: those under the pointer their capture listeners, the
  // others their "down outside" listeners.
  walk(interactive_, [&](Node& n, DispatchPhase phase) {
    if (!n.ia) return;
    auto& ia = *n.ia;
    bool hovered = is_hovered(&n);
    if (phase == DispatchPhase::Capture) {
      if (hovered) {
        run_listeners(ia.listeners.mouse_down, phase, propagate_, [&](const auto& l) {
          if (for_button(l)) l.fn(ev, *this, app_);
        });
      } else {
        for (auto& fn : ia.listeners.mouse_down_out) {
          fn(ev, *this, app_);
          if (!propagate_) break;
        }
      }
      return;
    }
    if (!hovered) return;
    // Comes before this element's own bubble listeners, so one that stops propagation only keeps
    // the outer elements from being armed.
    if (button == MouseButton::Left) arm_drag(n, ev);
    run_listeners(ia.listeners.mouse_down, phase, propagate_, [&](const auto& l) {
      if (for_button(l)) l.fn(ev, *this, app_);
    });
    // Also reached when a listener of this element stopped propagation: its click stays pending,
    // while outer elements are no longer visited and get none.
    if (button == MouseButton::Left) {
      if (!ia.listeners.click.empty()) pending_clicks_.insert(n.key);
      // The insertion reports true only for a key that was not there yet, so a redraw is asked for
      // just when a new element becomes pressed.
      if (ia.active_style) pressed_changed |= pressed_keys_.insert(n.key).second;
    }
    // Bubbling starts at the innermost element, so the innermost focusable one gets the focus, and
    // preventing the default keeps its ancestors from taking it over. A listener can use the same
    // call to leave the focus alone.
    if (ia.focus && !default_prevented_) {
      focus(ia.focus);
      prevent_default();
    }
  });
  if (pressed_changed) refresh();
}

void Window::handle_mouse_up(MouseButton button, Point p, Modifiers mods) {
  handle_modifiers(mods);
  mouse_ = p;
  update_hover(true);
  if (button == MouseButton::Left) finish_drag();
  MouseUpEvent ev{button, p, mods, last_click_count_};
  // Taken out before any listener runs, so each press gives its clicks at most once. The clear
  // makes the set surely empty, which a move alone does not promise.
  auto clicks = std::move(pending_clicks_);
  pending_clicks_.clear();
  auto for_button = [button](const auto& l) { return !l.button || *l.button == button; };
  walk(interactive_, [&](Node& n, DispatchPhase phase) {
    if (!n.ia) return;
    auto& l = n.ia->listeners;
    bool hovered = is_hovered(&n);
    if (phase == DispatchPhase::Capture && !hovered) {
      for (auto& h : l.mouse_up_out) {
        // These listeners name one button outright; the ones under the pointer may leave it open
        // and hear all buttons.
        if (h.button != button) continue;
        h.fn(ev, *this, app_);
        if (!propagate_) break;
      }
      return;
    }
    if (!hovered) return;
    run_listeners(l.mouse_up, phase, propagate_, [&](const auto& h) {
      if (for_button(h)) h.fn(ev, *this, app_);
    });
    // A click needs the left press and the release on the same element, so pressing on A and
    // releasing on B clicks neither. Keys are compared because a frame drawn in between replaces
    // the nodes. The flag is tested again since a mouse-up listener just above may have stopped
    // propagation.
    if (phase == DispatchPhase::Bubble && propagate_ && button == MouseButton::Left &&
        clicks.count(n.key)) {
      ClickEvent click{last_down_, ev};
      for (auto& fn : l.click) {
        fn(click, *this, app_);
        if (!propagate_) break;
      }
    }
  });
  // Releasing a second button leaves the recorded one in place.
  if (pressed_button_ == button) pressed_button_.reset();
  if (!pressed_keys_.empty()) {
    pressed_keys_.clear();
    refresh();
  }
}

void Window::handle_wheel(const ScrollWheelEvent& e) {
  handle_modifiers(e.modifiers);
  mouse_ = e.position;
  update_hover(true);
  walk(hovered_path(), [&](Node& n, DispatchPhase phase) {
    if (n.ia) {
      run_listeners(n.ia->listeners.wheel, phase, propagate_,
                    [&](const auto& l) { l.fn(e, *this, app_); });
    }
    // A wheel listener that stops propagation also keeps the box from scrolling.
    if (phase != DispatchPhase::Bubble || !propagate_) return;
    // The innermost box that can still move takes the wheel.
    if (ScrollHandle* scroll = n.scroll()) {
      Point d = e.delta.pixels(line_height_);
      Point max = scroll->max_offset();
      Point old = scroll->offset();
      Point off = old;
      // Offsets run from -max to 0. With an offset of -30, a delta of -50 and a maximum of 60, the
      // sum of -80 is held at -60. An axis that does not scroll keeps its old value.
      if (n.style.overflow_x == Overflow::Scroll) off.x = std::clamp(old.x + d.x, -max.x, 0.f);
      if (n.style.overflow_y == Overflow::Scroll) off.y = std::clamp(old.y + d.y, -max.y, 0.f);
      // A box already at its end does not change, so the wheel goes on to the box around it.
      if (off != old) {
        scroll->set_offset(off);
        refresh();
        // Ends the walk, so that one turn of the wheel does not move the outer boxes too.
        stop_propagation();
      }
    }
  });
}

void Window::handle_modifiers(Modifiers mods) {
  if (mods == modifiers_) return;
  // Stored before the listeners run, so they find the new state in the window. There is no
  // propagation here: the listeners of all interactive elements are called.
  modifiers_ = mods;
  ModifiersChangedEvent ev{mods};
  auto nodes = interactive_;
  for (Node* n : nodes) {
    if (!n->ia) continue;
    for (auto& fn : n->ia->listeners.modifiers_changed) fn(ev, *this, app_);
  }
}

void Window::on_mouse_move(Handler<MouseMoveEvent> fn) {
  window_mouse_move_.push_back(std::move(fn));
}

// Keys and actions.

bool Window::handle_key_down(const KeyDownEvent& e) {
  // A key that cancels a drag reaches no listener and no binding.
  if (cancel_drag(e)) return true;
  draw_if_focus_moved();
  auto visit = [&](Node& n, DispatchPhase phase) {
    if (!n.ia) return;
    run_listeners(n.ia->listeners.key_down, phase, propagate_,
                  [&](const auto& l) { l.fn(e, *this, app_); });
  };
  // Between the phases the focused tab stop takes Space and Return, and the key map turns the
  // keystroke into actions.
  auto bindings = [&] {
    if (press_focused_stop(e)) return true;
    // Bindings are tried in the order the key map returns them. One whose action nobody handles
    // lets the next have its turn.
    for (const KeyBinding* b : app_.keymap().bindings_for(e.keystroke, context_path())) {
      // Kept: a handler may change the key map.
      auto action = b->action;
      if (dispatch_action(*action)) return true;
    }
    // dispatch_action() uses the same flag, so it is set again before the outer walk goes on to
    // the bubble phase.
    propagate_ = true;
    return false;
  };
  if (walk(dispatch_path(), visit, bindings)) return true;
  // Tab and Shift+Tab that nothing took move along the tab order.
  const Modifiers& mods = e.keystroke.modifiers;
  // Shift is left out of the test because it only chooses the direction.
  if (e.keystroke.key != "tab" || mods.control || mods.alt || mods.meta) return false;
  return move_focus(mods.shift ? -1 : 1).has_value();
}

void Window::handle_key_up(const KeyUpEvent& e) {
  walk(dispatch_path(), [&](Node& n, DispatchPhase phase) {
    if (!n.ia) return;
    run_listeners(n.ia->listeners.key_up, phase, propagate_,
                  [&](const auto& l) { l.fn(e, *this, app_); });
  });
}

bool Window::dispatch_action(const Action& action) {
  // An action listener ends the walk unless it calls propagate().
  bool handled = walk(dispatch_path(), [&](Node& n, DispatchPhase phase) {
    if (!n.ia) return;
    auto listeners = n.ia->listeners.actions;
    for (auto& l : listeners) {
      if (l.phase != phase || l.type != action.type_id()) continue;
      // Cleared ahead of each matching listener, so one that does nothing about it ends the walk.
      // Listeners of another phase or action type leave the flag alone.
      propagate_ = false;
      l.fn(action, *this, app_);
      if (!propagate_) return;
    }
  });
  // The application's global handlers are asked only when no element on the path took the action.
  return handled || app_.dispatch_global_action(action);
}

// Text input.

void Window::handle_input(const FocusHandle& focus, std::shared_ptr<InputHandler> handler) {
  // The handler is stored with the focus id it serves, and input_handler() compares that id with
  // the current focus.
  input_focus_ = focus.id();
  input_handler_ = std::move(handler);
}

InputHandler* Window::input_handler() const {
  // Null once the focus has moved to another element, even though the old handler is still held.
  // The pointer is only borrowed: input_handler_ keeps the object alive.
  return input_handler_ && focused_ == input_focus_ ? input_handler_.get() : nullptr;
}

void Window::handle_input_method(const InputMethodEvent& event) {
  draw_if_focus_moved();
  // Kept: the handler may render the window again.
  if (auto handler = input_handler() ? input_handler_ : nullptr)
    handler->input_method(event, *this, app_);
}

// Drags from other applications.

Subscription Window::observe_external_drags(
    std::function<void(const ExternalDragEvent&, Window&, App&)> fn) {
  uint64_t id = ++last_drag_listener_;
  drag_listeners_.emplace_back(id, std::move(fn));
  std::weak_ptr<bool> alive = alive_;
  // The subscription can outlive the window, so it looks at the weak pointer before it touches
  // this. Ids are counted up and not reused, so it removes its own entry only.
  return Subscription([this, alive, id] {
    if (alive.expired()) return;
    std::erase_if(drag_listeners_, [id](const auto& l) { return l.first == id; });
  });
}

void Window::update_drag_over() {
  std::unordered_set<uint64_t> keys;
  // When the drag is over or carries no paths the new set stays empty, which takes the style off
  // the elements that had it.
  if (external_drag_ && !drag_content_.paths().empty()) {
    for (Node* n : hit_test(mouse_))
      if (n->ia && n->ia->drag_over_style) keys.insert(n->key);
  }
  if (keys != drag_over_keys_) {
    drag_over_keys_ = std::move(keys);
    refresh();
  }
}

void Window::dispatch_drop(const ExternalDragEvent& e) {
  auto paths = e.content.paths();
  // A drop without paths reaches no element, but the observers in handle_external_drag() still
  // hear of it.
  if (paths.empty()) return;
  ExternalPaths ev{paths, e.position};
  // Drops have bubble listeners only.
  walk(hovered_path(), [&](Node& n, DispatchPhase phase) {
    if (!n.ia || phase != DispatchPhase::Bubble) return;
    for (auto& fn : n.ia->listeners.drop_paths) {
      fn(ev, *this, app_);
      if (!propagate_) break;
    }
  });
}

void Window::handle_external_drag(const ExternalDragEvent& e) {
  // A drag taken here changes no hover state and is not reported to the observers.
  if (route_returning_drag(e)) return;
  switch (e.kind) {
    case ExternalDragEvent::Kind::Entered:
      external_drag_ = true;
      drag_content_ = e.content;
      mouse_ = e.position;
      update_hover(true);
      update_drag_over();
      break;
    case ExternalDragEvent::Kind::Over:
      mouse_ = e.position;
      update_hover(true);
      update_drag_over();
      break;
    case ExternalDragEvent::Kind::Exited:
      // Cleared before update_drag_over(), which reads both values and then removes the highlight.
      external_drag_ = false;
      drag_content_ = {};
      update_drag_over();
      break;
    case ExternalDragEvent::Kind::Dropped:
      mouse_ = e.position;
      update_hover(true);
      // Elements get the drop while the drag state still stands; it is cleared only afterwards.
      dispatch_drop(e);
      external_drag_ = false;
      drag_content_ = {};
      update_drag_over();
      break;
  }
  // Observers are called after the window has updated its own state, from a copy, since one may
  // drop its subscription during the call.
  auto listeners = drag_listeners_;
  for (auto& [id, fn] : listeners) fn(e, *this, app_);
}

// Test hooks.

void Window::simulate_mouse_move(Point p, std::optional<MouseButton> pressed, Modifiers mods) {
  handle_mouse_move(p, pressed, mods);
}

void Window::simulate_mouse_down(Point p, MouseButton button, Modifiers mods, int click_count) {
  handle_mouse_down(button, p, mods, click_count);
}

void Window::simulate_mouse_up(Point p, MouseButton button, Modifiers mods, int click_count) {
  // handle_mouse_up() takes no count and reads it from this member, so it is set first.
  last_click_count_ = click_count;
  handle_mouse_up(button, p, mods);
}

void Window::simulate_click(Point p, Modifiers mods, int click_count) {
  // The move comes first, as with a real pointer, so hover and move listeners run before the
  // press.
  handle_mouse_move(p, std::nullopt, mods);
  handle_mouse_down(MouseButton::Left, p, mods, click_count);
  handle_mouse_up(MouseButton::Left, p, mods);
}

void Window::simulate_wheel(Point p, ScrollDelta delta, TouchPhase phase, Modifiers mods) {
  // The event holds its modifiers before the phase, the reverse of the parameters here.
  handle_wheel({p, delta, mods, phase});
}

void Window::simulate_modifiers(Modifiers mods) {
  handle_modifiers(mods);
}

// False means either that the text is not a keystroke or that nothing took the key.
bool Window::simulate_keystroke(std::string_view keystroke) {
  auto ks = Keystroke::parse(keystroke);
  if (!ks) return false;
  KeyDownEvent ev;
  ev.keystroke = *ks;
  // Fills in the text the key would type: "a" gives "a", while "enter" is longer than one
  // character and gives none, as does a letter with Control or Alt.
  if (ev.keystroke.key == "space") {
    ev.text.push_back(' ');
  } else if (ev.keystroke.key.size() == 1 && !ev.keystroke.modifiers.control &&
             !ev.keystroke.modifiers.alt) {
    ev.text.push_back(ev.keystroke.key[0]);
  }
  return handle_key_down(ev);
}

void Window::simulate_external_drag(const ExternalDragEvent& event) {
  handle_external_drag(event);
}

}  // namespace kit

// FocusHandle lives here: it only talks to windows.
namespace kit {

FocusHandle FocusHandle::create() {
  // One counter serves all windows, and it is atomic so that threads cannot draw the same id. The
  // first id is 1, so 0 is not among the first ones given.
  static std::atomic<FocusId> last{0};
  return FocusHandle(++last);
}

FocusHandle FocusHandle::named(std::string_view name) {
  // The top bit keeps named handles apart from the counted ones.
  constexpr FocusId kNamed = FocusId{1} << 63;
  // The same name gives the same id for as long as the program runs, so a handle can be made anew
  // wherever it is needed. The hash may differ in another run, so the id is not one to store.
  return FocusHandle(static_cast<FocusId>(std::hash<std::string_view>()(name)) | kNamed);
}

void FocusHandle::focus(Window& window) const {
  window.focus(*this);
}

bool FocusHandle::is_focused(const Window& window) const {
  return window.is_focused(id_);
}

bool FocusHandle::contains_focused(const Window& window) const {
  return window.contains_focused(id_);
}

}  // namespace kit
