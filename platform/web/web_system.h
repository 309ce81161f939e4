#pragma once

#include <functional>
#include <memory>

#include "platform/system.h"

namespace tessary::platform {
class Trace;
}

namespace tessary::platform::web {

// The browser's device services. Addresses (http and https only) open in a new tab; a page has
// no notification scheduler the game could use, so notifications are recorded as on the desktop;
// the status bar is the browser's. `onExit` ends the run when the game asks to leave.
std::unique_ptr<System> makeWebSystem(Trace& trace, std::function<void()> onExit);

}  // namespace tessary::platform::web
