#include "enforcer/ratio_rules.h"

namespace talvo {

void applyRatioRules(TalvoRun&) {}  // decides nothing yet

}  // namespace talvo
