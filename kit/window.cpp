/*
 * Runs one top-level window: it rebuilds a tree of nodes for each drawn frame, lays it out, paints
 * it into a backbuffer and routes input to the nodes just painted. A change calls `refresh`, which
 * marks the window dirty; the next paint event then runs `draw_frame_now` (build, layout,
 * prepaint, paint), and otherwise the old picture is shown again. Painting also records the
 * hitboxes, and mouse, wheel and drop handling walk those until the next frame. Nodes live for one
 * frame only, so what must last longer (hover, presses, pending clicks, element state) is held by
 * key or id string. Keys and actions follow the focus path found while the tree was built.
 */
#include "kit/window.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyleHints>
#include <QWindow>

#include "kit/app.h"
#include "kit/paint.h"
#include "kit/text.h"
#include "kit/text_input_handler.h"
#include "kit/window_widget.h"

namespace kit {
namespace {

// Folds `v` into the running hash `h`. The order counts: the parent's key goes in first and the
// child's part second, so equal children under different parents get different keys, barring a
// hash collision.
uint64_t mix_key(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h;
}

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
  return Qt::ArrowCursor;
}

// The padding box: inside the borders.
Bounds padding_box(const Node& n) {
  const auto& b = n.layout.bounds;
  const auto& w = n.style.border_widths;
  return {{b.left() + w.left, b.top() + w.top},
          {std::max(0.f, b.size.width - w.left - w.right),
           std::max(0.f, b.size.height - w.top - w.bottom)}};
}

// The content box: inside borders and padding (padding given in px). Its size is the unrounded
// layout size, so text laid out to it wraps exactly as it was measured.
Bounds content_box(const Node& n) {
  // `padding_box` gives the origin here; its size, taken from the layout bounds, is replaced just
  // below by one from `layout.size`. For example, a layout width of 100.4 with borders of 1 and
  // padding of 8 on both sides leaves 100.4 - 2 - 16 = 82.4.
  Bounds p = padding_box(n);
  const auto& w = n.style.border_widths;
  p.size = {std::max(0.f, n.layout.size.width - w.left - w.right),
            std::max(0.f, n.layout.size.height - w.top - w.bottom)};
  // Padding in any other unit than px counts as 0 here.
  auto px = [](const Length& l) { return l.kind == Length::Kind::Px ? l.value : 0.f; };
  const auto& pad = n.style.padding;
  float l = px(pad.left), t = px(pad.top), r = px(pad.right), b = px(pad.bottom);
  return {{p.left() + l, p.top() + t},
          {std::max(0.f, p.size.width - l - r), std::max(0.f, p.size.height - t - b)}};
}

// Radii for clipping at the inner edge of the border: each corner loses the thicker of its two
// adjoining borders and stops at 0. A radius of 8 between borders of 1 and 3 becomes 5; a radius
// of 2 there becomes 0, a square corner.
Corners<float> inner_radii(const Node& n) {
  const auto& r = n.style.radii;
  const auto& w = n.style.border_widths;
  return {std::max(0.f, r.top_left - std::max(w.left, w.top)),
          std::max(0.f, r.top_right - std::max(w.right, w.top)),
          std::max(0.f, r.bottom_right - std::max(w.right, w.bottom)),
          std::max(0.f, r.bottom_left - std::max(w.left, w.bottom))};
}

}  // namespace

// The order matters: the surface must exist before anything that reads its size or position, and
// flags and attributes are set before the window is shown, because Qt hides a shown widget when
// its window flags change. `surface_` is a plain pointer; `top_`, its Qt parent, owns and deletes
// it.
Window::Window(App& app, WindowId id, const WindowOptions& options) : app_(app), id_(id) {
  top_ = std::make_unique<detail::TopLevel>(*this);
  surface_ = new detail::Surface(*this, top_.get());
  top_->setCentralWidget(surface_);
  top_->setWindowTitle(QString::fromStdString(options.title));
  top_->resize(static_cast<int>(options.size.width), static_cast<int>(options.size.height));
  if (options.min_size) set_min_size(*options.min_size);
  if (!options.focus) top_->setAttribute(Qt::WA_ShowWithoutActivating);
  kind_ = options.kind;
  transparent_ = options.transparent;
  if (kind_ == WindowKind::Panel) {
    top_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                         Qt::NoDropShadowWindowHint);
    // Tool windows of an application that is not active hide on some systems; panels stay up.
    top_->setAttribute(Qt::WA_MacAlwaysShowToolWindow);
  }
  if (transparent_) top_->setAttribute(Qt::WA_TranslucentBackground);
  if (options.position) set_frame({*options.position, options.size});
  if (options.show) {
    if (options.focus) {
      top_->show();
    } else {
      show_without_focus();
    }
  }
}

Window::~Window() {
  *alive_ = false;
  // The widgets stop calling back before anything else goes.
  surface_->detach();
  top_->detach();
  // Views go before the widgets they might still reach.
  root_.reset();
  // These lists hold bare pointers into the tree that was just freed, so they are emptied before
  // the members themselves are destroyed.
  hitboxes_.clear();
  interactive_.clear();
  with_id_.clear();
  focus_path_.clear();
  root_view_ = {};
  element_states_.clear();
}

QMainWindow* Window::qt_window() const {
  return top_.get();
}

void Window::set_root(AnyView view) {
  root_view_ = std::move(view);
  refresh();
}

// Can be called as often as needed; calls between two paints lead to one frame. During a frame it
// only sets the flag, and `draw_frame_now` looks at it at the end and posts the next paint.
void Window::refresh() {
  dirty_ = true;
  if (!in_frame_) schedule_paint();
}

