/*
 * Names a broken invariant on stderr and aborts, even where NDEBUG disables assert.
 */
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/fuzz_targets.h"

namespace talvo::fuzz {

void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "invariant failed: %s\n", what);
  std::abort();
}

}  // namespace talvo::fuzz
