// Which kernel variant renders: the widest this processor runs, or the one
// a test forced.
#include <atomic>

#include "uRenderKernels.h"

namespace render_detail {

extern const TRenderKernels PlainKernels;
#ifdef VISARO_X86_KERNELS
extern const TRenderKernels Avx2Kernels;
extern const TRenderKernels Avx512Kernels;
extern const TRenderKernels Avx512OnAvx2Kernels;
#endif

namespace {

// Null means this build has no such table; without VISARO_X86_KERNELS that is every variant but
// kvPlain.
const TRenderKernels* TableOf(TKernelVariant variant) {
  switch (variant) {
    case kvPlain:
      return &PlainKernels;
#ifdef VISARO_X86_KERNELS
    case kvAvx2:
      return &Avx2Kernels;
    case kvAvx512:
      return &Avx512Kernels;
    case kvAvx512OnAvx2:
      return &Avx512OnAvx2Kernels;
#else
    default:
      break;
#endif
  }
  return nullptr;
}

bool ProcessorRuns(TKernelVariant variant) {
#ifdef VISARO_X86_KERNELS
  __builtin_cpu_init();
  switch (variant) {
    case kvPlain:
      return true;
    case kvAvx2:
    // kvAvx512OnAvx2 needs only AVX2, so it can be forced on a processor without AVX-512.
    case kvAvx512OnAvx2:
      return __builtin_cpu_supports("avx2");
    case kvAvx512:
      return __builtin_cpu_supports("avx512f");
  }
  return false;
#else
  return variant == kvPlain;
#endif
}

TKernelVariant BestVariant() {
  // Widest first, and the first that passes wins. kvAvx512OnAvx2 is not tried, so only
  // ForceKernelVariant can select it.
  for (const TKernelVariant variant : {kvAvx512, kvAvx2})
    if (TableOf(variant) != nullptr && ProcessorRuns(variant)) return variant;
  return kvPlain;
}

std::atomic<TKernelVariant>& Active() {
  // Set on the first call, so a use during another file's static initialization still finds a
  // chosen variant.
  static std::atomic<TKernelVariant> active{BestVariant()};
  return active;
}

}  // namespace

const TRenderKernels& ActiveKernels() {
  // The table is never null here: BestVariant and ForceKernelVariant check it before a variant is
  // stored.
  return *TableOf(Active().load(std::memory_order_relaxed));
}

TKernelVariant ActiveKernelVariant() {
  return Active().load(std::memory_order_relaxed);
}

const char* KernelVariantName(TKernelVariant variant) {
  switch (variant) {
    case kvPlain:
      return "plain";
    case kvAvx2:
      return "avx2";
    case kvAvx512:
      return "avx512";
    case kvAvx512OnAvx2:
      return "avx512-on-avx2";
  }
  return "unknown";
}

const char* WhyKernelVariantCannotRun(TKernelVariant variant) {
  if (TableOf(variant) == nullptr) return "this build holds no such kernel (not an x86-64 build)";
  if (ProcessorRuns(variant)) return nullptr;
  // kvPlain has returned by now, so the AVX2 text serves kvAvx2 and kvAvx512OnAvx2.
  return variant == kvAvx512 ? "this processor has no AVX-512 (avx512f)"
                             : "this processor has no AVX2";
}

bool ForceKernelVariant(TKernelVariant variant) {
  if (WhyKernelVariantCannotRun(variant) != nullptr) return false;
  // Relaxed order is enough because the tables are constants. A reference already taken from
  // ActiveKernels keeps pointing to the previous table.
  Active().store(variant, std::memory_order_relaxed);
  return true;
}

void UseBestKernelVariant() {
  Active().store(BestVariant(), std::memory_order_relaxed);
}

}  // namespace render_detail