void Window::refresh_if_drawn(EntityId id) {
  if (root_view_.id == id || rendered_views_.count(id)) refresh();
}

// Asks Qt for one paint event at a time; `paint_event` clears `paint_pending_`. A hidden surface
// asks for none, but `dirty_` stays set, so the first paint after it is shown draws a new frame.
void Window::schedule_paint() {
  if (paint_pending_ || !surface_->isVisible()) return;
  paint_pending_ = true;
  surface_->update();
}

void Window::request_animation_frame() {
  animation_requested_ = true;
}

// Inside a frame, `f` waits in `deferred_` and runs once the frame is painted and `in_frame_` is
// off. Outside a frame it is posted to the executor, with a weak pointer that turns the call into
// nothing if the window is gone by then.
void Window::defer(std::function<void(Window&, App&)> f) {
  if (!in_frame_) {
    // No frame is being drawn: after the current update, on a later turn of the event loop.
    std::weak_ptr<bool> alive = alive_;
    app_.executor().post([this, alive, f = std::move(f)] {
      if (!alive.expired()) f(*this, app_);
    });
    return;
  }
  deferred_.push_back(std::move(f));
}

// Queues `f` even when no frame is being drawn, unlike `defer`. The refresh is needed because the
// queue is emptied only by `draw_frame_now`, and a clean window would just show its backbuffer
// again.
void Window::after_next_frame(std::function<void(Window&, App&)> f) {
  deferred_.push_back(std::move(f));
  refresh();
}

Size Window::viewport_size() const {
  return {static_cast<float>(surface_->width()), static_cast<float>(surface_->height())};
}

float Window::scale_factor() const {
  return static_cast<float>(surface_->devicePixelRatioF());
}

// `size` is that of the content. With a window of 800x630 around a surface of 800x600, `extra` is
// 0x30, so asking for 1000x700 makes the window 1000x730. The surface is also resized directly, so
// `viewport_size` gives the new size without waiting for Qt's layout.
void Window::resize(Size size) {
  // The frame around the surface (a menu bar) keeps its size.
  QSize extra = top_->isVisible() ? top_->size() - surface_->size() : QSize(0, 0);
  top_->resize(static_cast<int>(size.width) + extra.width(),
               static_cast<int>(size.height) + extra.height());
  surface_->resize(static_cast<int>(size.width), static_cast<int>(size.height));
  refresh();
}

void Window::set_title(const std::string& title) {
  top_->setWindowTitle(QString::fromStdString(title));
}

std::string Window::title() const {
  return top_->windowTitle().toStdString();
}

void Window::set_min_size(Size size) {
  top_->setMinimumSize(static_cast<int>(size.width), static_cast<int>(size.height));
}

void Window::activate() {
  top_->show();
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) top_->raise();
  top_->activateWindow();
  surface_->setFocus();
}

bool Window::is_active() const {
  return active_ || top_->isActiveWindow();
}

void Window::minimize() {
  top_->showMinimized();
}

void Window::close() {
  top_->close();
}

void Window::start_window_move() {
  if (auto* handle = top_->windowHandle()) handle->startSystemMove();
}

void Window::titlebar_double_click() {
  if (top_->isMaximized()) {
    top_->showNormal();
  } else {
    top_->showMaximized();
  }
}

bool Window::is_maximized() const {
  return top_->isMaximized();
}

void Window::handle_activation(bool active) {
  if (active_ == active) return;
  active_ = active;
  refresh();
  // A copy, because a listener may subscribe or unsubscribe while the loop runs. One that is
  // removed during the round is still called in that round.
  auto listeners = activation_listeners_;
  for (auto& [id, fn] : listeners) fn(active, *this, app_);
}

// Panels and placement.

void Window::show(bool take_focus) {
  if (take_focus) {
    activate();
  } else {
    show_without_focus();
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) top_->raise();
  }
  refresh();
}

// `previous` is a QPointer so that it turns null if that widget is destroyed while this window is
// being shown. The attribute stays set afterwards; `activate` still takes the focus because it
// calls `activateWindow` itself.
void Window::show_without_focus() {
  QPointer<QWidget> previous = QApplication::activeWindow();
  top_->setAttribute(Qt::WA_ShowWithoutActivating);
  top_->show();
  // Where the system activates every window it shows (Qt's offscreen platform, some window
  // managers), the window that had the focus takes it back.
  if (previous && previous != top_.get()) previous->activateWindow();
}

void Window::hide() {
  top_->hide();
}

bool Window::is_visible() const {
  return top_->isVisible();
}

// `frame` places the content, not the outer window. With the surface 30 below the window's top and
// `extra` 0x30, a frame at (100, 200) of 400x300 puts the window at (100, 170) with size 400x330.
// `frame()` is the way back: it adds the surface's position again.
void Window::set_frame(const Bounds& frame) {
  // The content may sit below a menu bar.
  QSize extra = top_->isVisible() ? top_->size() - surface_->size() : QSize(0, 0);
  QPoint origin(static_cast<int>(std::lround(frame.origin.x)),
                static_cast<int>(std::lround(frame.origin.y)));
  QSize size(static_cast<int>(std::lround(frame.size.width)),
             static_cast<int>(std::lround(frame.size.height)));
  top_->setGeometry(QRect(origin - surface_->pos(), size + extra));
  surface_->resize(size);
  refresh();
}

Bounds Window::frame() const {
  QPoint origin = top_->geometry().topLeft() + surface_->pos();
  return {{static_cast<float>(origin.x()), static_cast<float>(origin.y())}, viewport_size()};
}

