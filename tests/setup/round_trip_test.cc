// A configuration saved by talvo-install is the one talvo loads, every field unchanged.
#include <gtest/gtest.h>

#include "enforcer/talvo_run.h"
#include "rules/ratio_config.h"
#include "setup/setup_program.h"
#include "tests/support/test_platform.h"

namespace talvo {
namespace {

using testing::TestPlatform;

// Reads through the same platform that runInstall saved to, so the file is the one thing passed
// between the two programs.
RatioConfig loadedByTalvo(TestPlatform& p) {
  TalvoRun run(p.platform);
  readConfig(run);
  return run.config;
}

TEST(SetupRoundTrip, TalvoLoadsEverySettingAsSaved) {
  TestPlatform p;
  // Values at the edges are used where a wrong width or sign would show: a negative allowance
  // wider than 16 bits, and $7FFF, the largest factor, 32767. Key 9 with Enter alone stores CR,
  // 0x0D.
  p.device.queueKeys("12-1234567\r3$7FFF\r458q\r6A\r7~\r9\rE");
  // A failed save stops the test here, before the loader runs on a missing file.
  ASSERT_EQ(runInstall(p.platform), 0);

  const RatioConfig expected{.ratioBasis = 'B',
                             .freeAllowance = -1234567,
                             .ratioFactor = 32767,
                             .autoDowngrade = 1,
                             .createBulletin = 1,
                             .offenderLevel = 'q',
                             .autoUpgrade = 1,
                             .downgradeLevel = 'A',
                             .reinstateLevel = '~',
                             .exemptLevel = 0x0D};
  EXPECT_EQ(loadedByTalvo(p), expected);
}

TEST(SetupRoundTrip, TalvoLoadsTheDefaultsSavedFromScratch) {
  TestPlatform p;
  p.device.queueKeys("E");
  ASSERT_EQ(runInstall(p.platform), 0);
  EXPECT_EQ(loadedByTalvo(p), RatioConfig{});
}

}  // namespace
}  // namespace talvo
