// libFuzzer's entry for one target; TALVO_FUZZ_TARGET names its body in fuzz_targets.h.
#include "tests/fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  talvo::fuzz::TALVO_FUZZ_TARGET(talvo::fuzz::Input(data, size));
  return 0;
}