// The listener is removed by its id, since its place in the vector shifts when others leave. The
// weak pointer lets the subscription outlive the window: the removal then does nothing.
Subscription Window::observe_activation(std::function<void(bool, Window&, App&)> fn) {
  uint64_t id = ++last_activation_listener_;
  activation_listeners_.emplace_back(id, std::move(fn));
  std::weak_ptr<bool> alive = alive_;
  return Subscription([this, alive, id] {
    if (alive.expired()) return;
    std::erase_if(activation_listeners_, [id](const auto& l) { return l.first == id; });
  });
}

// Focus.

void Window::focus(const FocusHandle& handle) {
  if (!handle) return;
  if (focused_ == handle.id()) return;
  focused_ = handle.id();
  refresh();
}

void Window::blur() {
  if (!focused_) return;
  focused_.reset();
  refresh();
}

// `focus_ids_` holds the focus ids on the path from the root down to the focused node, so this is
// true for the focused element and for focusable ancestors of it.
bool Window::contains_focused(FocusId id) const {
  return std::find(focus_ids_.begin(), focus_ids_.end(), id) != focus_ids_.end();
}

// The nodes that get keys and actions, outermost first. With nothing focused this is the root
// alone, and it is empty before the first tree is built.
std::vector<Node*> Window::dispatch_path() const {
  if (!focus_path_.empty()) return focus_path_;
  if (root_) return {root_.get()};
  return {};
}

// Contexts are ordered outermost first like the path. The result is never empty: without any
// context on the path it holds one empty context.
std::vector<KeyContext> Window::context_path() const {
  std::vector<KeyContext> out;
  for (Node* n : dispatch_path())
    if (n->ia && !n->ia->key_context.empty()) out.push_back(n->ia->key_context);
  if (out.empty()) out.emplace_back();
  return out;
}

// Frames.

void Window::paint_event(QPainter& painter) {
  paint_pending_ = false;
  QSize want(static_cast<int>(std::ceil(viewport_size().width * scale_factor())),
             static_cast<int>(std::ceil(viewport_size().height * scale_factor())));
  // Exposing the window again costs only an image copy: a frame is drawn when something changed or
  // when the pixel size, which also follows the screen's scale, no longer fits.
  if (dirty_ || backbuffer_.isNull() || backbuffer_.size() != want) draw_frame_now();
  // Source mode replaces the pixels together with their alpha. Blending would lay a see-through
  // frame over what the surface already holds.
  if (transparent_) painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(QPointF(0, 0), backbuffer_);
}

QImage Window::draw_frame() {
  draw_frame_now();
  return backbuffer_;
}

// The steps depend on each other: layout needs the resolved styles, prepaint needs the laid-out
// bounds, and hover needs the hitboxes that painting records. The guard at the top makes a nested
// call return, so code run by a frame cannot free the tree being walked.
void Window::draw_frame_now() {
  if (in_frame_) return;
  in_frame_ = true;
  // Cleared before anything is rendered, so that a `refresh` made during this frame survives to
  // the check at the end and brings another frame.
  dirty_ = false;
  frame_time_ = app_.now();
  ++frames_drawn_;

  build_tree();
  build_drag_view();
  Size vp = viewport_size();
  compute_layout(*root_, vp, *this);
  layout_drag_view();
  prepaint();

  float dpr = scale_factor();
  // Rounded up so a fractional edge still has a pixel: 333 units at a scale of 1.5 are 499.5, so
  // 500 pixels. The minimum of 1 keeps the image from being null when the viewport is empty.
  QSize px(std::max(1, static_cast<int>(std::ceil(vp.width * dpr))),
           std::max(1, static_cast<int>(std::ceil(vp.height * dpr))));
  if (backbuffer_.size() != px) {
    backbuffer_ = QImage(px, QImage::Format_ARGB32_Premultiplied);
  }
  backbuffer_.setDevicePixelRatio(dpr);
  backbuffer_.fill(transparent_ ? Qt::transparent : Qt::black);
  // Refilled by `paint_node` and then read by `update_hover` below, so it has to be emptied
  // between the two uses of neighbouring frames.
  hover_style_keys_.clear();
  {
    // The inner block ends the painter before the backbuffer is copied or drawn elsewhere.
    // Painting is done in logical units, since the image carries the device pixel ratio.
    QPainter qp(&backbuffer_);
    qp.setRenderHint(QPainter::Antialiasing);
    qp.setRenderHint(QPainter::TextAntialiasing);
    Painter p(qp, vp, dpr, app_.text_system(), app_.images(), app_.icons(), app_.shadows());
    paint_node(*root_, p);
    paint_drag_view(p);
  }
  app_.text_system().end_frame();
  // `element_state_slot` stamps an entry with the current frame number. An entry not asked for in
  // this frame belongs to an element that is no longer there, and its state is dropped.
  std::erase_if(element_states_, [&](const auto& kv) { return kv.second.frame != frames_drawn_; });

  // The boxes moved: what is under the pointer may have changed.
  update_hover(true);
  in_frame_ = false;
  // Comes after painting, because `build_tree` dropped the last input handler and one has to be
  // handed in again during the frame to count.
  surface_->sync_input_method(input_handler() != nullptr);

  // Taken out of the member first: a function that calls `after_next_frame` adds to the fresh list
  // for the coming frame instead of growing the one being walked.
  auto deferred = std::move(deferred_);
  deferred_.clear();
  for (auto& f : deferred) f(*this, app_);

  if (animation_requested_) {
    animation_requested_ = false;
    // One timer at a time, however many frames are drawn before it fires. The wait is one screen
    // refresh: at 60 Hz 1000 / 60, about 16.7 ms. The clamp also keeps a reported rate of 0 from
    // dividing by zero.
    if (!animation_timer_armed_) {
      animation_timer_armed_ = true;
      double hz = 60;
      if (auto* screen = surface_->screen()) hz = std::clamp(screen->refreshRate(), 30.0, 240.0);
      std::weak_ptr<bool> alive = alive_;
      app_.timer(milliseconds(1000.0 / hz)).then([this, alive](const Unit&) {
        if (alive.expired()) return;
        animation_timer_armed_ = false;
        refresh();
      });
    }
  }
  if (dirty_) {
    std::weak_ptr<bool> alive = alive_;
    app_.executor().post([this, alive] {
      if (!alive.expired()) schedule_paint();
    });
  }
}

