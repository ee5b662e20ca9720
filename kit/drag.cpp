// The drag engine of a window: a press on a draggable element arms a drag, a move past the
// threshold starts it, the drag view follows the pointer on top of the frame, targets that
// accept the payload's type take their drag-over style and the drop; a drag that leaves the
// window with data for other applications is handed to the system.
#include <algorithm>
#include <cmath>

#include <QDrag>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QUrl>

#include "kit/app.h"
#include "kit/paint.h"
#include "kit/window.h"

namespace kit {
namespace {

// Keys of the drag view's elements start from here, apart from those of the window's tree.
constexpr uint64_t kDragViewKey = 0x6472616776696577ULL;

float distance(Point a, Point b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

// The grab point kept inside the view, so the pointer stays over it.
Point clamp_grab(Point grab, Size view) {
  return {std::clamp(grab.x, 0.f, view.width), std::clamp(grab.y, 0.f, view.height)};
}

bool accepts_style(const Node& n, std::type_index type) {
  if (!n.ia) return false;
  for (const auto& [t, style] : n.ia->drag_over_typed)
    if (t == type) return true;
  return false;
}

}  // namespace

const DragPayload* Window::active_drag() const {
  if (drag_ && !drag_->handed_off) return &drag_->source->payload;
  if (drag_target_type_) {
    if (Window* owner = drag_owner()) return &owner->drag_->source->payload;
  }
  return nullptr;
}

Window* Window::drag_owner() const {
  for (Window* w : app_.windows())
    if (w->drag_ && w->drag_->handed_off) return w;
  return nullptr;
}

void Window::arm_drag(Node& n, const MouseDownEvent& e) {
  if (pending_drag_ || drag_ || !n.ia || !n.ia->drag_source) return;
  pending_drag_ = PendingDrag{n.ia->drag_source, e.position, e.position - n.layout.bounds.origin};
}

void Window::update_drag(Point p, std::optional<MouseButton> pressed) {
  if (pending_drag_) {
    if (pressed != MouseButton::Left) {
      pending_drag_.reset();
    } else if (distance(p, pending_drag_->press) > kDragThreshold) {
      PendingDrag pending = std::move(*pending_drag_);
      pending_drag_.reset();
      ActiveDrag drag;
      drag.source = pending.source;
      drag.grab = pending.grab;
      drag.view = drag.source->make_view(drag.source->payload, *this, app_);
      drag_ = std::move(drag);
      // The press became a drag: releasing it is no click.
      pending_clicks_.clear();
    }
  }
  if (!drag_ || drag_->handed_off) return;
  if (pressed != MouseButton::Left) {
    // The release went elsewhere: the drag cannot go on.
    end_drag();
    return;
  }
  refresh();  // the view follows the pointer
  Size vp = viewport_size();
  bool outside = p.x < 0 || p.y < 0 || p.x >= vp.width || p.y >= vp.height;
  if (outside && drag_->source->data) {
    DragData data = drag_->source->data(drag_->source->payload);
    if (!data.empty()) {
      hand_off_drag(data);
      return;
    }
  }
  update_drag_targets(&drag_->source->payload);
}

void Window::update_drag_targets(const DragPayload* payload) {
  std::unordered_set<uint64_t> keys;
  std::optional<std::type_index> type;
  if (payload) {
    type = payload->type();
    for (Node* n : hit_test(mouse_))
      if (accepts_style(*n, *type)) keys.insert(n->key);
  }
  bool restyle = keys != drag_target_keys_;
  drag_target_keys_ = std::move(keys);
  drag_target_type_ = type;
  if (restyle) refresh();
}

void Window::apply_drag_over(Node& n) const {
  if (!drag_target_type_ || !drag_target_keys_.count(n.key)) return;
  for (const auto& [type, style] : n.ia->drag_over_typed)
    if (type == *drag_target_type_) style.apply_to(n.style);
}

void Window::dispatch_typed_drop(const DragPayload& payload) {
  // Drops have bubble listeners only.
  walk(hovered_path(), [&](Node& n, DispatchPhase phase) {
    if (!n.ia || phase != DispatchPhase::Bubble) return;
    auto listeners = n.ia->listeners.drop;
    for (auto& l : listeners) {
      if (l.type != payload.type()) continue;
      l.fn(payload, *this, app_);
      if (!propagate_) break;
    }
  });
}

void Window::finish_drag() {
  pending_drag_.reset();
  if (!drag_ || drag_->handed_off) return;
  DragPayload payload = drag_->source->payload;
  dispatch_typed_drop(payload);
  end_drag();
  pending_clicks_.clear();
}

bool Window::cancel_drag(const KeyDownEvent& e) {
  if (!drag_ || drag_->handed_off) return false;
  if (e.keystroke.key != "escape" || e.keystroke.modifiers.any()) return false;
  end_drag();
  return true;
}

void Window::end_drag() {
  drag_.reset();
  drag_root_.reset();
  pending_drag_.reset();
  for (Window* w : app_.windows()) w->update_drag_targets(nullptr);
  refresh();
}

// The drag view in the frame.

void Window::build_drag_view() {
  drag_root_.reset();
  if (!drag_ || drag_->handed_off || !drag_->view.render) return;
  auto view = make_node(NodeKind::View);
  view->extra().view_id = drag_->view.id;
  view->extra().render_view = drag_->view.render;
  Element root = div().size_full();
  root.child(div().absolute().child(Element(std::move(view))));
  drag_root_ = root.node();
  std::vector<Node*> path;
  // The drag view has ids of its own, apart from the window's.
  ids_seen_.clear();
  resolve(drag_root_, kDragViewKey, nullptr, 0, root_ ? root_->text : TextStyle{}, path);
}

void Window::place_drag_view(Point origin) {
  Element(drag_root_->children[0]).left(origin.x).top(origin.y);
  compute_layout(*drag_root_, viewport_size(), *this);
}

void Window::layout_drag_view() {
  if (!drag_root_) return;
  const Node& at = *drag_root_->children[0];
  Point grab = clamp_grab(drag_->grab, drag_->view_bounds.size);
  place_drag_view(mouse_ - grab);
  // A view of a new size holds the pointer elsewhere.
  Point fitted = clamp_grab(drag_->grab, at.layout.size);
  if (fitted != grab) place_drag_view(mouse_ - fitted);
  drag_->view_bounds = at.layout.bounds;
}

void Window::paint_drag_view(Painter& p) {
  if (!drag_root_) return;
  // The view is no target: the pointer reaches what lies under it.
  size_t hitboxes = hitboxes_.size(), interactive = interactive_.size();
  paint_node(*drag_root_, p);
  hitboxes_.erase(hitboxes_.begin() + static_cast<ptrdiff_t>(hitboxes), hitboxes_.end());
  interactive_.erase(interactive_.begin() + static_cast<ptrdiff_t>(interactive),
                     interactive_.end());
}

// Leaving the window.

QImage Window::drag_image(Point& hotspot) {
  hotspot = {};
  if (!drag_root_) return {};
  const Node& at = *drag_root_->children[0];
  // Laid out again where the view and its shadows start at the image's top-left.
  place_drag_view({0, 0});
  Bounds visual = at.layout.visual;
  Point origin{-visual.left(), -visual.top()};
  place_drag_view(origin);
  visual = at.layout.visual;
  if (visual.empty()) return {};
  float dpr = scale_factor();
  QImage image(std::max(1, static_cast<int>(std::ceil(visual.right() * dpr))),
               std::max(1, static_cast<int>(std::ceil(visual.bottom() * dpr))),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  {
    QPainter qp(&image);
    qp.setRenderHint(QPainter::Antialiasing);
    qp.setRenderHint(QPainter::TextAntialiasing);
    Painter p(qp, {visual.right(), visual.bottom()}, dpr, app_.text_system(), app_.images(),
              app_.icons(), app_.shadows());
    paint_drag_view(p);
  }
  hotspot = at.layout.bounds.origin + clamp_grab(drag_->grab, at.layout.size);
  return image;
}

void Window::hand_off_drag(const DragData& data) {
  Point hotspot;
  QImage image = drag_image(hotspot);
  drag_->handed_off = true;
  drag_root_.reset();
  update_drag_targets(nullptr);
  refresh();
  // The system drag runs a loop of its own; it starts once this event is done with.
  std::weak_ptr<bool> alive = alive_;
  app_.executor().post([this, alive, data, image, hotspot] {
    if (alive.expired() || !drag_ || !drag_->handed_off) return;
    if (pressed_button_ != MouseButton::Left) {
      // Released before the system could take it.
      end_drag();
      return;
    }
    auto ended = app_.platform().start_drag(*this, data, image, hotspot);
    if (!ended) {
      end_drag();
      return;
    }
    ended->then([this, alive](const Unit&) {
      if (alive.expired()) return;
      // The system took the release: nothing stays pressed.
      pressed_button_.reset();
      pressed_keys_.clear();
      pending_clicks_.clear();
      end_drag();
    });
  });
}

bool Window::route_returning_drag(const ExternalDragEvent& e) {
  Window* owner = drag_owner();
  if (!owner) return false;
  DragPayload payload = owner->drag_->source->payload;
  switch (e.kind) {
    case ExternalDragEvent::Kind::Entered:
    case ExternalDragEvent::Kind::Over:
      mouse_ = e.position;
      update_hover(true);
      update_drag_targets(&payload);
      break;
    case ExternalDragEvent::Kind::Exited:
      update_drag_targets(nullptr);
      break;
    case ExternalDragEvent::Kind::Dropped:
      mouse_ = e.position;
      update_hover(true);
      dispatch_typed_drop(payload);
      update_drag_targets(nullptr);
      break;
  }
  return true;
}

// The system drag.

std::optional<Future<Unit>> Platform::start_drag(Window& window, const DragData& data,
                                                 const QImage& image, Point hotspot) {
  // A system drag follows a held button; without one it would wait for the next click.
  if (!window.qt_window() || !(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
    return std::nullopt;
  }
  auto* mime = new QMimeData();
  for (const auto& [type, bytes] : data.formats) {
    mime->setData(QString::fromStdString(type),
                  QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  }
  QList<QUrl> urls;
  for (const auto& path : data.file_paths)
    urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
  for (const auto& url : data.urls) urls.push_back(QUrl(QString::fromStdString(url)));
  if (!urls.isEmpty()) mime->setUrls(urls);
  if (!data.text.empty()) mime->setText(QString::fromStdString(data.text));

  // Parented to the window's widget, as Qt wants of a drag. Qt deletes the drag itself once
  // the drop is done with: on X11 the drop target asks for the data only after exec() has
  // returned, so the drag and its data must outlive this call.
  auto* drag = new QDrag(window.qt_window());
  drag->setMimeData(mime);
  if (!image.isNull()) {
    drag->setPixmap(QPixmap::fromImage(image));
    drag->setHotSpot(QPoint(static_cast<int>(hotspot.x), static_cast<int>(hotspot.y)));
  }
  drag->exec(Qt::CopyAction);
  return ready_future(Unit{});
}

}  // namespace kit
