#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>

#include "platform/runtime.h"
#include "platform/sdl/raster.h"

namespace tessary::platform::sdl {

struct SdlDeleter {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
template <typename T>
using SdlPtr = std::unique_ptr<T, SdlDeleter>;

// An image file read into memory, ready to become a texture.
struct DecodedImage {
    SdlPtr<SDL_Surface> surface;        // null when no file of the name could be read
    std::vector<std::string> problems;  // for the trace, in the order they arose
    // Set when every pixel has one colour and only the opacity varies (a font atlas): the colour,
    // and a 128-bit fingerprint of the opacity of every pixel with the image's size.
    struct Flat {
        Uint8 r = 0, g = 0, b = 0;
        std::uint64_t alphaHash[2] = {0, 0};
        int width = 0, height = 0;
        bool sameAlpha(const Flat& o) const {
            return width == o.width && height == o.height && alphaHash[0] == o.alphaHash[0] &&
                   alphaHash[1] == o.alphaHash[1];
        }
    };
    std::optional<Flat> flat;
    SDL_Rect opaqueInside{};  // pixels all fully opaque (see opaqueInside in cover.h)
};

// The files an image name stands for at a content scale, best first ("@4x", "@2x", plain).
std::vector<std::string> imageCandidates(const Runtime& runtime, const std::string& file);
// Reads the first candidate that decodes. With `rows`, the rows a font atlas's glyphs use from
// the top, only those and the one under them are kept (the glyphs often fill only the top part
// of the picture); a picture with fewer rows than the glyphs use is refused, with the reason in
// `problems`.
DecodedImage decodeImage(const std::vector<std::string>& candidates, int rows = 0);
// A texture a tree draws: its image file and, for a font atlas, the rows its glyphs use (0 for
// the whole picture).
struct TextureUse {
    std::string file;
    int rows = 0;
    // Spelt out: the browser build's standard library compares no strings with <=>.
    bool operator==(const TextureUse& o) const { return file == o.file && rows == o.rows; }
    bool operator<(const TextureUse& o) const {
        return file != o.file ? file < o.file : rows < o.rows;
    }
};
// Every texture the tree under `root` draws, hidden ones included.
std::vector<TextureUse> texturesIn(const DisplayObject& root);
// Every image and font atlas the tree under `root` draws, hidden ones included.
std::vector<std::string> imagesIn(const DisplayObject& root);

// Decodes image files on worker threads, ahead of the frame that first draws them: the first
// screen's images while the window's renderer is being made, which takes as long again.
class ImageDecoder {
  public:
    ImageDecoder();
    ~ImageDecoder();
    ImageDecoder(const ImageDecoder&) = delete;
    ImageDecoder& operator=(const ImageDecoder&) = delete;

    // Starts decoding a texture's picture as `runtime` would draw it now, unless that is under
    // way.
    void request(const Runtime& runtime, const TextureUse& use);
    // The decoded image for a texture key, waiting while it is decoded; nothing when it was
    // never requested (or already taken).
    std::optional<DecodedImage> take(const std::string& key);

