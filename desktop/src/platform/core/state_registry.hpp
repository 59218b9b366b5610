// One value per type, shared by the commands that ask for it by its type.
#pragma once

#include <memory>
#include <typeindex>
#include <unordered_map>

namespace celdor::platform {

class StateRegistry {
 public:
  // Registers `value` for its type; a second value of the same type is refused (returns false).
  template <class T>
  bool manage(std::shared_ptr<T> value) {
    return values_.try_emplace(std::type_index(typeid(T)), std::move(value)).second;
  }

  // The value registered for T, or null.
  template <class T>
  std::shared_ptr<T> get() const {
    auto it = values_.find(std::type_index(typeid(T)));
    return it == values_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace celdor::platform
