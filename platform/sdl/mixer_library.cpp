/*
 * Fills a table of SDL2_mixer functions by opening the library and looking up each one by name.
 * The caller gets either a table with every pointer set or an error, never a partly filled table.
 */
#include "platform/sdl/mixer_library.h"

#include "platform/shared_library.h"

namespace tessary::platform::sdl {

Result<MixerLibrary> loadMixerLibrary(const std::string& name) {
    SharedLibrary shared;
    std::string why;
    MixerLibrary l;
    // The library must be open before anything is bound, and the chain stops at the first step
    // that fails, so no later lookup runs to replace the reason in `why`.
    const bool ok = shared.open(name, why) && shared.bind(l.OpenAudio, "Mix_OpenAudio", why) &&
                    shared.bind(l.CloseAudio, "Mix_CloseAudio", why) &&
                    shared.bind(l.QuerySpec, "Mix_QuerySpec", why) &&
                    shared.bind(l.AllocateChannels, "Mix_AllocateChannels", why) &&
                    shared.bind(l.PlayChannel, "Mix_PlayChannel", why) &&
                    shared.bind(l.HaltChannel, "Mix_HaltChannel", why) &&
                    shared.bind(l.Playing, "Mix_Playing", why) &&
                    shared.bind(l.MasterVolume, "Mix_MasterVolume", why) &&
                    shared.bind(l.LoadWAV_RW, "Mix_LoadWAV_RW", why) &&
                    shared.bind(l.VolumeChunk, "Mix_VolumeChunk", why) &&
                    shared.bind(l.FreeChunk, "Mix_FreeChunk", why);
    if (!ok) return Status::error("SDL2_mixer cannot be loaded: " + why);
    return l;
}

}  // namespace tessary::platform::sdl