  private:
    struct Job {
        std::vector<std::string> candidates;
        int rows = 0;
        std::promise<DecodedImage> result;
    };
    void work();
    void workUntilStopped();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    bool stopping_ = false;
    std::map<std::string, std::future<DecodedImage>> results_;
    std::vector<std::thread> workers_;
};

// Draws the runtime's stage with an SDL renderer: the window's, or a software renderer on a
// surface for headless screenshots, so that both show the same picture. Quads that are neither
// turned nor mirrored are copied as rectangles; turned ones are drawn as textured triangles
// through their full transform, so rotation and scale compose exactly; a text's glyphs go in one
// call. On OpenGL, a font atlas that is a white atlas in another flat colour (the same opacity in
// every pixel) shares the white one's texture, tinted, which draws the same pixels. A software
// renderer keeps every texture its own: its blitters for tinted and untinted copies round a level
// apart, and its pictures must stay the same.
//
// Given the surface a software renderer draws on, the commands are drawn on its pixels directly
// (raster.h): copies filtered and blended as the GPU does, turned pictures from their nearest
// pixel, for a fraction of what the software renderer's own blitters and triangles cost. Its
// pictures are then kept as surfaces, not textures.
//
// The letterbox's margins are never left black: the background layer grows to cover the whole
// output, and a rectangle that covers the whole content area (a dimming) covers the margins too.
// Everything else is clipped to the content area.
//
// A frame is first listed as draw commands, then drawn. While something moves over a still
// picture (stars over a won puzzle, a title's letters over the menu), the commands at the bottom
// that are the same as in the frame before are drawn, then read back into a texture of the
// output's size, and every following frame copies that texture and draws only the rest: a plain
// copy of opaque pixels costs a fraction of the layers it stands for. The copy holds the very
// pixels those commands drew, so the picture is the same either way. The texture is used only while
// the commands it was drawn from are the bottom of the frame, unchanged in every value (place,
// colour, opacity, clip, texture, glyphs, output size); anything else draws it anew. It is taken
// only while something moves, frame after frame: a screen drawn again unchanged, or changed once,
// is drawn whole. Where a command drawn over it at full opacity fills pixels from an opaque part
// of its picture (the middle of a panel), those pixels are not copied from it: they would be
// drawn over whole.
class Renderer {
  public:
    // Whether still layers may be kept in a texture between frames.
    enum class StillLayers { Kept, Redrawn };
    // `decoder`, when given, may hold images already decoded for this runtime. `surface`, when
    // given, is the one the software renderer `target` draws on, and must outlive this.
    Renderer(SDL_Renderer* target, Runtime& runtime, ImageDecoder* decoder = nullptr,
             StillLayers still = StillLayers::Kept, SDL_Surface* surface = nullptr);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void draw();
    // How many textures it holds of its own (a shared atlas holds none).
    std::size_t texturesHeld() const;
    // The pixel bytes of those textures, at four bytes a pixel.
    std::size_t textureBytes() const;
    // How many of the last frame's draw commands came from the texture of still layers.
    std::size_t commandsFromStillLayers() const { return fromStill_; }
    // Whether it holds a texture of still layers, a whole output's worth of memory.
    bool holdsStillLayers() const { return still_ != nullptr; }
    // How many pixels the last frame copied from it: none under what is drawn opaque over them.
    std::size_t pixelsFromStillLayers() const { return stillPixels_; }
    // Drops the texture of still layers (its pixels are lost when the device resets).
    void forgetStillLayers();

  private:
    struct Texture {
        SdlPtr<SDL_Texture> owned;  // null when the texture is another image's
        SDL_Texture* texture = nullptr;
        SdlPtr<SDL_Surface> pixels;  // instead of a texture, when drawing on a surface
        std::uint64_t serial = 0;    // one for each texture made, never reused
        int width = 0;
        int height = 0;
        Color colour{255, 255, 255, 255};  // multiplied into every tint it is drawn with
        std::optional<DecodedImage::Flat> flat;
        SDL_Rect opaqueInside{};
        // Whether every pixel is fully opaque.
        bool opaque() const { return opaqueInside.w == width && opaqueInside.h == height; }
    };
    // One call that draws, with the state it sets first. Two commands that compare equal draw
    // the same pixels over the same picture.
    struct Command {
        enum class Kind : std::uint8_t { Fill, Copy, Geometry };
        Kind kind = Kind::Fill;
        bool clipped = false;
        // Whether a copy sets the texture's blend mode (a glyph keeps the atlas's own).
        bool setsBlend = false;
        SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
        SDL_Rect clip{};
        SDL_Color colour{};
        SDL_Texture* texture = nullptr;       // null for a fill or untextured geometry
        const SDL_Surface* pixels = nullptr;  // the picture, when drawing on a surface
        std::uint64_t serial = 0;             // the texture's
        SDL_Rect from{};                      // a copy's source
        SDL_FRect to{};                       // a fill's or a copy's destination
        // The output pixels it leaves fully opaque, whatever was under them; often none.
        SDL_Rect covers{};
        // Geometry: vertices and indices in the frame's arrays.
        std::uint32_t firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
        double area = 0;  // pixels it covers, roughly: what drawing it costs
        // Draws from `t`: its texture, or its pixels on a surface.
        void drawFrom(const Texture& t) {
            texture = t.texture;
            pixels = t.pixels.get();
            serial = t.serial;
        }
    };
    // A frame's commands and the geometry they draw.
    struct Frame {
        std::vector<Command> commands;
        std::vector<SDL_Vertex> vertices;
        std::vector<int> indices;
        int width = 0;
        int height = 0;
        void clear();
    };
    static bool same(const Frame& a, const Command& x, const Frame& b, const Command& y);
    // How many commands from the start `a` and `b` have the same (at most `limit`).
    static std::size_t commonStart(const Frame& a, const Frame& b, std::size_t limit);
    // The texture for an image file at the current scale ("@2x"/"@4x" where present); null when
    // the file cannot be loaded, which is reported once. With `rows`, a font atlas whose glyphs
    // use that many rows from the top: the texture holds only those (and the one row under them).
    const Texture* texture(const std::string& file, int rows = 0);
    void shareFlat(Texture& made);
    // Lists the stage's commands into `frame_`.
    void list();
    void listNode(const DisplayObject& node, const Affine& toPixels, double alpha,
                  const SDL_Rect* clip);
    SDL_Color colourOf(const Texture* texture, Color tint, double alpha) const;
    void listQuad(const Affine& toPixels, const Bounds& dest, const Texture* texture,
                  const Bounds& source, Color tint, double alpha);
    void listGlyphs(const Affine& toPixels, const std::vector<GlyphQuad>& quads,
                    const Texture& texture, Color tint, double alpha);
    Command& add(Command::Kind kind);
    // Draws `frame_`'s commands from `first` up to `last` on the current render target.
    void run(std::size_t first, std::size_t last);
    // The same, on `surface_`'s pixels.
    void runOnSurface(std::size_t first, std::size_t last);
    // Takes the output, drawn up to `count` commands of `frame_`, into the still texture.
    void keepStill(std::size_t count);
    // Copies the still layers onto the output, but for the pixels that the commands from
    // `first` to `last`, drawn over them, cover.
    void copyStill(std::size_t first, std::size_t last);

