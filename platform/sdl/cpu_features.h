#pragma once

#include <SDL.h>

namespace tessary::platform::sdl {

// SDL works out the processor's features (SSE2, NEON, ...) the first time any of its functions
// asks, into unguarded statics. Two threads asking at once can leave a feature out for the rest
// of the run: one thread sees the "already checked" flag before the other has filled the
// answers in. The audio converters are then never chosen (every sound fails to load with "No
// conversion from source format to float available") and the blitters take slower paths. So the
// thread that starts SDL asks once, before it starts any other thread that calls into SDL (the
// audio device's opener, the image decoders).
inline void settleCpuFeatures() {
    (void)SDL_SIMDGetAlignment();  // works out every feature, and the alignment from them
}

}  // namespace tessary::platform::sdl
