// Three-dimensional gradient noise over a fixed lattice of random unit
// gradients; the renderer feeds samples of it to the networks.
#pragma once

#include <array>
#include <cstdint>

#include "uRenderKernels.h"

class TNoise {
 public:
  // Reseeds the process-wide RandomGenerator with Seed and fills the
  // gradient table from it (512 draws), so equal seeds give equal fields.
  explicit TNoise(std::uint32_t seed);

  // Every intermediate value is a float, rounded as it is computed.
  // Throws EConvertError for a coordinate that is not finite.
  float Noise3D(float x, float y, float z) const;
  // Noise3D at Count points, with exactly the same results, many at once.
  void Noise3D(const float* x, const float* y, const float* z, float* results, int count) const;

  // The gradients as the renderer's vector kernels read them.
  render_detail::TNoiseTables Tables() const;

  // Unique to each constructed field and carried by its copies: the
  // gradients never change after construction, so equal serials mean equal
  // samples, even for a new field at the address of a destroyed one.
  std::uint64_t Serial() const { return FSerial; }

  // The gradient table, one array per component, indexed by the sum that
  // the last permutation step looks up: entry s holds the gradient of
  // permutation entry s mod 256, which saves that lookup at every corner.
  struct TGradients {
    std::array<float, 512> GX;
    std::array<float, 512> GY;
    std::array<float, 512> GZ;
  };

 private:
  TGradients FGradients{};
  std::uint64_t FSerial;
};

// The constants of the samples at (X, Y, Z) for any X; false when Y or Z is
// too large in magnitude for the kernels' quick split (Noise3D then takes
// them).
bool NoiseRowConstants(float y, float z, render_detail::TNoiseRow& row);
