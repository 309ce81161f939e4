#pragma once

#include "platform/launcher.h"
#include "platform/options.h"

namespace tessary::platform::web {

// The documents directory of the browser build: an IDBFS mount that platform/web/pre.js fills
// from IndexedDB before the program starts and that is written back after every change.
inline constexpr const char* kDocumentsDirectory = "/persistent";
// Where the preloaded images, sounds, records and fonts sit in the virtual file system.
inline constexpr const char* kAssetRoot = "/game";

// One run of the game in the page's canvas: SDL on WebGL, the runtime on the real clock, the
// audio device and the browser's services, the game started on them, and then one frame of the
// loop at every animation frame of the browser. Does not return while the game runs (the
// browser's main loop takes over and what lives here stays); returns the exit status when the
// start fails.
int runBrowser(Options options, const Game& game);

}  // namespace tessary::platform::web
