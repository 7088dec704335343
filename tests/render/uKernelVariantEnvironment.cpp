// With VISARO_KERNEL_VARIANT naming a kernel variant ("plain", "avx2",
// "avx512", "avx512-on-avx2"), the whole render suite runs on that variant:
// CTest runs it so once per variant (RenderTestsOnKernel.*), so that every
// render test passes on every variant, not only on the one this processor
// picks. A variant the processor cannot run skips every test with the
// reason.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "uRenderKernels.h"

namespace {

using namespace render_detail;

class TKernelVariantEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* name = std::getenv("VISARO_KERNEL_VARIANT");
    if (name == nullptr || *name == '\0') return;
    for (const TKernelVariant variant : AllKernelVariants) {
      if (std::string(name) != KernelVariantName(variant)) continue;
      if (const char* why = WhyKernelVariantCannotRun(variant))
        GTEST_SKIP() << "The " << name << " kernels cannot run on this machine: " << why;
      ForceKernelVariant(variant);
      return;
    }
    FAIL() << "VISARO_KERNEL_VARIANT names no kernel variant: " << name;
  }
};

[[maybe_unused]] ::testing::Environment* const Registered =
    ::testing::AddGlobalTestEnvironment(new TKernelVariantEnvironment);

}  // namespace
