#include "kit/app.h"

#include <cstdlib>

#include <malloc.h>

#include <QApplication>
#include <QTimer>

#include "kit/paint_pool.h"

namespace kit {
namespace {

App* g_app = nullptr;
int g_argc = 1;
char g_arg0[] = "kit";
char* g_argv[] = {g_arg0, nullptr};

}  // namespace

namespace detail {
EntityRegistry& registry(App& app) {
  return app.entity_registry();
}
}  // namespace detail

App::App(int& argc, char** argv, AppOptions options) : options_(std::move(options)) {
  if (!QApplication::instance()) owned_qt_ = std::make_unique<QApplication>(argc, argv);
  init();
}

App::App(AppOptions options) : options_(std::move(options)) {
  if (!QApplication::instance()) owned_qt_ = std::make_unique<QApplication>(g_argc, g_argv);
  init();
}

void App::init() {
  g_app = this;
  // Every frame frees the last element tree and builds the next: keep the freed memory for it
  // instead of handing it back to the system and faulting it in again.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  // A thread's heap is made readable and writable a page at a time as it grows, one system
  // call a page, unless the heap is given this much at once: a library opened on a thread of
  // its own made 13,000 such calls, a quarter of the open. Pages are still only taken from the
  // system when first written.
  mallopt(M_TOP_PAD, 64 << 20);
  QApplication::setQuitOnLastWindowClosed(false);
  if (!options_.name.empty() && !options_.testing) {
    QApplication::setApplicationName(QString::fromStdString(options_.name));
    if (!options_.display_name.empty()) {
      QGuiApplication::setApplicationDisplayName(QString::fromStdString(options_.display_name));
    }
  }
  Clock* clock = &system_clock_;
  if (options_.testing) {
    virtual_clock_ = std::make_unique<VirtualClock>();
    clock = virtual_clock_.get();
  }
  executor_ = std::make_unique<Executor>(*clock);
  images_ = std::make_unique<ImageCache>(*executor_);
  images_->set_on_ready([this] { refresh_windows(); });
  icons_.set_assets(std::make_shared<QtResourceAssets>());
  if (options_.testing) {
    platform_ = std::make_unique<TestPlatform>();
  } else {
    platform_ = make_qt_platform();
  }
  registry_.on_notify = [this](EntityId id) { on_notify(id); };
  if (!options_.reduce_motion_env.empty()) {
    const char* v = std::getenv(options_.reduce_motion_env.c_str());
    reduce_motion_ = v && *v && std::string(v) != "0";
  }
}

App::~App() {
  windows_.clear();
  stop_painting_thread();
  globals_.clear();
  registry_.on_notify = nullptr;
  images_.reset();
  executor_.reset();
  if (g_app == this) g_app = nullptr;
}

App& App::current() {
  return *g_app;
}

int App::run(std::function<void(App&)> on_launched) {
  QTimer::singleShot(0, [this, on_launched = std::move(on_launched)] {
    if (on_launched) on_launched(*this);
  });
  return QApplication::exec();
}

void App::quit() {
  QApplication::quit();
}

std::vector<Window*> App::windows() const {
  std::vector<Window*> out;
  for (auto& w : windows_) out.push_back(w.get());
  return out;
}

Window* App::window(WindowId id) const {
  for (auto& w : windows_)
    if (w->id() == id) return w.get();
  return nullptr;
}

Window* App::active_window() const {
  for (auto& w : windows_)
    if (w->is_active()) return w.get();
  return windows_.empty() ? nullptr : windows_.back().get();
}

void App::refresh_windows() {
  for (auto& w : windows_) w->refresh();
}

void App::remove_window(WindowId id) {
  executor_->post([this, id] {
    for (auto it = windows_.begin(); it != windows_.end(); ++it) {
      if ((*it)->id() == id) {
        // Out of the list first: the window's views may look at the list as they go.
        auto w = std::move(*it);
        windows_.erase(it);
        w.reset();
        return;
      }
    }
  });
}

void App::bind_keys(std::vector<KeyBinding> bindings) {
  keymap_.add(std::move(bindings));
  if (!menus_.empty())
    for (auto& w : windows_) w->install_menus(menus_, keymap_);
  refresh_windows();
}

bool App::dispatch_global_action(const Action& action) {
  auto it = global_actions_.find(action.type_id());
  if (it == global_actions_.end()) return false;
  auto fn = it->second;
  registry_.begin_update();
  fn(action, *this);
  registry_.end_update();
  return true;
}

bool App::dispatch_action(const Action& action) {
  if (Window* w = active_window()) return w->dispatch_action(action);
  return dispatch_global_action(action);
}

void App::set_menus(std::vector<Menu> menus) {
  menus_ = std::move(menus);
  for (auto& w : windows_) w->install_menus(menus_, keymap_);
}

void App::set_reduce_motion(bool on) {
  if (reduce_motion_ == on) return;
  reduce_motion_ = on;
  refresh_windows();
}

void App::on_notify(EntityId id) {
  for (auto& w : windows_) w->refresh_if_drawn(id);
}

}  // namespace kit
