#pragma once

#include <SDL_mixer.h>

#include <string>

#include "platform/result.h"

namespace tessary::platform::sdl {

// SDL2_mixer's entry points, looked up in the library opened by the audio device's opening
// thread rather than linked: SDL2_mixer and the decoders and sound-server libraries behind it
// would otherwise all be mapped before the first frame, which plays no sound. Each pointer has
// the type of SDL2_mixer's own declaration. Its errors are SDL's: SDL_GetError reads them.
struct MixerLibrary {
    decltype(&::Mix_OpenAudio) OpenAudio = nullptr;
    decltype(&::Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&::Mix_QuerySpec) QuerySpec = nullptr;
    decltype(&::Mix_AllocateChannels) AllocateChannels = nullptr;
    decltype(&::Mix_PlayChannel) PlayChannel = nullptr;
    decltype(&::Mix_HaltChannel) HaltChannel = nullptr;
    decltype(&::Mix_Playing) Playing = nullptr;
    decltype(&::Mix_MasterVolume) MasterVolume = nullptr;
    decltype(&::Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
    decltype(&::Mix_VolumeChunk) VolumeChunk = nullptr;
    decltype(&::Mix_FreeChunk) FreeChunk = nullptr;
};

inline constexpr const char* kMixerLibraryName = "libSDL2_mixer-2.0.so.0";

// Opens SDL2_mixer under `name`; the error names SDL2_mixer and says which library or function
// cannot be found.
Result<MixerLibrary> loadMixerLibrary(const std::string& name);

}  // namespace tessary::platform::sdl
