/*
 * Keeps callback lists by entity or global type, and a queue of effects that flush() applies in
 * order. Notifies, events and global changes are queued first and run at once only when no update
 * is open; otherwise the outermost end_update() runs them. Effects raised by callbacks join the
 * same queue and are handled by the loop already running. Removal during a flush only marks
 * entries, and the lists are cleaned at its end.
 */
#include "kit/entity.h"

namespace kit::detail {

EntityRegistry::EntityRegistry() : alive_(std::make_shared<bool>(true)) {}

// alive_ is the last member, so it is destroyed first: subscriptions held by callbacks in the maps
// then see it expired and do not call back into a registry being torn down.
EntityRegistry::~EntityRegistry() = default;

Subscription EntityRegistry::make_subscription(uint64_t sub) {
  std::weak_ptr<bool> alive = alive_;
  return Subscription([this, alive, sub] {
    if (!alive.expired()) remove(sub);
  });
}

Subscription EntityRegistry::observe(EntityId id, std::function<void()> fn) {
  uint64_t sub = ++last_sub_;
  observers_[id].push_back({sub, std::move(fn)});
  return make_subscription(sub);
}

Subscription EntityRegistry::subscribe(EntityId id, std::type_index event,
                                       std::function<void(const void*)> fn) {
  uint64_t sub = ++last_sub_;
  subscribers_[id].push_back({sub, event, std::move(fn)});
  return make_subscription(sub);
}

Subscription EntityRegistry::observe_global(std::type_index global, std::function<void()> fn) {
  uint64_t sub = ++last_sub_;
  global_observers_[global].push_back({sub, std::move(fn)});
  return make_subscription(sub);
}

void EntityRegistry::remove(uint64_t sub) {
  // Marked now, erased lazily: a callback list may be running while one of it goes away.
  removed_.insert(sub);
  auto prune = [&](auto& map) {
    for (auto it = map.begin(); it != map.end(); ++it) {
      auto& v = it->second;
      for (auto e = v.begin(); e != v.end(); ++e) {
        if (e->sub == sub) {
          // During a flush the entry must stay put, as loops go by index: erasing entry 0 while
          // entry 1 runs would move entry 2 to index 1, and it would be skipped.
          if (!flushing_) {
            v.erase(e);
            removed_.erase(sub);
          }
          return true;
        }
      }
    }
    return false;
  };
  // Ids come from one counter shared by the three maps, so the search can stop at the first match.
  if (!prune(observers_) && !prune(subscribers_)) prune(global_observers_);
}

void EntityRegistry::entity_released(EntityId id) {
  // The lists may be running right now, so their entries are marked and flush() drops them later.
  if (flushing_) {
    for (auto& o : observers_[id]) removed_.insert(o.sub);
    for (auto& s : subscribers_[id]) removed_.insert(s.sub);
    return;
  }
  observers_.erase(id);
  subscribers_.erase(id);
}

void EntityRegistry::notify(EntityId id) {
  // An entity already queued is not queued again: three notifies within one update reach its
  // observers once.
  if (!pending_notifies_.insert(id).second) return;
  effects_.push_back({Effect::Kind::Notify, id, std::type_index(typeid(void)), nullptr});
  if (depth_ == 0) flush();
}

void EntityRegistry::emit(EntityId id, std::type_index event, std::shared_ptr<const void> payload) {
  effects_.push_back({Effect::Kind::Emit, id, event, std::move(payload)});
  if (depth_ == 0) flush();
}

void EntityRegistry::global_changed(std::type_index global) {
  effects_.push_back({Effect::Kind::Global, 0, global, nullptr});
  if (depth_ == 0) flush();
}

void EntityRegistry::end_update() {
  if (--depth_ == 0) flush();
}

void EntityRegistry::flush() {
  // Updates made by callbacks also bring depth_ back to 0 and land here; the outer loop picks up
  // what they queued.
  if (flushing_) return;
  flushing_ = true;
  std::weak_ptr<bool> alive = alive_;
  while (!effects_.empty()) {
    Effect e = std::move(effects_.front());
    effects_.pop_front();
    auto run = [&](auto& list, auto call) {
      // Callbacks added while these run wait for the next effect.
      size_t n = list.size();
      for (size_t i = 0; i < n && i < list.size(); ++i) {
        if (removed_.count(list[i].sub)) continue;
        // Runs a copy, because the callback may add to this list and make it reallocate,
        // destroying the stored function in mid-call.
        auto fn = list[i].fn;
        call(fn);
        if (alive.expired()) return;
      }
    };
    switch (e.kind) {
      case Effect::Kind::Notify: {
        // Cleared before the callbacks, so a notify they make for the same entity is queued anew.
        pending_notifies_.erase(e.id);
        if (on_notify) on_notify(e.id);
        if (auto it = observers_.find(e.id); it != observers_.end()) {
          run(it->second, [](auto& fn) { fn(); });
        }
        break;
      }
      case Effect::Kind::Emit: {
        if (auto it = subscribers_.find(e.id); it != subscribers_.end()) {
          auto& list = it->second;
          size_t n = list.size();
          for (size_t i = 0; i < n && i < list.size(); ++i) {
            // One list holds the subscribers for all event types of the entity, so others are
            // passed over here.
            if (removed_.count(list[i].sub) || list[i].event != e.type) continue;
            auto fn = list[i].fn;
            fn(e.payload.get());
            if (alive.expired()) return;
          }
        }
        break;
      }
      case Effect::Kind::Global: {
        if (auto it = global_observers_.find(e.type); it != global_observers_.end()) {
          run(it->second, [](auto& fn) { fn(); });
        }
        break;
      }
    }
    // A callback may have destroyed the registry; from then on no member may be touched, not even
    // flushing_.
    if (alive.expired()) return;
  }
  // Drop what was removed while callbacks ran.
  if (!removed_.empty()) {
    auto purge = [&](auto& map) {
      for (auto& [key, v] : map) {
        std::erase_if(v, [&](const auto& o) { return removed_.count(o.sub) > 0; });
      }
    };
    purge(observers_);
    purge(subscribers_);
    purge(global_observers_);
    removed_.clear();
  }
  std::erase_if(observers_, [](const auto& kv) { return kv.second.empty(); });
  std::erase_if(subscribers_, [](const auto& kv) { return kv.second.empty(); });
  flushing_ = false;
}

}  // namespace kit::detail
