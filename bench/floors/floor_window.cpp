// The floor a window can reach on this machine: SDL, one window the size of the game's default
// one, the renderer the game asks for, one cleared frame presented, then a clean shut-down.
//
//   floor_window [--atlases DIR] [--stay]
//
// --atlases DIR also loads the game's three font atlases from DIR (decoded, uploaded and drawn
// once before the present), one after another as a plain program would. --stay keeps the window
// open, waiting for events, until it is closed or sent SIGTERM: the idle and memory floor.
// On stderr: "first-frame-presented NS" (CLOCK_MONOTONIC nanoseconds right after the first
// present returned), the line bench/run-speed-table reads from the game too.

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

long long monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// The game's default window: portrait, 9:16, as tall as fits the screen.
void windowSize(int& w, int& h) {
    SDL_Rect usable{0, 0, 800, 1000};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 800, 1000};
    h = std::clamp(usable.h - 80, 480, 1136);
    w = static_cast<int>(std::lround(h * 9.0 / 16.0));
}

}  // namespace

int main(int argc, char** argv) {
    std::string atlasDir;
    bool stay = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--atlases") == 0 && i + 1 < argc) {
            atlasDir = argv[++i];
        } else if (std::strcmp(argv[i], "--stay") == 0) {
            stay = true;
        } else {
            std::fprintf(stderr, "usage: floor_window [--atlases DIR] [--stay]\n");
            return 2;
        }
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    int w = 0, h = 0;
    windowSize(w, h);
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          w, h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr) {
        std::fprintf(stderr, "SDL_CreateWindow: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Renderer* renderer =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer == nullptr) {
        std::fprintf(stderr, "SDL_CreateRenderer: %s\n", SDL_GetError());
        return 1;
    }
    std::vector<SDL_Texture*> textures;
    if (!atlasDir.empty()) {
        for (const char* name : {"FontWhite.png", "CubanoGrey.png", "CubanoWhite.png"}) {
            const std::string path = atlasDir + "/" + name;
            SDL_Surface* surface = IMG_Load(path.c_str());
            if (surface == nullptr) {
                std::fprintf(stderr, "%s: %s\n", path.c_str(), IMG_GetError());
                return 1;
            }
            textures.push_back(SDL_CreateTextureFromSurface(renderer, surface));
            SDL_FreeSurface(surface);
        }
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    for (SDL_Texture* texture : textures) {
        const SDL_Rect glyph{0, 0, 64, 64};
        SDL_RenderCopy(renderer, texture, &glyph, &glyph);
    }
    SDL_RenderPresent(renderer);
    std::fprintf(stderr, "first-frame-presented %lld\n", monotonicNs());
    std::fflush(stderr);

    while (stay) {
        SDL_Event event;
        if (SDL_WaitEvent(&event) == 0) break;
        if (event.type == SDL_QUIT) break;
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
            SDL_RenderClear(renderer);
            SDL_RenderPresent(renderer);
        }
    }
    for (SDL_Texture* texture : textures)
        SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