// Renders the root view and resolves it into a new tree. The last tree is freed before rendering
// starts, so `root_` is null while views render, and `dispatch_path` gives nothing then. A missing
// render function or an element without a node is replaced by an empty `div`, so `root_` is set
// once this returns.
void Window::build_tree() {
  // Nothing may point into the last tree once it goes.
  hitboxes_.clear();
  interactive_.clear();
  hovered_nodes_.clear();
  with_id_.clear();
  focus_path_.clear();
  customs_.clear();
  rendered_views_.clear();
  // The last tree goes before the next is built, so the next reuses its memory while warm.
  root_.reset();
  current_text_ = nullptr;
  global_ids_.clear();
  rendered_views_.insert(root_view_.id);
  window_mouse_move_.clear();
  input_handler_.reset();
  Element e = root_view_.render ? root_view_.render(*this, app_) : div();
  std::shared_ptr<Node> root = e.node() ? e.node() : div().node();
  std::vector<Node*> path;
  resolve(root, 0, nullptr, 0, TextStyle{}, path);
  root_ = std::move(root);
  if (focused_ && focus_path_.empty()) focused_.reset();  // the focus falls back to the root
  focus_ids_.clear();
  for (Node* n : focus_path_)
    if (n->ia && n->ia->focus) focus_ids_.push_back(n->ia->focus.id());
  line_height_ = root_->text.line_height_px();
}

// Turns one slot and, recursively, its children into final nodes: views are replaced by what they
// render, then key, id path, state styles and inherited text are set. Parents go first because a
// child's key, id path and text style build on theirs. `path` holds the ancestors on entry and is
// restored on return.
void Window::resolve(std::shared_ptr<Node>& slot, uint64_t parent_key,
                     const std::string* parent_gid, size_t index, const TextStyle& parent_text,
                     std::vector<Node*>& path) {
  // A loop, since a view may render to another view. Each round writes the result into the
  // parent's own slot, so no view node stays in the tree, and records the view's id for
  // `refresh_if_drawn`.
  while (slot && slot->kind == NodeKind::View) {
    rendered_views_.insert(slot->x->view_id);
    auto rendered = slot->x->render_view(*this, app_);
    slot = rendered ? std::move(rendered) : div().node();
  }
  Node& n = *slot;
  n.layout.cache_len = 0;
  // The key finds the same element again in the next tree. Without an id it rests on the position
  // among the siblings, so inserting one before it passes its hover and press state to a
  // neighbour; with an id it keeps its key when it moves under the same parent.
  n.key = mix_key(parent_key, n.id.empty() ? index + 1 : std::hash<std::string>()(n.id));
  if (n.id.empty()) {
    n.gid = parent_gid;
  } else {
    // Ids are joined along the ancestors that have one: `row` inside `list` becomes `list/row`,
    // and a node without an id shares the string of its nearest such ancestor. Nodes keep the
    // address of the stored string, so `global_ids_` must be a container that does not move its
    // elements when it grows.
    global_ids_.push_back(parent_gid && !parent_gid->empty() ? *parent_gid + "/" + n.id : n.id);
    n.gid = &global_ids_.back();
    with_id_.push_back(&n);
  }
  if (n.ia) {
    Interactivity& ia = *n.ia;
    // Later styles win where they set the same thing: hover, then group hover, then pressed, then
    // drag over. They are applied before layout, so they may change sizes too. The keys come from
    // the last hit test, made against the tree before this one.
    if (ia.hover_style && hovered_keys_.count(n.key)) ia.hover_style->apply_to(n.style);
    for (const auto& [group, style] : ia.group_hover)
      if (hovered_groups_.count(group)) style.apply_to(n.style);
    if (ia.active_style && pressed_keys_.count(n.key)) ia.active_style->apply_to(n.style);
    if (ia.drag_over_style && drag_over_keys_.count(n.key)) ia.drag_over_style->apply_to(n.style);
    if (!ia.drag_over_typed.empty()) apply_drag_over(n);
  }
  if (CustomElement* c = n.custom()) {
    current_global_id_ = n.global_id();
    c->request_layout(n.style, *this, app_);
    // At this point `hidden_depth_` counts hidden ancestors only; the node's own `Display::None`
    // is checked in `prepaint`. Elements in a hidden subtree thus get no prepaint call.
    if (hidden_depth_ == 0) customs_.push_back(&n);
  }
  n.text = parent_text;
  n.style.text.apply_to(n.text);
  bool hidden = n.style.display == Display::None;
  hidden_depth_ += hidden;
  path.push_back(&n);
  // The copy of `path` already includes this node, so it ends with the focused element. If several
  // nodes carry the same handle, the last one in tree order wins.
  if (focused_ && n.ia && n.ia->focus && n.ia->focus.id() == *focused_) focus_path_ = path;
  for (size_t i = 0; i < n.children.size(); ++i) {
    resolve(n.children[i], n.key, n.gid, i, n.text, path);
  }
  path.pop_back();
  hidden_depth_ -= hidden;
}

