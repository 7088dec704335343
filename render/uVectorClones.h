// Marks a function whose loops the compiler vectorises to be built twice,
// for AVX2 and for the baseline, the right one being chosen at load time.
// Internal to the renderer and the noise.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VISARO_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VISARO_VECTOR_CLONES
#endif
