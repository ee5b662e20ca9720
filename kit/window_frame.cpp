// The frame pipeline of a window: frame scheduling, then build (render the root view and resolve
// the tree), layout, prepaint and paint into the back buffer; element state and bounds.
#include "kit/window.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include <QPainter>
#include <QScreen>
#include <QtGlobal>

#include "kit/app.h"
#include "kit/paint.h"
#include "kit/paint_pool.h"
#include "kit/text.h"
#include "kit/text_input_handler.h"
#include "kit/window_widget.h"

namespace kit {
namespace {

// Animation frames follow the screen's refresh rate, within these bounds (frames a second).
constexpr double kDefaultRefreshRate = 60;
constexpr double kMinRefreshRate = 30;
constexpr double kMaxRefreshRate = 240;

uint64_t mix_key(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h;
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
  Bounds p = padding_box(n);
  const auto& w = n.style.border_widths;
  p.size = {std::max(0.f, n.layout.size.width - w.left - w.right),
            std::max(0.f, n.layout.size.height - w.top - w.bottom)};
  auto px = [](const Length& l) { return l.kind == Length::Kind::Px ? l.value : 0.f; };
  const auto& pad = n.style.padding;
  float l = px(pad.left), t = px(pad.top), r = px(pad.right), b = px(pad.bottom);
  return {{p.left() + l, p.top() + t},
          {std::max(0.f, p.size.width - l - r), std::max(0.f, p.size.height - t - b)}};
}

Corners<float> inner_radii(const Node& n) {
  const auto& r = n.style.radii;
  const auto& w = n.style.border_widths;
  return {std::max(0.f, r.top_left - std::max(w.left, w.top)),
          std::max(0.f, r.top_right - std::max(w.right, w.top)),
          std::max(0.f, r.bottom_right - std::max(w.right, w.bottom)),
          std::max(0.f, r.bottom_left - std::max(w.left, w.bottom))};
}

// Whether painting the root covers every pixel of a back buffer of px pixels with an opaque
// colour before anything else is painted, so that clearing the buffer first changes nothing.
bool root_covers(const Node& root, QSize px, float dpr) {
  const Style& s = root.style;
  if (s.display == Display::None || s.opacity < 1 || !s.shadows.empty() || !s.background ||
      s.radii.any_nonzero() || dpr != std::floor(dpr)) {
    return false;
  }
  const auto* color = std::get_if<Hsla>(&s.background->value);
  if (!color || color->a < 1) return false;
  const Bounds& b = root.layout.bounds;
  return b.left() <= 0 && b.top() <= 0 && b.right() * dpr >= static_cast<float>(px.width()) &&
         b.bottom() * dpr >= static_cast<float>(px.height());
}

}  // namespace

void Window::set_root(AnyView view) {
  root_view_ = std::move(view);
  refresh();
}

void Window::refresh() {
  dirty_ = true;
  if (!in_frame_) schedule_paint();
}

void Window::refresh_if_drawn(EntityId id) {
  if (root_view_.id == id || rendered_views_.count(id)) refresh();
}

void Window::schedule_paint() {
  if (paint_pending_ || !surface_->isVisible()) return;
  paint_pending_ = true;
  surface_->update();
}

void Window::request_animation_frame() {
  animation_requested_ = true;
}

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

void Window::after_next_frame(std::function<void(Window&, App&)> f) {
  deferred_.push_back(std::move(f));
  refresh();
}

// Frames.

void Window::paint_event(QPainter& painter) {
  paint_pending_ = false;
  QSize want(static_cast<int>(std::ceil(viewport_size().width * scale_factor())),
             static_cast<int>(std::ceil(viewport_size().height * scale_factor())));
  if (dirty_ || backbuffer_.isNull() || backbuffer_.size() != want) draw_frame_now();
  if (transparent_) painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(QPointF(0, 0), backbuffer_);
}

QImage Window::draw_frame() {
  draw_frame_now();
  return backbuffer_;
}

void Window::draw_frame_now() {
  if (in_frame_) return;
  in_frame_ = true;
  dirty_ = false;
  frame_time_ = app_.now();
  ++frames_drawn_;

  app_.images().begin_frame(this);
  build_tree();
  build_drag_view();
  Size vp = viewport_size();
  compute_layout(*root_, vp, *this);
  layout_drag_view();
  prepaint();

  float dpr = scale_factor();
  QSize px(std::max(1, static_cast<int>(std::ceil(vp.width * dpr))),
           std::max(1, static_cast<int>(std::ceil(vp.height * dpr))));
  if (backbuffer_.size() != px) {
    backbuffer_ = QImage(px, QImage::Format_ARGB32_Premultiplied);
  }
  backbuffer_.setDevicePixelRatio(dpr);
  if (transparent_ || !root_covers(*root_, px, dpr)) {
    backbuffer_.fill(transparent_ ? Qt::transparent : Qt::black);
  }
  hover_style_keys_.clear();
  paint_on_pool([&] {
    QPainter qp(&backbuffer_);
    qp.setRenderHint(QPainter::Antialiasing);
    qp.setRenderHint(QPainter::TextAntialiasing);
    Painter p(qp, vp, dpr, app_.text_system(), app_.images(), app_.icons(), app_.shadows());
    paint_node(*root_, p);
    paint_drag_view(p);
  });
  app_.text_system().end_frame();
  app_.images().end_frame();
  // State goes with its element: kept while the element is laid out (painted or not), or while
  // someone asked for it in this frame.
  std::unordered_set<std::string_view> laid_out;
  for (Node* n : customs_) laid_out.insert(n->global_id());
  std::erase_if(element_states_, [&](const auto& kv) {
    return kv.second.frame != frames_drawn_ && !laid_out.count(kv.second.owner);
  });

  // The boxes moved: what is under the pointer may have changed.
  update_hover(true);
  in_frame_ = false;
  surface_->sync_input_method(input_handler() != nullptr);

  auto deferred = std::move(deferred_);
  deferred_.clear();
  for (auto& f : deferred) f(*this, app_);

  if (animation_requested_) {
    animation_requested_ = false;
    if (!animation_timer_armed_) {
      animation_timer_armed_ = true;
      double hz = kDefaultRefreshRate;
      if (auto* screen = surface_->screen())
        hz = std::clamp(screen->refreshRate(), kMinRefreshRate, kMaxRefreshRate);
      // The next frame is due one refresh interval after this one started, however long this
      // one took to draw. While frames follow each other, they keep to the times they were due
      // (a frame that woke up late does not push the ones after it back); the first frame of
      // an animation, or one after a frame longer than the interval, starts the count over.
      Duration interval = milliseconds(1000.0 / hz);
      Instant due = frame_time_ - animation_due_ <= interval ? animation_due_ + interval
                                                             : frame_time_ + interval;
      animation_due_ = due;
      Duration wait = std::max(Duration::zero(), due - app_.now());
      std::weak_ptr<bool> alive = alive_;
      app_.timer(wait).then([this, alive](const Unit&) {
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

void Window::build_tree() {
  // Nothing may point into the last tree once it goes.
  hitboxes_.clear();
  interactive_.clear();
  hovered_nodes_.clear();
  with_id_.clear();
  focus_path_.clear();
  customs_.clear();
  tab_stops_.clear();
  autofocus_paths_.clear();
  rendered_views_.clear();
  // The last tree goes before the next is built, so the next reuses its memory while warm.
  root_.reset();
  current_text_ = nullptr;
  global_ids_.clear();
  ids_seen_.clear();
  position_.clear();
  rendered_views_.insert(root_view_.id);
  window_mouse_move_.clear();
  input_handler_.reset();
  Element e = root_view_.render ? root_view_.render(*this, app_) : div();
  std::shared_ptr<Node> root = e.node() ? e.node() : div().node();
  std::vector<Node*> path;
  resolve(root, 0, nullptr, 0, TextStyle{}, path);
  root_ = std::move(root);
  take_autofocus();
  if (focused_ && focus_path_.empty()) focused_.reset();  // the focus falls back to the root
  if (!focused_) focus_visible_ = false;
  focus_ids_.clear();
  for (Node* n : focus_path_)
    if (n->ia && n->ia->focus) focus_ids_.push_back(n->ia->focus.id());
  line_height_ = root_->text.line_height_px();
}

void Window::resolve(std::shared_ptr<Node>& slot, uint64_t parent_key,
                     const std::string* parent_gid, size_t index, const TextStyle& parent_text,
                     std::vector<Node*>& path) {
  while (slot && slot->kind == NodeKind::View) {
    rendered_views_.insert(slot->x->view_id);
    auto rendered = slot->x->render_view(*this, app_);
    slot = rendered ? std::move(rendered) : div().node();
  }
  Node& n = *slot;
  n.key = mix_key(parent_key, n.id.empty() ? index + 1 : std::hash<std::string>()(n.id));
  // Below an element with an id, elements without one are told apart by their position: the
  // child indices from that element down.
  std::vector<uint32_t> outer_position;
  if (n.id.empty()) {
    n.gid = parent_gid;
    position_.push_back(static_cast<uint32_t>(index));
  } else {
    global_ids_.push_back(parent_gid && !parent_gid->empty() ? *parent_gid + "/" + n.id : n.id);
    n.gid = &global_ids_.back();
    with_id_.push_back(&n);
    outer_position.swap(position_);
    if (app_.options().check_element_ids && !ids_seen_.insert(*n.gid).second) {
      qWarning("kit: the id \"%s\" is given to more than one element in a frame; they share "
               "their state",
               n.gid->c_str());
    }
  }
  // The elements inside keep the nearest id, not a custom element's own key.
  const std::string* inner_gid = n.gid;
  if (n.ia) {
    Interactivity& ia = *n.ia;
    if (ia.hover_style && hovered_keys_.count(n.key)) ia.hover_style->apply_to(n.style);
    for (const auto& [group, style] : ia.group_hover)
      if (group_hovered(group, n, path)) style.apply_to(n.style);
    if (ia.active_style && pressed_keys_.count(n.key)) ia.active_style->apply_to(n.style);
    if (ia.drag_over_style && drag_over_keys_.count(n.key)) ia.drag_over_style->apply_to(n.style);
    if (ia.focus_ring_style && focus_visible_ && ia.focus && focused_ == ia.focus.id())
      ia.focus_ring_style->apply_to(n.style);
    if (!ia.drag_over_typed.empty()) apply_drag_over(n);
  }
  if (CustomElement* c = n.custom()) {
    if (n.id.empty()) {
      // A custom element keeps state (and animations their start) under its position.
      n.own_gid = parent_gid ? *parent_gid : std::string();
      n.own_gid += "/#";
      for (size_t i = 0; i < position_.size(); ++i) {
        if (i) n.own_gid += '.';
        n.own_gid += std::to_string(position_[i]);
      }
      n.gid = &n.own_gid;
    }
    current_global_id_ = n.global_id();
    c->request_layout(n.style, *this, app_);
    if (hidden_depth_ == 0) customs_.push_back(&n);
  }
  n.text = parent_text;
  n.style.text.apply_to(n.text);
  bool hidden = n.style.display == Display::None;
  hidden_depth_ += hidden;
  path.push_back(&n);
  if (focused_ && n.ia && n.ia->focus && n.ia->focus.id() == *focused_) focus_path_ = path;
  if (n.ia && n.ia->focus && hidden_depth_ == 0) {
    if (n.ia->tab_stop) tab_stops_.push_back(&n);
    if (n.ia->autofocus) autofocus_paths_.push_back(path);
  }
  for (size_t i = 0; i < n.children.size(); ++i) {
    resolve(n.children[i], n.key, inner_gid, i, n.text, path);
  }
  path.pop_back();
  hidden_depth_ -= hidden;
  if (n.id.empty()) {
    position_.pop_back();
  } else {
    position_.swap(outer_position);
  }
}

bool Window::group_hovered(const std::string& group, const Node& n,
                           const std::vector<Node*>& ancestors) const {
  // The nearest group of that name: the element itself, or the closest one around it.
  auto named = [&](const Node& g) { return g.ia && g.ia->group == group; };
  if (named(n)) return hovered_groups_.count(n.key) > 0;
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
    if (named(**it)) return hovered_groups_.count((*it)->key) > 0;
  return false;
}

Size Window::measure_leaf(Node& leaf, std::optional<float> known_width,
                          std::optional<float> known_height, float available_width,
                          float available_height) {
  switch (leaf.kind) {
    case NodeKind::Text:
      return app_.text_system().measure(leaf.content, leaf.text, known_width, available_width);
    case NodeKind::Image: {
      auto natural = app_.images().natural_size(leaf.content);
      if (!natural) return {};
      float iw = static_cast<float>(natural->width()), ih = static_cast<float>(natural->height());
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

void Window::paint_node(Node& n, Painter& p) {
  if (n.style.display == Display::None) return;
  const Bounds& b = n.layout.bounds;
  if (!n.layout.visual.intersects(p.clip_bounds())) return;
  bool faded = n.style.opacity < 1;
  if (faded) p.push_opacity(std::max(0.f, n.style.opacity));
  if (n.ia || n.scroll()) {
    interactive_.push_back(&n);
    hitboxes_.push_back({&n, b.intersect(p.clip_bounds())});
    if (n.ia && n.ia->hover_style) hover_style_keys_.insert(n.key);
  }
  if (!n.style.shadows.empty()) p.shadows(b, n.style.radii, n.style.shadows);
  if (n.style.background) p.fill(b, *n.style.background, n.style.radii);
  if (CustomElement* c = n.custom()) {
    current_global_id_ = n.global_id();
    current_text_ = &n.text;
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
  if (const Style::Outline& o = n.style.outline; o.width > 0) {
    const float out = o.offset + o.width;
    const Corners<float>& r = n.style.radii;
    p.borders(b.inflate(out), Edges<float>::all(o.width), o.color,
              {r.top_left + out, r.top_right + out, r.bottom_right + out, r.bottom_left + out});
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
      auto shaped = app_.text_system().shape(n.content, n.text, cb.size.width);
      p.text(*shaped, cb.origin, n.text.color);
      if (clip) p.pop_clip();
      break;
    }
    case NodeKind::Image: {
      const Bounds box = content_box(n);
      if (!p.picture(n.content, box, n.fit, n.style.radii) && n.x && n.x->unloaded_fill) {
        p.fill(box, *n.x->unloaded_fill, n.style.radii);
      }
      break;
    }
    case NodeKind::Svg:
      p.icon(n.content, content_box(n), n.text.color);
      break;
    case NodeKind::Canvas:
      if (n.x && n.x->paint_fn) {
        current_text_ = &n.text;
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

std::shared_ptr<void>& Window::element_state_slot(const std::string& gid, std::type_index type) {
  auto& entry = element_states_[gid + '#' + type.name()];
  if (entry.type != type) {
    entry.type = type;
    entry.value.reset();
    entry.owner = gid;
  }
  entry.frame = frames_drawn_;
  return entry.value;
}

std::optional<Bounds> Window::element_bounds(std::string_view id) const {
  for (Node* n : with_id_)
    if (n->id == id) return n->layout.bounds;
  return std::nullopt;
}

}  // namespace kit
