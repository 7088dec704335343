// libFuzzer entry point: the input is the bytes of a history file or of a
// packing of genotypes.
#include <cstddef>
#include <cstdint>

#include "uFuzzEntry.h"
#include "uHistoryFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return RunFuzzInput(ReadHistoryBytes, data, size);
}
