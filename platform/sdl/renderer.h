#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include <SDL.h>

#include "platform/runtime.h"

namespace tessary::platform::sdl {

struct SdlDeleter {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
template <typename T>
using SdlPtr = std::unique_ptr<T, SdlDeleter>;

// Draws the runtime's stage with an SDL renderer: the window's, or a software renderer on a
// surface for headless screenshots, so that both show the same picture. Every object is drawn as
// textured triangles through its full transform, so rotation and scale compose exactly.
class Renderer {
  public:
    Renderer(SDL_Renderer* target, Runtime& runtime);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void draw();

  private:
    struct Texture {
        SdlPtr<SDL_Texture> texture;
        int width = 0;
        int height = 0;
    };
    // The texture for an image file at the current scale ("@2x"/"@4x" where present); null when
    // the file cannot be loaded, which is reported once.
    const Texture* texture(const std::string& file);
    void drawNode(const DisplayObject& node, const Affine& toPixels, double alpha,
                  const SDL_Rect* clip);
    void drawQuad(const Affine& toPixels, const Bounds& dest, const Texture* texture,
                  const Bounds& source, Color tint, double alpha);

    SDL_Renderer* target_;
    Runtime& runtime_;
    std::map<std::string, Texture> textures_;
    std::set<std::string> missing_;
};

// A software renderer on an RGBA surface at the device's pixel size: the same pixels on every
// machine. Textures are kept between frames.
class SoftwareCanvas {
  public:
    explicit SoftwareCanvas(Runtime& runtime) : runtime_(runtime) {}
    // Draws the stage; null when no surface could be made (the error is logged).
    SDL_Surface* render();
    // Renders and writes a PNG.
    Status savePng(const std::string& file);

  private:
    Runtime& runtime_;
    SdlPtr<SDL_Surface> surface_;
    SdlPtr<SDL_Renderer> software_;
    std::unique_ptr<Renderer> renderer_;
};

}  // namespace tessary::platform::sdl