    SDL_Renderer* target_;
    SDL_Surface* surface_;
    Runtime& runtime_;
    ImageDecoder* decoder_;
    bool software_ = false;
    bool keepStillLayers_ = true;
    bool relist_ = false;  // a texture went while the frame was listed
    std::uint64_t serials_ = 0;
    std::map<std::string, Texture> textures_;
    std::set<std::string> missing_;
    const SDL_Rect* clip_ = nullptr;  // the clip of the commands being listed
    Frame frame_;                     // being drawn
    Frame previous_;                  // the one drawn before
    bool changedBefore_ = false;      // whether that one differed from the one before it
    // The still layers: a texture of the output's size, and the frame whose first `stillCount_`
    // commands it shows.
    SdlPtr<SDL_Texture> still_;
    Frame stillFrame_;
    // On a surface, while still layers are kept: the stretched copies of the frames before,
    // filtered, by what they copy where. A picture that stays where it is, among others that
    // move, is filtered once, not every frame; those a frame does not draw go at its end.
    struct StretchKey {
        std::uint64_t serial = 0;
        SDL_Rect from{}, clip{};
        SDL_FRect to{};
        SDL_Color colour{};
        bool clipped = false;
        bool operator<(const StretchKey& o) const;
    };
    struct StretchedCopy {
        raster::Stretched pixels;
        std::uint64_t frame = 0;
    };
    std::map<StretchKey, StretchedCopy> stretched_;
    std::uint64_t frames_ = 0;
    std::size_t stillCount_ = 0;
    std::size_t fromStill_ = 0;
    std::size_t stillPixels_ = 0;
    std::vector<SDL_Rect> covered_;  // copyStill's, kept for its room
    // Of the frame being drawn, in pixels: the whole output and the content area in it.
    Bounds screen_;
    Bounds content_;
    SDL_Rect contentClip_{};
};

// A software renderer on an RGBA surface at the device's pixel size: the same pixels on every
// machine. Textures are kept between frames.
class SoftwareCanvas {
  public:
    explicit SoftwareCanvas(Runtime& runtime,
                            Renderer::StillLayers still = Renderer::StillLayers::Kept)
        : runtime_(runtime), still_(still) {}
    // Draws the stage; null when no surface could be made (the error is logged).
    SDL_Surface* render();
    // Renders and writes a PNG.
    Status savePng(const std::string& file);
    // Null before the first render.
    const Renderer* renderer() const { return renderer_.get(); }

  private:
    Runtime& runtime_;
    Renderer::StillLayers still_;
    SdlPtr<SDL_Surface> surface_;
    SdlPtr<SDL_Renderer> software_;
    std::unique_ptr<Renderer> renderer_;
};

}  // namespace tessary::platform::sdl
