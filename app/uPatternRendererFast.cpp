#include "uPatternRenderer.h"

#include <thread>

namespace {
int ThreadCount = 0;
}

void SetRenderThreadCount(int count) { ThreadCount = count; }

int RenderThreadCount() {
  return ThreadCount >= 1 ? ThreadCount : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void RenderGenotype(TGenotype& genotype, TPixelBuffer& bitmap, int step, const TNoise& noise,
                    const TRenderOptions& options) {
  RenderGenotypeReference(genotype, bitmap, step, noise, options);
}
