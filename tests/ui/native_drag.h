// Drags from another application as Qt delivers them to a kit window's surface widget: enter,
// move, leave and drop events carrying MIME data.
#pragma once

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMainWindow>
#include <QMimeData>

#include "kit/window.h"

namespace test_support {

// What the widget answered, read back from the event once it has been delivered. The defaults
// stand for a refusal.
struct DragAnswer {
  bool accepted = false;
  Qt::DropAction action = Qt::IgnoreAction;
};

inline QWidget* surface_of(kit::Window& window) {
  return window.qt_window()->centralWidget();
}

// `sendEvent` delivers before it returns, so the event on the stack already holds the widget's
// answer when it is read. The event only points at `mime`, which must outlive the call.
inline DragAnswer drag_enter(kit::Window& window, const QMimeData& mime, QPointF at) {
  QDragEnterEvent e(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(surface_of(window), &e);
  return {e.isAccepted(), e.dropAction()};
}

inline DragAnswer drag_move(kit::Window& window, const QMimeData& mime, QPointF at) {
  QDragMoveEvent e(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(surface_of(window), &e);
  return {e.isAccepted(), e.dropAction()};
}

inline void drag_leave(kit::Window& window) {
  QDragLeaveEvent e;
  QCoreApplication::sendEvent(surface_of(window), &e);
}

// Enter and move events take whole pixels, so those helpers round `at`; a drop event takes the
// point unrounded, and {10.6, 5.2} arrives as it is.
inline DragAnswer drag_drop(kit::Window& window, const QMimeData& mime, QPointF at) {
  QDropEvent e(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(surface_of(window), &e);
  return {e.isAccepted(), e.dropAction()};
}

}  // namespace test_support
