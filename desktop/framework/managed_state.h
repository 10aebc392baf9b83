#pragma once
// One object per type, registered once and never replaced. Features find
// their long-lived state here by type.
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "desktop/framework/fatal.h"

namespace tovlane::desktop {

// The readable full name of a type, e.g. "tovlane::Lists".
std::string type_name(const std::type_info& type);

class ManagedState {
 public:
  // Registers `object`; a second object of an already registered type is
  // ignored and the first one stays. Returns whether `object` was taken.
  template <class T>
  bool manage(std::shared_ptr<T> object) {
    std::lock_guard hold(mutex_);
    return objects_.try_emplace(std::type_index(typeid(T)), std::move(object)).second;
  }

  // The registered object of type T, or null.
  template <class T>
  std::shared_ptr<T> try_state() const {
    std::lock_guard hold(mutex_);
    auto found = objects_.find(std::type_index(typeid(T)));
    if (found == objects_.end()) return nullptr;
    return std::static_pointer_cast<T>(found->second);
  }

  // The registered object of type T. Asking before registration is a
  // programming error and stops the process.
  template <class T>
  T& state() const {
    std::shared_ptr<T> object = try_state<T>();
    if (!object) fatal_stop("state() called before manage() for " + type_name(typeid(T)));
    return *object;  // registered objects live as long as this registry
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> objects_;
};

}  // namespace tovlane::desktop
