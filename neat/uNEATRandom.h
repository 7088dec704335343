// The process-wide random generator: a 32-bit linear congruential generator.
// Every random decision of the program draws from it, so the order of draws
// is part of each algorithm that draws.
#pragma once

#include <cstdint>

class TRandomGenerator {
 public:
  void SetSeed(std::uint32_t seed) { FState = seed; }
  std::uint32_t Seed() const { return FState; }

  // A real in [0, 1).
  double NextReal() {
    Step();
    return static_cast<double>(FState) * (1.0 / 4294967296.0);
  }
  // An integer in 0 .. n-1 for n > 0: the high 32 bits of the unsigned
  // product n x state.
  std::int32_t NextInt(std::int32_t n) {
    Step();
    return static_cast<std::int32_t>(
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(n)) * FState) >> 32);
  }

 private:
  void Step() { FState = FState * 134775813u + 1u; }
  std::uint32_t FState = 0;
};

// The one generator of the process.
extern TRandomGenerator RandomGenerator;

inline double Random() { return RandomGenerator.NextReal(); }
inline std::int32_t Random(std::int32_t n) { return RandomGenerator.NextInt(n); }
// Seeds the generator from a high-resolution clock.
void Randomize();
