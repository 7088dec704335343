// libFuzzer entry point: the input is the bytes of a store file.
#include <cstddef>
#include <cstdint>

#include "uFuzzEntry.h"
#include "uStoreFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return RunFuzzInput(ReadStoreBytes, data, size);
}
