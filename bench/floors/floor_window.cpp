// The floors a window can reach on this machine: what a program on the same libraries needs to
// do the game's own work in a window, and no more. Every run opens SDL, one window of the game's
// default size with the game's flags, and the renderer the game asks for, presents one frame and
// shuts down cleanly.
//
//   floor_window [--menu DIR FILE... [--suffix S]] [--frames quad|clear N] [--save DIR] [--stay]
//
// --menu DIR FILE...  also draws the first screen's pictures: FILE... (paths under DIR, as the
//                     game names them; each tried with the suffix S, "@2x" say, first) are
//                     decoded on worker threads while the renderer is made, as the game does,
//                     then uploaded and drawn once before the present.
// --frames quad N     after the first frame, N frames of one full-window textured quad each.
// --frames clear N    after the first frame, N frames that only clear and present.
// --save DIR          after the last frame, one durable write (a new file written, flushed,
//                     renamed into place, the folder flushed), as a save at exit is; then the
//                     shut-down. The time from that write to the process's end is the exit floor.
// --stay              keeps the window open, waiting for events, until it is closed or sent
//                     SIGTERM: the idle and memory floor.
//
// On stderr: "first-frame-presented NS" (CLOCK_MONOTONIC nanoseconds right after the first
// present returned), the line the game writes too; with --frames, "frames N CPU_NS WALL_NS": the
// CPU time of every thread of the process and the wall time over the N frames.

#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/process_time.h"

namespace {

using tessary::bench::monotonicNs;
using tessary::bench::processCpuNs;

// The game's default window: portrait, 9:16, as tall as fits the screen.
void windowSize(int& w, int& h) {
    SDL_Rect usable{0, 0, 800, 1000};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 800, 1000};
    h = std::clamp(usable.h - 80, 480, 1136);
    w = static_cast<int>(std::lround(h * 9.0 / 16.0));
}

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
struct TextureFree {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;
using Texture = std::unique_ptr<SDL_Texture, TextureFree>;

// "images/a.png" with "@2x" is "images/a@2x.png".
std::string withSuffix(const std::string& file, const std::string& suffix) {
    const auto dot = file.rfind('.');
    if (suffix.empty() || dot == std::string::npos) return file;
    return file.substr(0, dot) + suffix + file.substr(dot);
}

// Decodes one picture in the format the game keeps every texture in; null when it cannot.
Surface decode(const std::string& dir, const std::string& file, const std::string& suffix) {
    for (const std::string& name : {withSuffix(file, suffix), file}) {
        Surface loaded(IMG_Load((dir + "/" + name).c_str()));
        if (!loaded) continue;
        if (loaded->format->format == SDL_PIXELFORMAT_RGBA32) return loaded;
        return Surface(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    }
    return nullptr;
}

// The pictures decoded on up to four worker threads (the game's count) while the caller goes on.
class Decoding {
  public:
    Decoding(const std::string& dir, const std::vector<std::string>& files,
             const std::string& suffix)
        : surfaces_(files.size()) {
        if (files.empty()) return;
        const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
        const unsigned threads = std::min({4u, cores - 1, static_cast<unsigned>(files.size())});
        for (unsigned t = 0; t < threads; ++t)
            workers_.emplace_back([this, t, threads, &dir, &files, &suffix] {
                for (std::size_t i = t; i < files.size(); i += threads)
                    surfaces_[i] = decode(dir, files[i], suffix);
            });
    }
    ~Decoding() { join(); }
    Decoding(const Decoding&) = delete;
    Decoding& operator=(const Decoding&) = delete;

    std::vector<Surface>& wait() {
        join();
        return surfaces_;
    }

  private:
    void join() {
        for (std::thread& worker : workers_)
            if (worker.joinable()) worker.join();
    }
    std::vector<Surface> surfaces_;
    std::vector<std::thread> workers_;
};

// One durable small write, as a save at exit is.
bool saveOnce(const std::string& dir) {
    const std::string file = dir + "/floor-exit.json";
    const std::string temporary = file + ".tmp";
    const std::string text = "{\"numOpens\":1}";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temporary.c_str(), file.c_str()) != 0) return false;
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return false;
    ok = ::fsync(dirFd) == 0;
    ::close(dirFd);
    return ok;
}

