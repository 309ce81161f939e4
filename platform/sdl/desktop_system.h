#pragma once

#include <functional>
#include <memory>

#include "platform/system.h"

namespace tessary::platform {
class Trace;
}

namespace tessary::platform::sdl {

// The desktop's device services. Notifications are recorded (the desktop has no scheduler for
// them); addresses open in the system browser only when `openForReal` (never headless).
std::unique_ptr<System> makeDesktopSystem(Trace& trace, bool openForReal,
                                          std::function<void()> onExit);

}  // namespace tessary::platform::sdl
