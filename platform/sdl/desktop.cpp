/*
 * Ends SDL, makes the callback that wakes a sleeping event loop, and assembles the services a
 * desktop run hands to the runtime. Both sound services share the one audio device, and the
 * services that take a trace all get the runtime's.
 */
#include "platform/sdl/desktop.h"

#include <memory>
#include <utility>

#include "platform/curl/curl_http.h"
#include "platform/sdl/desktop_system.h"
#include "platform/sqlite/box_store.h"

namespace tessary::platform::sdl {

SdlSubsystems::~SdlSubsystems() {
    // An audio device left open for the process's end (see AudioDevice::leaveOpenAtExit) would
    // be closed, slowly, by SDL_Quit.
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0)
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    else
        SDL_Quit();
}

std::function<void()> registerWakeEvent() {
    const Uint32 wakeEvent = SDL_RegisterEvents(1);
    // The event carries nothing but its type: its arrival alone ends the loop's wait.
    return [wakeEvent] {
        SDL_Event e{};
        e.type = wakeEvent;
        SDL_PushEvent(&e);
    };
}

Backend desktopBackend(Runtime& runtime, AudioDevice& audio, bool window,
                       std::function<void()> wake) {
    Backend backend;
    backend.mixer = makeMixer(audio, runtime.trace());
    backend.eventSounds = makeEventSounds(audio, runtime.trace());
    // The exit callback holds the runtime by reference, so the runtime must outlive any call to
    // it.
    backend.system =
        makeDesktopSystem(runtime.trace(), window, [&runtime] { runtime.requestExit(); });
    backend.http = makeCurlHttpClient(runtime.trace(), std::move(wake));
    backend.files = std::make_unique<RealFileSystem>();
    backend.boxes = makeSqliteBoxStores();
    return backend;
}

}  // namespace tessary::platform::sdl
