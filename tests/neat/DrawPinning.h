// Tools for tests that pin the order and number of an operation's random
// draws: find a seed whose draws make the decisions a test wants, and tell
// where the generator must stand afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "uNEATRandom.h"
#include "uNeatClasses.h"

// The generator's state after `draws` draws from `seed`.
inline std::uint32_t StateAfterDraws(std::uint32_t seed, int draws) {
  TRandomGenerator generator;
  generator.SetSeed(seed);
  for (int i = 0; i < draws; ++i) generator.NextReal();
  return generator.Seed();
}

// The first seed, counting from 1, for which `wanted` holds; it reads the
// draws it judges from the generator it is given, in the operation's order.
inline std::uint32_t SeedWhere(const std::function<bool(TRandomGenerator&)>& wanted) {
  TRandomGenerator generator;
  for (std::uint32_t seed = 1; seed < 100'000'000u; ++seed) {
    generator.SetSeed(seed);
    if (wanted(generator)) return seed;
  }
  throw std::runtime_error("no seed makes the wanted draws");
}

// The seed whose next draw leaves the generator in `state`, so that this
// draw is exactly state / 2^32: the step state x 134775813 + 1 run backwards.
inline std::uint32_t SeedBefore(std::uint32_t state) {
  constexpr std::uint32_t multiplier = 134775813u;
  // Newton's iteration for the inverse modulo 2^32 doubles its correct low
  // bits each round; an odd number is its own inverse to 3 bits.
  std::uint32_t inverse = multiplier;
  for (int round = 0; round < 5; ++round) inverse *= 2u - multiplier * inverse;
  return (state - 1u) * inverse;
}

// The seed whose draw number `position` (from 1) leaves the generator in `state`.
inline std::uint32_t SeedWithDrawAt(int position, std::uint32_t state) {
  for (int i = 0; i < position; ++i) state = SeedBefore(state);
  return state;
}

// The generator states whose draws lie just below and just above the
// probability p (p x 2^32 is no integer for the probabilities in use).
inline std::uint32_t StateJustBelow(double p) {
  return static_cast<std::uint32_t>(p * 4294967296.0);
}
inline std::uint32_t StateJustAbove(double p) {
  return StateJustBelow(p) + 1;
}

// What `operation` returns with the generator standing at `state`; the
// generator's own state is kept.
template <class TOperation>
auto DrawnAt(std::uint32_t state, TOperation operation) {
  const std::uint32_t saved = RandomGenerator.Seed();
  RandomGenerator.SetSeed(state);
  auto result = operation();
  RandomGenerator.SetSeed(saved);
  return result;
}

// Keeps enough spare nodes and links in the cache that no new object is
// constructed while draws are pinned: a new node draws its transfer function.
inline void StockCache(TNEATPopulation& population, int count) {
  TGenotype owner(&population);
  while (CacheHandler.NodeCache.Count() < count) CacheHandler.RecycleNode(new TNode(&owner));
  while (CacheHandler.ConnectCache.Count() < count)
    CacheHandler.RecycleConnect(new TConnect(&owner));
}

// The message of the engine assertion `action` raises, checked to come from
// the engine's unit, or a note that it raised none.
inline std::string AssertionMessage(const std::function<void()>& action) {
  try {
    action();
  } catch (const EAssertionFailed& error) {
    if (error.UnitName() != NEATUnitName)
      return "raised by unit " + error.UnitName() + ": " + error.Message();
    return error.Message();
  }
  return "<no assertion failure>";
}

// The index of a registered transfer function.
inline int TransferFunctionIndex(const std::string& name) {
  for (int i = 0; i < TransferFunctionList->Count(); ++i)
    if ((*TransferFunctionList)[i]->Name == name) return i;
  throw std::invalid_argument("no transfer function named " + name);
}
