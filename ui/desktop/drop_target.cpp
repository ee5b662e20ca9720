#include "ui/desktop/drop_target.h"

#include <map>
#include <mutex>

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMainWindow>
#include <QMimeData>
#include <QPointer>

#include "kit/window.h"
#include "ui/desktop/drop_mime.h"
#include "ui/desktop/xdnd_data.h"

namespace desktop::drop {

namespace {

// The enters in a row refused while a drag's uri-list cannot be read yet; Qt offers one with
// each move of the pointer.
constexpr int kUnreadEnters = 5;

// What the destination keeps for one window.
struct WindowState {
  std::optional<channel::Sender<NativeDrop>> sender;
  bool takes_files = false;
  bool active = false;  // a handled drag is over the window
  bool refusing = false;
  int unread_enters = 0;  // enters refused in a row while the drag's uri-list could not be read
  std::function<bool(float, float)> hit_test;
};

// The process-wide tables, keyed by kit window.
struct Registry {
  std::mutex mutex;
  std::map<const kit::Window*, WindowState> windows;
};

Registry& registry() {
  static Registry r;
  return r;
}

void send(const kit::Window* window, NativeDrop message) {
  std::optional<channel::Sender<NativeDrop>> sender;
  {
    std::lock_guard lock(registry().mutex);
    auto it = registry().windows.find(window);
    if (it == registry().windows.end() || !it->second.sender) return;
    sender = it->second.sender;
  }
  sender->send(std::move(message));
}

// Sits in front of the window's surface widget and takes the drags this module handles before
// kit sees them; every other drag event goes on to kit unchanged. A meta-object of its own, so
// that looking for it among the surface's children finds only filters.
class DropFilter final : public QObject {
  Q_OBJECT

 public:
  DropFilter(kit::Window& window, QObject* parent) : QObject(parent), window_(&window) {}
  ~DropFilter() override {
    std::optional<channel::Sender<NativeDrop>> sender;
    {
      std::lock_guard lock(registry().mutex);
      auto it = registry().windows.find(window_);
      if (it == registry().windows.end()) return;
      sender = std::move(it->second.sender);
      registry().windows.erase(it);
    }
    if (sender) sender->close();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::DragEnter:
        return entered(static_cast<QDragEnterEvent*>(event));
      case QEvent::DragMove:
        return moved(static_cast<QDragMoveEvent*>(event));
      case QEvent::DragLeave:
        return left();
      case QEvent::Drop:
        return dropped(static_cast<QDropEvent*>(event));
      default:
        return QObject::eventFilter(watched, event);
    }
  }

 private:
  enum class Verdict { Take, Leave, Later };

  // Whether this module takes the drag, or leaves it to kit. Qt's X11 layer may not have the
  // drag's uri-list yet when it enters (its source is still starting the drag): whether the
  // drag holds files, which a window that takes none leaves to kit, is then not known, and the
  // enter is refused so that Qt offers it again with the next move. A source that never gives
  // its list is judged without it after kUnreadEnters.
  Verdict judge(const QMimeData* mime) {
    if (!mime) return Verdict::Leave;
    const DragKinds kinds = drag_kinds(*mime);
    std::lock_guard lock(registry().mutex);
    WindowState& state = registry().windows[window_];
    if (kinds.unread_list && !state.takes_files && ++state.unread_enters <= kUnreadEnters) {
      return Verdict::Later;
    }
    state.unread_enters = 0;
    const bool takes =
        state.takes_files ? (kinds.known || kinds.files) : (kinds.known && !kinds.files);
    return takes ? Verdict::Take : Verdict::Leave;
  }

  bool set_active(bool on) {
    std::lock_guard lock(registry().mutex);
    WindowState& state = registry().windows[window_];
    const bool was = state.active;
    state.active = on;
    return was;
  }

  bool is_active() {
    std::lock_guard lock(registry().mutex);
    return registry().windows[window_].active;
  }

