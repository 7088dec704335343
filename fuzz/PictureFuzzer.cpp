// libFuzzer entry point: the input is the bytes of a picture or of network
// XML.
#include <cstddef>
#include <cstdint>

#include "uFuzzEntry.h"
#include "uPictureFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return RunFuzzInput(ReadPictureBytes, data, size);
}
