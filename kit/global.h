// Globals: one value per type for the whole application (set, get, has, update, observe). The
// map owns each value; `require` of a type that was never set ends the program with its name.
#pragma once

#include <memory>
#include <typeindex>
#include <unordered_map>
#include <utility>

namespace kit {

class Globals {
 public:
  template <class G>
  void set(G value) {
    map_[std::type_index(typeid(G))] = std::make_shared<G>(std::move(value));
  }
  template <class G>
  G* get() const {
    auto it = map_.find(std::type_index(typeid(G)));
    return it == map_.end() ? nullptr : static_cast<G*>(it->second.get());
  }
  // The global, which must have been set: otherwise a message naming the type, then abort.
  template <class G>
  G& require() const {
    G* g = get<G>();
    if (!g) missing(std::type_index(typeid(G)));
    return *g;
  }
  template <class G>
  bool has() const {
    return map_.count(std::type_index(typeid(G))) > 0;
  }
  template <class G>
  void remove() {
    map_.erase(std::type_index(typeid(G)));
  }
  void clear() { map_.clear(); }

 private:
  [[noreturn]] static void missing(std::type_index type);

  std::unordered_map<std::type_index, std::shared_ptr<void>> map_;
};

}  // namespace kit
