// The Qt host of a window: the top-level widget and its surface, geometry, activation, panels
// and placement, and the menu bar.
#include "kit/window.h"

#include <algorithm>
#include <cmath>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWindow>

#include "kit/app.h"
#include "kit/window_widget.h"

namespace kit {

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

Size Window::viewport_size() const {
  return {static_cast<float>(surface_->width()), static_cast<float>(surface_->height())};
}

float Window::scale_factor() const {
  return static_cast<float>(surface_->devicePixelRatioF());
}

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

void Window::set_menus_enabled(bool on) {
  if (menus_enabled_ == on) return;
  menus_enabled_ = on;
  // No bar is made for this: a window without menus has none.
  auto* bar = qobject_cast<QMenuBar*>(top_->menuWidget());
  if (!bar) return;
  // A menu open when the bar goes off closes: its items would act behind what now covers them.
  if (!on) {
    for (QMenu* menu : bar->findChildren<QMenu*>()) menu->hide();
  }
  bar->setEnabled(on);
}

bool Window::menus_enabled() const {
  return menus_enabled_;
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

Subscription Window::observe_close(std::function<void(Window&, App&)> fn) {
  uint64_t id = ++last_close_listener_;
  close_listeners_.emplace_back(id, std::move(fn));
  std::weak_ptr<bool> alive = alive_;
  return Subscription([this, alive, id] {
    if (alive.expired()) return;
    std::erase_if(close_listeners_, [id](const auto& l) { return l.first == id; });
  });
}

void Window::handle_close() {
  // Kept: an observer may drop its subscription as it goes.
  auto listeners = close_listeners_;
  for (auto& [id, fn] : listeners) fn(*this, app_);
  app_.remove_window(id_);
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
  // Keys released while another window had the focus never reach this one: nothing is held.
  if (!active) handle_modifiers(Modifiers{});
  refresh();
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

void Window::centre_in(const Bounds& area) {
  const QRect target(static_cast<int>(std::lround(area.origin.x)),
                     static_cast<int>(std::lround(area.origin.y)),
                     static_cast<int>(std::lround(area.size.width)),
                     static_cast<int>(std::lround(area.size.height)));
  QRect outer = top_->frameGeometry();
  outer.moveCenter(target.center());
  top_->move(outer.topLeft());
}

Subscription Window::observe_activation(std::function<void(bool, Window&, App&)> fn) {
  uint64_t id = ++last_activation_listener_;
  activation_listeners_.emplace_back(id, std::move(fn));
  std::weak_ptr<bool> alive = alive_;
  return Subscription([this, alive, id] {
    if (alive.expired()) return;
    std::erase_if(activation_listeners_, [id](const auto& l) { return l.first == id; });
  });
}

// Menus.

namespace {

// The text Qt shows for a label: "&" before its access key, any "&" of its own doubled.
QString with_access_key(const std::string& label, size_t key) {
  QString out;
  for (size_t i = 0; i < label.size();) {
    if (i == key) out += QLatin1Char('&');
    // One whole UTF-8 character at a time.
    size_t end = i + 1;
    while (end < label.size() && (static_cast<unsigned char>(label[end]) & 0xC0) == 0x80) ++end;
    const QString piece = QString::fromUtf8(label.data() + i, static_cast<qsizetype>(end - i));
    out += piece == QLatin1String("&") ? QStringLiteral("&&") : piece;
    i = end;
  }
  return out;
}

// F10 opens the bar's first menu, its first item chosen, as on the rest of the desktop.
void open_first_menu(QMenuBar* bar) {
  if (!bar->isEnabled()) return;
  const QList<QAction*> titles = bar->actions();
  if (titles.isEmpty()) return;
  bar->setActiveAction(titles.first());
  QMenu* menu = titles.first()->menu();
  if (!menu) return;
  for (QAction* item : menu->actions()) {
    if (item->isSeparator() || !item->isEnabled()) continue;
    menu->setActiveAction(item);
    break;
  }
}

constexpr char kOpenMenusName[] = "kit-open-menus";

}  // namespace

void Window::install_menus(const std::vector<Menu>& menus, const Keymap& keymap) {
  if (kind_ == WindowKind::Panel) return;
  QMenuBar* bar = top_->menuBar();
  bar->clear();
  bar->setEnabled(menus_enabled_);
  std::weak_ptr<bool> alive = alive_;
  std::vector<QMenu*> opened;
  std::vector<std::pair<Keystroke, QAction*>> keys;
  const MenuAccessKeys access = menu_access_keys(menus);
  for (size_t at = 0; at < menus.size(); ++at) {
    const Menu& menu = menus[at];
    QMenu* m = bar->addMenu(with_access_key(menu.title, access.titles[at]));
    opened.push_back(m);
    for (size_t i = 0; i < menu.items.size(); ++i) {
      const MenuItem& item = menu.items[i];
      if (item.kind == MenuItem::Kind::Separator) {
        m->addSeparator();
        continue;
      }
      QString label = with_access_key(item.label, access.items[at][i]);
      const KeyBinding* b = keymap.menu_binding_for(item.action->type_id());
      if (b) label += QLatin1Char('\t') + QString::fromStdString(b->keystroke.display());
      QAction* a = m->addAction(label);
      if (b && detail::MenuKeys::menus_leave_alone(b->keystroke))
        keys.emplace_back(b->keystroke, a);
      auto action = item.action;
      QObject::connect(a, &QAction::triggered, [this, alive, action] {
        if (!alive.expired() && menus_enabled()) dispatch_action(*action);
      });
    }
  }
  for (QMenu* m : opened) m->installEventFilter(new detail::MenuKeys(keys, surface_, m));
  if (!top_->findChild<QAction*>(QLatin1String(kOpenMenusName))) {
    auto* open = new QAction(top_.get());
    open->setObjectName(QLatin1String(kOpenMenusName));
    open->setShortcut(QKeySequence(Qt::Key_F10));
    open->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(open, &QAction::triggered, bar, [bar] { open_first_menu(bar); });
    top_->addAction(open);
  }
}

}  // namespace kit