Size Window::measure_leaf(Node& leaf, std::optional<float> known_width,
                          std::optional<float> known_height, float available_width,
                          float available_height) {
  switch (leaf.kind) {
    case NodeKind::Text:
      return app_.text_system().measure(leaf.content, leaf.text, known_width, available_width);
    case NodeKind::Image: {
      auto img = app_.images().get(leaf.content);
      if (!img || img->isNull()) return {};
      float iw = static_cast<float>(img->width()), ih = static_cast<float>(img->height());
      // Keeps the picture's proportions from whichever side is fixed, width first: a 400x300 image
      // with a known width of 200 gets 200 * 300 / 400 = 150 as its height. With neither side
      // known it takes its own pixel size, and an image that is not available measures as empty.
      if (known_width) return {*known_width, *known_width * ih / iw};
      if (known_height) return {*known_height * iw / ih, *known_height};
      return {iw, ih};
    }
    case NodeKind::Custom:
      if (CustomElement* c = leaf.custom()) {
        current_global_id_ = leaf.global_id();
        current_text_ = &leaf.text;
        if (auto s =
                c->measure(known_width, known_height, {available_width, available_height}, *this)) {
          return *s;
        }
      }
      return {};
    default:
      return {};
  }
}

void Window::prepaint() {
  for (Node* n : customs_) {
    if (n->style.display == Display::None) continue;
    current_global_id_ = n->global_id();
    current_text_ = &n->text;
    n->custom()->prepaint(n->layout.bounds, *this, app_);
  }
}

// Paints a subtree from back to front: shadows, background, content, children, then borders over
// the children. A subtree that is hidden or whose `layout.visual` lies outside the clip is skipped
// whole, so it leaves no hitboxes either and gets no mouse events.
void Window::paint_node(Node& n, Painter& p) {
  if (n.style.display == Display::None) return;
  const Bounds& b = n.layout.bounds;
  if (!n.layout.visual.intersects(p.clip_bounds())) return;
  bool faded = n.style.opacity < 1;
  if (faded) p.push_opacity(std::max(0.f, n.style.opacity));
  if (n.ia || n.scroll()) {
    // Parents are added before their children and siblings in paint order. Event code relies on
    // this: forward is outermost first, backward is frontmost first. The hitbox is cut to the
    // clip, so the part of an element that is scrolled out of view does not react.
    interactive_.push_back(&n);
    hitboxes_.push_back({&n, b.intersect(p.clip_bounds())});
    if (n.ia && n.ia->hover_style) hover_style_keys_.insert(n.key);
  }
  if (!n.style.shadows.empty()) p.shadows(b, n.style.radii, n.style.shadows);
  if (n.style.background) p.fill(b, *n.style.background, n.style.radii);
  if (CustomElement* c = n.custom()) {
    current_global_id_ = n.global_id();
    current_text_ = &n.text;
    // The custom element decides when, relative to its own drawing, the content and children are
    // painted by calling the function it gets. If it does not call it, they are not painted and
    // record no hitboxes.
    c->paint(b, *this, app_, p, [&] {
      paint_content(n, p);
      paint_children(n, p);
    });
  } else {
    paint_content(n, p);
    paint_children(n, p);
  }
  if (n.style.has_border()) {
    p.borders(b, n.style.border_widths, n.style.border_color, n.style.radii);
  }
  if (faded) p.pop_opacity();
}

void Window::paint_content(Node& n, Painter& p) {
  switch (n.kind) {
    case NodeKind::Text: {
      if (n.content.empty() || n.text.color.is_transparent()) break;
      Bounds cb = content_box(n);
      bool clip = n.style.clips();
      if (clip) p.push_clip(padding_box(n), inner_radii(n));
      // Shaped to the unrounded content width, the one the layout gave, so the lines break where
      // they did when the text was measured.
      auto shaped = app_.text_system().shape(n.content, n.text, cb.size.width);
      p.text(*shaped, cb.origin, n.text.color);
      if (clip) p.pop_clip();
      break;
    }
    case NodeKind::Image:
      p.picture(n.content, content_box(n), n.fit, n.style.radii);
      break;
    case NodeKind::Svg:
      p.icon(n.content, content_box(n), n.text.color);
      break;
    case NodeKind::Canvas:
      if (n.x && n.x->paint_fn) {
        current_text_ = &n.text;
        // The saved state undoes whatever pen, transform or clip the canvas function leaves
        // behind; it would otherwise carry over to the elements painted next.
        p.qt().save();
        n.x->paint_fn(n.layout.bounds, *this, p);
        p.qt().restore();
      }
      break;
    default:
      break;
  }
}

void Window::paint_children(Node& n, Painter& p) {
  if (n.children.empty()) return;
  bool clip = n.style.clips();
  if (clip) p.push_clip(padding_box(n), inner_radii(n));
  for (auto& c : n.children) paint_node(*c, p);
  if (clip) p.pop_clip();
}

// The slot is found by id path and type, so one element can keep several states of different
// types. An entry recorded with another type is emptied before use, because `value` is untyped and
// would be read as the wrong type. The frame stamp keeps it through the clean-up at the end of the
// frame.
std::shared_ptr<void>& Window::element_state_slot(const std::string& gid, std::type_index type) {
  auto& entry = element_states_[gid + '#' + type.name()];
  if (entry.type != type) {
    entry.type = type;
    entry.value.reset();
  }
  entry.frame = frames_drawn_;
  return entry.value;
}

// Compares the element's own id, not the joined path, so with repeated ids the first in tree order
// answers. The bounds are those of the last layout.
std::optional<Bounds> Window::element_bounds(std::string_view id) const {
  for (Node* n : with_id_)
    if (n->id == id) return n->layout.bounds;
  return std::nullopt;
}

// Hit testing and hover.

