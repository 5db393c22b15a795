// The buffered output: whatever is written, and however it falls on the buffer's edge, the
// sink is handed the same bytes in the same order.

#include "users/output.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/users/users_fixture.h"

namespace talvo::testing {
namespace {

TEST(OutputTest, TextsNumbersAndLinesInPlaceArriveInOrderAcrossManyFlushes) {
  StringSink sink;
  Output out(sink);
  std::string expected;
  for (int i = 0; i < 200000; ++i) {  // about 3 MB: the buffer fills and is handed on often
    out << "caller " << i << ' ' << std::int64_t(-i) << ' ' << std::uint64_t(i) * 1000003;
    expected += "caller " + std::to_string(i) + ' ' + std::to_string(-i) + ' ' +
                std::to_string(std::uint64_t(i) * 1000003);
    InPlace line(out, 64);
    line << "; " << i % 7 << ',';
    line.spaces(std::size_t(i % 5));
    line.glyphs("\xDB\n", shownGlyphs());
    line.done();
    expected +=
        "; " + std::to_string(i % 7) + ',' + std::string(std::size_t(i % 5), ' ') + "\u2588\u25D9";
  }
  out.flush();
  EXPECT_EQ(sink.text.size(), expected.size());
  EXPECT_TRUE(sink.text == expected);
}

// A text larger than the whole buffer, and room asked for beyond it.
TEST(OutputTest, ATextLargerThanTheBufferArrivesWhole) {
  StringSink sink;
  Output out(sink);
  const std::string large(3 * 1024 * 1024 + 17, 'x');
  out << "before " << large;
  InPlace huge(out, large.size());
  huge << large;
  huge.done();
  out << " after";
  out.flush();
  EXPECT_TRUE(sink.text == "before " + large + large + " after");
}

}  // namespace
}  // namespace talvo::testing
