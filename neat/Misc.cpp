/*
 * Builds the errors for failed assertions and bad list indexes, and holds the shared random
 * generator that Randomize reseeds from the clock.
 */
#include <chrono>

#include "uNEATMisc.h"
#include "uNEATRandom.h"
#include "uNEATStrFunctions.h"

// The base class is initialized first, so it reads both strings before they are moved into the
// fields.
EAssertionFailed::EAssertionFailed(std::string message, std::string unitName)
    : std::runtime_error(message + " (" + unitName + ")"),
      FMessage(std::move(message)),
      FUnitName(std::move(unitName)) {}

void RaiseListIndexError(std::int64_t index) {
  throw EListError(Format("List index out of bounds (%d)", index));
}

TRandomGenerator RandomGenerator;

void Randomize() {
  const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  // The cast keeps the low 32 bits of the tick count, the ones that change fastest.
  RandomGenerator.SetSeed(static_cast<std::uint32_t>(ticks));
}
