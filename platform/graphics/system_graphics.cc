#include "platform/graphics/system_graphics.h"

namespace talvo {

SystemGraphics::SystemGraphics(SystemPlatform& system)
    : platform_(system.platform()),
      device_(system.terminal(), platform_.environment,
              [&system](std::string_view keys) { system.keysTypedAhead(keys); }),
      graphics_(device_) {
  platform_.graphics = &graphics_;
}

// The normal screen comes back from graphics before the platform shows the last text screen.
SystemGraphics::~SystemGraphics() {
  platform_.graphics = nullptr;
  device_.restore();
}

}  // namespace talvo
