#include "ui/desktop/panel.h"

#include <cmath>

#include <QMainWindow>
#include <QPainterPath>
#include <QRegion>
#include <QWindow>

#include "kit/window.h"
#include "ui/desktop/window_traits.h"
#include "ui/desktop/x11.h"

namespace macos {

namespace {

// The rounded shape of a panel of this size, as a window mask.
QRegion rounded_region(QSize size, float radius, const PanelInsets& in = {}) {
  QPainterPath path;
  const QRectF box(QPointF(in.left, in.top), QSizeF(size.width() - in.left - in.right,
                                                      size.height() - in.top - in.bottom));
  path.addRoundedRect(box, radius, radius);
  return QRegion(path.toFillPolygon().toPolygon());
}

void apply_shape(kit::Window& window, float radius, const PanelInsets& insets = {}) {
  QMainWindow* top = window.qt_window();
  if (radius <= 0 || !desktop::on_x11() || panels_translucent()) {
    top->clearMask();
    return;
  }
  top->setMask(rounded_region(top->size(), radius, insets));
}

void set_passive(kit::Window& window, bool passive) {
  QMainWindow* top = window.qt_window();
  top->setAttribute(Qt::WA_ShowWithoutActivating, passive);
  if (QWindow* handle = top->windowHandle()) {
    handle->setFlag(Qt::WindowDoesNotAcceptFocus, passive);
  } else {
    top->setWindowFlag(Qt::WindowDoesNotAcceptFocus, passive);  // not shown yet
  }
}

}  // namespace

std::optional<Panel> Panel::of(kit::Window& window, float corner_radius) {
  if (!window.qt_window()) return std::nullopt;
  return Panel(window, corner_radius);
}

std::optional<Panel> Panel::of(kit::Window& window, float corner_radius, PanelInsets insets) {
  if (!window.qt_window()) return std::nullopt;
  return Panel(window, corner_radius, insets);
}

void Panel::set_frame(const kit::Bounds& frame) const {
  const float radius = radius_;
  const PanelInsets insets = insets_;
  window_->defer([frame, radius, insets](kit::Window& w, kit::App&) {
    w.set_frame(frame);
    apply_shape(w, radius, insets);
  });
}

void Panel::show(const kit::Bounds& frame, bool take_key) const {
  const float radius = radius_;
  const PanelInsets insets = insets_;
  window_->defer([frame, take_key, radius, insets](kit::Window& w, kit::App&) {
    // Window flags first: changing them on a hidden window forgets where it was placed.
    set_passive(w, !take_key);
    w.set_frame(frame);
    apply_shape(w, radius, insets);
    set_reports_key(w, !take_key);
    set_high_frame_rate(w, true);
    w.show(take_key);
    w.refresh();
  });
}

void Panel::hide() const {
  window_->defer([](kit::Window& w, kit::App&) {
    set_reports_key(w, false);
    set_high_frame_rate(w, false);
    w.hide();
  });
}

void Panel::take_focus() const {
  window_->defer([](kit::Window& w, kit::App&) {
    set_passive(w, false);
    set_reports_key(w, false);
    w.activate();
  });
}

void Panel::refresh() const {
  window_->refresh();
}

bool panels_translucent() {
  if (!desktop::on_x11()) return true;
  const bool composited = desktop::compositing();
  if (!composited) {
    desktop::log_unavailable_once(
        "panels: no compositing manager; panels are drawn opaque with rounded masks");
  }
  return composited;
}

}  // namespace macos