std::vector<Node*> Window::hit_test(Point p) const {
  std::vector<Node*> out;
  for (auto it = hitboxes_.rbegin(); it != hitboxes_.rend(); ++it) {
    if (!it->bounds.contains(p)) continue;
    out.push_back(it->node);
    if (it->node->ia && it->node->ia->occlude) break;
  }
  return out;
}

bool Window::is_hovered(const Node* n) const {
  return hovered_nodes_.count(n) > 0;
}

void Window::update_hover(bool notify) {
  auto hits = hit_test(mouse_);
  std::unordered_set<uint64_t> keys;
  std::unordered_set<std::string> groups;
  std::unordered_set<const Node*> nodes;
  for (Node* n : hits) {
    keys.insert(n->key);
    nodes.insert(n);
    if (n->ia && !n->ia->group.empty()) groups.insert(n->ia->group);
  }
  // A new frame is asked for only when the change can be seen: a different set of hovered groups,
  // or an element with a hover style that was entered or left. Moving across elements without such
  // styles costs no redraw.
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
  auto old_keys = std::move(hovered_keys_);
  hovered_keys_ = std::move(keys);
  hovered_groups_ = std::move(groups);
  hovered_nodes_ = std::move(nodes);
  if (restyle) refresh();
  if (notify) {
    // Enter and leave are told apart by key rather than by node, so a rebuilt tree does not report
    // the same element as entered again. The new hover state is stored before the listeners run,
    // so they can already ask for it.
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

// The frontmost hovered element that sets a cursor decides; those in front of it without one let
// it through. The shape is sent to Qt only when it differs from the present one.
void Window::update_cursor() {
  Cursor c = Cursor::Default;
  for (auto it = hitboxes_.rbegin(); it != hitboxes_.rend(); ++it) {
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
  auto now = std::chrono::steady_clock::now();
  auto interval =
      std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval());
  bool again = last_press_button_ == button && now - last_press_time_ <= interval &&
               std::abs(p.x - last_press_point_.x) <= 4 && std::abs(p.y - last_press_point_.y) <= 4;
  last_press_time_ = now;
  last_press_button_ = button;
  last_press_point_ = p;
  return again ? last_click_count_ + 1 : 1;
}

void Window::handle_mouse_move(Point p, std::optional<MouseButton> pressed, Modifiers mods) {
  handle_modifiers(mods);
  mouse_ = p;
  pressed_button_ = pressed;
  update_hover(true);
  update_drag(p, pressed);
  MouseMoveEvent ev{p, pressed, mods};
  propagate_ = true;
  // Walked as a copy, because a listener may change the window's lists. A `refresh` made by a
  // listener only schedules a paint, so the nodes stay alive through this loop.
  auto nodes = interactive_;
  for (auto it = nodes.rbegin(); it != nodes.rend() && propagate_; ++it) {
    Node* n = *it;
    if (!n->ia || !is_hovered(n)) continue;
    for (auto& fn : n->ia->listeners.mouse_move) {
      fn(ev, *this, app_);
      if (!propagate_) break;
    }
  }
  if (!propagate_) return;
  auto window_listeners = window_mouse_move_;
  for (auto& fn : window_listeners) {
    fn(ev, *this, app_);
    if (!propagate_) break;
  }
}

void Window::handle_mouse_left() {
  // A place far outside any window, so the hit test finds nothing and the hovered elements get
  // their leave calls.
  mouse_ = {-1e6f, -1e6f};
  update_hover(true);
}

// Two passes over the painted nodes: first outermost to innermost for capture listeners and for
// those waiting on presses outside their element, then frontmost to back for the rest. A listener
// that stops propagation in the first pass also prevents the whole second one, with its clicks,
// pressed styles and focus.
void Window::handle_mouse_down(MouseButton button, Point p, Modifiers mods, int click_count) {
  handle_modifiers(mods);
  mouse_ = p;
  update_hover(true);
  MouseDownEvent ev{button, p, mods, click_count};
  last_down_ = ev;
  last_click_count_ = click_count;
  pressed_button_ = button;
  propagate_ = true;
  default_prevented_ = false;
  pending_clicks_.clear();
  pending_drag_.reset();
  auto nodes = interactive_;
  for (Node* n : nodes) {
    if (!n->ia) continue;
    auto& l = n->ia->listeners;
    bool hovered = is_hovered(n);
    for (auto& h : l.mouse_down) {
      if (h.phase != DispatchPhase::Capture || !hovered || (h.button && *h.button != button))
        continue;
      h.fn(ev, *this, app_);
      if (!propagate_) break;
    }
    if (!hovered) {
      for (auto& fn : l.mouse_down_out) {
        if (!propagate_) break;
        fn(ev, *this, app_);
      }
    }
    if (!propagate_) break;
  }
  bool pressed_changed = false;
  for (auto it = nodes.rbegin(); it != nodes.rend() && propagate_; ++it) {
    Node* n = *it;
    if (!n->ia || !is_hovered(n)) continue;
    auto& ia = *n->ia;
    if (button == MouseButton::Left) arm_drag(*n, ev);
    for (auto& h : ia.listeners.mouse_down) {
      if (h.phase != DispatchPhase::Bubble || (h.button && *h.button != button)) continue;
      h.fn(ev, *this, app_);
      if (!propagate_) break;
    }
    if (button == MouseButton::Left) {
      // Still reached when a listener of this very node has just stopped propagation; only the
      // nodes further out are cut off. The key is kept instead of the node, because the tree may
      // be rebuilt before the button is released.
      if (!ia.listeners.click.empty()) pending_clicks_.insert(n->key);
      if (ia.active_style) pressed_changed |= pressed_keys_.insert(n->key).second;
    }
    // The frontmost focusable element takes the focus, and `prevent_default` then keeps its
    // focusable ancestors from taking it over. A mouse-down listener can call it first to leave
    // the focus where it is.
    if (ia.focus && !default_prevented_) {
      focus(ia.focus);
      prevent_default();
    }
  }
  if (pressed_changed) refresh();
}

void Window::handle_mouse_up(MouseButton button, Point p, Modifiers mods) {
  handle_modifiers(mods);
  mouse_ = p;
  update_hover(true);
  if (button == MouseButton::Left) finish_drag();
  MouseUpEvent ev{button, p, mods, last_click_count_};
  propagate_ = true;
  auto nodes = interactive_;
  for (Node* n : nodes) {
    if (!n->ia) continue;
    auto& l = n->ia->listeners;
    bool hovered = is_hovered(n);
    if (hovered) {
      for (auto& h : l.mouse_up) {
        if (h.phase != DispatchPhase::Capture || (h.button && *h.button != button)) continue;
        h.fn(ev, *this, app_);
        if (!propagate_) break;
      }
    } else {
      for (auto& h : l.mouse_up_out) {
        if (h.button != button) continue;
        h.fn(ev, *this, app_);
        if (!propagate_) break;
      }
    }
    if (!propagate_) break;
  }
  // Taken out before the second pass, so a press counts for at most one release, even when a
  // capture listener stopped this one. A click needs both ends: the key was noted at the press and
  // the element is hovered at the release.
  auto clicks = std::move(pending_clicks_);
  pending_clicks_.clear();
  for (auto it = nodes.rbegin(); it != nodes.rend() && propagate_; ++it) {
    Node* n = *it;
    if (!n->ia || !is_hovered(n)) continue;
    auto& l = n->ia->listeners;
    for (auto& h : l.mouse_up) {
      if (h.phase != DispatchPhase::Bubble || (h.button && *h.button != button)) continue;
      h.fn(ev, *this, app_);
      if (!propagate_) break;
    }
    if (propagate_ && button == MouseButton::Left && clicks.count(n->key)) {
      ClickEvent click{last_down_, ev};
      for (auto& fn : l.click) {
        fn(click, *this, app_);
        if (!propagate_) break;
      }
    }
  }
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
  propagate_ = true;
  auto nodes = interactive_;
  for (Node* n : nodes) {
    if (!n->ia || !is_hovered(n)) continue;
    for (auto& h : n->ia->listeners.wheel) {
      if (h.phase != DispatchPhase::Capture) continue;
      h.fn(e, *this, app_);
      if (!propagate_) return;
    }
  }
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    Node* n = *it;
    if (!is_hovered(n)) continue;
    if (n->ia) {
      for (auto& h : n->ia->listeners.wheel) {
        if (h.phase != DispatchPhase::Bubble) continue;
        h.fn(e, *this, app_);
        if (!propagate_) return;
      }
    }
    // Offsets run from 0 at the start down to minus the maximum. With a maximum of 300 and an
    // offset of -290, a wheel step of -40 is held at -300. At the end already, nothing changes and
    // the walk goes on to the next scroller behind, so an outer list moves once the inner one is
    // at its limit.
    if (ScrollHandle* scroll = n->scroll()) {
      Point d = e.delta.pixels(line_height_);
      Point max = scroll->max_offset();
      Point old = scroll->offset();
      Point off = old;
      if (n->style.overflow_x == Overflow::Scroll) off.x = std::clamp(old.x + d.x, -max.x, 0.f);
      if (n->style.overflow_y == Overflow::Scroll) off.y = std::clamp(old.y + d.y, -max.y, 0.f);
      if (off != old) {
        scroll->set_offset(off);
        refresh();
        return;
      }
    }
  }
}

// Called first by the mouse and wheel handlers, so a modifier pressed while another window had the
// keys is noticed with the next pointer event. Listeners hear only of real changes.
void Window::handle_modifiers(Modifiers mods) {
  if (mods == modifiers_) return;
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
  if (cancel_drag(e)) return true;
  auto path = dispatch_path();
  propagate_ = true;
  for (Node* n : path) {
    if (!n->ia) continue;
    for (auto& h : n->ia->listeners.key_down) {
      if (h.phase != DispatchPhase::Capture) continue;
      h.fn(e, *this, app_);
      if (!propagate_) return true;
    }
  }
  for (const KeyBinding* b : app_.keymap().bindings_for(e.keystroke, context_path())) {
    // Kept: a handler may change the key map.
    auto action = b->action;
    if (dispatch_action(*action)) return true;
  }
  // `dispatch_action` uses the same flag, so it is set afresh before the bubble pass.
  propagate_ = true;
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    Node* n = *it;
    if (!n->ia) continue;
    for (auto& h : n->ia->listeners.key_down) {
      if (h.phase != DispatchPhase::Bubble) continue;
      h.fn(e, *this, app_);
      if (!propagate_) return true;
    }
  }
  return false;
}

