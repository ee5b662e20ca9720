// The Qt widgets behind a window: a top-level window with native decorations and a menu bar,
// and the surface that shows the painted frames and turns Qt input into kit input.
#pragma once

#include <utility>
#include <vector>

#include <QMainWindow>
#include <QPointer>
#include <QWidget>

#include "kit/input.h"

class QAction;

namespace kit {
class Window;
}

namespace kit::detail {

class Surface final : public QWidget {
 public:
  Surface(Window& window, QWidget* parent);
  // Stops forwarding events (the window is going).
  void detach() { window_ = nullptr; }
  // Tells the input method whether a text input has the focus and where its cursor is.
  void sync_input_method(bool enabled);

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dragLeaveEvent(QDragLeaveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  bool focusNextPrevChild(bool next) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 private:
  Window* window_;
  QRectF input_cursor_;
};

// Watches an open menu of the menu bar, which holds the keyboard while it is open: a keystroke
// with Ctrl, Alt or Super that the bar shows beside one of its items (Ctrl+Q beside Quit)
// closes the menus and chooses that item, as the key does in the window. Escape and F10 close
// the menus and give the keyboard back to the window's surface at once (Qt's bar would keep it
// for its own keyboard navigation, until a click or a second Escape). The menu's other keys
// (arrows, Return, access keys) stay the menu's.
class MenuKeys final : public QObject {
 public:
  MenuKeys(std::vector<std::pair<Keystroke, QAction*>> keys, QWidget* surface, QObject* parent)
      : QObject(parent), keys_(std::move(keys)), surface_(surface) {}
  // True for a keystroke that a menu leaves alone.
  static bool menus_leave_alone(const Keystroke& keystroke);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<std::pair<Keystroke, QAction*>> keys_;  // the actions belong to the bar's menus
  QPointer<QWidget> surface_;
};

class TopLevel final : public QMainWindow {
 public:
  explicit TopLevel(Window& window);
  void detach() { window_ = nullptr; }

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  Window* window_;
};

}  // namespace kit::detail
