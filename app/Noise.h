// Three-dimensional gradient noise over a fixed lattice of random unit
// gradients; the renderer feeds samples of it to the networks.
#pragma once

#include <array>
#include <cstdint>

class TNoise {
 public:
  // Reseeds the process-wide RandomGenerator with Seed and fills the
  // gradient table from it (512 draws), so equal seeds give equal fields.
  explicit TNoise(std::uint32_t seed);

  // Every intermediate value is a float, rounded as it is computed; the
  // renderer's fast and reference paths rely on this giving equal bits.
  float Noise3D(float x, float y, float z) const;

 private:
  struct TGradient {
    float GX;
    float GY;
    float GZ;
  };
  std::array<TGradient, 256> FGradients{};

  float Lattice(int i, int j, int k, float fx, float fy, float fz) const;
};