void Window::handle_key_up(const KeyUpEvent& e) {
  auto path = dispatch_path();
  propagate_ = true;
  for (auto it = path.rbegin(); it != path.rend() && propagate_; ++it) {
    if (!(*it)->ia) continue;
    for (auto& fn : (*it)->ia->listeners.key_up) fn(e, *this, app_);
  }
}

bool Window::dispatch_action(const Action& action) {
  auto path = dispatch_path();
  auto run = [&](Node* n, DispatchPhase phase) {
    if (!n->ia) return false;
    auto listeners = n->ia->listeners.actions;
    for (auto& l : listeners) {
      if (l.phase != phase || l.type != action.type_id()) continue;
      // Unlike the mouse and key listeners, an action handler takes the action unless it says
      // otherwise: the flag is lowered before the call, and the handler has to raise it again to
      // let the action travel on. Handlers on the path go before the application's global ones.
      propagate_ = false;
      l.fn(action, *this, app_);
      if (!propagate_) return true;
    }
    return false;
  };
  for (Node* n : path)
    if (run(n, DispatchPhase::Capture)) return true;
  for (auto it = path.rbegin(); it != path.rend(); ++it)
    if (run(*it, DispatchPhase::Bubble)) return true;
  return app_.dispatch_global_action(action);
}

