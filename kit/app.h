// The application: owns the Qt application and its event loop on the main thread, the entities,
// globals, windows, key map, menus, executors, caches and platform services.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "kit/action.h"
#include "kit/clock.h"
#include "kit/entity.h"
#include "kit/executor.h"
#include "kit/focus.h"
#include "kit/global.h"
#include "kit/icon.h"
#include "kit/image.h"
#include "kit/keymap.h"
#include "kit/menu.h"
#include "kit/paint.h"
#include "kit/platform.h"
#include "kit/text.h"
#include "kit/window.h"

class QApplication;

namespace kit {

struct AppOptions {
  std::string name = "kit";
  // The name a person reads (window titles, the application's menus); none: `name`.
  std::string display_name;
  // An environment variable that stops animations when set to anything but "" or "0".
  std::string reduce_motion_env;
  // Virtual time and the recording platform fake, for tests.
  bool testing = false;
  // Reports an id given to more than one element of a frame (a log line); on in debug builds
  // and tests.
#ifdef NDEBUG
  bool check_element_ids = false;
#else
  bool check_element_ids = true;
#endif

  static AppOptions for_testing() {
    AppOptions o;
    o.testing = true;
    o.check_element_ids = true;
    return o;
  }
};

class App {
 public:
  // Makes the Qt application, unless one exists already.
  App(int& argc, char** argv, AppOptions options = {});
  // Uses the Qt application that exists (tests).
  explicit App(AppOptions options);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  static App& current();

  // Runs the event loop; on_launched runs once the loop has started.
  int run(std::function<void(App&)> on_launched);
  void quit();

  // Entities.
  // Makes an entity from build(Context<T>&), which returns its value.
  template <class T, class F>
  Entity<T> new_entity(F&& build);
  // f(const Entity<T>&, App&) after each notify of the entity.
  template <class T>
  Subscription observe(const Entity<T>& entity, std::function<void(const Entity<T>&, App&)> f) {
    auto weak = entity.downgrade();
    return registry_.observe(entity.entity_id(), [weak, f = std::move(f), this] {
      if (auto e = weak.upgrade()) f(e, *this);
    });
  }
  // f(const Entity<T>&, const E&, App&) for each event E the entity emits.
  template <class E, class T>
  Subscription subscribe(const Entity<T>& entity,
                         std::function<void(const Entity<T>&, const E&, App&)> f) {
    auto weak = entity.downgrade();
    return registry_.subscribe(entity.entity_id(), std::type_index(typeid(E)),
                               [weak, f = std::move(f), this](const void* payload) {
                                 if (auto e = weak.upgrade())
                                   f(e, *static_cast<const E*>(payload), *this);
                               });
  }

  // Globals by type.
  template <class G>
  void set_global(G value) {
    globals_.set<G>(std::move(value));
    registry_.global_changed(std::type_index(typeid(G)));
  }
  // The global G; one that was never set ends the program with a message naming it.
  template <class G>
  const G& global() const {
    return globals_.require<G>();
  }
  template <class G>
  bool has_global() const {
    return globals_.has<G>();
  }
  template <class G>
  G* try_global() const {
    return globals_.get<G>();
  }
  // Changes the global in place with f(G&, App&), then tells its observers.
  template <class G, class F>
  void update_global(F&& f) {
    registry_.begin_update();
    f(globals_.require<G>(), *this);
    registry_.global_changed(std::type_index(typeid(G)));
    registry_.end_update();
  }
  // f(App&) after each change of the global G.
  template <class G>
  Subscription observe_global(std::function<void(App&)> f) {
    return registry_.observe_global(std::type_index(typeid(G)),
                                    [f = std::move(f), this] { f(*this); });
  }

  // Windows.
  // Opens a window whose root view is made by build(Window&, App&) -> Entity<V>.
  template <class F>
  Window& open_window(const WindowOptions& options, F&& build);
  std::vector<Window*> windows() const;
  Window* window(WindowId id) const;
  // The window that has the keyboard, else the most recently opened one.
  Window* active_window() const;
  void refresh_windows();
  // Drops a closed window (soon, not during the call).
  void remove_window(WindowId id);

  // Actions, key bindings and menus.
  void bind_keys(std::vector<KeyBinding> bindings);
  const Keymap& keymap() const { return keymap_; }
  // An application-wide handler, run when no element on the focus path handles the action.
  template <class A>
  void on_action(std::function<void(const A&, App&)> fn) {
    global_actions_[action_type_id<A>()] = [fn = std::move(fn)](const Action& a, App& app) {
      fn(static_cast<const A&>(a), app);
    };
  }
  // Runs the application-wide handler of the action; false when it has none.
  bool dispatch_global_action(const Action& action);
  // Dispatches to the active window, else to the application-wide handlers.
  bool dispatch_action(const Action& action);
  void set_menus(std::vector<Menu> menus);
  const std::vector<Menu>& menus() const { return menus_; }

