/*
 * Turns Qt events on a window's widgets into calls on the kit Window, and answers Qt's
 * input-method questions from that window's current text input. Handlers convert positions,
 * buttons, modifiers and text to kit types, then pass the result on. The surface and the top-level
 * widget each hold a plain window pointer that detach() clears, so events arriving later no longer
 * reach the window. sync_input_method stores the cursor rectangle that inputMethodQuery later
 * reports, so it has to run again when the text input or its cursor changes. While a menu is open,
 * a separate event filter picks out the keystrokes that act on the window's behalf.
 */
#include "kit/window_widget.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QWheelEvent>

#include "kit/app.h"
#include "kit/text_input_handler.h"
#include "kit/window.h"

namespace kit::detail {
namespace {

// The wheel angle of one notch, in eighths of a degree.
constexpr float kNotchAngle = 120;

// Other buttons give nothing. The press and release handlers both drop such an event, so the
// window gets neither half of the click.
std::optional<MouseButton> button_of(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton:
      return MouseButton::Left;
    case Qt::RightButton:
      return MouseButton::Right;
    case Qt::MiddleButton:
      return MouseButton::Middle;
    case Qt::BackButton:
      return MouseButton::Back;
    case Qt::ForwardButton:
      return MouseButton::Forward;
    default:
      return std::nullopt;
  }
}

// Several buttons can be held during a move but only one is reported: left before right, right
// before middle. Left and right together give Left; back or forward alone counts as no button.
std::optional<MouseButton> pressed_of(Qt::MouseButtons buttons) {
  if (buttons & Qt::LeftButton) return MouseButton::Left;
  if (buttons & Qt::RightButton) return MouseButton::Right;
  if (buttons & Qt::MiddleButton) return MouseButton::Middle;
  return std::nullopt;
}

Point point_of(const QPointF& p) {
  return {static_cast<float>(p.x()), static_cast<float>(p.y())};
}

}  // namespace

Surface::Surface(Window& window, QWidget* parent) : QWidget(parent), window_(&window) {
  // Without tracking, Qt sends moves only while a button is held, and the window would see no
  // hovering.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(true);
  // Promises Qt that painting covers the whole surface, so nothing is erased beforehand. A frame
  // that left gaps would show undefined or stale pixels there.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
}

void Surface::paintEvent(QPaintEvent*) {
  if (!window_) return;
  QPainter p(this);
  window_->paint_event(p);
}

void Surface::resizeEvent(QResizeEvent*) {
  if (!window_) return;
  window_->refresh();
}

void Surface::mousePressEvent(QMouseEvent* e) {
  if (!window_) return;
  auto b = button_of(e->button());
  if (!b) return;
  Point p = point_of(e->position());
  // The click count is the window's own, asked for once per press. Double clicks arrive here too,
  // so they take part in the same count.
  window_->handle_mouse_down(*b, p, modifiers_from_qt(e->modifiers().toInt()),
                             window_->next_click_count(*b, p));
}

void Surface::mouseDoubleClickEvent(QMouseEvent* e) {
  // Qt sends press, release, double click, release: the double click is the second press.
  mousePressEvent(e);
}

void Surface::mouseReleaseEvent(QMouseEvent* e) {
  if (!window_) return;
  auto b = button_of(e->button());
  if (!b) return;
  window_->handle_mouse_up(*b, point_of(e->position()), modifiers_from_qt(e->modifiers().toInt()));
}

void Surface::mouseMoveEvent(QMouseEvent* e) {
  if (!window_) return;
  window_->handle_mouse_move(point_of(e->position()), pressed_of(e->buttons()),
                             modifiers_from_qt(e->modifiers().toInt()));
}

void Surface::leaveEvent(QEvent*) {
  if (!window_) return;
  window_->handle_mouse_left();
}