int usage() {
    std::fprintf(stderr,
                 "usage: floor_window [--menu DIR FILE... [--suffix S]] [--frames quad|clear N] "
                 "[--save DIR] [--stay]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string menuDir, suffix, frameKind, saveDir;
    std::vector<std::string> menuFiles;
    int frames = 0;
    bool stay = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--menu" && i + 1 < argc) {
            menuDir = argv[++i];
            while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0)
                menuFiles.emplace_back(argv[++i]);
        } else if (arg == "--suffix" && i + 1 < argc) {
            suffix = argv[++i];
        } else if (arg == "--frames" && i + 2 < argc) {
            frameKind = argv[++i];
            frames = std::atoi(argv[++i]);
            if ((frameKind != "quad" && frameKind != "clear") || frames < 1) return usage();
        } else if (arg == "--save" && i + 1 < argc) {
            saveDir = argv[++i];
        } else if (arg == "--stay") {
            stay = true;
        } else {
            return usage();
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
    if (!menuFiles.empty()) IMG_Init(IMG_INIT_PNG);
    int status = 0;
    {
        Decoding decoding(menuDir, menuFiles, suffix);
        SDL_Renderer* renderer =
            SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (renderer == nullptr) {
            std::fprintf(stderr, "SDL_CreateRenderer: %s\n", SDL_GetError());
            return 1;
        }
        std::vector<Texture> textures;
        for (Surface& surface : decoding.wait()) {
            if (!surface) {
                std::fprintf(stderr, "a picture of --menu cannot be loaded: %s\n", IMG_GetError());
                return 1;
            }
            Texture texture(SDL_CreateTextureFromSurface(renderer, surface.get()));
            if (!texture) {
                std::fprintf(stderr, "SDL_CreateTextureFromSurface: %s\n", SDL_GetError());
                return 1;
            }
            SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
            textures.push_back(std::move(texture));
        }
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (const Texture& texture : textures) {
            SDL_Rect at{0, 0, 0, 0};
            SDL_QueryTexture(texture.get(), nullptr, nullptr, &at.w, &at.h);
            SDL_RenderCopy(renderer, texture.get(), nullptr, &at);
        }
        SDL_RenderPresent(renderer);
        std::fprintf(stderr, "first-frame-presented %lld\n", monotonicNs());
        std::fflush(stderr);

        if (frames > 0) {
            // The quad's picture fills the window, as a full-screen background does; its pixels
            // matter less than its size.
            int pw = 0, ph = 0;
            SDL_GetRendererOutputSize(renderer, &pw, &ph);
            Surface picture(SDL_CreateRGBSurfaceWithFormat(0, pw, ph, 32, SDL_PIXELFORMAT_RGBA32));
            Texture quad;
            if (picture) {
                for (int y = 0; y < ph; ++y) {
                    auto* row = static_cast<Uint32*>(picture->pixels) + y * (picture->pitch / 4);
                    for (int x = 0; x < pw; ++x)
                        row[x] = 0xff000000u | static_cast<Uint32>((x * 255 / pw) << 8) |
                                 static_cast<Uint32>(y * 255 / ph);
                }
                quad.reset(SDL_CreateTextureFromSurface(renderer, picture.get()));
            }
            if (frameKind == "quad" && !quad) {
                std::fprintf(stderr, "cannot make the quad's texture: %s\n", SDL_GetError());
                return 1;
            }
            const long long cpu0 = processCpuNs(), wall0 = monotonicNs();
            for (int f = 0; f < frames; ++f) {
                SDL_Event event;
                while (SDL_PollEvent(&event) == 1) {
                }
                SDL_RenderClear(renderer);
                if (frameKind == "quad") SDL_RenderCopy(renderer, quad.get(), nullptr, nullptr);
                SDL_RenderPresent(renderer);
            }
            std::fprintf(stderr, "frames %d %lld %lld\n", frames, processCpuNs() - cpu0,
                         monotonicNs() - wall0);
            std::fflush(stderr);
        }

        while (stay) {
            SDL_Event event;
            if (SDL_WaitEvent(&event) == 0) break;
            if (event.type == SDL_QUIT) break;
            if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                SDL_RenderClear(renderer);
                SDL_RenderPresent(renderer);
            }
        }
        if (!saveDir.empty() && !saveOnce(saveDir)) {
            std::fprintf(stderr, "cannot write in %s\n", saveDir.c_str());
            status = 1;
        }
        textures.clear();
        SDL_DestroyRenderer(renderer);
    }
    SDL_DestroyWindow(window);
    if (!menuFiles.empty()) IMG_Quit();
    SDL_Quit();
    return status;
}
