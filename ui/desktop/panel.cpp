#include "ui/desktop/panel.h"

#include <cmath>

#include <QEvent>
#include <QMainWindow>
#include <QPainterPath>
#include <QRegion>
#include <QWindow>

#include "kit/window.h"
#include "ui/desktop/window_traits.h"
#include "ui/desktop/x11.h"

namespace desktop {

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

// A passive panel gets the keyboard now.
void take_keys(kit::Window& window) {
  set_passive(window, false);
  set_reports_key(window, false);
  window.activate();
}

// Gives a passive panel the keyboard when a press on it has put the focus in a text field (X11
// sends keys only to the window the window manager focused). Watches the window's surface for
// presses; the field takes the focus while the press is handled and its input is known once the
// next frame is drawn.
class FieldPressWatch final : public QObject {
 public:
  FieldPressWatch(kit::Window& window, QObject* parent) : QObject(parent), window_(&window) {
    setObjectName(kName);
  }

  // Once per window (a panel is wrapped anew whenever one is needed).
  static void install(kit::Window& window) {
    QWidget* surface = window.qt_window()->centralWidget();
    if (!surface || surface->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly)) return;
    surface->installEventFilter(new FieldPressWatch(window, surface));
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress && reports_key(*window_)) {
      window_->after_next_frame([](kit::Window& w, kit::App&) {
        if (reports_key(w) && w.input_handler()) take_keys(w);
      });
    }
    return false;
  }

 private:
  static constexpr const char* kName = "velloran-field-press-watch";
  kit::Window* window_;
};

}  // namespace

std::optional<Panel> Panel::of(kit::Window& window, float corner_radius) {
  return of(window, corner_radius, {});
}

std::optional<Panel> Panel::of(kit::Window& window, float corner_radius, PanelInsets insets) {
  if (!window.qt_window()) return std::nullopt;
  FieldPressWatch::install(window);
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
  window_->defer([](kit::Window& w, kit::App&) { take_keys(w); });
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

}  // namespace desktop