void Surface::wheelEvent(QWheelEvent* e) {
  if (!window_) return;
  ScrollWheelEvent ev;
  ev.position = point_of(e->position());
  ev.modifiers = modifiers_from_qt(e->modifiers().toInt());
  QPoint pixels = e->pixelDelta();
  if (!pixels.isNull()) {
    // The flag tells the units apart: false for pixels, true for lines. Pixel deltas are preferred
    // when the device supplies them and are passed on unscaled.
    ev.delta = {false, {static_cast<float>(pixels.x()), static_cast<float>(pixels.y())}};
  } else {
    // A notch (120 eighths of a degree) scrolls the desktop's number of lines (3 unless the
    // user chose otherwise).
    const QPoint angle = e->angleDelta();
    // With 3 lines per notch the factor is 3 / 120 = 0.025, so an angle of 120 gives 3 lines and a
    // fine wheel's step of 30 gives 0.75. The division is in floating point, which keeps such
    // fractions.
    const float lines =
        static_cast<float>(QGuiApplication::styleHints()->wheelScrollLines()) / kNotchAngle;
    ev.delta = {true,
                {static_cast<float>(angle.x()) * lines, static_cast<float>(angle.y()) * lines}};
  }
  switch (e->phase()) {
    case Qt::ScrollBegin:
      ev.touch_phase = TouchPhase::Started;
      break;
    case Qt::ScrollEnd:
      ev.touch_phase = TouchPhase::Ended;
      break;
    // An ordinary mouse wheel reports no phase and lands here, so its scrolling comes as Moved
    // without a Started or Ended around it.
    default:
      ev.touch_phase = TouchPhase::Moved;
      break;
  }
  window_->handle_wheel(ev);
  e->accept();
}

bool Surface::event(QEvent* e) {
  // A modifier pressed alone is the window's own key. Qt's menu bar would otherwise take an Alt
  // press followed by a release, with no key seen between, for a tap asking for its keyboard
  // navigation: that is all a window sees of a combination whose last key the desktop grabs (a
  // global hot key such as Alt+Super+B). The bar then held the focus, unseen, and every key of
  // the window went to it.
  if (e->type() == QEvent::ShortcutOverride) {
    const auto* key = static_cast<QKeyEvent*>(e);
    // Accepting the override makes Qt deliver the key to this widget as a normal press, so
    // keyPressEvent still reports the changed modifiers.
    if (!keystroke_from_qt(key->key(), key->modifiers().toInt(), {})) {
      e->accept();
      return true;
    }
  }
  return QWidget::event(e);
}

void Surface::keyPressEvent(QKeyEvent* e) {
  if (!window_) return;
  // Modifiers are reported before the keystroke is worked out, because a modifier pressed alone
  // yields no keystroke and returns early below.
  window_->handle_modifiers(modifiers_from_qt(e->modifiers().toInt()));
  std::string text = e->text().toStdString();
  auto ks = keystroke_from_qt(e->key(), e->modifiers().toInt(), text);
  if (!ks) return;
  KeyDownEvent ev{*ks, text, e->isAutoRepeat()};
  window_->handle_key_down(ev);
}

void Surface::keyReleaseEvent(QKeyEvent* e) {
  if (!window_) return;
  window_->handle_modifiers(modifiers_from_qt(e->modifiers().toInt()));
  auto ks = keystroke_from_qt(e->key(), e->modifiers().toInt(), e->text().toStdString());
  // Qt can send a release for each auto-repeat of a held key. Skipping those leaves one key up,
  // for the real release.
  if (ks && !e->isAutoRepeat()) window_->handle_key_up({*ks});
}

void Surface::dragEnterEvent(QDragEnterEvent* e) {
  if (!window_) return;
  ExternalDragEvent ev{ExternalDragEvent::Kind::Entered, point_of(e->position()),
                       content_from_mime(*e->mimeData())};
  // Leaving the enter event unaccepted makes Qt withhold the moves and the drop, so the window
  // hears nothing of a drag without usable content.
  if (ev.content.empty()) return;
  e->acceptProposedAction();
  window_->handle_external_drag(ev);
}

void Surface::dragMoveEvent(QDragMoveEvent* e) {
  if (!window_) return;
  e->acceptProposedAction();
  // Moves carry no content; it is read from the mime data on entering and again on dropping.
  window_->handle_external_drag({ExternalDragEvent::Kind::Over, point_of(e->position()), {}});
}

void Surface::dragLeaveEvent(QDragLeaveEvent*) {
  if (!window_) return;
  window_->handle_external_drag({ExternalDragEvent::Kind::Exited, {}, {}});
}

void Surface::dropEvent(QDropEvent* e) {
  if (!window_) return;
  e->acceptProposedAction();
  window_->handle_external_drag({ExternalDragEvent::Kind::Dropped, point_of(e->position()),
                                 content_from_mime(*e->mimeData())});
}

// Refusing to move the focus makes Qt hand Tab and Shift+Tab to keyPressEvent like other keys.
bool Surface::focusNextPrevChild(bool) {
  return false;
}

