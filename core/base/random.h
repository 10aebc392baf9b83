#pragma once
// Injectable randomness: production code takes a RandomSource so that tests
// can fix the sequence.
#include <cstdint>
#include <random>

namespace tovlane {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual std::uint64_t next_u64() = 0;

  // A uniform value in [0, bound); bound must be above 0.
  std::uint64_t below(std::uint64_t bound) {
    // Rejection sampling keeps the distribution uniform.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    std::uint64_t value;
    do {
      value = next_u64();
    } while (value >= limit);
    return value % bound;
  }
};

// The operating system's entropy, through std::random_device.
class SystemRandom final : public RandomSource {
 public:
  std::uint64_t next_u64() override {
    return (static_cast<std::uint64_t>(device_()) << 32) ^ device_();
  }

 private:
  std::random_device device_;
};

// A seeded generator for tests and benchmarks.
class SeededRandom final : public RandomSource {
 public:
  explicit SeededRandom(std::uint64_t seed) : engine_(seed) {}
  std::uint64_t next_u64() override { return engine_(); }

 private:
  std::mt19937_64 engine_;
};

}  // namespace tovlane