  // Executors and time.
  Executor& executor() { return *executor_; }
  // Starts a coroutine made by f(App&).
  template <class F>
  Task spawn(F f) {
    return executor_->spawn(std::move(f), *this);
  }
  template <class F>
  auto background(F job) {
    return executor_->background(std::move(job));
  }
  Future<Unit> timer(Duration d) { return executor_->timer(d); }
  Instant now() const { return executor_->now(); }
  Clock& clock() { return executor_->clock(); }
  // The virtual clock of a testing application.
  VirtualClock* virtual_clock() { return virtual_clock_.get(); }
  void run_until_idle() { executor_->run_until_idle(); }
  void advance_clock(Duration d) { executor_->advance_clock(d); }

  // Resources.
  void set_assets(std::shared_ptr<AssetSource> assets) { icons_.set_assets(std::move(assets)); }
  AssetSource* assets() const { return icons_.assets(); }
  TextSystem& text_system() { return text_; }
  ImageCache& images() { return *images_; }
  IconCache& icons() { return icons_; }
  ShadowCache& shadows() { return shadows_; }

  // Platform services.
  Platform& platform() { return *platform_; }
  void set_platform(std::unique_ptr<Platform> platform) { platform_ = std::move(platform); }
  // The recording fake of a testing application.
  TestPlatform* test_platform() { return dynamic_cast<TestPlatform*>(platform_.get()); }

  // The application-wide flag that stops animations.
  bool reduce_motion() const { return reduce_motion_; }
  void set_reduce_motion(bool on);

  const AppOptions& options() const { return options_; }
  detail::EntityRegistry& entity_registry() { return registry_; }

 private:
  void init();
  void on_notify(EntityId id);

  AppOptions options_;
  std::unique_ptr<QApplication> owned_qt_;
  std::unique_ptr<VirtualClock> virtual_clock_;
  SystemClock system_clock_;
  std::unique_ptr<Executor> executor_;
  detail::EntityRegistry registry_;
  Globals globals_;
  TextSystem text_;
  std::unique_ptr<ImageCache> images_;
  IconCache icons_;
  ShadowCache shadows_;
  std::unique_ptr<Platform> platform_;
  Keymap keymap_;
  std::vector<Menu> menus_;
  std::unordered_map<ActionTypeId, std::function<void(const Action&, App&)>> global_actions_;
  std::vector<std::unique_ptr<Window>> windows_;
  WindowId last_window_id_ = 0;
  bool reduce_motion_ = false;
};

// A view inside another view's tree: `div().child(view(launcher))`.
template <class V>
AnyView any_view(const Entity<V>& entity) {
  AnyView v;
  v.id = entity.entity_id();
  v.type = std::type_index(typeid(V));
  v.holder = std::make_shared<Entity<V>>(entity);
  v.render = [entity](Window& window, App& app) {
    return entity.update(app, [&](V& view, Context<V>& cx) { return view.render(window, cx); });
  };
  return v;
}

template <class V>
Element view(const Entity<V>& entity) {
  auto n = make_node(NodeKind::View);
  n->extra().view_id = entity.entity_id();
  n->extra().render_view = [v = any_view(entity)](Window& window, App& app) {
    return v.render(window, app).node();
  };
  return Element(std::move(n));
}

template <class T, class F>
Entity<T> App::new_entity(F&& build) {
  auto slot = std::make_shared<detail::Slot<T>>();
  slot->id = registry_.next_id();
  slot->registry = &registry_;
  slot->alive = registry_.alive();
  registry_.begin_update();
  {
    Context<T> cx(*this, slot);
    slot->value.emplace(build(cx));
  }
  registry_.end_update();
  return Entity<T>(std::move(slot));
}

template <class F>
Window& App::open_window(const WindowOptions& options, F&& build) {
  auto window = std::make_unique<Window>(*this, ++last_window_id_, options);
  Window& w = *window;
  windows_.push_back(std::move(window));
  if (!menus_.empty()) w.install_menus(menus_, keymap_);
  auto root = build(w, *this);
  w.set_root(any_view(root));
  if (options.show) {
    w.refresh();
    if (options.focus) w.activate();
  }
  return w;
}

template <class T>
template <class F>
Task Context<T>::spawn(F f) {
  return app_->executor().spawn(std::move(f), weak_entity(), *app_);
}

}  // namespace kit