// Pass true only while the window has an input handler, since it is dereferenced here. A handler
// without cursor bounds leaves the rectangle null.
void Surface::sync_input_method(bool enabled) {
  if (!window_) return;
  QRectF cursor;
  if (enabled)
    if (auto b = window_->input_handler()->cursor_bounds()) cursor = b->to_qt();
  // Nothing changed, so the input method is left undisturbed and repeated calls are cheap.
  if (enabled == testAttribute(Qt::WA_InputMethodEnabled) && cursor == input_cursor_) return;
  // Stored before the update below, which can make the platform call inputMethodQuery and read
  // this rectangle. The update concerns whichever object has the focus, hence the focus test.
  input_cursor_ = cursor;
  setAttribute(Qt::WA_InputMethodEnabled, enabled);
  if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImEnabled | Qt::ImCursorRectangle);
}

void Surface::inputMethodEvent(QInputMethodEvent* e) {
  if (!window_) return;
  InputMethodEvent ev;
  ev.commit = e->commitString().toStdString();
  ev.preedit = e->preeditString().toStdString();
  // Offsets stay in Qt's UTF-16 units although the texts become UTF-8: a cursor after a preedit of
  // "é" is 1, while the text holds two bytes.
  ev.replacement_start = e->replacementStart();
  ev.replacement_length = e->replacementLength();
  for (const auto& a : e->attributes())
    if (a.type == QInputMethodEvent::Cursor) ev.preedit_cursor = a.start;
  window_->handle_input_method(ev);
  e->accept();
}

QVariant Surface::inputMethodQuery(Qt::InputMethodQuery query) const {
  InputHandler* handler = window_ ? window_->input_handler() : nullptr;
  switch (query) {
    case Qt::ImEnabled:
      return handler != nullptr;
    case Qt::ImCursorRectangle:
      return input_cursor_;
    case Qt::ImSurroundingText:
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition: {
      auto around = handler ? handler->surrounding_text() : std::nullopt;
      // An invalid variant tells the input method that there is no surrounding text to work with.
      if (!around) return {};
      if (query == Qt::ImCursorPosition) return around->cursor;
      if (query == Qt::ImAnchorPosition) return around->anchor;
      return QString::fromStdString(around->text);
    }
    case Qt::ImHints:
      if (handler && handler->sensitive())
        return static_cast<int>(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
      return static_cast<int>(Qt::ImhNone);
    default:
      return QWidget::inputMethodQuery(query);
  }
}

// Shift alone does not count: Ctrl+Q gives true, while Shift+A or a bare arrow gives false and
// remains the menu's.
bool MenuKeys::menus_leave_alone(const Keystroke& keystroke) {
  const Modifiers& held = keystroke.modifiers;
  return held.control || held.alt || held.meta;
}

// Returning true swallows the key; false lets the open menu handle it.
bool MenuKeys::eventFilter(QObject*, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  const auto stroke =
      keystroke_from_qt(key->key(), key->modifiers().toInt(), key->text().toStdString());
  if (!stroke) return false;
  // Submenus stack as popups, so the topmost is closed repeatedly until none is left.
  const auto close_menus = [] {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  };
  if (!stroke->modifiers.any() && (stroke->key == "escape" || stroke->key == "f10")) {
    close_menus();
    // The focus moves after the menus have closed. The guarded pointer is null if the surface has
    // been destroyed.
    if (surface_) surface_->setFocus(Qt::PopupFocusReason);
    return true;
  }
  for (const auto& [keys, action] : keys_) {
    // The whole keystroke must match, modifiers included; with duplicates the first entry wins.
    if (keys != *stroke) continue;
    // As a click on the item does, the menus close first.
    close_menus();
    action->trigger();
    return true;
  }
  return false;
}

TopLevel::TopLevel(Window& window) : window_(&window) {}

bool TopLevel::event(QEvent* e) {
  if (!window_) return QMainWindow::event(e);
  // Activation changes are reported first, and the event still goes on to Qt's own handling.
  if (e->type() == QEvent::WindowActivate) window_->handle_activation(true);
  if (e->type() == QEvent::WindowDeactivate) window_->handle_activation(false);
  return QMainWindow::event(e);
}

void TopLevel::closeEvent(QCloseEvent* e) {
  // Accepted even after detach(), so the Qt window closes either way. The kit window is told of
  // the close, not asked.
  e->accept();
  if (!window_) return;
  window_->handle_close();
}

}  // namespace kit::detail
