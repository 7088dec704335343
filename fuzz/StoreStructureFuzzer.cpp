// libFuzzer entry point: the input chooses a well-formed store, which is read
// and whose genotypes are drawn.
#include <cstddef>
#include <cstdint>

#include "uFuzzEntry.h"
#include "uStoreFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return RunFuzzInput(ReadGeneratedStore, data, size);
}