// Text input.

void Window::handle_input(const FocusHandle& focus, std::shared_ptr<InputHandler> handler) {
  input_focus_ = focus.id();
  input_handler_ = std::move(handler);
}

// The handler counts only while the focus it was given with is the window's focus, so moving the
// focus cuts it off at once, before the next frame replaces it.
InputHandler* Window::input_handler() const {
  return input_handler_ && focused_ == input_focus_ ? input_handler_.get() : nullptr;
}

void Window::handle_input_method(const InputMethodEvent& event) {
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
  return Subscription([this, alive, id] {
    if (alive.expired()) return;
    std::erase_if(drag_listeners_, [id](const auto& l) { return l.first == id; });
  });
}

// Collects the elements under the pointer that have a drag-over style, but only for a drag that
// carries file paths. It redraws only when that set changes, as this runs for each movement of the
// drag.
void Window::update_drag_over() {
  std::unordered_set<uint64_t> keys;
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
  if (paths.empty()) return;
  ExternalPaths ev{paths, e.position};
  propagate_ = true;
  auto nodes = interactive_;
  for (auto it = nodes.rbegin(); it != nodes.rend() && propagate_; ++it) {
    Node* n = *it;
    if (!n->ia || !is_hovered(n)) continue;
    for (auto& fn : n->ia->listeners.drop_paths) {
      fn(ev, *this, app_);
      if (!propagate_) break;
    }
  }
}

void Window::handle_external_drag(const ExternalDragEvent& e) {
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
      external_drag_ = false;
      drag_content_ = {};
      update_drag_over();
      break;
    case ExternalDragEvent::Kind::Dropped:
      mouse_ = e.position;
      update_hover(true);
      // The drop goes out after hover was brought up to the drop position, as `dispatch_drop`
      // reaches only hovered elements. The drag state is cleared afterwards, and
      // `update_drag_over` then finds no keys and removes the highlight.
      dispatch_drop(e);
      external_drag_ = false;
      drag_content_ = {};
      update_drag_over();
      break;
  }
  auto listeners = drag_listeners_;
  for (auto& [id, fn] : listeners) fn(e, *this, app_);
}

// Menus.

void Window::install_menus(const std::vector<Menu>& menus, const Keymap& keymap) {
  // Returns before `menuBar()` is called, because QMainWindow creates a menu bar on the first
  // request and a panel would end up with an empty one.
  if (kind_ == WindowKind::Panel) return;
  QMenuBar* bar = top_->menuBar();
  bar->clear();
  std::weak_ptr<bool> alive = alive_;
  for (const auto& menu : menus) {
    QMenu* m = bar->addMenu(QString::fromStdString(menu.title));
    for (const auto& item : menu.items) {
      if (item.kind == MenuItem::Kind::Separator) {
        m->addSeparator();
        continue;
      }
      QString label = QString::fromStdString(item.label);
      // The text after the tab is only shown in the shortcut column; no Qt shortcut is registered.
      // The key itself arrives through `handle_key_down`, so it does not trigger the action twice.
      if (const KeyBinding* b = keymap.menu_binding_for(item.action->type_id())) {
        label += QLatin1Char('\t') + QString::fromStdString(b->keystroke.display());
      }
      QAction* a = m->addAction(label);
      auto action = item.action;
      QObject::connect(a, &QAction::triggered, [this, alive, action] {
        if (!alive.expired()) dispatch_action(*action);
      });
    }
  }
}

// Test hooks.

void Window::simulate_mouse_move(Point p, std::optional<MouseButton> pressed, Modifiers mods) {
  handle_mouse_move(p, pressed, mods);
}

void Window::simulate_mouse_down(Point p, MouseButton button, Modifiers mods, int click_count) {
  handle_mouse_down(button, p, mods, click_count);
}

void Window::simulate_mouse_up(Point p, MouseButton button, Modifiers mods, int click_count) {
  last_click_count_ = click_count;
  handle_mouse_up(button, p, mods);
}

// The move comes first so that hover listeners and styles see the pointer arrive, as they would
// with a real mouse.
void Window::simulate_click(Point p, Modifiers mods, int click_count) {
  handle_mouse_move(p, std::nullopt, mods);
  handle_mouse_down(MouseButton::Left, p, mods, click_count);
  handle_mouse_up(MouseButton::Left, p, mods);
}

void Window::simulate_wheel(Point p, ScrollDelta delta, TouchPhase phase, Modifiers mods) {
  handle_wheel({p, delta, mods, phase});
}

void Window::simulate_modifiers(Modifiers mods) {
  handle_modifiers(mods);
}

// False also when the text does not parse as a keystroke. Typed text is filled in for the space
// key and for one-byte key names without control or alt; named keys and shortcuts carry none.
bool Window::simulate_keystroke(std::string_view keystroke) {
  auto ks = Keystroke::parse(keystroke);
  if (!ks) return false;
  KeyDownEvent ev;
  ev.keystroke = *ks;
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
  // Shared by all windows, so an id is unique in the process; the first one is 1.
  static std::atomic<FocusId> last{0};
  return FocusHandle(++last);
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
