// Entities: state owned by the application behind strong and weak handles, changed through
// `update` with a context, with notify/observe and typed emit/subscribe. Subscriptions end when
// the object holding them is dropped.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kit {

class App;
class Window;
class Task;
class FocusHandle;
using EntityId = uint64_t;

// Ends an observation or subscription when dropped.
class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  Subscription(Subscription&& o) noexcept : cancel_(std::exchange(o.cancel_, nullptr)) {}
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      reset();
      cancel_ = std::exchange(o.cancel_, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { reset(); }

  // Keeps the subscription for as long as the observed thing exists.
  void detach() { cancel_ = nullptr; }
  void reset() {
    if (cancel_) std::exchange(cancel_, nullptr)();
  }

 private:
  std::function<void()> cancel_;
};

namespace detail {

// Observers, subscribers and the queue of effects (notifies, events, global changes), which
// run once the outermost update has ended.
class EntityRegistry {
 public:
  EntityRegistry();
  ~EntityRegistry();

  EntityId next_id() { return ++last_id_; }
  Subscription observe(EntityId id, std::function<void()> fn);
  Subscription subscribe(EntityId id, std::type_index event, std::function<void(const void*)> fn);
  Subscription observe_global(std::type_index global, std::function<void()> fn);
  void entity_released(EntityId id);

  void notify(EntityId id);
  void emit(EntityId id, std::type_index event, std::shared_ptr<const void> payload);
  void global_changed(std::type_index global);

  void begin_update() { ++depth_; }
  void end_update();
  void flush();

  // Called for every notify as it is applied (windows refresh here).
  std::function<void(EntityId)> on_notify;
  const std::shared_ptr<bool>& alive() const { return alive_; }

 private:
  struct Observer {
    uint64_t sub;
    std::function<void()> fn;
  };
  struct Subscriber {
    uint64_t sub;
    std::type_index event;
    std::function<void(const void*)> fn;
  };
  struct Effect {
    enum class Kind { Notify, Emit, Global } kind;
    EntityId id;
    std::type_index type;
    std::shared_ptr<const void> payload;
  };

  Subscription make_subscription(uint64_t sub);
  void remove(uint64_t sub);

  EntityId last_id_ = 0;
  uint64_t last_sub_ = 0;
  int depth_ = 0;
  bool flushing_ = false;
  std::unordered_map<EntityId, std::vector<Observer>> observers_;
  std::unordered_map<EntityId, std::vector<Subscriber>> subscribers_;
  std::unordered_map<std::type_index, std::vector<Observer>> global_observers_;
  std::unordered_set<uint64_t> removed_;
  std::deque<Effect> effects_;
  std::unordered_set<EntityId> pending_notifies_;
  std::shared_ptr<bool> alive_;
};

EntityRegistry& registry(App& app);

struct SlotBase {
  EntityId id = 0;
  EntityRegistry* registry = nullptr;
  std::weak_ptr<bool> alive;
  virtual ~SlotBase() {
    if (!alive.expired()) registry->entity_released(id);
  }
};

template <class T>
struct Slot : SlotBase {
  std::optional<T> value;
  ~Slot() override { value.reset(); }
};

}  // namespace detail

template <class T>
class WeakEntity;
template <class T>
class Context;

// A strong handle: the entity lives while a strong handle does.
template <class T>
class Entity {
 public:
  Entity() = default;

  EntityId entity_id() const { return slot_ ? slot_->id : 0; }
  explicit operator bool() const { return slot_ != nullptr; }
  const T& read(const App&) const { return *slot_->value; }
  // Runs f(T&, Context<T>&) and returns what it returns.
  template <class F>
  decltype(auto) update(App& app, F&& f) const;
  WeakEntity<T> downgrade() const;
  bool operator==(const Entity& o) const { return slot_ == o.slot_; }

 private:
  friend class App;
  friend class WeakEntity<T>;
  friend class Context<T>;
  explicit Entity(std::shared_ptr<detail::Slot<T>> s) : slot_(std::move(s)) {}
  std::shared_ptr<detail::Slot<T>> slot_;
};

// A weak handle: reaches the entity only while it exists.
template <class T>
class WeakEntity {
 public:
  WeakEntity() = default;

