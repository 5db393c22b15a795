#pragma once
// The bodies of the fuzz targets. Each takes one input, runs the code under it and aborts,
// naming the invariant, when one does not hold; libFuzzer then keeps the input as a crash.
// The same bodies run over the committed seed corpus in the ordinary test suite.

#include <cstdint>
#include <span>

namespace talvo::fuzz {

using Input = std::span<const std::uint8_t>;

// TALVO.CFG's 14 bytes, then USER.CTL records: the two decoders, the ratio rules, and the
// lines of the reports and the bulletin each record gives.
void fuzzRecordsAndRules(Input input);

// Byte 0 the offender level, the rest GT's drop file GTUSER.BBS: its first line read as quick
// mode reads it, split into words, the caller's name and level.
void fuzzCallerLine(Input input);

// The set-up answers (numbers and levels) and the key decoder, byte for byte and as a
// terminal sends keys.
void fuzzSetupInput(Input input);

// A whole run of talvo-install in a scratch directory: a flags byte, TALVO.CFG, then keys.
void fuzzInstallRun(Input input);

// A whole run of talvo in a scratch directory: a flags byte, TALVO.CFG, the drop file and
// USER.CTL; batch, automatic and quick mode.
void fuzzWholeRun(Input input);

// Aborts the process with "invariant failed: what" when holds is false.
void require(bool holds, const char* what);

}  // namespace talvo::fuzz
