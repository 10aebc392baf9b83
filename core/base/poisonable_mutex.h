#pragma once
// A mutex around a value that, like Rust's Mutex, becomes poisoned when a
// holder leaves by an exception: the value may then be half-changed, so every
// later lock() reports the poisoning instead of handing the value out.
#include <exception>
#include <mutex>
#include <utility>

#include "core/base/expected.h"

namespace tovlane {

// The error of lock() on a poisoned mutex.
struct Poisoned {
  bool operator==(const Poisoned&) const = default;
};

template <class T>
class PoisonableMutex {
 public:
  template <class... Args>
  explicit PoisonableMutex(Args&&... args) : value_(std::forward<Args>(args)...) {}
  PoisonableMutex(const PoisonableMutex&) = delete;
  PoisonableMutex& operator=(const PoisonableMutex&) = delete;

  // Holds the lock; releasing it during unwinding poisons the mutex.
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)), exceptions_at_lock_(other.exceptions_at_lock_) {}
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (owner_ == nullptr) return;
      if (std::uncaught_exceptions() > exceptions_at_lock_) owner_->poisoned_ = true;
      owner_->mutex_.unlock();
    }

    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

   private:
    friend class PoisonableMutex;
    explicit Guard(PoisonableMutex& owner)
        : owner_(&owner), exceptions_at_lock_(std::uncaught_exceptions()) {}

    PoisonableMutex* owner_;
    int exceptions_at_lock_;
  };

  // Waits for the lock. A poisoned mutex gives Poisoned (and is not held).
  Expected<Guard, Poisoned> lock() {
    mutex_.lock();
    if (poisoned_) {
      mutex_.unlock();
      return fail(Poisoned{});
    }
    return Guard(*this);
  }

  bool is_poisoned() {
    std::lock_guard<std::mutex> hold(mutex_);
    return poisoned_;
  }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;  // guarded by mutex_
  T value_;
};

}  // namespace tovlane