  EntityId entity_id() const { return id_; }
  Entity<T> upgrade() const {
    auto s = slot_.lock();
    if (!s || !s->value) return {};
    return Entity<T>(std::move(s));
  }
  // Runs f(T&, Context<T>&) when the entity still exists; false when it is gone.
  template <class F>
  bool update(App& app, F&& f) const {
    auto e = upgrade();
    if (!e) return false;
    e.update(app, std::forward<F>(f));
    return true;
  }

 private:
  friend class Entity<T>;
  std::weak_ptr<detail::Slot<T>> slot_;
  EntityId id_ = 0;
};

template <class T>
WeakEntity<T> Entity<T>::downgrade() const {
  WeakEntity<T> w;
  w.slot_ = slot_;
  w.id_ = entity_id();
  return w;
}

// What an update of an entity is given: its handle, notify and emit, and its subscriptions.
template <class T>
class Context {
 public:
  Context(App& app, std::shared_ptr<detail::Slot<T>> slot) : app_(&app), slot_(std::move(slot)) {}

  App& app() const { return *app_; }
  EntityId entity_id() const { return slot_->id; }
  Entity<T> entity() const { return Entity<T>(slot_); }
  WeakEntity<T> weak_entity() const { return entity().downgrade(); }

  // Tells observers (and windows that draw this entity) that it changed.
  void notify() { detail::registry(*app_).notify(slot_->id); }
  // Sends an event to the subscribers of this entity for the event's type.
  template <class E>
  void emit(E event) {
    detail::registry(*app_).emit(slot_->id, std::type_index(typeid(E)),
                                 std::make_shared<const E>(std::move(event)));
  }

  // f(T&, const Entity<O>&, Context<T>&) after each notify of other.
  template <class O, class F>
  Subscription observe(const Entity<O>& other, F f) {
    auto weak_self = weak_entity();
    auto weak_other = other.downgrade();
    App* app = app_;
    return detail::registry(*app_).observe(other.entity_id(), [=]() {
      auto o = weak_other.upgrade();
      if (!o) return;
      weak_self.update(*app, [&](T& self, Context<T>& cx) { f(self, o, cx); });
    });
  }

  // f(T&, const Entity<O>&, const E&, Context<T>&) for each event of type E that other emits.
  template <class E, class O, class F>
  Subscription subscribe(const Entity<O>& other, F f) {
    auto weak_self = weak_entity();
    auto weak_other = other.downgrade();
    App* app = app_;
    return detail::registry(*app_).subscribe(
        other.entity_id(), std::type_index(typeid(E)), [=](const void* payload) {
          auto o = weak_other.upgrade();
          if (!o) return;
          const E& event = *static_cast<const E*>(payload);
          weak_self.update(*app, [&](T& self, Context<T>& cx) { f(self, o, event, cx); });
        });
  }

  // f(T&, Context<T>&) after each change of the global G.
  template <class G, class F>
  Subscription observe_global(F f) {
    auto weak_self = weak_entity();
    App* app = app_;
    return detail::registry(*app_).observe_global(std::type_index(typeid(G)), [=]() {
      weak_self.update(*app, [&](T& self, Context<T>& cx) { f(self, cx); });
    });
  }

  // An element listener that updates this entity: f(T&, const Event&, Window&, Context<T>&).
  template <class F>
  auto listener(F f) const {
    return [weak = weak_entity(), f = std::move(f)](const auto& event, Window& window, App& app) {
      weak.update(app, [&](T& self, Context<T>& cx) { f(self, event, window, cx); });
    };
  }

  // Starts a task made by f(WeakEntity<T>, App&); it reaches this entity through the weak handle.
  template <class F>
  Task spawn(F f);

 private:
  App* app_;
  std::shared_ptr<detail::Slot<T>> slot_;
};

template <class T>
template <class F>
decltype(auto) Entity<T>::update(App& app, F&& f) const {
  auto& reg = detail::registry(app);
  reg.begin_update();
  struct End {
    detail::EntityRegistry& reg;
    ~End() { reg.end_update(); }
  } end{reg};
  Context<T> cx(app, slot_);
  return f(*slot_->value, cx);
}

}  // namespace kit