  // Sends the point and answers the drag with the operation there.
  DragOperation over(QDropEvent* e) {
    const auto x = static_cast<float>(e->position().x());
    const auto y = static_cast<float>(e->position().y());
    send(window_, Over{x, y});
    const DragOperation op = drag_operation(*window_, x, y);
    if (op == DragOperation::Copy) {
      e->setDropAction(Qt::CopyAction);
      e->accept();
    } else {
      e->setDropAction(Qt::IgnoreAction);
      e->ignore();
    }
    return op;
  }

  bool entered(QDragEnterEvent* e) {
    // A drag of this application's own (kit's drags that left a window) stays with kit, which
    // drops its typed payload.
    const Verdict verdict = e->source() ? Verdict::Leave : judge(e->mimeData());
    if (verdict == Verdict::Later) {
      e->ignore();
      return true;
    }
    if (verdict == Verdict::Leave) {
      set_active(false);
      return false;
    }
    set_active(true);
    send(window_, Entered{});
    over(e);
    // Qt only keeps sending moves to a window that accepted the enter; a refused point is
    // answered on the moves that follow.
    e->accept();
    return true;
  }

  bool moved(QDragMoveEvent* e) {
    if (!is_active()) return false;
    over(e);
    return true;
  }

  bool left() {
    if (!set_active(false)) return false;
    send(window_, Exited{});
    return true;
  }

  bool dropped(QDropEvent* e) {
    if (!set_active(false)) return false;
    if (over(e) == DragOperation::None) return true;
    DropPayload payload = payload_from_mime(*e->mimeData());
    // Qt's X11 layer hands Mozilla's link type over as "text/uri-list", the address alone: the
    // title is asked of the drag source itself.
    if (payload.url && !payload.url_name) {
      if (auto raw = desktop::drag_source_data(kMozUrlType)) add_moz_url(payload, *raw);
    }
    send(window_, Drop{std::move(payload)});
    return true;
  }

  kit::Window* window_;
};

}  // namespace

std::optional<channel::Receiver<NativeDrop>> install_with(kit::Window& window, bool take_files) {
  QMainWindow* top = window.qt_window();
  QWidget* surface = top ? top->centralWidget() : nullptr;
  if (!surface) return std::nullopt;
  auto [sender, receiver] = channel::unbounded<NativeDrop>();
  std::optional<channel::Sender<NativeDrop>> previous;
  bool installed = false;
  {
    std::lock_guard lock(registry().mutex);
    installed = registry().windows.count(&window) > 0 &&
                surface->findChild<DropFilter*>(QString(), Qt::FindDirectChildrenOnly);
    WindowState& state = registry().windows[&window];
    previous = std::move(state.sender);
    state.sender = std::move(sender);
    if (take_files) state.takes_files = true;
  }
  if (previous) previous->close();
  if (!installed) surface->installEventFilter(new DropFilter(window, surface));
  surface->setAcceptDrops(true);
  return std::move(receiver);
}

void set_accepting(kit::Window& window, bool accepting) {
  std::lock_guard lock(registry().mutex);
  registry().windows[&window].refusing = !accepting;
}

void set_hit_test(kit::Window& window, std::function<bool(float, float)> test) {
  std::lock_guard lock(registry().mutex);
  registry().windows[&window].hit_test = std::move(test);
}

DragOperation drag_operation(kit::Window& window, float x, float y) {
  std::function<bool(float, float)> test;
  bool refusing = false;
  {
    std::lock_guard lock(registry().mutex);
    auto it = registry().windows.find(&window);
    if (it != registry().windows.end()) {
      test = it->second.hit_test;
      refusing = it->second.refusing;
    }
  }
  if (test) return test(x, y) ? DragOperation::Copy : DragOperation::None;
  return refusing ? DragOperation::None : DragOperation::Copy;
}

}  // namespace desktop::drop

#include "drop_target.moc"
